// Writes outlive the screen that sent them: when the user leaves it before the reply, the request runs to
// its end, its outcome shows over the screen now shown and its follow-ups run. A read goes with its screen.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

#include "FakePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/groupbuy/MoreBindTgVC.h"
#include "app/more/MoreEditUserVC.h"
#include "app/user/MemberActions.h"
#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyVC.h"
#include "core/StoredKeys.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/UserDefaults.h"

using platform::ProgressHud;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

namespace {

enum class Sent { Message, Favourite, FriendRequest, Binding, PasswordChange, ConversationRead };

} // namespace

Q_DECLARE_METATYPE(Sent)
Q_DECLARE_METATYPE(FakePortal::Reply)

class TestWrites : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Pushes the screen that sends `sent` and sends it; the screen is returned once its request is held
    // at the portal.
    platform::Screen* send(Sent sent) {
        switch (sent) {
        case Sent::Message: {
            m_portal->reply(QStringLiteral("plugin:readnotic"), Reply::json(QJsonObject{{"status", 1}}));
            auto* conversation = new MyMsgDetailVC;
            conversation->setPlid(QStringLiteral("0"));
            conversation->setFrienduid(QStringLiteral("7"));
            m_stack->push(conversation, false);
            if (!testwait::until([] { return !ProgressHud::isShown(); }))
                return nullptr;
            conversation->textView()->setText(QStringLiteral("明天见"));
            conversation->sayPressed();
            return conversation;
        }
        case Sent::ConversationRead: {
            auto* conversation = new MyMsgDetailVC;
            conversation->setPlid(QStringLiteral("801"));
            conversation->setFrienduid(QStringLiteral("7"));
            m_stack->push(conversation, false);
            return conversation;
        }
        case Sent::Favourite: {
            m_portal->reply(QStringLiteral("plugin:readpid"),
                            Reply::json(QJsonObject{{"status", 1}, {"activities", QJsonArray{}}}));
            auto* reader = new ThreadDetailVC;
            reader->setTid(QStringLiteral("77"));
            reader->setFid(QStringLiteral("2"));
            m_stack->push(reader, false);
            if (!testwait::until([] { return !ProgressHud::isShown(); }))
                return nullptr;
            reader->favThread(QStringLiteral("好帖"));
            return reader;
        }
        case Sent::FriendRequest: {
            auto* member = MyVC::memberPage(QStringLiteral("7"), QStringLiteral("阿青"));
            m_stack->push(member, false);
            member->actions()->addFriend();
            return member;
        }
        case Sent::Binding: {
            auto* binding = new MoreBindTgVC;
            m_stack->push(binding, false);
            binding->username()->setText(QStringLiteral("tuan7"));
            binding->password()->setText(QStringLiteral("pw7"));
            uitest::tap(binding->loginButton());
            return binding;
        }
        case Sent::PasswordChange: {
            auto* edit = new MoreEditUserVC;
            m_stack->push(edit, false);
            edit->oldpassword()->setText(QStringLiteral("old"));
            edit->password()->setText(QStringLiteral("new1"));
            edit->passwordre()->setText(QStringLiteral("new1"));
            edit->buttonPressed();
            return edit;
        }
        }
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        setUp(titledScreen(QStringLiteral("首页")));
        logInTestMember();
    }

    void cleanup() { tearDown(); }

    void writeOutlivesItsScreen_data() {
        QTest::addColumn<Sent>("sent");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("text");
        const QJsonObject accepted{{"status", 1}, {"activities", QJsonObject{{"status", 1}}}};
        QTest::newRow("message") << Sent::Message << "plugin:sendnotic" << Reply::json(accepted) << "已经成功发送消息!";
        QTest::newRow("favourite") << Sent::Favourite << "plugin:manager" << Reply::json(accepted) << "收藏成功";
        QTest::newRow("friend request") << Sent::FriendRequest << "plugin:addfriend" << Reply::json(accepted)
                                        << "添加好友请求成功";
        QTest::newRow("binding") << Sent::Binding << "/api/bindaccount.php"
                                 << Reply::json(QJsonObject{
                                        {"error", 0},
                                        {"data", QJsonObject{{"uid", 31}, {"username", "tuan7"}, {"msg", "绑定好了"}}}})
                                 << "绑定好了";
        QTest::newRow("password change") << Sent::PasswordChange << "plugin:user_edit" << Reply::json(accepted)
                                         << "修改成功,请用新密码重新登录";
    }

    void writeOutlivesItsScreen() {
        QFETCH(Sent, sent);
        QFETCH(QString, key);
        QFETCH(Reply, reply);
        QFETCH(QString, text);
        m_portal->reply(key, reply.held());
        QPointer<platform::Screen> screen = send(sent);
        QVERIFY(screen);
        QTRY_COMPARE(m_portal->heldCount(key), 1);

        // The user goes back before the reply.
        m_stack->popToRoot(false);
        QTRY_VERIFY(!screen);
        QVERIFY(settle());
        QCOMPARE(m_portal->openUnanswered(), 1);

        QVERIFY(m_portal->release(key));
        QVERIFY(uitest::waitForHudText(text));
        QCOMPARE(m_portal->count(key), 1);
        QCOMPARE(m_stack->viewControllers().size(), 1);
        if (sent == Sent::Binding) {
            QCOMPARE(UserDefaults::standard().object(storedkeys::kTgBindUserId).toInt(), 31);
            QCOMPARE(UserDefaults::standard().stringForKey(storedkeys::kTgBindUserName), QStringLiteral("tuan7"));
        }
    }

    // A read is no longer wanted once its screen has gone: the transfer is dropped.
    void readGoesWithItsScreen() {
        m_portal->reply(QStringLiteral("plugin:readnotic"), Reply::json(QJsonObject{{"status", 1}}).held());
        QPointer<platform::Screen> screen = send(Sent::ConversationRead);
        QTRY_COMPARE(m_portal->heldCount(QStringLiteral("plugin:readnotic")), 1);
        m_stack->popToRoot(false);
        QTRY_VERIFY(!screen);
        QTRY_COMPARE(m_portal->openUnanswered(), 0);
        QVERIFY(!ProgressHud::isShown());
    }
};

QTEST_MAIN(TestWrites)
#include "tst_writes.moc"
