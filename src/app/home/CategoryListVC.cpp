/*
 * Lists a category's classified items through PagedList. The request builds the classifieds list
 * path from the catid and the page, setRows turns each reply into items, and the cells fill from
 * them at a fixed height. viewDidLoad loads the first page, getList reloads the current page and
 * updateTableRows asks for the next one, each through the list.
 */
#include "app/home/CategoryListVC.h"

#include <QJsonArray>

#include "app/home/CategoryListCell.h"
#include "common/AppColors.h"
#include "core/Request.h"
#include "platform/services/Log.h"

using Load = PagedListCore::Load;

CategoryListVC::CategoryListVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("ftable"), .background = appcolors::listGrey(), .footerFirst = true}) {
    setObjectName(QStringLiteral("CategoryListVC"));
    // The load kind is ignored; only the page number the list passes goes into the path.
    m_list.setRequest([this](Load, int page) { return request(page); });
    // The reply's status is not read: whatever items come are shown.
    m_list.setRows([](Load, const QJsonValue& reply) {
        // The whole reply is written to the log before it is parsed, on every load.
        platform::log::line(QStringLiteral("all data:%1").arg(platform::log::describe(reply)));
        return ClassifiedItem::listFromJson(portal::classifiedsList(reply));
    });
    // An item opens nothing.
    m_list.setCells<CategoryListCell>([](CategoryListCell& cell, const ClassifiedItem& item, int) { cell.fill(item); });
    // Every row has the cell's fixed height of 95.
    m_list.setRowHeight(CategoryListCell::kRowHeight);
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
    // The stored login goes along with the client fields on every page request.
    request.form = portal::RequestForm().addStoredLoginParams().addClientParams().fields();
    return request;
}
