#pragma once

#include <QList>

#include "common/PagedList.h"
#include "core/records/ThreadListItem.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

class ThreadListLoader;

// Root of the "热贴" tab: the forum's hot threads from the mobile API, a page at a time; a row opens the
// thread in the reader.
class TopVC : public platform::Screen {
    Q_OBJECT
public:
    explicit TopVC(QWidget* parent = nullptr);
    // The tab bar item the tab frame shows for this screen as a tab's root, also before one is made.
    static platform::TabBarItem tabItem();
    ~TopVC() override;

    void viewDidLoad() override;

    // Loads the list's current page (the footer's request).
    void getThreadList() { m_list.loadPage(); }
    // The footer's "查看更多": the next page.
    void updateTableRows() { m_list.loadMore(); }
    // The first load's failure banner.
    void showerrors() { m_list.showFirstLoadFailure(); }

    const QList<ThreadListItem>& list() const { return m_list.rows(); }
    platform::TableView* threadtable() const { return m_list.table(); }
    // Its page, pull-to-refresh and loads.
    PagedListCore* pagedList() { return &m_list; }

private:
    ThreadListLoader* m_loader = nullptr;
    // Last: its table goes before the rest of the screen.
    PagedList<ThreadListItem> m_list;
};
