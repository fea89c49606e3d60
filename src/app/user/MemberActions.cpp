/*
 * Shows the action alert for a member page and carries out two of its buttons: a friend request to
 * the portal's "addfriend" plugin, and a push of a new, not yet started conversation with the
 * member. The member's uid and name are not stored here; they are fetched from the `member`
 * callback when each action runs, so the page can settle who it shows after building this object.
 * Button handlers and the request's failure handler hold a QPointer to this object and do nothing
 * on its behalf once it is gone. The object is a QObject child of the page and dies with it.
 */
#include "app/user/MemberActions.h"

#include "app/user/MyMsgDetailVC.h"
#include "app/user/StoredMember.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Screen.h"
#include "platform/services/Log.h"

using platform::ProgressHud;
namespace plog = platform::log;

// Parenting to the page ties this object's lifetime to it; m_page is a QPointer so that
// sendMessage can tell when the page is gone.
MemberActions::MemberActions(platform::Screen* page, std::function<Member()> member, std::function<void()> failed)
    : QObject(page)
    , m_page(page)
    , m_member(std::move(member))
    , m_failed(std::move(failed)) {}

void MemberActions::offer() {
    auto* actions = new platform::AlertView(QStringLiteral("用户操作"), QString());
    actions->setObjectName(QStringLiteral("memberActionsAlert"));
    // The alert can outlive this object, so each handler checks the guarded pointer before it
    // calls back.
    QPointer<MemberActions> self(this);
    actions->addButton(QStringLiteral("取消"), platform::AlertView::Role::Cancel);
    actions->addButton(QStringLiteral("加为好友"), platform::AlertView::Role::Destructive, [self] {
        if (self)
            self->addFriend();
    });
    actions->addButton(QStringLiteral("发送消息"), platform::AlertView::Role::Plain, [self] {
        if (self)
            self->sendMessage();
    });
    actions->addButton(QStringLiteral("关注"), platform::AlertView::Role::Plain);
    actions->show();
}

void MemberActions::addFriend() {
    // Without a stored login uid no request is sent; only the "log in first" alert is shown.
    const usercentre::StoredMember stored = usercentre::storedMember();
    if (!stored.hasUid()) {
        failures::showAlert(usercentre::kLoginFirst);
        return;
    }
    // The member is read at tap time, so the request names whoever the page shows now.
    const Member member = m_member();
    portal::RequestForm form;
    form.addLoginParams(BaseAccount::getInstance());
    form.set(QStringLiteral("touid"), member.uid).set(QStringLiteral("tousername"), member.name);
    plog::line(QStringLiteral("dict:%1").arg(plog::describe(form.fields())));
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("addfriend"));
    request.form = form.fields();
    request.write = true;
    // Only the failure handler uses this object; the success handler captures nothing, so its
    // result is shown even after the page has closed.
    QPointer<MemberActions> self(this);
    portal::sendWithHud(
        request, this,
        [](const QJsonValue& reply) {
            plog::line(QStringLiteral("section JSON:%1").arg(plog::describe(reply)));
            // A status of exactly 1 counts as accepted; any other status, including a missing one,
            // shows the failure text.
            if (portal::plugin::statusValue(reply) == 1)
                ProgressHud::showSuccess(QStringLiteral("添加好友请求成功"));
            else
                ProgressHud::showError(QStringLiteral("添加好友请求失败"));
        },
        [self](const portal::Failure& failure) {
            plog::line(QStringLiteral("section JSON:%1").arg(plog::describe(failure.json)));
            plog::line(QStringLiteral("section 2:%1").arg(failure.error.message));
            ProgressHud::dismiss();
            // The page's own failure display is used while this object lives and the page supplied
            // one; otherwise a user-centre error banner is shown with no parent screen.
            if (self && self->m_failed)
                self->m_failed();
            else // over the window the user centre has left
                failures::showErrorBanner(nullptr, failures::ErrorBanner::UserCentre);
        });
}

void MemberActions::sendMessage() {
    // m_page becomes null once the page is destroyed, and there is then nothing to push from.
    if (!m_page)
        return;
    const Member member = m_member();
    // The back item is prepared on the page before the push, and the push itself adds none.
    navigation::prepareToPush(m_page, navigation::BackItem::WithoutTint);
    auto* conversation = new MyMsgDetailVC;
    // Plid "0" makes the conversation screen treat this as a conversation not yet started.
    conversation->setPlid(QStringLiteral("0"));
    conversation->setTitle(QStringLiteral("给%1发送消息").arg(member.name));
    conversation->setFrienduid(member.uid);
    navigation::push(m_page, conversation, navigation::BackItem::None);
}
