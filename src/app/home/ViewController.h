#pragma once

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "core/records/FocusItem.h"
#include "platform/screens/Screen.h"
#include "platform/views/PagedScrollView.h"

class QAbstractButton;

// The home screen, root of the first tab: the focus-picture slideshow from "homepictext" under the
// logo, the channel grid under it, the first-run slides until they were finished, and the thread of
// the push that launched the app, opened once in the news reader.
class ViewController : public platform::Screen {
    Q_OBJECT
public:
    // Tags of the channel grid's action. The grid lays out buttons for 10-12 and 30-32 only.
    enum ChannelTag {
        TagNews = 10,
        TagBoards = 11,
        TagDeals = 12,
        TagHouses = 20,
        TagCars = 21,
        TagRentals = 22,
        TagProfessional = 30,
        TagLocalInfo = 31,
        TagClassifieds = 32,
    };

    static constexpr int kSlideWidth = 320;
    static constexpr int kSlideHeight = 160;
    // The slideshow moves on one picture this often.
    static constexpr int kAdvanceMs = 3000;

    explicit ViewController(QWidget* parent = nullptr);
    ~ViewController() override;

    // From the notification that launched the app; invalid when there was none.
    void setPush_fid(const QVariant& fid) { m_pushFid = fid; }
    void setPush_tid(const QVariant& tid) { m_pushTid = tid; }
    void setPush_title(const QVariant& title) { m_pushTitle = title; }
    QVariant push_fid() const { return m_pushFid; }
    // Cleared once its thread has opened.
    QVariant push_tid() const { return m_pushTid; }
    QVariant push_title() const { return m_pushTitle; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // True until the first-run slides were finished (the stored "isshowppt" is "1").
    static bool isShowPPT();
    // A launch push's thread id when it is a plain positive integer (digits only, above 0), else empty.
    static QString pushThreadId(const QVariant& tid);

    // The slideshow request, with the progress HUD.
    void loadSlides();
    // Builds the slideshow from a reply's list, in place of any earlier one, and starts the advance.
    void showPic(const QJsonArray& list);
    // One step of the advance: one page on (wrapping to the first), then the next step is scheduled.
    void switchFocusImageItems();
    void moveToTargetPosition(qreal x);
    // A tap on slideshow picture `tag`.
    void buttonPicPressed(int tag);
    // Opens an article in the news reader.
    void pushInfoBy(const QString& tid, const QString& fid, const QString& title);
    // A tap on the channel grid; a tag outside the table opens nothing.
    void buttonPressed(int tag);
    // The load-failure banner; its tap sends the slideshow request again.
    void showerrors();

    const QList<FocusItem>& list() const { return m_list; }
    QWidget* headerView() const { return m_headerView; }
    platform::PagedScrollView* scrollView() const { return m_scrollView; }
    platform::PageControl* pageControl() const { return m_pageControl; }
    // The grid's button with that tag, or null.
    QAbstractButton* channelButton(int tag) const;

private:
    void buildGrid();
    void updatePageControl();

    QVariant m_pushFid;
    QVariant m_pushTid;
    QVariant m_pushTitle;

    QList<FocusItem> m_list;
    QWidget* m_headerView = nullptr;
    QPointer<platform::PagedScrollView> m_scrollView;
    QPointer<platform::PageControl> m_pageControl;
    QList<QAbstractButton*> m_channelButtons;
};
