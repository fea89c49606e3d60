// Writes outlive the screen that sent them: when the user leaves it before the reply, the request runs to
// its end, its outcome shows over the screen now shown and its follow-ups run. An outcome that came while
// its screen was shown stays its whole time after the user leaves. A read goes with its screen.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FakePortal.h"
#include "Replies.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/forum/ReplyBar.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListVC.h"
#include "app/forum/ThreadPostVC.h"
#include "app/groupbuy/MoreBindTgVC.h"
#include "app/more/MoreEditUserVC.h"
#include "app/user/MemberActions.h"
#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyVC.h"
#include "core/StoredKeys.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/UserDefaults.h"

using platform::ProgressHud;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

namespace {

enum class Sent { Message, Favourite, FriendRequest, Binding, PasswordChange, ConversationRead };

// Where a member writes from.
enum class Writer { ReplyBar, NewThread, ComposerReply, Conversation };

// A plugin answer whose inner status is `status`.
Reply answer(int status) {
    return Reply::json(QJsonObject{{"status", 1}, {"msg", ""}, {"activities", QJsonObject{{"status", status}}}});
}

// A first page of thread 77 holding its first post.
Reply threadPage() {
    return Reply::json(replies::readerPage(QJsonArray{replies::post(1)}));
}

// Sees when each banner over a window slides in and when it closes.
class BannerClock : public QObject {
public:
    explicit BannerClock(QWidget* window) {
        m_clock.start();
        window->installEventFilter(this);
    }

    // How long the banner with that message showed (ms); -1 while it shows, or when it never did.
    qint64 shownMs(const QString& message) const {
        for (const Seen& seen : m_seen) {
            if (seen.message == message)
                return seen.went < 0 ? -1 : seen.went - seen.came;
        }
        return -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A banner is made as a child of its window: its own events are watched from then on.
        if (event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        auto* banner = qobject_cast<platform::NotificationBanner*>(watched);
        if (banner && event->type() == QEvent::Show) {
            const qsizetype index = m_seen.size();
            m_seen.append(Seen{banner->message(), m_clock.elapsed(), -1});
            connect(banner, &platform::NotificationBanner::closed, this, [this, index] {
                if (m_seen[index].went < 0)
                    m_seen[index].went = m_clock.elapsed();
            });
        }
        return false;
    }

private:
    struct Seen {
        QString message;
        qint64 came = 0;
        qint64 went = -1;
    };
    QList<Seen> m_seen;
    QElapsedTimer m_clock;
};

} // namespace

Q_DECLARE_METATYPE(Sent)
Q_DECLARE_METATYPE(Writer)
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

    // A reader of thread 77 whose first page has loaded, pushed on the stack.
    ThreadDetailVC* openReader() {
        m_portal->reply(QStringLiteral("plugin:readpid"), threadPage());
        auto* reader = new ThreadDetailVC;
        reader->setTid(QStringLiteral("77"));
        reader->setFid(QStringLiteral("2"));
        reader->setTitle(QStringLiteral("一个主题"));
        m_stack->push(reader, false);
        if (!testwait::until([reader] { return reader->header() != nullptr && !ProgressHud::isShown(); }))
            return nullptr;
        return reader;
    }

    // Opens the screen `writer` writes from over the screen the user goes back to, and sends "明天见" from
    // it. Returns the screen that sent it; `under` receives the one it was opened from.
    platform::Screen* write(Writer writer, QPointer<platform::Screen>* under) {
        switch (writer) {
        case Writer::ReplyBar: {
            ThreadDetailVC* reader = openReader();
            if (!reader)
                return nullptr;
            *under = m_stack->viewControllers().constFirst();
            reader->replyBar()->textView()->setText(QStringLiteral("明天见"));
            uitest::tap(reader->replyBar()->sendButton());
            return reader;
        }
        case Writer::NewThread: {
            m_portal->reply(QStringLiteral("plugin:readtid"), Reply::json(QJsonObject{{"status", 1}}));
            m_portal->reply(
                QStringLiteral("plugin:getfidtypes"),
                Reply::json(QJsonObject{{"status", 1},
                                        {"activities", QJsonArray{QJsonObject{{"id", "11"}, {"name", "闲聊"}}}}}));
            auto* list = new ThreadListVC;
            list->setFid(QStringLiteral("2"));
            list->setTitle(QStringLiteral("本城茶馆"));
            m_stack->push(list, false);
            *under = list;
            if (!testwait::until([] { return !ProgressHud::isShown(); }))
                return nullptr;
            list->navigationItem().rightItem()->trigger();
            auto* composer = qobject_cast<ThreadPostVC*>(m_stack->topViewController());
            if (!composer || !testwait::until([composer] { return composer->catlist().size() == 1; }))
                return nullptr;
            composer->clickOptionButton(0);
            composer->posttitle()->setText(QStringLiteral("周末聚会"));
            composer->postcont()->setPlainText(QStringLiteral("明天见"));
            composer->navigationItem().rightItem()->trigger();
            return composer;
        }
        case Writer::ComposerReply: {
            ThreadDetailVC* reader = openReader();
            if (!reader)
                return nullptr;
            *under = reader;
            // As the thread menu does before it opens the composer.
            reader->registerForUpdates();
            auto* composer = new ThreadPostVC;
            composer->setIsreply(1);
            composer->setFid(QStringLiteral("2"));
            composer->setTid(QStringLiteral("77"));
            composer->setReplytitle(QStringLiteral("[回复]:一个主题"));
            composer->setReplypid(QStringLiteral("501"));
            m_stack->push(composer, false);
            composer->posttitle()->setText(QStringLiteral("[回复]:一个主题"));
            composer->postcont()->setPlainText(QStringLiteral("明天见"));
            composer->navigationItem().rightItem()->trigger();
            return composer;
        }
        case Writer::Conversation: {
            *under = m_stack->viewControllers().constFirst();
            return send(Sent::Message);
        }
        }
        return nullptr;
    }

    // Back by the navigation bar's back button, as a finger goes back, until `left` has gone.
    bool goBack(QPointer<platform::Screen>& left) {
        if (!uitest::fingerTap(m_stack->navigationBar()->backButton()))
            return false;
        return testwait::until([&left] { return left.isNull(); });
    }

private Q_SLOTS:
    void init() {
        // A connection to or from nothing is a fault of the code that asked for it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("invalid nullptr parameter")));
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

    // What a member sends tells its outcome for the whole of its time over the screen the user is on,
    // whether the answer came before the user went back or after.
    void outcomeShowsItsWholeTime_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("heldPastTheBack");
        QTest::addColumn<QString>("text"); // the HUD's text, or the banner's message
        QTest::addColumn<bool>("banner");
        const Reply refused = Reply::json(
            QJsonObject{{"status", 1}, {"info", QStringLiteral("对方拒收")}, {"activities", QJsonObject{}}});
        for (const bool held : {false, true}) {
            const char* order = held ? "back, then answered" : "answered, then back";
            QTest::addRow("reply bar, %s", order)
                << Writer::ReplyBar << "plugin:reply" << answer(1) << held << "贴子回复成功!" << true;
            QTest::addRow("reply bar refused, %s", order)
                << Writer::ReplyBar << "plugin:reply" << answer(0) << held << ReplyBar::kRefused << false;
            QTest::addRow("new thread, %s", order)
                << Writer::NewThread << "plugin:posttid" << answer(1) << held << "发表成功" << false;
            QTest::addRow("composer reply, %s", order)
                << Writer::ComposerReply << "plugin:reply" << answer(1) << held << "回复成功" << false;
            QTest::addRow("conversation, %s", order)
                << Writer::Conversation << "plugin:sendnotic" << answer(1) << held << "已经成功发送消息!" << false;
            QTest::addRow("conversation refused, %s", order)
                << Writer::Conversation << "plugin:sendnotic" << refused << held << "对方拒收" << false;
        }
    }

    void outcomeShowsItsWholeTime() {
        QFETCH(Writer, writer);
        QFETCH(QString, key);
        QFETCH(Reply, reply);
        QFETCH(bool, heldPastTheBack);
        QFETCH(QString, text);
        QFETCH(bool, banner);
        const uitest::HudTextLog hud;
        const BannerClock banners(window());
        m_portal->reply(key, heldPastTheBack ? reply.held() : reply);
        QPointer<platform::Screen> under;
        QPointer<platform::Screen> screen = write(writer, &under);
        QVERIFY(screen && under);
        // A banner belongs to no screen: it stays over whichever the user is on.
        double duration = 0;
        const auto shown = [&] {
            if (!banner)
                return hud.saw(text);
            platform::NotificationBanner* now = uitest::currentBanner();
            if (!now || now->message() != text)
                return false;
            duration = now->duration();
            return now->owner() == nullptr;
        };

        if (heldPastTheBack) {
            QTRY_COMPARE(m_portal->heldCount(key), 1);
            QVERIFY(goBack(screen));
            QVERIFY(m_portal->release(key));
            QVERIFY(testwait::until(shown));
        } else {
            QVERIFY(testwait::until(shown));
            // A composer the member's post went through closes by itself; from the others the user goes back.
            if (m_stack->topViewController() == screen)
                QVERIFY(goBack(screen));
            QTRY_VERIFY(!screen);
        }
        QCOMPARE(m_stack->topViewController(), under.data());
        QCOMPARE(m_portal->count(key), 1);

        // It went by itself once its time was up, not as the user went back.
        if (banner) {
            QTRY_VERIFY(banners.shownMs(text) >= 0);
            QVERIFY2(banners.shownMs(text) >= duration * 1000 * 9 / 10,
                     qPrintable(QStringLiteral("shown for %1 ms").arg(banners.shownMs(text))));
        } else {
            QTRY_VERIFY(hud.shownMs(text) >= 0);
            QVERIFY2(hud.shownMs(text) >= ProgressHud::textDuration(text) * 9 / 10,
                     qPrintable(QStringLiteral("shown for %1 ms").arg(hud.shownMs(text))));
        }
        QVERIFY(settle());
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
