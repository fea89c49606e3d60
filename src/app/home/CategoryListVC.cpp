#include "app/home/CategoryListVC.h"

#include <QJsonArray>

#include "common/AppColors.h"
#include "core/Request.h"
#include "platform/services/Log.h"

using platform::IndexPath;
using platform::TableView;
using Load = PagedListCore::Load;

CategoryListVC::CategoryListVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("ftable"), .background = appcolors::listGrey(), .footerFirst = true}) {
    setObjectName(QStringLiteral("CategoryListVC"));
    m_list.setRequest([this](Load, int page) { return request(page); });
    // The reply's status is not read: whatever items come are shown.
    m_list.setRows([](Load, const QJsonValue& reply) {
        platform::log::line(QStringLiteral("all data:%1").arg(platform::log::describe(reply)));
        return ClassifiedItem::listFromJson(portal::classifiedsList(reply));
    });
}

CategoryListVC::~CategoryListVC() = default;

void CategoryListVC::viewDidLoad() {
    Screen::viewDidLoad();
    m_list.loadFirst();
}

void CategoryListVC::getList() {
    m_list.loadPage();
}

void CategoryListVC::updateTableRows() {
    m_list.loadMore();
}

std::optional<portal::Request> CategoryListVC::request(int page) const {
    portal::Request request;
    request.server = portal::Server::Classifieds;
    request.path = portal::endpoint::classifiedsList(m_catid, page);
    request.form = portal::RequestForm().addStoredLoginParams().addClientParams().fields();
    return request;
}

int CategoryListVC::numberOfRows(TableView*, int) {
    return m_list.count();
}

platform::TableViewCell* CategoryListVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    auto* cell = static_cast<CategoryListCell*>(table->dequeueReusableCell(CategoryListCell::kReuseIdentifier));
    if (!cell)
        cell = new CategoryListCell;
    table->setSeparatorColor(Qt::transparent);
    if (const ClassifiedItem* item = m_list.at(indexPath.row))
        cell->fill(*item);
    return cell;
}

qreal CategoryListVC::heightForRow(TableView*, const IndexPath&) {
    return CategoryListCell::kRowHeight;
}

void CategoryListVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    // An item opens nothing.
    table->deselectRow(indexPath);
}
