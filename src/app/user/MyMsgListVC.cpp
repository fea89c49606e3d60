#include "app/user/MyMsgListVC.h"

#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyMsgListCell.h"
#include "app/user/StoredMember.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

using platform::IndexPath;
using platform::TableView;
using Load = PagedListCore::Load;
namespace json = platform::json;

MyMsgListVC::MyMsgListVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("msgtable"), .pages = false, .endsWithLogin = true}) {
    setObjectName(QStringLiteral("MyMsgListVC"));
    m_list.setRequest([this](Load load, int) { return request(load); });
    // Whatever the status: a refused request simply shows no conversations.
    m_list.setRows([](Load, const QJsonValue& reply) {
        platform::log::line(QStringLiteral("section JSON:%1").arg(platform::log::describe(reply)));
        return ConversationItem::listFromJson(json::path(reply, QLatin1String("activities.pmlist")));
    });
    m_list.table()->setBackgroundColor(Qt::transparent);
}

MyMsgListVC::~MyMsgListVC() = default;

void MyMsgListVC::viewDidLoad() {
    Screen::viewDidLoad();
    getMsg();
}

void MyMsgListVC::getMsg() {
    m_list.loadFirst();
}

std::optional<portal::Request> MyMsgListVC::request(Load) {
    const usercentre::StoredMember member = usercentre::storedMember();
    if (!member.hasUid()) {
        usercentre::logNoLogin(member);
        alert(usercentre::kLoginFirst);
        return std::nullopt;
    }
    portal::RequestForm form;
    form.set(QStringLiteral("uid"), member.uid)
        .set(QStringLiteral("username"), member.name)
        .set(QStringLiteral("token"), member.token);
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("getnotic"));
    request.form = form.fields();
    return request;
}

void MyMsgListVC::alert(const QString& message) {
    failures::showAlert(message);
}

int MyMsgListVC::numberOfRows(TableView*, int) {
    return m_list.count();
}

platform::TableViewCell* MyMsgListVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    auto* cell = static_cast<MyMsgListCell*>(table->dequeueReusableCell(MyMsgListCell::kReuseIdentifier));
    if (!cell)
        cell = new MyMsgListCell;
    table->setSeparatorColor(Qt::transparent);
    const ConversationItem* item = m_list.at(indexPath.row);
    if (item)
        cell->fill(item->author, item->createdAt, item->title);
    return cell;
}

qreal MyMsgListVC::heightForRow(TableView*, const IndexPath& indexPath) {
    const ConversationItem* item = m_list.at(indexPath.row);
    return MyMsgListCell::rowHeight(item ? item->title : QString());
}

void MyMsgListVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    const ConversationItem* item = m_list.at(indexPath.row);
    if (!item)
        return;
    table->deselectRow(indexPath);
    auto* conversation = new MyMsgDetailVC;
    conversation->setPlid(item->id);
    conversation->setTitle(QStringLiteral("与%1的往来消息").arg(item->author));
    conversation->setFrienduid(item->authorid);
    navigation::push(this, conversation, navigation::BackItem::WithoutTint);
}
