/*
 * Lists the member's conversations through a PagedList set for a single page, emptied when the
 * login ends. getMsg runs at viewDidLoad and starts the list's first load, which asks request for
 * the "getnotic" form built from the stored member. The list parses each reply's activities.pmlist
 * into ConversationItem rows, fills MyMsgListCell from them and sizes each row from its title. A
 * tapped row opens MyMsgDetailVC on that conversation.
 */
#include "app/user/MyMsgListVC.h"

#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyMsgListCell.h"
#include "app/user/StoredMember.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

using Load = PagedListCore::Load;
namespace json = platform::json;

MyMsgListVC::MyMsgListVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("msgtable"), .pages = false, .endsWithLogin = true}) {
    setObjectName(QStringLiteral("MyMsgListVC"));
    // Only the load kind reaches request; with pages off, the page number is not used.
    m_list.setRequest([this](Load load, int) { return request(load); });
    // Whatever the status: a refused request simply shows no conversations.
    m_list.setRows([](Load, const QJsonValue& reply) {
        platform::log::line(QStringLiteral("section JSON:%1").arg(platform::log::describe(reply)));
        // A reply without activities.pmlist yields whatever listFromJson makes of the empty path,
        // so no rows rather than an error.
        return ConversationItem::listFromJson(json::path(reply, QLatin1String("activities.pmlist")));
    });
    m_list.setCells<MyMsgListCell>([](MyMsgListCell& cell, const ConversationItem& item, int) {
        cell.fill(item.author, item.createdAt, item.title);
    });
    // The height comes from the same title the cell shows, so the measured and the drawn text
    // match.
    m_list.setRowHeight([](const ConversationItem& item, int) { return MyMsgListCell::rowHeight(item.title); });
    m_list.setOnSelect([this](const ConversationItem& item, int) {
        auto* conversation = new MyMsgDetailVC;
        // The item's id becomes the plid, so the detail screen reads this existing conversation
        // instead of starting one with "0".
        conversation->setPlid(item.id);
        conversation->setTitle(QStringLiteral("与%1的往来消息").arg(item.author));
        // The author of the conversation is the other member the replies go to.
        conversation->setFrienduid(item.authorid);
        navigation::push(this, conversation, navigation::BackItem::WithoutTint);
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
    // Without a stored uid the member is asked to log in and no request is returned for this load.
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
