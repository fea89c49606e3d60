#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/forum/ReaderRows.h"
#include "app/forum/ThreadHeader.h"
#include "core/ListPaging.h"
#include "platform/screens/Screen.h"

class ReplyBar;

namespace platform {
class PullToRefresh;
class TableView;
} // namespace platform

// What sets the forum thread and the news article apart while loading.
struct ReaderTraits {
    ReaderVariant variant;
    // Every load sends the client parameters; the first also the login's uid and token.
    bool sendsForm;
    // The first load refuses a reply whose status is below 1.
    bool firstLoadTestsStatus;
    // The alert for an unusable thread id on the first load and the reload (other loads: "参数错误").
    QString badTidOnFirstLoad;
    // A reload starts again at page 1 (else it keeps the current page).
    bool reloadFromPageOne;
    // The header of the first load and the reload (after a reply both use the rebuilt one).
    ThreadHeader::Layout headerLayout;

    static const ReaderTraits& of(ReaderVariant variant);
};

// The thread reader: one thread (or news article) as a table, its first post as the table header and the
// other posts as reply rows, paged by "查看更多", a page jump, a pull-to-refresh and the reloads after a
// change. Both variants are this class with their traits.
class ThreadReader : public platform::Screen, public ReaderHost {
    Q_OBJECT
public:
    // The loads of the "readpid" function.
    enum class Load { First, NextPage, PageJump, Reload, AfterReply, Refresh };

    static inline const QString kUpdateNotification = QStringLiteral("updateinfo");
    static constexpr int kReplyBarHeight = 40;

    ~ThreadReader() override;

    // Inputs, set before the push. The title is the screen title.
    void setTid(const QString& tid) { m_tid = tid; }
    void setFid(const QString& fid) { m_fid = fid; }
    QString tid() const { return m_tid; }
    QString fid() const { return m_fid; }

    const ReaderTraits& traits() const { return m_traits; }

    // "查看更多": the next page, appended.
    void updateTableRows();
    // Loads page `page()` with nextpage=1 and appends its posts.
    void getThreadList();
    // Loads page `page()` in place of the shown replies; the header stays (the page jump).
    void getThreadinfo();
    // "updateinfo" arrived: reload, then stop listening.
    void callBack();
    // Reloads the thread and builds a new header.
    void reloadallinfo();
    // Reloads page `page()` after a reply and rebuilds the header; scroll mode 0 ends on the last row.
    void updateThreadinfo(int scrollMode);
    // The pull-to-refresh: page 1 in place of the shown replies.
    void refreshFromTop();

    // Listening for "updateinfo" (the menus register before they change the thread).
    void registerForUpdates();
    void unregisterForUpdates();
    bool isRegisteredForUpdates() const;

    // Loaded state. The loaded posts: element 0 is the thread's first post.
    const PostList& posts() const { return m_rows->posts(); }
    ReplyRows* rows() const { return m_rows.get(); }
    int page() const { return m_paging.page(); }
    void setPage(int page) { m_paging.setPage(page); }
    // The page info of the last load that stored it: `pagecount`, and its text form.
    qint64 pagecount() const { return m_pagecount; }
    QString pagecountText() const { return m_pagecountText; }
    QString postpid() const { return m_postpid; }
    QString postcont() const { return m_postcont; }

    platform::TableView* threadtable() const { return m_table; }
    platform::PullToRefresh* refreshControl() const { return m_refresh; }
    ThreadHeader* header() const { return m_header; }
    // The reply bar along the bottom; its parts are built when the view loads.
    ReplyBar* replyBar() const { return m_replyBar; }
    QWidget* replyBarArea() const;

    // The plain alert: no title, the message and "确定".
    void alert(const QString& message);

    // Menus, moderation and favourites (ThreadReaderMenus.cpp).
    // The forum groups whose members moderate.
    static const QStringList& moderatorGroups();
    // From the stored group id: 0 nobody logged in, 1 a member, 2 a moderator.
    static int isPostMG();
    // The thread menu behind the bar button.
    void mgThread();
    // The reply menu of the post at `row` of the loaded posts; the menu keeps that post as it is now.
    // `number` (the floor less one) is not read.
    void mgThreadByRID(const QString& pid, const QString& number, int row);
    // Asks for the favourite's note, then sends it.
    void showFavView();
    void favThread(const QString& note);
    // Asks for a page number and loads that page.
    void showTextPrompt();
    // Moderation: 2 delete the thread, 3 highlight it, 4 stick it, 5 delete the reply `replaypid()`.
    // True when the request went out.
    bool makeThread(int code);
    QString replaypid() const { return m_replaypid; }

    // ReaderHost.
    ReaderVariant readerVariant() const override { return m_traits.variant; }
    platform::Screen* readerScreen() override { return this; }
    void openReplyMenu(const QString& pid, const QString& floorLessOne, int listIndex) override;

protected:
    explicit ThreadReader(ReaderVariant variant, QWidget* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

    // Builds the reply bar's parts (once, as the view loads).
    void initInputVC();
    // The news opener gives the first post's id before the first load replaces it.
    void setPostpidValue(const QString& pid) { m_postpid = pid; }

private:
    void startLoad(Load load, int scrollMode = 0);
    void applyReply(Load load, const ListPaging::Ticket& ticket, ThreadPage page, int scrollMode);
    void applyFailure(Load load, const ListPaging::Ticket& ticket, const QString& message);
    void setPageinfo(const ThreadPage& page);
    // Puts a new header (and footer) on the table and attaches the rows.
    void showHeader(const Post& first, ThreadHeader::Layout layout);
    QWidget* makeFooter();
    void layoutViews();
    static bool replacesList(Load load);
    // The loaded first post (element 0 of the posts), empty before a load brought one.
    Post firstPost() const;
    QString firstPostBoardId() const;
    // The board id the thread menu hands to the composer and moderation sends.
    QString menuBoardId() const;

    const ReaderTraits& m_traits;
    QString m_tid;
    QString m_fid;

    // The page the next load asks for, and the generation of the load that last replaced the list.
    ListPaging m_paging;
    qint64 m_pagecount = 0;
    QString m_pagecountText;
    QString m_postpid;
    QString m_postcont;
    QString m_replaypid; // the reply the reply menu deletes

    platform::TableView* m_table = nullptr;
    platform::PullToRefresh* m_refresh = nullptr;
    ReplyBar* m_replyBar = nullptr;
    QPointer<ThreadHeader> m_header;
    std::unique_ptr<ReplyRows> m_rows;
};
