#pragma once

#include <QList>
#include <QString>

#include "common/PagedList.h"
#include "core/records/NewsItem.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// The news channel's articles: title, summary and picture per row, "查看更多" for the next page and
// pull-to-refresh; a row opens the article in the news reader.
class NewsVC : public platform::Screen {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 96;

    explicit NewsVC(QWidget* parent = nullptr);
    ~NewsVC() override;

    // Input, set before the push: the news channel's board. The pusher also sets the title.
    void setFid(const QString& fid) { m_fid = fid; }
    QString fid() const { return m_fid; }

    void viewDidLoad() override;

    // Loads the channel's current page.
    void getThreadList() { m_list.loadPage(); }
    // The footer's "查看更多": the next page of the channel.
    void updateTableRows() { m_list.loadMore(); }
    // The plain alert: no title, the message and "确定".
    void alert(const QString& message);
    // The banner of a first load that failed.
    void showerrors() { m_list.showFirstLoadFailure(); }
    // The composer for this channel, titled "发贴".
    void postThread();
    // The author's page of the item at `tag`; a tag outside the list does nothing.
    void gotoUserhome(int tag);

    // State: the articles shown, and the list's page, pull-to-refresh and loads.
    const QList<NewsItem>& list() const { return m_list.rows(); }
    PagedListCore* pagedList() { return &m_list; }
    platform::TableView* newsTable() const { return m_list.table(); }

private:
    std::optional<portal::Request> request(PagedListCore::Load load, int page);

    QString m_fid;
    // Last: its table goes before the rest of the screen.
    PagedList<NewsItem> m_list;
};
