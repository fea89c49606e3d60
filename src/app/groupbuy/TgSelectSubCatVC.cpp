/*
 * Loads the sub-categories of the category set by setCatid from the group-buy server's catlist.php
 * and lists them in a table; a tapped row is reported to the delegate. viewDidLoad starts the
 * load. A reply reaches takeReply only while this screen is still on its navigation stack;
 * otherwise only the HUD is dismissed. A missing or empty list reports the whole category at once,
 * so the delegate gets an answer without a tap. The table gets this screen as its data source and
 * delegate only once there are rows to show.
 */
#include "app/groupbuy/TgSelectSubCatVC.h"

#include <QJsonValue>
#include <QLabel>

#include "common/FailureDisplay.h"
#include "core/Request.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/views/TableViewCell.h"

namespace json = platform::json;
using platform::IndexPath;
using platform::TableView;

namespace {
// What a category without sub-categories reports: the whole category.
TgCategory wholeCategory() {
    return {QStringLiteral("0"), QStringLiteral("0")};
}
} // namespace

TgSelectSubCatVC::TgSelectSubCatVC(QWidget* parent)
    : Screen(parent)
    , m_table(this) {
    setObjectName(QStringLiteral("TgSelectSubCatVC"));
}

TgSelectSubCatVC::~TgSelectSubCatVC() = default;

void TgSelectSubCatVC::viewDidLoad() {
    m_list.clear();
    getList();
}

bool TgSelectSubCatVC::isOnStack() const {
    const platform::NavigationController* stack = navigationController();
    // contains looks up non-const screen pointers, so the const this is cast only to compare
    // addresses; no navigation controller means not on a stack.
    return stack && stack->viewControllers().contains(const_cast<TgSelectSubCatVC*>(this));
}

void TgSelectSubCatVC::getList() {
    // Emptied before the request, so a table still attached from an earlier load counts zero rows
    // until the reply comes.
    m_list.clear();
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path =
        portal::endpoint::groupBuy(QStringLiteral("catlist.php"), portal::Query().add(QStringLiteral("sid"), m_catid));
    // The stored login and the client fields go in the form of every list request.
    request.form = portal::RequestForm().addStoredLoginParams().addClientParams().fields();

    portal::sendWithHud(
        request, this,
        [this](const QJsonValue& reply) {
            // Gone back meanwhile (the screen still slides out): the choice is no longer asked for.
            if (!isOnStack()) {
                platform::ProgressHud::dismiss();
                return;
            }
            takeReply(reply);
        },
        [this, path = request.path](const portal::Failure& failure) {
            // A failure only logs the path, message, body, status and screen name and dismisses
            // the HUD; the delegate hears nothing, so the picker stays open with its old rows.
            platform::log::line(QStringLiteral("section error:%1").arg(path));
            platform::log::line(QStringLiteral("section error:%1").arg(failure.error.message));
            platform::log::line(QStringLiteral("section error:%1").arg(platform::log::describe(failure.json)));
            platform::log::line(QStringLiteral("section error:%1").arg(failure.response.statusCode));
            platform::log::line(QStringLiteral("section error:%1").arg(objectName()));
            platform::ProgressHud::dismiss();
        });
}

void TgSelectSubCatVC::takeReply(const QJsonValue& reply) {
    const QJsonValue payload = portal::groupbuy::data(reply);
    const QJsonValue catlist = json::member(payload, QLatin1String("catlist"));
    // Either a reply without data or data without "catlist" counts as no data: the error HUD
    // shows, the table is detached, and the whole category is still reported.
    if (payload.isNull() || catlist.isNull()) {
        platform::ProgressHud::showError(QStringLiteral("暂无数据0"));
        m_table.attach(nullptr, nullptr);
        report(wholeCategory());
        return;
    }
    platform::ProgressHud::dismiss();
    m_list = TgCategory::listFromJson(catlist);
    // A list that parses to no entries also reports the whole category, and the table is never
    // attached.
    if (m_list.isEmpty()) {
        report(wholeCategory());
        return;
    }
    m_table.attach(this, this);
    m_table.table()->reloadData();
}

void TgSelectSubCatVC::report(const TgCategory& subCategory) {
    if (m_delegate)
        m_delegate->setSelecSubCat(subCategory);
}

int TgSelectSubCatVC::numberOfRows(TableView*, int) {
    return int(m_list.size());
}

platform::TableViewCell* TgSelectSubCatVC::cellForRow(TableView*, const IndexPath& indexPath) {
    return m_table.nameCell(m_list.at(indexPath.row).name);
}

void TgSelectSubCatVC::didSelectRow(TableView*, const IndexPath& indexPath) {
    // Rows outside the current list are ignored, in case the table calls with an index from before
    // m_list changed.
    if (indexPath.row < 0 || indexPath.row >= m_list.size())
        return;
    const TgCategory chosen = m_list.at(indexPath.row);
    report(chosen);
    QString text;
    // The chosen entry goes through its QDebug streaming operator into a string, only for the log
    // line.
    QDebug(&text).noquote() << chosen;
    platform::log::line(QStringLiteral("testLa:%1").arg(text));
}
