// Private messages: the conversation ("readnotic", bubbles on either side with date headers and the
// typing bubble, the input bar that grows and rides on the keyboard, "sendnotic" after its checks), then
// both screens against the sample portal.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTextEdit>

#include "FakePortal.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/user/MyMsgDetailVC.h"
#include "core/Config.h"
#include "core/Session.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/Device.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"

using platform::BubbleRow;
using platform::BubbleSide;
using platform::ProgressHud;
using Reply = FakePortal::Reply;

namespace {

// Keys under which the fake portal is given its replies and counts its requests, one per portal
// call; the load test checks that the request behind kRead carries func=readnotic in its query.
const QString kRead = QStringLiteral("plugin:readnotic");
const QString kSend = QStringLiteral("plugin:sendnotic");
// Base time in epoch seconds for the made-up messages; the date header rows are built as kT0 and
// kT0 + gap, so only the difference between two times matters to them.
const qint64 kT0 = 1796890500; // 2026-12-10, some evening

// Builds one pmlist record as the portal sends it: createdAt as a decimal string and the text
// passed through replies::base64. The screen has to decode both, which is why the load test
// compares the shown text with the plain string and the date with
// QDateTime::fromSecsSinceEpoch(kT0).
QJsonObject message(const QString& authorid, qint64 createdAt, const QString& text) {
    return QJsonObject{
        {"authorid", authorid}, {"createdAt", QString::number(createdAt)}, {"title", replies::base64(text)}};
}

// Writes the three values the screens read as the current login. The defaults make member 12 the
// reader. A logged-out case either skips this call or clears the store afterwards.
void storeLogin(const QString& uid = QStringLiteral("12"), const QString& name = QStringLiteral("欧阳小明"),
                const QString& token = QStringLiteral("tok12")) {
    auto& store = platform::UserDefaults::standard();
    store.setString(QStringLiteral("userid"), uid);
    store.setString(QStringLiteral("username"), name);
    store.setString(QStringLiteral("token"), token);
}

// Turns the table's rows into short tags so that one QCOMPARE checks both their order and their
// kinds: "H" for a date header, "mine" or "theirs" for a bubble by its side, and "typing" or
// "typing-mine" for the typing row. For example, one incoming message gives H, theirs, typing.
QStringList kinds(const QList<BubbleRow>& rows) {
    QStringList out;
    for (const BubbleRow& row : rows) {
        switch (row.kind) {
        case BubbleRow::Kind::DateHeader:
            out << QStringLiteral("H");
            break;
        case BubbleRow::Kind::Bubble:
            out << (row.side == BubbleSide::Mine ? QStringLiteral("mine") : QStringLiteral("theirs"));
            break;
        case BubbleRow::Kind::Typing:
            out << (row.side == BubbleSide::Mine ? QStringLiteral("typing-mine") : QStringLiteral("typing"));
            break;
        }
    }
    return out;
}

} // namespace

class TestMessages : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so a test can wait for the conversation to be deleted after it is popped
    // (QTRY_VERIFY(!m_vc)) without reading a dangling pointer.
    QPointer<MyMsgDetailVC> m_vc;

    // Sets plid and frienduid before the push. The tests only wait after this call, and the load
    // that follows the push is expected to send these ids, so they cannot be set later.
    MyMsgDetailVC* openConversation(const QString& plid = QStringLiteral("801"),
                                    const QString& frienduid = QStringLiteral("7")) {
        m_vc = new MyMsgDetailVC;
        m_vc->setPlid(plid);
        m_vc->setFrienduid(frienduid);
        m_vc->setTitle(QStringLiteral("与小雨点的往来消息"));
        m_vc->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_vc, false);
        return m_vc;
    }

    // Opens a conversation whose load came back with these messages.
    MyMsgDetailVC* openLoaded(const QJsonArray& messages) {
        // The reply is queued before the screen opens, so the load finds its answer when it goes
        // out.
        m_portal->reply(kRead, Reply::json(replies::pmList(messages)));
        openConversation();
        // Waits until the bubble count equals the message count and the HUD is gone. It only
        // warns, so a load that fails surfaces in the calling test's own comparisons instead of
        // stopping here.
        if (!testwait::until([&] { return m_vc->bubbleData().size() == messages.size() && !ProgressHud::isShown(); }))
            qWarning("the conversation did not load");
        return m_vc;
    }

    // Sets the text directly, without key events. Return handling is therefore not exercised
    // through this helper; inputGrowsUpToSixLines uses keyClicks for that.
    void type(const QString& text) { m_vc->textView()->setText(text); }

private Q_SLOTS:
    // Each test starts from a fresh fixture with a titled root screen, and the conversation is
    // pushed over it.
    void init() { setUp(titledScreen(QStringLiteral("消息"))); }
    void cleanup() { tearDown(); }

    // ---- loading the conversation

    void loadSendsTheConversationAndTheLogin() {
        storeLogin();
        openLoaded({message("7", kT0, QStringLiteral("你好"))});
        const FakePortal::Recorded sent = m_portal->last(kRead);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("func")), QStringLiteral("readnotic"));
        QCOMPARE(sent.formMap.value(QStringLiteral("plid")), QStringLiteral("801"));
        QCOMPARE(sent.formMap.value(QStringLiteral("uid")), QStringLiteral("12"));
        QCOMPARE(sent.formMap.value(QStringLiteral("username")), QStringLiteral("欧阳小明"));
        QCOMPARE(sent.formMap.value(QStringLiteral("token")), QStringLiteral("tok12"));
        // No client parameters.
        QCOMPARE(sent.formMap.keys(), (QStringList{"plid", "token", "uid", "username"}));
        QCOMPARE(m_portal->count(kRead), 1);
        QCOMPARE(m_vc->bubbleData().at(0).text, QStringLiteral("你好"));
        QCOMPARE(m_vc->bubbleData().at(0).date, QDateTime::fromSecsSinceEpoch(kT0));
        QCOMPARE(m_vc->bubbleTable()->showAvatars(), false);
        // The 120-second snap interval is what dateHeaders relies on: a gap of exactly 120 s stays
        // under one header, and 121 s starts a new one.
        QCOMPARE(m_vc->bubbleTable()->snapInterval(), qint64(120));
        // A typing row ends the table even when nobody is typing; every row list in this file
        // finishes with it.
        QCOMPARE(kinds(m_vc->bubbleTable()->rows()), (QStringList{"H", "theirs", "typing"}));
    }

    // The sides are compared as numbers, not as text. "012" against "12" counts as mine in both
    // directions, "13" does not, and a record without authorid is shown as someone else's.
    void bubbleSide_data() {
        QTest::addColumn<QString>("authorid");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("mine");
        QTest::newRow("12 / 12") << "12"
                                 << "12" << true;
        QTest::newRow("012 / 12") << "012"
                                  << "12" << true;
        QTest::newRow("13 / 12") << "13"
                                 << "12" << false;
        QTest::newRow("12 / 012") << "12"
                                  << "012" << true;
        QTest::newRow("missing / 12") << QString() << "12" << false;
    }

    void bubbleSide() {
        QFETCH(QString, authorid);
        QFETCH(QString, stored);
        QFETCH(bool, mine);
        storeLogin(stored);
        QJsonObject record = message(authorid, kT0, QStringLiteral("谁说的"));
        // A null QString in the data marks the row where the field is removed outright rather than
        // sent empty.
        if (authorid.isNull())
            record.remove(QStringLiteral("authorid"));
        openLoaded({record});
        QCOMPARE(m_vc->bubbleData().at(0).side, mine ? BubbleSide::Mine : BubbleSide::SomeoneElse);
    }

    void dateHeaders_data() {
        QTest::addColumn<int>("gap");
        QTest::addColumn<QStringList>("rows");
        // 120 s keeps both bubbles under the first header; 121 s adds a second header before the
        // reader's reply.
        QTest::newRow("120 s") << 120 << QStringList{"H", "theirs", "mine", "typing"};
        QTest::newRow("121 s") << 121 << QStringList{"H", "theirs", "H", "mine", "typing"};
    }

    void dateHeaders() {
        QFETCH(int, gap);
        QFETCH(QStringList, rows);
        storeLogin();
        // The first message comes from member 7 (theirs); the second comes from 12, the stored
        // login (mine).
        openLoaded({message("7", kT0, QStringLiteral("在吗")), message("12", kT0 + gap, QStringLiteral("在"))});
        QCOMPARE(kinds(m_vc->bubbleTable()->rows()), rows);
    }

    // The reply's shapes are untrusted: wrong kinds read as missing and never crash the screen. A text that
    // is a number shows its digits; a message with nothing to read shows no bubble.
    void wrongKindsReadAsMissing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("texts");
        // Rows where activities or pmlist has the wrong shape, or where an element is not an
        // object, give no bubble.
        QTest::newRow("activities a list") << QByteArray(R"({"status":1,"activities":[1,2]})") << QStringList();
        QTest::newRow("pmlist an object")
            << QByteArray(R"({"status":1,"activities":{"pmlist":{"a":1}}})") << QStringList();
        QTest::newRow("element not an object")
            << QByteArray(R"({"status":1,"activities":{"pmlist":[7,"x",null]}})") << QStringList();
        // Fields of the wrong kinds still give a bubble: the numeric title shows as "5", while the
        // broken createdAt and authorid are read as missing.
        QTest::newRow("fields of wrong kinds")
            << QByteArray(R"({"status":1,"activities":{"pmlist":[{"title":5,"createdAt":{},"authorid":[1]}]}})")
            << QStringList{"5"};
        QTest::newRow("texts that are numbers")
            << QByteArray(R"({"status":1,"activities":{"pmlist":[{"title":1400},{"title":-2.5},{"title":0}]}})")
            << QStringList{"1400", "-2.5", "0"};
        // Of these five records only the last gives a bubble. The title that is not Base64, the
        // missing one, the bool and the blank one each show nothing.
        QTest::newRow("title not Base64, missing, a bool, blank")
            << QByteArray(R"({"status":1,"activities":{"pmlist":[{"title":"%%%"},{},{"title":true},)"
                          R"({"title":"ICA="},{"title":"5L2g5aW9"}]}})")
            << QStringList{QStringLiteral("你好")};
        // A status of 0 and a body that is not JSON both leave the conversation empty.
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"no","activities":null})") << QStringList();
        QTest::newRow("one space") << QByteArray(" ") << QStringList();
    }

    void wrongKindsReadAsMissing() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, texts);
        storeLogin();
        m_portal->reply(kRead, Reply::json(body));
        openConversation();
        // Waits for the request before checking the HUD. Otherwise a HUD that has not appeared yet
        // could be taken for a load that has already finished.
        QTRY_COMPARE(m_portal->count(kRead), 1);
        QTRY_VERIFY(!ProgressHud::isShown());
        QStringList shown;
        for (const platform::BubbleData& bubble : m_vc->bubbleData())
            shown << bubble.text;
        QCOMPARE(shown, texts);
    }

    // No storeLogin here, so the load stops at the login alert, shows no spinner and sends no
    // request.
    void loggedOutLoadSendsNothing() {
        openConversation();
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("请登录后操作"));
        QCOMPARE(uitest::currentAlert()->buttonTitles(), QStringList{QStringLiteral("确定")});
        QVERIFY(!ProgressHud::isShown());
        QCOMPARE(m_portal->count(kRead), 0);
    }

    void loadFailureOnlyEndsTheHud() {
        storeLogin();
        // An HTTP 500 ends the HUD without an alert and without bubbles.
        m_portal->reply(kRead, Reply::json(QByteArray("{}"), 500));
        openConversation();
        QTRY_COMPARE(m_portal->count(kRead), 1);
        QTRY_VERIFY(!ProgressHud::isShown());
        QVERIFY(!uitest::currentAlert());
        QVERIFY(m_vc->bubbleData().isEmpty());
    }

    // ---- sending

    void sendChecksInOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("frienduid");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("alert");
        // The rows give the order of the checks. Empty text is reported first even with member 0
        // and no login. A bad member id (0, missing, not a number, negative) is reported before
        // the login. The login is reported only when text and member are fine.
        QTest::newRow("empty first") << ""
                                     << "0" << false << "消息内容不能为空";
        QTest::newRow("empty, all else fine") << ""
                                              << "7" << true << "消息内容不能为空";
        QTest::newRow("member 0") << "你好"
                                  << "0" << false << "参数错误";
        QTest::newRow("member missing") << "你好" << QString() << true << "参数错误";
        QTest::newRow("member not a number") << "你好"
                                             << "abc" << true << "参数错误";
        QTest::newRow("member negative") << "你好"
                                         << "-3" << true << "参数错误";
        QTest::newRow("logged out") << "你好"
                                    << "7" << false << "请登录后操作";
    }

    void sendChecksInOrder() {
        QFETCH(QString, text);
        QFETCH(QString, frienduid);
        QFETCH(bool, loggedIn);
        QFETCH(QString, alert);
        storeLogin();
        m_portal->reply(kRead, Reply::json(replies::pmList({})));
        openConversation(QStringLiteral("801"), frienduid);
        QTRY_VERIFY(!ProgressHud::isShown());
        QTRY_COMPARE(m_portal->count(kRead), 1);
        // The store is cleared only after the load, so the load itself goes out logged in and only
        // the send meets the missing login.
        if (!loggedIn)
            platform::UserDefaults::standard().clear();
        type(text);
        uitest::tap(m_vc->sendButton());
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), alert);
        // No spinner is left behind, nothing is sent and the text stays.
        QVERIFY(!ProgressHud::isShown());
        QCOMPARE(m_portal->count(kSend), 0);
        QCOMPARE(m_vc->textView()->text(), text);
    }

    void sendSuccessAddsOneBubble() {
        storeLogin();
        openLoaded({message("7", kT0, QStringLiteral("在吗"))});
        // The send succeeds on activities.status given as the string "1"; oneTapOneMessage uses
        // the number 1.
        m_portal->reply(kSend, Reply::json(QJsonObject{{"activities", QJsonObject{{"status", "1"}}}}));
        // The text includes +, &, %, a newline and CJK characters, so the comparison with formMap
        // shows that the form carries them unchanged.
        const QString text = QStringLiteral("在的 a+b=c & 100%\n第二行");
        type(text);
        uitest::tap(m_vc->sendButton());
        {
            // Starts as Spinner, so Success can only come from the look that waitForHudText
            // reports alongside the matching text.
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(QStringLiteral("已经成功发送消息!"), &look));
            QCOMPARE(look, ProgressHud::Look::Success);
        }
        const FakePortal::Recorded sent = m_portal->last(kSend);
        QCOMPARE(sent.formMap.value(QStringLiteral("plid")), QStringLiteral("801"));
        QCOMPARE(sent.formMap.value(QStringLiteral("uid")), QStringLiteral("12"));
        QCOMPARE(sent.formMap.value(QStringLiteral("username")), QStringLiteral("欧阳小明"));
        QCOMPARE(sent.formMap.value(QStringLiteral("touid")), QStringLiteral("7"));
        QCOMPARE(sent.formMap.value(QStringLiteral("token")), QStringLiteral("tok12"));
        // The message goes as typed, not encoded.
        QCOMPARE(sent.formMap.value(QStringLiteral("message")), text);
        // Exactly six fields: the five checked above plus message, with no client parameters
        // added.
        QCOMPARE(sent.formMap.size(), 6);

        QCOMPARE(m_vc->bubbleData().size(), 2);
        QCOMPARE(m_vc->bubbleData().last().text, text);
        QCOMPARE(m_vc->bubbleData().last().side, BubbleSide::Mine);
        // The new bubble is dated from the local clock at send time, so it is compared with now,
        // within a minute.
        QVERIFY(std::abs(m_vc->bubbleData().last().date.secsTo(QDateTime::currentDateTime())) < 60);
        // Only the last two rows are checked. Whether a date header comes before the new bubble
        // depends on the gap between kT0 and the current time.
        QStringList rows = kinds(m_vc->bubbleTable()->rows());
        QCOMPARE(rows.takeLast(), QStringLiteral("typing"));
        QCOMPARE(rows.takeLast(), QStringLiteral("mine"));
        // After a success the input is cleared and the button works again.
        QVERIFY(m_vc->textView()->text().isEmpty());
        QVERIFY(m_vc->sendButton()->isEnabled());
    }

    void sendRefusalKeepsTheText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("hud");
        // A refusal can come from activities.status (0, or the string "2") or from a reply without
        // activities at all, even with a top-level status of 1. info is shown when it is a string;
        // otherwise the fixed failure text appears.
        QTest::newRow("refused with info")
            << QByteArray(R"({"info":"对方不存在","activities":{"status":0}})") << 200 << "对方不存在";
        QTest::newRow("status 2") << QByteArray(R"({"info":"发送太快了","activities":{"status":"2"}})") << 200
                                  << "发送太快了";
        QTest::newRow("status at the top only")
            << QByteArray(R"({"status":1,"info":"内容含有敏感词"})") << 200 << "内容含有敏感词";
        QTest::newRow("refused without info")
            << QByteArray(R"({"activities":{"status":0}})") << 200 << "发送失败,请检查网络后重试";
        QTest::newRow("info of a wrong kind")
            << QByteArray(R"({"info":{"a":1},"activities":{"status":0}})") << 200 << "发送失败,请检查网络后重试";
        // HTTP errors also show info when the body has one. An empty body or a body that is not
        // JSON falls back to the fixed text.
        QTest::newRow("failed with info") << QByteArray(R"({"info":"服务器忙"})") << 503 << "服务器忙";
        QTest::newRow("failed with no reply") << QByteArray("") << 502 << "发送失败,请检查网络后重试";
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << "发送失败,请检查网络后重试";
    }

    void sendRefusalKeepsTheText() {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, hud);
        storeLogin();
        openLoaded({message("7", kT0, QStringLiteral("在吗"))});
        m_portal->reply(kSend, Reply::json(body, code));
        type(QStringLiteral("还在吗"));
        uitest::tap(m_vc->sendButton());
        {
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(hud, &look));
            QCOMPARE(look, ProgressHud::Look::Error);
        }
        // A refusal adds no bubble, keeps the typed text and enables the button again.
        QCOMPARE(m_vc->bubbleData().size(), 1);
        QCOMPARE(m_vc->textView()->text(), QStringLiteral("还在吗"));
        QVERIFY(m_vc->sendButton()->isEnabled());
    }

    // A second tap while the first message is on its way sends nothing more.
    void oneTapOneMessage() {
        storeLogin();
        openLoaded({});
        // held() keeps the reply back until release(), so the first send stays in flight while the
        // second attempt is made.
        m_portal->reply(kSend, Reply::json(QJsonObject{{"activities", QJsonObject{{"status", 1}}}}).held());
        type(QStringLiteral("只发一次"));
        uitest::tap(m_vc->sendButton());
        QTRY_COMPARE(m_portal->count(kSend), 1);
        // The button is disabled while the send is in flight.
        QVERIFY(!m_vc->sendButton()->isEnabled());
        // sayPressed is called directly, past the disabled button, so the check inside the send
        // path is what prevents a second request.
        m_vc->sayPressed();
        QVERIFY(m_portal->release(kSend));
        QVERIFY(uitest::waitForHudText(QStringLiteral("已经成功发送消息!")));
        QCOMPARE(m_portal->count(kSend), 1);
        // The conversation started empty, so one bubble is the single message sent.
        QCOMPARE(m_vc->bubbleData().size(), 1);
    }

    // The screen is left before the reply: the HUD still goes.
    void leavingBeforeTheReplyEndsTheHud() {
        storeLogin();
        // The held load is never released; the pop below deletes the screen while its request is
        // still open.
        m_portal->reply(kRead, Reply::json(replies::pmList({})).held());
        openConversation();
        QTRY_COMPARE(m_portal->count(kRead), 1);
        m_stack->pop(false);
        QTRY_VERIFY(!m_vc);
        QTRY_VERIFY(!ProgressHud::isShown());
    }

    // The login ends while the conversation's load is on its way: its reply is the previous member's
    // and fills nothing.
    void loginEndDropsTheLoadOnItsWay() {
        storeLogin();
        // The held reply carries an old message, so an empty screen afterwards shows that the
        // reply was dropped rather than merely empty.
        m_portal->reply(kRead, Reply::json(replies::pmList({message("7", kT0, QStringLiteral("旧消息"))})).held());
        openConversation();
        QTRY_COMPARE(m_portal->count(kRead), 1);
        Session::shared().logout();
        QVERIFY(m_portal->release(kRead));
        QTRY_VERIFY(!ProgressHud::isShown());
        QVERIFY(m_vc->bubbleData().isEmpty());
        QVERIFY(m_vc->list().isEmpty());
        // With no messages there is no date header; only the typing row remains.
        QCOMPARE(kinds(m_vc->bubbleTable()->rows()), QStringList{QStringLiteral("typing")});
    }

    // ---- the input bar

    void barRidesOnTheKeyboard() {
        storeLogin();
        openLoaded({});
        // The window has to be active before the text view can become first responder.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QWidget* bar = m_vc->containerView();
        // QRect::bottom() is top + height - 1, hence the + 1 to compare the bar's lower edge with
        // the screen's height.
        QCOMPARE(bar->geometry().bottom() + 1, m_vc->height());
        QCOMPARE(bar->height(), MyMsgDetailVC::kBarHeight);
        QCOMPARE(bar->width(), m_vc->width());
        auto& center = platform::NotificationCenter::defaultCenter();
        // A keyboard for no input of the bar leaves it on the bottom.
        center.post(platform::kKeyboardWillShow, {{platform::kKeyboardHeightKey, 216}});
        QCOMPARE(m_vc->keyboardHeight(), 0);
        QCOMPARE(bar->geometry().bottom() + 1, m_vc->height());
        m_vc->textView()->becomeFirstResponder();
        QTRY_VERIFY(m_vc->textView()->isFirstResponder());
        // Once the text view is first responder, the same notice lifts the bar by exactly the 216
        // it carries.
        center.post(platform::kKeyboardWillShow, {{platform::kKeyboardHeightKey, 216}});
        QTRY_COMPARE(bar->geometry().bottom() + 1, m_vc->height() - 216);
        // The conversation ends above the bar.
        QTRY_COMPARE(m_vc->bubbleTable()->geometry().bottom() + 1, bar->y());
        center.post(platform::kKeyboardWillHide);
        QTRY_COMPARE(bar->geometry().bottom() + 1, m_vc->height());
    }

    // With the keyboard following the focus as in the app: the field lifts the bar, "发送" sends on the
    // first tap, and a prompt's field or a screen pushed over the conversation leaves the bar on the bottom.
    void barFollowsItsFieldsFocus() {
        // With the watcher installed, a tap into the field is enough to lift the bar by the
        // watcher's kKeyboardHeight, as the next checks show; no notice is posted by hand.
        platform::KeyboardWatcher::install();
        storeLogin();
        openLoaded({});
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QWidget* bar = m_vc->containerView();
        // The bar's place with no keyboard: full width and kBarHeight high, resting on the bottom
        // edge.
        const QRect resting(0, m_vc->height() - MyMsgDetailVC::kBarHeight, m_vc->width(), MyMsgDetailVC::kBarHeight);
        QVERIFY(uitest::fingerTap(m_vc->textView()));
        QTRY_COMPARE(bar->geometry().bottom() + 1, m_vc->height() - platform::KeyboardWatcher::kKeyboardHeight);
        QTest::keyClicks(m_vc->textView()->internalTextView(), QStringLiteral("hi there"));
        m_portal->reply(kSend, Reply::json(QJsonObject{{"activities", QJsonObject{{"status", "1"}}}}));
        // A finger tap on the send button while the keyboard is up sends on that first tap;
        // afterwards the bar is back in its resting place.
        QVERIFY(uitest::fingerTap(m_vc->sendButton()));
        QTRY_COMPARE(m_portal->count(kSend), 1);
        QCOMPARE(m_portal->last(kSend).formMap.value(QStringLiteral("message")), QStringLiteral("hi there"));
        QTRY_COMPARE(bar->geometry(), resting);

        // Another field's keyboard does not carry the bar; closing it leaves the bar where it is.
        QVERIFY(uitest::fingerTap(m_vc->textView()));
        QTRY_VERIFY(m_vc->keyboardHeight() > 0);
        QPointer<platform::AlertView> prompt =
            platform::AlertView::prompt(QStringLiteral("提示"), QString(), platform::AlertView::KeyboardType::Default);
        prompt->addButton(QStringLiteral("取消"), platform::AlertView::Role::Cancel);
        prompt->show();
        // Focus moves to the prompt's own field; the bar of the conversation goes back to rest
        // rather than follow that keyboard.
        QTRY_VERIFY(prompt->textField()->hasFocus());
        QTRY_COMPARE(bar->geometry(), resting);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));
        QTRY_VERIFY(!prompt);
        QCOMPARE(bar->geometry(), resting);

        // A screen pushed over the conversation takes the keyboard along; back, the bar rests.
        QVERIFY(uitest::fingerTap(m_vc->textView()));
        QTRY_VERIFY(m_vc->keyboardHeight() > 0);
        // Pushing another screen and popping back leaves the text view without first responder and
        // the bar at rest.
        m_stack->push(titledScreen(QStringLiteral("小雨点")), false);
        m_stack->pop(false);
        QTRY_COMPARE(m_stack->topViewController(), m_vc.data());
        QCOMPARE(bar->geometry(), resting);
        QVERIFY(!m_vc->textView()->isFirstResponder());
    }

    void inputGrowsUpToSixLines() {
        storeLogin();
        openLoaded({});
        QWidget* bar = m_vc->containerView();
        platform::GrowingTextView* input = m_vc->textView();
        // Only compared with itself below, so QRect's off-by-one bottom does not matter here.
        const int bottom = bar->geometry().bottom();
        const int oneLine = input->height();
        QStringList lines;
        QList<int> heights;
        // Seven lines, one more each round, with the input's height recorded after each setText.
        for (int i = 1; i <= 7; ++i) {
            lines << QStringLiteral("第%1行").arg(i);
            input->setText(lines.join(QLatin1Char('\n')));
            heights << input->height();
            // The bottom edge stays put; the bar is as much taller as the input.
            QCOMPARE(bar->geometry().bottom(), bottom);
            // The bar grows upward by exactly as much as the input has grown over its one-line
            // height, with its lower edge fixed.
            QCOMPARE(bar->height() - MyMsgDetailVC::kBarHeight, input->height() - oneLine);
        }
        // The height rises strictly from one to six lines.
        for (int i = 1; i < 6; ++i)
            QVERIFY(heights.at(i) > heights.at(i - 1));
        // The seventh line scrolls inside a six-line input.
        QCOMPARE(heights.at(6), heights.at(5));
        // Fewer lines: it shrinks back.
        input->setText(QStringLiteral("一行"));
        QCOMPARE(input->height(), oneLine);
        QCOMPARE(bar->height(), MyMsgDetailVC::kBarHeight);
        QCOMPARE(bar->geometry().bottom(), bottom);
        // Return inserts a line break; only the button sends.
        input->setText(QString());
        // The input needs focus for the key events below to reach its inner text view.
        input->becomeFirstResponder();
        QTest::keyClicks(input->internalTextView(), QStringLiteral("ab"));
        QTest::keyClick(input->internalTextView(), Qt::Key_Return);
        QTest::keyClicks(input->internalTextView(), QStringLiteral("cd"));
        QCOMPARE(input->text(), QStringLiteral("ab\ncd"));
        QCOMPARE(m_portal->count(kSend), 0);
    }

    // ---- against the sample portal

    void sampleConversation() {
        // A real sample server; pointing forumBaseUrl at it sends the screen's requests there
        // instead of to the fake portal.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        Config::instance().forumBaseUrl = sample.baseUrl();
        // The sample's member 10086, talking with member 10087 in conversation 801.
        storeLogin(QStringLiteral("10086"), QStringLiteral("欧阳小明"),
                   QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
        openConversation(QStringLiteral("801"), QStringLiteral("10087"));
        // The sample holds five messages in this conversation: the first is the friend's, the
        // second the reader's.
        QTRY_COMPARE(m_vc->bubbleData().size(), 5);
        QCOMPARE(m_vc->bubbleData().at(0).text, QStringLiteral("小明，周末去滨江公园看银杏吗？"));
        QCOMPARE(m_vc->bubbleData().at(0).side, BubbleSide::SomeoneElse);
        QCOMPARE(m_vc->bubbleData().at(1).side, BubbleSide::Mine);
        // Minutes apart the same evening, then the next morning: two date headers.
        QCOMPARE(kinds(m_vc->bubbleTable()->rows()),
                 (QStringList{"H", "theirs", "mine", "theirs", "H", "mine", "theirs", "typing"}));
        type(QStringLiteral("到了，北门见"));
        uitest::tap(m_vc->sendButton());
        QVERIFY(uitest::waitForHudText(QStringLiteral("已经成功发送消息!")));
        // The sent message adds a sixth bubble locally.
        QCOMPARE(m_vc->bubbleData().size(), 6);

        // Opened again, the conversation has the message.
        m_stack->pop(false);
        QTRY_VERIFY(!m_vc);
        // Reopening loads from the sample again, and the sent message comes back as the last of
        // six.
        openConversation(QStringLiteral("801"), QStringLiteral("10087"));
        QTRY_COMPARE(m_vc->bubbleData().size(), 6);
        QCOMPARE(m_vc->bubbleData().last().text, QStringLiteral("到了，北门见"));

        // A new conversation with a member (plid "0") goes to the one the two already have.
        m_stack->pop(false);
        QTRY_VERIFY(!m_vc);
        // After sending with plid "0", conversation 801 has seven messages, so the sample placed
        // the new message there.
        openConversation(QStringLiteral("0"), QStringLiteral("10087"));
        QTRY_VERIFY(!ProgressHud::isShown());
        type(QStringLiteral("再确认一下时间"));
        uitest::tap(m_vc->sendButton());
        QVERIFY(uitest::waitForHudText(QStringLiteral("已经成功发送消息!")));
        m_stack->pop(false);
        QTRY_VERIFY(!m_vc);
        openConversation(QStringLiteral("801"), QStringLiteral("10087"));
        QTRY_COMPARE(m_vc->bubbleData().size(), 7);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
