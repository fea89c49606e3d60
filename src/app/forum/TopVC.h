#pragma once

#include <QList>

#include "app/forum/ThreadListItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

class QJsonValue;
class ThreadListLoader;

namespace platform {
class PullToRefresh;
}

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

    const QList<ThreadListItem>& list() const { return m_list; }
    int page() const { return m_page; }
    platform::TableView* threadtable() const { return m_table; }
    platform::PullToRefresh* refreshControl() const { return m_refresh; }

    // TableViewDataSource and TableViewDelegate.
    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    qreal heightForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Load { First, Page, Refresh };
    void load(Load kind);
    void applyReply(Load kind, const QJsonValue& reply, quint64 generation);
    void showItems(Load kind, const QList<ThreadListItem>& items);

    QList<ThreadListItem> m_list;
    int m_page = 1;
    // Every load that replaces the list takes the next number; replies of older ones are dropped.
    quint64 m_generation = 0;
    bool m_footerBuilt = false;
    ThreadListLoader* m_loader = nullptr;
    platform::TableView* m_table = nullptr;
    platform::PullToRefresh* m_refresh = nullptr;
};
