#pragma once

#include <QList>

#include "app/forum/ThreadListItem.h"
#include "common/PagedList.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

class ThreadListLoader;

// Root of the "热贴" tab: the forum's hot threads from the mobile API, a page at a time; a row opens the
// thread in the reader.
class TopVC : public platform::Screen, public platform::TableViewDataSource, public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit TopVC(QWidget* parent = nullptr);
    ~TopVC() override;

    void viewDidLoad() override;

    // Loads page page() (the footer's request).
    void getThreadList();
    // The footer's "查看更多": the next page.
    void updateTableRows();
    // The first load's failure banner.
    void showerrors();
    // The pull-to-refresh: page 1 again.
    void refresh();

    const QList<ThreadListItem>& list() const { return m_list.rows(); }
    int page() const { return m_list.page(); }
    platform::TableView* threadtable() const { return m_list.table(); }
    platform::PullToRefresh* refreshControl() const { return m_list.refreshControl(); }
    const PagedListCore* pagedList() const { return &m_list; }

    // TableViewDataSource and TableViewDelegate.
    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    qreal heightForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

private:
    ThreadListLoader* m_loader = nullptr;
    // Last: its table goes before the rest of the screen.
    PagedList<ThreadListItem> m_list;
};
