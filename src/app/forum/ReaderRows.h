#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>
#include <memory>

#include "core/records/Post.h"
#include "platform/views/TableView.h"

class QTimer;

namespace platform {
class PostedWork;
class Screen;
} // namespace platform

// The two variants of the thread reader: the forum thread and the news article.
enum class ReaderVariant { Forum, News };

// What the reply rows and the photo browser need of the reader they belong to. The reader core
// implements it.
class ReaderHost {
public:
    virtual ~ReaderHost() = default;
    virtual ReaderVariant readerVariant() const = 0;
    // The reader screen itself (for pushes, presents and its title).
    virtual platform::Screen* readerScreen() = 0;
    // A row was selected: the reply menu for the post `pid`, its floor less one as text, and its list
    // index.
    virtual void openReplyMenu(const QString& pid, const QString& floorLessOne, int listIndex) = 0;
};

// The reply rows of a reader: the loaded posts (element 0 the thread's first post, element r + 1 shown
// in reply row r), and the data source and delegate of the reader's table. A new list shows at once: the
// rows on screen are decoded and measured before the table is painted, every other row stands at an
// estimated height until it is measured a slice at a time after the paint, its exact height then
// replacing the estimate while the first row on screen keeps its place.
class ReplyRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    // The most time one slice of the measuring after the paint takes on the main thread.
    static constexpr int kSliceMs = 2;

    explicit ReplyRows(ReaderHost* host);
    ~ReplyRows() override;

    // The table the rows are shown in (its data source and delegate are set by the reader).
    void setTable(platform::TableView* table);

    const PostList& posts() const { return m_posts; }
    // The post at a list index, or null outside the loaded list.
    const Post* postAt(int listIndex) const;
    // The loaded posts become `posts`; the table shows them again from its data.
    void setPosts(QList<Post> posts);
    // The posts of a further page follow the loaded ones; the rows on screen stay as they are.
    void appendPosts(QList<Post> more);
    // Measures the last rows, enough to fill the table from its bottom, so a scroll to the last row lands
    // on exact heights.
    void measureLastRows();
    // Rows whose exact height is still to be found.
    int unmeasuredCount() const { return m_unmeasured; }
    // Whether the table holds row `row` at its exact height.
    bool isExact(int row) const;

    int numberOfSections(platform::TableView* table) override;
    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    qreal heightForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

    // The height of a post's measured text in the row font at the row's text width.
    static int textHeight(const Post& post);
    // Row height of a post in a variant (its texts decoded here when they were not).
    static int rowHeight(const Post& post, ReaderVariant variant);
    // A row's height before its text is laid out: from the length of the message and the picture.
    static int estimatedRowHeight(const Post& post, ReaderVariant variant);
    // The font a row's text is shown and measured in: the system font at 17 points.
    static QFont textFont();

private:
    struct RowState {
        int measured = -1;      // height of the measured text, -1 until measured
        int shown = -1;         // height of the shown text, -1 until a cell shows it
        bool estimated = false; // the table holds an estimate for the row
    };

    // Decodes and measures row `row` unless done; true when it was measured now.
    bool measure(int row);
    void measureShown(int row);
    // Gives the table the exact heights of the rows on screen that stand at estimates, until none does.
    void settleVisible();
    // The measuring after the paint: one slice now, the next once the events and timers due meanwhile have run.
    void scheduleSlice();
    void runSlice();
    // Posts one settle at a time; a list replaced meanwhile skips it.
    void scheduleSettle();
    bool showsRows() const;

    ReaderHost* m_host;
    QPointer<platform::TableView> m_table;
    PostList m_posts;
    QVector<RowState> m_rows; // by reply row
    int m_unmeasured = 0;
    int m_nextToMeasure = 0;
    // Bumped by every new list: a settle queued for an older list does nothing.
    quint64 m_generation = 0;
    bool m_settleQueued = false;
    bool m_settling = false;
    // Receives the queued settles and the cells' taps; goes with the rows, so nothing queued outlives them.
    std::unique_ptr<platform::PostedWork> m_context;
    // Starts the next slice; a child of m_context.
    QTimer* m_sliceTimer = nullptr;
};

// What both reader variants do for their rows and header.
namespace readeractions {
// Pushes the user page of the author of `post`.
void gotoUserhome(ReaderHost* host, const Post& post);
// Opens the photo browser on the pictures of `post`; `listIndex` is its index in the loaded list (0: the
// first post).
void gotoPhotoByData(ReaderHost* host, const Post& post, int listIndex);
// The reader's plain alert: no title, the message, the single button "确定".
void alert(const QString& message);
} // namespace readeractions
