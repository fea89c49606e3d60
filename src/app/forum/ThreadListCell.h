#pragma once

#include <QFont>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/forum/OrderedJobs.h"
#include "core/records/ThreadListItem.h"
#include "platform/views/TableViewCell.h"

class QAbstractButton;
class QLabel;

namespace platform {
class ImageView;
}

// What the screens showing thread-list cells do differently; everything else is filled alike.
struct ThreadListCellStyle {
    // Added to the measured title height for the title label's height.
    int titleLabelExtra = 6;
    // The avatar button opens the author's page (tag = row, title = author).
    bool wiresAvatar = true;
    // Row height = title height + summary height + this.
    int rowExtra = 130;

    // A board's thread list.
    static const ThreadListCellStyle& threadList();
    // The hot threads: avatar not wired, 6 more points at the bottom of the row.
    static const ThreadListCellStyle& hotThreads();
    // The user centre's thread lists: the title label is exactly the measured height, avatar not wired.
    static const ThreadListCellStyle& userCentre();
};

// One thread of a list: a head bar with avatar, author and time, the title and the summary below it,
// and a foot bar with the view and reply counts. Reused under "ThreadCell".
class ThreadListCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("ThreadCell");
    // The box title and summary wrap in.
    static constexpr int kTextWidth = 280;
    static constexpr int kTextX = 20;

    explicit ThreadListCell(QWidget* parent = nullptr);
    ~ThreadListCell() override;

    // The title in the system font of 18 points, the summary in 14.
    static QFont titleFont();
    static QFont summaryFont();
    // Fills the item's titleHeight and summaryHeight as the labels wrap the texts at kTextWidth, each kept
    // to a row's lines (0 for an empty or missing text). Runs on any thread when given fonts taken on the
    // main thread.
    static void measure(ThreadListItem& item, const QFont& titleFont, const QFont& summaryFont);
    // The same with the cell's fonts, on the main thread.
    static void measure(ThreadListItem& item);
    static int rowHeight(const ThreadListItem& item, const ThreadListCellStyle& style);

    // Fills the cell with the item of row `row`.
    void fill(const ThreadListItem& item, int row, const ThreadListCellStyle& style);
    // The row the cell was last filled for.
    int row() const { return m_row; }

    QWidget* headbar() const { return m_headbar; }
    platform::ImageView* avtar() const { return m_avtar; }
    QAbstractButton* showUserinfo() const { return m_showUserinfo; }
    QLabel* authorname() const { return m_authorname; }
    QLabel* posttime() const { return m_posttime; }
    QLabel* title() const { return m_title; }
    QLabel* about() const { return m_about; }
    QWidget* footbar() const { return m_footbar; }
    platform::ImageView* viewicon() const { return m_viewicon; }
    QLabel* viewnum() const { return m_viewnum; }
    platform::ImageView* relpayicon() const { return m_relpayicon; }
    QLabel* relpaynum() const { return m_relpaynum; }

    void prepareForReuse() override;

Q_SIGNALS:
    // The avatar of a cell whose style wires it was tapped; `row` is the button's tag.
    void showUserinfoTapped(int row);

protected:
    // The parts are placed by fill(), not by the plain cell's layout.
    void layoutContent() override {}

private:
    QWidget* m_headbar = nullptr;
    platform::ImageView* m_avtar = nullptr;
    QAbstractButton* m_showUserinfo = nullptr;
    QLabel* m_authorname = nullptr;
    QLabel* m_posttime = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_about = nullptr;
    QWidget* m_footbar = nullptr;
    platform::ImageView* m_viewicon = nullptr;
    QLabel* m_viewnum = nullptr;
    platform::ImageView* m_relpayicon = nullptr;
    QLabel* m_relpaynum = nullptr;
    int m_row = -1;
    bool m_avatarWired = false;
};

// Turns a reply's list into thread-list items ready for the cells. Decoding and measuring, the costly
// part of a page, run on a worker thread; the items come back on the main thread in the order the lists
// were submitted, so a page never overtakes the one before it.
class ThreadListLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QList<ThreadListItem>& items)>;

    explicit ThreadListLoader(QObject* parent = nullptr);
    ~ThreadListLoader() override;

    // `done` runs on the main thread after those of every earlier submission, unless the loader is gone.
    void submit(const QJsonValue& list, ThreadListItem::Source source, Done done);
    // Submissions whose items have not been handed back yet.
    int pending() const { return m_jobs.pending(); }

private:
    OrderedJobs<QList<ThreadListItem>> m_jobs;
};
