#pragma once

#include <QList>
#include <QString>

#include "common/PagedList.h"
#include "core/records/Classified.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// The classified items of one category from the classifieds server, page after page under "查看更多",
// refreshed by pulling. It needs no login: the stored member goes along when there is one.
class CategoryListVC : public platform::Screen {
    Q_OBJECT
public:
    explicit CategoryListVC(QWidget* parent = nullptr);
    ~CategoryListVC() override;

    // Input, set before the push with the title: the category id.
    void setCatid(const QString& catid) { m_catid = catid; }
    QString catid() const { return m_catid; }

    void viewDidLoad() override;

    // The list request for the current page: page 1 replaces the rows, a later page is added below them.
    void getList();
    // "查看更多": the page after the last one asked for.
    void updateTableRows();

    const QList<ClassifiedItem>& mainlist() const { return m_list.rows(); }
    platform::TableView* ftable() const { return m_list.table(); }
    platform::PullToRefresh* refreshControl() const { return m_list.refreshControl(); }
    PagedListCore* pagedList() { return &m_list; }
    // The page the next load asks for.
    int page() const { return m_list.page(); }

private:
    std::optional<portal::Request> request(int page) const;

    QString m_catid;
    PagedList<ClassifiedItem> m_list;
};
