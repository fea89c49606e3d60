#pragma once

#include <QList>
#include <QString>

#include "app/news/NewsCell.h"
#include "common/PagedList.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

// The news channel's articles: title, summary and picture per row, "查看更多" for the next page and
// pull-to-refresh; a row opens the article in the news reader.
class NewsVC : public platform::Screen, public platform::TableViewDataSource, public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 96;

    explicit NewsVC(QWidget* parent = nullptr);
    ~NewsVC() override;

    // Input, set before the push: the news channel's board. The pusher also sets the title.
    void setFid(const QString& fid) { m_fid = fid; }
    QString fid() const { return m_fid; }

    void viewDidLoad() override;

    // Loads page page() of the channel.
    void getThreadList();
    // The footer's "查看更多": the next page.
    void updateTableRows();
    // The pull-to-refresh: the first page again.
    void refresh();
    // The plain alert: no title, the message and "确定".
    void alert(const QString& message);
    // The first load's failure banner.
    void showerrors();
    // The composer for this channel, titled "发贴".
    void postThread();
    // The author's page of the item at `tag`; a tag outside the list does nothing.
    void gotoUserhome(int tag);

    // State.
    const QList<NewsItem>& list() const { return m_list.rows(); }
    int page() const { return m_list.page(); }

    platform::TableView* newsTable() const { return m_list.table(); }
    platform::PullToRefresh* refreshControl() const { return m_list.refreshControl(); }
    const PagedListCore* pagedList() const { return &m_list; }

    // TableViewDataSource and TableViewDelegate.
    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    qreal heightForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

private:
    std::optional<portal::Request> request(PagedListCore::Load load, int page);

    QString m_fid;
    // Last: its table goes before the rest of the screen.
    PagedList<NewsItem> m_list;
};
