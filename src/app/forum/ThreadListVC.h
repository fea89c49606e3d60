#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>

#include "common/PagedList.h"
#include "core/records/ThreadListItem.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

class ThreadListLoader;

// The threads of one board, a page at a time: a sort menu under the title, "查看更多" for the next page,
// pull-to-refresh, "发贴" for a new thread; a row opens the thread, an avatar the author's page.
class ThreadListVC : public platform::Screen {
    Q_OBJECT
public:
    // Tags of the sort entries: newest reply, newest thread, sticky threads.
    static constexpr int kSortNewestReply = 120;
    static constexpr int kSortNewestThread = 121;
    static constexpr int kSortSticky = 122;
    static constexpr int kMenuFadeMs = 300;

    explicit ThreadListVC(QWidget* parent = nullptr);
    ~ThreadListVC() override;

    // Inputs, set before the push: the board and its parent board (the home screen sets no parent).
    void setFid(const QString& fid) { m_fid = fid; }
    void setFup(const QString& fup) { m_fup = fup; }
    QString fid() const { return m_fid; }
    QString fup() const { return m_fup; }

    void viewDidLoad() override;

    // Loads the list's current page with the current sort (further pages and sort choices).
    void getThreadList() { m_list.loadPage(); }
    // The footer's "查看更多": the board's next page.
    void updateTableRows() { m_list.loadMore(); }
    // The title's button: shows or hides the sort menu.
    void clickNavTitleButton();
    // A sort entry (kSortNewestReply, kSortNewestThread or kSortSticky): page 1 in that order.
    void clickCatButton(int tag);
    // An avatar: the author of row `row`.
    void gotoUserhome(int row);
    // "发贴": the composer for this board.
    void postThread();
    // The plain alert: no title, the message and "确定".
    void alert(const QString& message);
    // The first load's network failure banner.
    void showerrors() { m_list.showFirstLoadFailure(); }

    // State.
    const QList<ThreadListItem>& list() const { return m_list.rows(); }
    // "0", "1" or "2" once a sort entry was chosen; null before.
    QString readtype() const { return m_readtype; }

    platform::TableView* threadtable() const { return m_list.table(); }
    // The list's page, pull-to-refresh (page 1 again with an empty form) and loads.
    PagedListCore* pagedList() { return &m_list; }
    QLabel* titlevc() const { return m_titlevc; }
    QWidget* menucat() const { return m_menucat; }
    // Shown and not fading out.
    bool isMenuShown() const;

private:
    bool hasUsableFid() const;
    std::optional<portal::Request> request(PagedListCore::Load load, int page);
    void buildTitleView();
    void buildMenu();
    void hideMenuNow();
    void setMenuOpacity(qreal opacity, bool animated);

    QString m_fid;
    QString m_fup;
    QString m_readtype;
    ThreadListLoader* m_loader = nullptr;
    QPointer<QLabel> m_titlevc;
    QWidget* m_menucat = nullptr;
    // Last: its table goes before the rest of the screen.
    PagedList<ThreadListItem> m_list;
};
