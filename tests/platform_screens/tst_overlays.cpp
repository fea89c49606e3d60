// Overlays of the window: progress HUD, banners, alerts and action sheets.

#include "UiHelpers.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Screen.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/Window.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace platform;
using Banner = NotificationBanner;

// Registers these enum types with the meta-type system so they can sit in QVariant, which
// QTest::addColumn and QFETCH need for the Look, Type and KeyboardType columns of the data
// functions.
Q_DECLARE_METATYPE(platform::ProgressHud::Look)
Q_DECLARE_METATYPE(platform::NotificationBanner::Type)
Q_DECLARE_METATYPE(platform::AlertView::KeyboardType)

class TestOverlays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, and before each data row of it, so each test starts with a
    // fresh key window whose root screen holds only the under button.
    void init();
    // Runs after every test function and every data row, undoing what init and the test built.
    void cleanup();

    void hudSpinner();
    // A slot ending in _data supplies the rows for the test slot of the same name; the test reads
    // the columns with QFETCH.
    void hudTextDismissesItself_data();
    void hudTextDismissesItself();
    void hudShowCancelsTheAutoDismiss();
    void hudTextStaysLongEnoughToRead();
    void hudOutcomeShowsItsWholeTime_data();
    void hudOutcomeShowsItsWholeTime();
    void hudStaysInsideTheWindow_data();
    void hudStaysInsideTheWindow();
    void waitingForAHudTextSeesItWhileTheThreadIsBusy();
    void hudLetsTapsThrough();
    void hudWithoutWindowKeepsState();

    void bannersQueuePerWindow();
    void bannerTapRunsContinuationOnceAndCloses();
    void bannerTimesOut();
    void bannerLayout_data();
    void bannerLayout();
    void bannerColours();
    void bannerGoesWithItsScreen_data();
    void bannerGoesWithItsScreen();
    void bannerOfAScreenNotShownWaitsForIt();
    void bannerOfALateReplyIsNotShown();
    void bannerOfAnOutcomeStaysAfterTheBack_data();
    void bannerOfAnOutcomeStaysAfterTheBack();
    void bannerLeavesTheNavigationBarTappable();

    void alertButtonsInOrderWithRoles();
    void alertButtonRunsOnlyItsAction();
    void alertShortForm();
    void alertBlocksTapsBelow();
    void promptReturnKey();
    void promptWithoutReturnContinuation_data();
    void promptWithoutReturnContinuation();
    void promptKeyboard_data();
    void promptKeyboard();
    void alertsStackAndCloseInAnyOrder();
    void alertStaysInsideTheWindow_data();
    void alertStaysInsideTheWindow();
    void alertLongTextScrollsByWheelAndDrag();
    void alertKeys_data();
    void alertKeys();
    void promptKeys();

    void actionSheetIndicesAndContinuation_data();
    void actionSheetIndicesAndContinuation();
    void actionSheetLayout();

private:
    // A window whose root is a stack over a screen titled "A"; `pushed` goes on top of it when given.
    NavigationController* showStack(Screen* pushed = nullptr);
    // Makes a screen whose title and object name are the same string, so tests can compare titles
    // or find it by name; ownership passes to the stack or tab controller it is handed to.
    static Screen* titled(const QString& title);

    // A QPointer, so that hudWithoutWindowKeepsState can delete the window itself; cleanup then
    // deletes a null pointer, which does nothing.
    QPointer<Window> m_window;
    // Owned by init's root screen; tests tap the window centre or the point (70, 230) to hit it,
    // and spy on its clicked signal to see whether a tap got through an overlay.
    QPushButton* m_underButton = nullptr;
};

Screen* TestOverlays::titled(const QString& title) {
    auto* screen = new Screen;
    screen->setTitle(title);
    screen->setObjectName(title);
    return screen;
}

NavigationController* TestOverlays::showStack(Screen* pushed) {
    // The new stack replaces the window's root screen, so init's root screen and its under button
    // stop being the root from here on.
    auto* stack = new NavigationController(titled(QStringLiteral("A")));
    m_window->setRootScreen(stack);
    // Pushed with the flag false, while the tests that pop with true wait with QTRY afterwards;
    // callers here read the stack's top right after this returns.
    if (pushed)
        stack->push(pushed, false);
    return stack;
}

void TestOverlays::init() {
    // Each test gets its own window; the previous one was deleted in cleanup.
    m_window = new Window;
    auto* root = new Screen;
    root->setObjectName(QStringLiteral("rootScreen"));
    // A button in the middle of the screen, where the HUD and alerts sit.
    m_underButton = new QPushButton(QStringLiteral("under"), root);
    m_underButton->setObjectName(QStringLiteral("underButton"));
    // Fixed geometry, so the taps at (70, 230) in alertBlocksTapsBelow and actionSheetLayout land
    // on the button's area.
    m_underButton->setGeometry(60, 220, 200, 80);
    m_window->setRootScreen(root);
    // Making it the key window matters: overlays shown with a null owner, such as
    // Banner::show(nullptr, ...), are expected to land on this window.
    m_window->makeKeyAndVisible();
}

void TestOverlays::cleanup() {
    // The HUD's state is kept in statics that outlive any window, so a text or timer left by one
    // test would otherwise carry into the next.
    ProgressHud::reset();
    delete m_window.data();
    // Closed banners, alerts and sheets are expected to go later, as the QTRY waits on their
    // QPointers show; flushing the posted deferred deletes here destroys them before the next
    // test's init.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A plain show gives the spinner look with no text, as one HUD child of the key window centred on
// it; a second show reuses that widget and dismiss hides it.
void TestOverlays::hudSpinner() {
    QVERIFY(!ProgressHud::isShown());
    ProgressHud::show();
    QVERIFY(ProgressHud::isShown());
    QCOMPARE(ProgressHud::look(), ProgressHud::Look::Spinner);
    QCOMPARE(uitest::hudText(), QString());

    ProgressHud* hud = ProgressHud::shared();
    QVERIFY(hud);
    QCOMPARE(hud->parentWidget(), m_window.data());
    QVERIFY(hud->isVisible());
    QCOMPARE(hud->geometry().center(), m_window->rect().center());
    // The spinner has no text, so its text label stays hidden.
    QVERIFY(!hud->findChild<QLabel*>(QStringLiteral("progressHudText"))->isVisible());
    // One per window.
    ProgressHud::show();
    // Showing again while shown must not add a second HUD widget to the window.
    QCOMPARE(m_window->findChildren<ProgressHud*>().size(), 1);

    ProgressHud::dismiss();
    QVERIFY(!ProgressHud::isShown());
    // The widget stays alive after dismiss, only hidden; hud is still valid here.
    QVERIFY(!hud->isVisible());
}

void TestOverlays::hudTextDismissesItself_data() {
    QTest::addColumn<ProgressHud::Look>("look");
    QTest::addColumn<QString>("text");

    // Rows pick the look and the text; the third row's HTML tags must appear literally, not as
    // bold text.
    QTest::newRow("success") << ProgressHud::Look::Success << "已经成功发送消息!";
    QTest::newRow("error") << ProgressHud::Look::Error << "无法获取数据,请检查网络或重试";
    QTest::newRow("markup stays text") << ProgressHud::Look::Error
                                       << "<b>a very long text from the server that has to wrap over lines</b>";
}

void TestOverlays::hudTextDismissesItself() {
    QFETCH(ProgressHud::Look, look);
    QFETCH(QString, text);

    // A spinner first, so the row covers a text replacing a running spinner; the clock starts just
    // before the text so the elapsed time measures the text's own stay.
    ProgressHud::show();
    QElapsedTimer clock;
    clock.start();
    // The Success row goes through showSuccess, every other row through showError.
    if (look == ProgressHud::Look::Success)
        ProgressHud::showSuccess(text);
    else
        ProgressHud::showError(text);
    QVERIFY(ProgressHud::isShown());
    QCOMPARE(ProgressHud::look(), look);
    QCOMPARE(uitest::hudText(), text);
    auto* label = ProgressHud::shared()->findChild<QLabel*>(QStringLiteral("progressHudText"));
    QVERIFY(label->isVisible());
    // Plain text format is what keeps the markup row's tags visible as characters.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), text);
    QVERIFY(label->wordWrap());
    // A long text must wrap inside a HUD no wider than the window rather than stretch it.
    QVERIFY(ProgressHud::shared()->width() <= m_window->width());

    // QTRY_VERIFY polls with the event loop running, up to its default five-second timeout, so the
    // text's self-dismiss timer can fire.
    QTRY_VERIFY(!ProgressHud::isShown());
    // 50 ms of slack for timer rounding: a text whose duration is 2000 ms must have stayed at
    // least 1950 ms.
    QVERIFY(clock.elapsed() >= ProgressHud::textDuration(text) - 50);
    QCOMPARE(uitest::hudText(), QString());
    QVERIFY(!ProgressHud::shared()->isVisible());
}

void TestOverlays::hudStaysInsideTheWindow_data() {
    QTest::addColumn<QString>("text");
    // The long-word row is a 19-character prefix plus 300 'a's, 319 characters with no space, and
    // is expected to show whole; the Latin row is 36 characters times 60, or 2160 characters, and
    // is expected to be cut.
    QTest::addColumn<bool>("cut"); // too long for the window: ends in "…"
    QTest::newRow("short") << "登录失败" << false;
    QTest::newRow("long message") << QStringLiteral("服务器返回了一段很长的错误说明，请稍后再试。").repeated(40)
                                  << true;
    QTest::newRow("one long word") << QStringLiteral("http://example.com/") + QString(300, QLatin1Char('a')) << false;
    QTest::newRow("long latin words") << QStringLiteral("Something went wrong on the server. ").repeated(60) << true;
}

void TestOverlays::hudStaysInsideTheWindow() {
    QFETCH(QString, text);
    QFETCH(bool, cut);
    // A small fixed window, so the long rows cannot fit and must be cut.
    m_window->resize(320, 568);
    NavigationController* stack = showStack(titled(QStringLiteral("B")));
    NavigationBar* bar = stack->navigationBar();
    // The bar's rectangle in window coordinates, from mapping its own origin, for comparing with
    // the HUD's geometry.
    const QRect barRect(bar->mapTo(m_window.data(), QPoint(0, 0)), bar->size());
    ProgressHud::showError(text);
    // Only the drawing is shortened: ProgressHud::text still returns the whole string it was
    // given.
    QCOMPARE(ProgressHud::text(), text); // what was said stays whole; only the drawing is bounded
    ProgressHud* hud = ProgressHud::shared();
    QVERIFY(m_window->rect().contains(hud->geometry()));
    // The navigation bar and its back button stay in sight.
    QVERIFY2(hud->geometry().top() > barRect.bottom(), qPrintable(QString::number(hud->geometry().top())));
    auto* label = hud->findChild<QLabel*>(QStringLiteral("progressHudText"));
    QVERIFY(label->isVisible());
    QVERIFY(hud->rect().contains(label->geometry()));
    // Every line of the shown text fits the label's width, and all of them its height.
    const QFontMetrics metrics(label->font());
    // After splitting at explicit line breaks, no line may be wider than the label, so a run
    // without spaces must have been broken into lines.
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
    // A 100000-pixel-tall box with word wrap measures the height the whole shown text needs at the
    // label's width; that height must fit the label, so nothing is clipped.
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap | Qt::AlignHCenter, label->text());
    QVERIFY(needed.width() <= label->width());
    QVERIFY(needed.height() <= label->height());
    // What shows is the message's beginning, with "…" where it had to stop.
    const auto bare = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString shown = bare(label->text());
    // U+2026 ends the shown text exactly when the row expects a cut.
    QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
    // A cut text minus its ellipsis must be a prefix of the message: a shown "abc…" passes for
    // "abcdef"; an uncut one must be the whole message.
    QVERIFY(bare(text).startsWith(cut ? shown.chopped(1) : shown));
    if (!cut)
        QCOMPARE(shown, bare(text));
}

void TestOverlays::hudShowCancelsTheAutoDismiss() {
    ProgressHud::showError(QStringLiteral("失败"));
    // The spy is made after the error text appears, so that change is never counted.
    QSignalSpy spy(ProgressHud::shared(), &ProgressHud::stateChanged);
    ProgressHud::show();
    QCOMPARE(ProgressHud::look(), ProgressHud::Look::Spinner);
    QCOMPARE(uitest::hudText(), QString());
    // Cleared after the show, so only changes after the switch to the spinner count.
    spy.clear();
    // Well past the text's duration, nothing changes: the spinner stays.
    QVERIFY(!spy.wait(ProgressHud::textDuration(QStringLiteral("失败")) + 500));
    QVERIFY(ProgressHud::isShown());

    // A newer text gets its own full duration.
    ProgressHud::showSuccess(QStringLiteral("一"));
    // A second text replaces the first at once, and the QTRY below passes only if the HUD still
    // goes by itself.
    ProgressHud::showSuccess(QStringLiteral("二"));
    QCOMPARE(uitest::hudText(), QStringLiteral("二"));
    QTRY_VERIFY(!ProgressHud::isShown());
}

void TestOverlays::hudTextStaysLongEnoughToRead() {
    // A short text stays at least two seconds; a longer one longer, up to a bound.
    const QString shortText = QStringLiteral("回复内容不能为空");
    const QString longer = QStringLiteral("该订单正在支付中,请在支付完成后再查看订单的状态");
    const QString huge = QStringLiteral("服务器返回了一段很长的错误说明。").repeated(100);
    // Two seconds is the lower bound even for a short text.
    QVERIFY(ProgressHud::textDuration(shortText) >= 2000);
    QVERIFY(ProgressHud::textDuration(longer) > ProgressHud::textDuration(shortText));
    QVERIFY(ProgressHud::textDuration(huge) >= ProgressHud::textDuration(longer));
    // A very long text is clamped to kMaxTextDuration, which must stay at or under ten seconds.
    QCOMPARE(ProgressHud::textDuration(huge), ProgressHud::kMaxTextDuration);
    QVERIFY(ProgressHud::kMaxTextDuration <= 10000);

    // HudTextLog records how long each text stayed on screen; the test waits while shownMs is
    // negative, taken as the text not having finished yet.
    const uitest::HudTextLog log;
    ProgressHud::showError(shortText);
    QTRY_VERIFY(log.shownMs(shortText) >= 0);
    // Allows 10% under the nominal duration: for 2000 ms the text must have shown at least 1800
    // ms.
    QVERIFY(log.shownMs(shortText) >= ProgressHud::textDuration(shortText) * 9 / 10);
}

void TestOverlays::hudOutcomeShowsItsWholeTime_data() {
    QTest::addColumn<bool>("answeredBeforeTheBack");
    // The reply comes either while screen B is still shown or after the back has taken it away.
    QTest::newRow("answered, then back") << true;
    QTest::newRow("back, then answered") << false;
}

void TestOverlays::hudOutcomeShowsItsWholeTime() {
    QFETCH(bool, answeredBeforeTheBack);
    NavigationController* stack = showStack(titled(QStringLiteral("B")));
    // One Asker for B, the top screen that sends the request, and one for A, the screen under it
    // that the back returns to.
    const ProgressHud::Asker sender = ProgressHud::askerOf(stack->topViewController());
    const ProgressHud::Asker under = ProgressHud::askerOf(stack->viewControllers().constFirst());
    const QString text = QStringLiteral("回复成功");
    const uitest::HudTextLog log;
    // Inside an Asking scope with Outcome::Anywhere, the success text counts as B's reply that may
    // show wherever the user now is.
    const auto answer = [&] {
        ProgressHud::Asking asking(sender, ProgressHud::Outcome::Anywhere);
        ProgressHud::showSuccess(text);
    };
    // B's spinner, asked for on B's behalf, is what the later text replaces.
    ProgressHud::showFor(sender);
    if (answeredBeforeTheBack)
        answer();
    stack->pop(true);
    // The pop animates, so QTRY waits until only A is left on the stack.
    QTRY_COMPARE(stack->viewControllers().size(), 1);
    if (!answeredBeforeTheBack)
        answer();
    // In both orders B's outcome text is on the HUD once B has gone.
    QCOMPARE(ProgressHud::text(), text);

    // The screen gone back to loads: its spinner waits under the text, and its dismiss leaves the text.
    ProgressHud::showFor(under);
    QCOMPARE(ProgressHud::text(), text);
    QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
    {
        // A dismiss made on A's behalf must leave the text; so must the dismiss below, made
        // outside any Asking scope.
        ProgressHud::Asking asking(under);
        ProgressHud::dismiss();
    }
    ProgressHud::dismiss();
    QCOMPARE(ProgressHud::text(), text);
    // A spinner asked for meanwhile and not dismissed shows once the text has had its time.
    ProgressHud::showFor(under);
    QTRY_VERIFY(log.shownMs(text) >= 0);
    QVERIFY(log.shownMs(text) >= ProgressHud::textDuration(text) * 9 / 10);
    QVERIFY(ProgressHud::isShown());
    QCOMPARE(ProgressHud::look(), ProgressHud::Look::Spinner);
    {
        // A's own dismiss, inside its Asking scope, clears the spinner it asked for.
        ProgressHud::Asking asking(under);
        ProgressHud::dismiss();
    }
    QVERIFY(!ProgressHud::isShown());
}

void TestOverlays::waitingForAHudTextSeesItWhileTheThreadIsBusy() {
    // The text shows while the main thread is blocked for longer than it stays, as a reply handler that
    // writes files does; by the next poll it has gone.
    QTimer::singleShot(0, this, [] {
        ProgressHud::showSuccess(QStringLiteral("已保存"));
        QThread::msleep(ProgressHud::textDuration(QStringLiteral("已保存")) + 300);
    });
    // Starts as Spinner, so the check below proves the helper wrote the look it saw.
    ProgressHud::Look look = ProgressHud::Look::Spinner;
    QVERIFY(uitest::waitForHudText(QStringLiteral("已保存"), &look));
    QCOMPARE(look, ProgressHud::Look::Success);
    QTRY_VERIFY(!ProgressHud::isShown());

    // ignoreMessage makes the test fail if this exact warning is not printed; the helper is
    // expected to list every text it saw, in order.
    QTest::ignoreMessage(QtWarningMsg, "waitForHudText(失败): the HUD showed [已保存, 稍等]");
    QTimer::singleShot(0, this, [] {
        ProgressHud::showSuccess(QStringLiteral("已保存"));
        // The error replaces the success text at once, before the helper can poll.
        ProgressHud::showError(QStringLiteral("稍等"));
    });
    // 300 ms timeout; a text that never showed must make the helper return false.
    QVERIFY(!uitest::waitForHudText(QStringLiteral("失败"), nullptr, 300));
}

void TestOverlays::hudLetsTapsThrough() {
    QSignalSpy clicked(m_underButton, &QPushButton::clicked);
    ProgressHud::show();
    ProgressHud* hud = ProgressHud::shared();
    const QPoint centre = m_window->rect().center();
    // The HUD covers the centre, yet childAt finds the button there, so the HUD does not take
    // hits.
    QVERIFY(hud->geometry().contains(centre));
    QCOMPARE(m_window->childAt(centre), m_underButton);
    QVERIFY(uitest::tapAt(m_window, centre));
    QCOMPARE(clicked.size(), 1);

    // A text HUD must let taps through just as the spinner does.
    ProgressHud::showError(QStringLiteral("失败"));
    QVERIFY(uitest::tapAt(m_window, centre));
    QCOMPARE(clicked.size(), 2);
}

void TestOverlays::hudWithoutWindowKeepsState() {
    // Deleting the key window directly; the QPointer m_window becomes null with it.
    delete m_window.data();
    QCOMPARE(Window::keyWindow(), nullptr);
    ProgressHud::showSuccess(QStringLiteral("完成"));
    QVERIFY(ProgressHud::isShown());
    QCOMPARE(ProgressHud::text(), QStringLiteral("完成"));
    // With no window there is no HUD widget, yet show state, text and the self-dismiss timer still
    // run.
    QCOMPARE(ProgressHud::shared(), nullptr);
    QTRY_VERIFY(!ProgressHud::isShown());
    ProgressHud::show();
    QVERIFY(ProgressHud::isShown());
    ProgressHud::dismiss();
    QVERIFY(!ProgressHud::isShown());
}

void TestOverlays::bannersQueuePerWindow() {
    // A null owner puts the banner on the key window, and a widget owner puts it on that widget's
    // window; ten-second durations keep any from timing out during the test.
    QPointer<Banner> first = Banner::show(nullptr, QStringLiteral("一"), {}, Banner::Type::Error, 10.0);
    QPointer<Banner> second = Banner::show(m_underButton, QStringLiteral("二"), {}, Banner::Type::Warning, 10.0);
    QPointer<Banner> third = Banner::show(nullptr, QStringLiteral("三"), {}, Banner::Type::Success, 10.0);
    QVERIFY(first && second && third);
    QCOMPARE(first->parentWidget(), m_window.data());
    QCOMPARE(second->parentWidget(), m_window.data());
    QCOMPARE(uitest::currentBanner(), first.data());
    // all lists banners in the order they were shown, including the two still queued.
    QCOMPARE(Banner::all(), QList<Banner*>({first.data(), second.data(), third.data()}));
    QVERIFY(first->isVisible());
    QVERIFY(!second->isVisible());

    // A banner over another window queues there, independently.
    Window other;
    other.show();
    // Local window, destroyed when the test returns; its banner queue is checked to be separate
    // from m_window's.
    QPointer<Banner> elsewhere = Banner::show(&other, QStringLiteral("别处"), {}, Banner::Type::Message, 10.0);
    QCOMPARE(Banner::current(&other), elsewhere.data());
    QCOMPARE(Banner::current(m_window), first.data());

    QSignalSpy closed(first.data(), &Banner::closed);
    // Closing emits closed once, before close returns, and the next queued banner shows at once.
    first->close();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(uitest::currentBanner(), second.data());
    QVERIFY(second->isVisible());
    // A queued banner closed before its turn never shows.
    third->close();
    QCOMPARE(Banner::all(), QList<Banner*>({second.data()}));
    second->close();
    QCOMPARE(uitest::currentBanner(), nullptr);
    // Closed banners are deleted later, so their QPointers null only once the event loop runs.
    QTRY_VERIFY(first.isNull() && second.isNull() && third.isNull());
    QCOMPARE(Banner::current(&other), elsewhere.data());
}

void TestOverlays::bannerTapRunsContinuationOnceAndCloses() {
    int taps = 0;
    QPointer<Banner> banner =
        Banner::show(nullptr, QStringLiteral("加载失败"), QStringLiteral("点击重试"), Banner::Type::Error, 10.0, [&] {
            ++taps;
            // The tap continuation's own banner waits for this one to go.
            Banner::show(nullptr, QStringLiteral("重新加载"), {}, Banner::Type::Success);
        });
    // Queued behind the first, and earlier than the continuation's banner.
    QPointer<Banner> queued = Banner::show(nullptr, QStringLiteral("下一条"), {}, Banner::Type::Message, 10.0);
    QSignalSpy closed(banner.data(), &Banner::closed);
    // Waits until the banner has slid in to just below the status area before tapping it.
    QTRY_COMPARE(banner->y(), Window::kStatusBarHeight);
    uitest::tap(banner);
    QCOMPARE(taps, 1);
    QCOMPARE(closed.size(), 1);
    // A second tap on the already closed banner must neither run the continuation nor close it
    // again.
    banner->tap();
    QCOMPARE(taps, 1);
    QCOMPARE(closed.size(), 1);
    // The banner queued before the tap comes next, ahead of the one the continuation showed.
    QCOMPARE(uitest::currentBanner(), queued.data());
    // The tapped banner has left the list: only the queued one and the continuation's remain.
    const auto all = Banner::all();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.last()->title(), QStringLiteral("重新加载"));
    QCOMPARE(all.last()->type(), Banner::Type::Success);
    QCOMPARE(all.last()->duration(), Banner::kDefaultDuration);
    QTRY_VERIFY(banner.isNull());
}

void TestOverlays::bannerTimesOut() {
    QElapsedTimer clock;
    clock.start();
    // Durations are in seconds: 0.3 here is checked against 250 ms elapsed, so 50 ms of slack.
    QPointer<Banner> banner = Banner::show(nullptr, QStringLiteral("友情提示"), {}, Banner::Type::Warning, 0.3);
    QPointer<Banner> next = Banner::show(nullptr, QStringLiteral("下一条"), {}, Banner::Type::Warning, 0.3);
    QSignalSpy closed(banner.data(), &Banner::closed);
    QVERIFY(testwait::forSignal(closed));
    QVERIFY(clock.elapsed() >= 250);
    // The next banner shows as soon as the first times out, then runs its own 0.3 s.
    QCOMPARE(uitest::currentBanner(), next.data());
    QTRY_COMPARE(uitest::currentBanner(), nullptr);
    QTRY_VERIFY(banner.isNull() && next.isNull());

    // Without a duration it stays until tapped.
    QPointer<Banner> sticky = Banner::show(nullptr, QStringLiteral("常驻"), {}, Banner::Type::Message, 0);
    QSignalSpy stickyClosed(sticky.data(), &Banner::closed);
    QVERIFY(!stickyClosed.wait(500));
    QCOMPARE(uitest::currentBanner(), sticky.data());
}

void TestOverlays::bannerLayout_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty message") << "友情提示"
                                   << "";
    QTest::newRow("with message") << "友情提示"
                                  << "无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试";
    // HTML in both title and message must show as literal characters.
    QTest::newRow("markup is text") << "<i>标题</i>"
                                    << "<a href='x'>链接</a>";
}

void TestOverlays::bannerLayout() {
    QFETCH(QString, title);
    QFETCH(QString, message);

    Banner* banner = Banner::show(nullptr, title, message, Banner::Type::Warning, 10.0);
    QCOMPARE(banner->objectName(), QStringLiteral("notificationBanner"));
    QCOMPARE(banner->title(), title);
    QCOMPARE(banner->message(), message);
    auto* titleLabel = banner->findChild<QLabel*>(QStringLiteral("bannerTitle"));
    auto* messageLabel = banner->findChild<QLabel*>(QStringLiteral("bannerMessage"));
    QCOMPARE(titleLabel->text(), title);
    QCOMPARE(titleLabel->textFormat(), Qt::PlainText);
    QCOMPARE(messageLabel->textFormat(), Qt::PlainText);
    QVERIFY(titleLabel->font().bold());
    // The message label is hidden when the message is empty.
    QCOMPARE(messageLabel->isVisible(), !message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(messageLabel->text(), message);
        // With a message, it sits under the title and the banner grows to hold it.
        QVERIFY(messageLabel->geometry().top() >= titleLabel->geometry().bottom());
        QVERIFY(banner->height() >= messageLabel->geometry().bottom());
    }
    // Full width, sliding in just below the status area.
    QCOMPARE(banner->width(), m_window->width());
    // Waits for the slide-in to end at kStatusBarHeight.
    QTRY_COMPARE(banner->y(), Window::kStatusBarHeight);
}

void TestOverlays::bannerColours() {
    // Each type is told apart by its colour: grey, amber, red, green.
    auto colourOf = [](Banner::Type type) {
        // Each sample banner is shown and closed right away; only its colour is read.
        Banner* b = Banner::show(nullptr, QStringLiteral("t"), {}, type, 10.0);
        const QColor c = b->backgroundColor();
        b->close();
        return c;
    };
    const QColor message = colourOf(Banner::Type::Message);
    const QColor warning = colourOf(Banner::Type::Warning);
    const QColor error = colourOf(Banner::Type::Error);
    const QColor success = colourOf(Banner::Type::Success);
    // Grey means the channels lie within 16 of each other: (128, 130, 125) passes.
    QVERIFY(std::abs(message.red() - message.green()) < 16 && std::abs(message.green() - message.blue()) < 16);
    // Amber: red more than 100 and green more than 60 above blue.
    QVERIFY(warning.red() > warning.blue() + 100 && warning.green() > warning.blue() + 60);
    QVERIFY(error.red() > error.green() + 100 && error.red() > error.blue() + 100);
    // Green leads both other channels by more than 50.
    QVERIFY(success.green() > success.red() + 50 && success.green() > success.blue() + 50);
}

void TestOverlays::bannerGoesWithItsScreen_data() {
    QTest::addColumn<QString>("leave");

    // Each row leaves screen B a different way: pushing over it, popping it, switching tabs, or
    // presenting a modal over it.
    QTest::newRow("push") << "push";
    QTest::newRow("pop") << "pop";
    QTest::newRow("tab switch") << "tab switch";
    QTest::newRow("modal over it") << "modal";
}

void TestOverlays::bannerGoesWithItsScreen() {
    QFETCH(QString, leave);

    Screen* screen = titled(QStringLiteral("B"));
    NavigationController* stack = nullptr;
    TabBarController* tabs = nullptr;
    if (leave == QLatin1String("tab switch")) {
        // The tab row puts B in the first of two tabs, so selecting index 1 leaves it.
        tabs = new TabBarController(49);
        tabs->setViewControllers({new NavigationController(screen), new NavigationController(titled("C"))});
        m_window->setRootScreen(tabs);
    } else {
        stack = showStack(screen);
    }
    // B is on screen before any banner attaches to it.
    QVERIFY(screen->isOnScreen());
    QPointer<Banner> shown =
        Banner::show(screen, QStringLiteral("哎呀,无法查看此用户"),
                     QStringLiteral("可能用户不存在 或 请检查网络或重试一下!"), Banner::Type::Error, 10.0);
    QPointer<Banner> queued = Banner::show(screen, QStringLiteral("友情提示"), {}, Banner::Type::Warning, 10.0);
    QCOMPARE(uitest::currentBanner(), shown.data());
    // The owner is the screen passed to show, not the window.
    QCOMPARE(shown->owner(), screen);
    QSignalSpy queuedClosed(queued.data(), &Banner::closed);

    if (leave == QLatin1String("push"))
        stack->push(titled(QStringLiteral("D")), true);
    else if (leave == QLatin1String("pop"))
        stack->pop(true);
    else if (leave == QLatin1String("tab switch"))
        tabs->setSelectedIndex(1);
    else
        screen->presentModal(titled(QStringLiteral("M")), true);

    // Both go as the user leaves, the queued one without ever showing.
    QCOMPARE(uitest::currentBanner(), nullptr);
    QVERIFY(Banner::all().isEmpty());
    QCOMPARE(queuedClosed.size(), 1);
    // The queued one may still exist until its deferred deletion but must never have become
    // visible.
    QVERIFY(queued.isNull() || !queued->isVisible());
    QTRY_VERIFY(shown.isNull() && queued.isNull());

    // The screen shown now has its banners as before.
    QPointer<Banner> next =
        Banner::show(uitest::topScreen(m_window), QStringLiteral("谢谢！"), {}, Banner::Type::Success, 10.0);
    QCOMPARE(uitest::currentBanner(), next.data());
}

void TestOverlays::bannerOfAScreenNotShownWaitsForIt() {
    // The screen of a tab not chosen yet asks as it loads: its banner waits for the tab, behind nobody.
    auto* tabs = new TabBarController(49);
    Screen* home = titled(QStringLiteral("首页"));
    Screen* mine = titled(QStringLiteral("我的"));
    tabs->setViewControllers({new NavigationController(home), new NavigationController(mine)});
    m_window->setRootScreen(tabs);
    // The second tab is not selected, so its screen is not on screen yet.
    QVERIFY(!mine->isOnScreen());
    QPointer<Banner> waiting =
        Banner::show(mine, QStringLiteral("友情提示"), QStringLiteral("请登录后访问本页"), Banner::Type::Message, 10.0);
    QPointer<Banner> other = Banner::show(home, QStringLiteral("团购提示"), {}, Banner::Type::Success, 10.0);
    QVERIFY(waiting && other);
    // The hidden screen's banner waits without blocking the banner of the screen shown.
    QCOMPARE(uitest::currentBanner(), other.data());
    other->close();
    // With the shown screen's banner gone, nothing shows while the waiting banner's screen is
    // still hidden.
    QCOMPARE(uitest::currentBanner(), nullptr);
    tabs->setSelectedIndex(1);
    QCOMPARE(uitest::currentBanner(), waiting.data());
    tabs->setSelectedIndex(0);
    // Switching away again takes the banner with its screen.
    QCOMPARE(uitest::currentBanner(), nullptr);
    QTRY_VERIFY(waiting.isNull());
}

void TestOverlays::bannerOfALateReplyIsNotShown() {
    NavigationController* stack = showStack(titled(QStringLiteral("B")));
    QPointer<Screen> left = stack->topViewController();
    // Asker captured for B before it is covered.
    const ProgressHud::Asker asker = ProgressHud::askerOf(left);
    // Pushing C without animation leaves B on the stack but no longer shown.
    stack->push(titled(QStringLiteral("C")), false);
    {
        // The reply of the screen left behind comes now.
        ProgressHud::Asking asking(asker);
        // Without Outcome::Anywhere, a reply for a screen no longer shown gets no banner: show
        // returns nullptr.
        QCOMPARE(Banner::show(left, QStringLiteral("哎呀,系统有一些错误"), {}, Banner::Type::Error, 10.0), nullptr);
    }
    QVERIFY(Banner::all().isEmpty());
    // Its own reply still tells the screen shown.
    ProgressHud::Asking asking(ProgressHud::askerOf(stack->topViewController()));
    QVERIFY(Banner::show(stack->topViewController(), QStringLiteral("友情提示"), {}, Banner::Type::Warning, 10.0));
    QVERIFY(uitest::currentBanner());
}

void TestOverlays::bannerOfAnOutcomeStaysAfterTheBack_data() {
    QTest::addColumn<bool>("answeredBeforeTheBack");
    QTest::newRow("answered, then back") << true;
    QTest::newRow("back, then answered") << false;
}

void TestOverlays::bannerOfAnOutcomeStaysAfterTheBack() {
    QFETCH(bool, answeredBeforeTheBack);
    NavigationController* stack = showStack(titled(QStringLiteral("B")));
    QPointer<Screen> sender = stack->topViewController();
    const ProgressHud::Asker asker = ProgressHud::askerOf(sender);
    QPointer<Banner> told;
    const auto answer = [&] {
        // Outcome::Anywhere lets B's reply outlive B.
        ProgressHud::Asking asking(asker, ProgressHud::Outcome::Anywhere);
        told = Banner::show(sender, QStringLiteral("操作提示"), QStringLiteral("贴子回复成功!"), Banner::Type::Success,
                            10.0);
    };
    if (answeredBeforeTheBack)
        answer();
    stack->pop(true);
    // The QPointer nulls once B is destroyed after the pop, so in the second row answer passes a
    // null screen to show.
    QTRY_VERIFY(!sender);
    if (!answeredBeforeTheBack)
        answer();
    QVERIFY(told);
    // In both rows the banner ends up with no owner, so it is not taken away with a screen.
    QCOMPARE(told->owner(), nullptr);
    QCOMPARE(uitest::currentBanner(), told.data());
    // It hangs under the bar of the screen shown now.
    NavigationBar* bar = stack->navigationBar();
    // Maps the bar's height to window coordinates: the first pixel row below the bar.
    QTRY_COMPARE(told->y(), bar->mapTo(m_window.data(), QPoint(0, bar->height())).y());
    // A read's banner of the screen shown now waits for it.
    QPointer<Banner> next =
        Banner::show(stack->topViewController(), QStringLiteral("友情提示"), {}, Banner::Type::Warning, 10.0);
    QCOMPARE(uitest::currentBanner(), told.data());
    told->close();
    QCOMPARE(uitest::currentBanner(), next.data());
}

void TestOverlays::bannerLeavesTheNavigationBarTappable() {
    Screen* screen = titled(QStringLiteral("B"));
    int rightTaps = 0;
    // The right bar item counts its taps, so the test can see whether taps reach the bar.
    screen->navigationItem().setRightItem(new BarButtonItem(QStringLiteral("发贴"), [&] { ++rightTaps; }));
    NavigationController* stack = showStack(screen);
    NavigationBar* bar = stack->navigationBar();
    QPointer<Banner> banner = Banner::show(screen, QStringLiteral("哎呀,系统有一些错误"),
                                           QStringLiteral("请检查网络或重试一下!"), Banner::Type::Error, 10.0);
    QVERIFY(banner->isVisible());
    const QRect barRect(bar->mapTo(m_window.data(), QPoint(0, 0)), bar->size());
    // While it slides in from under the bar, the bar's buttons take their taps.
    const QPoint right = bar->rightButton()->mapTo(m_window.data(), bar->rightButton()->rect().center());
    // Tapped while the banner is still sliding in.
    QVERIFY(uitest::tapAt(m_window, right));
    QCOMPARE(rightTaps, 1);
    QVERIFY(banner);
    // At rest it hangs under the bar.
    QTRY_VERIFY(!banner || banner->y() == barRect.bottom() + 1);
    QVERIFY(banner);
    QVERIFY(!banner->geometry().intersects(barRect));
    QVERIFY(uitest::tapAt(m_window, right));
    QCOMPARE(rightTaps, 2);
    QCOMPARE(uitest::currentBanner(), banner.data());
    // Tapping the back button pops B off the stack.
    const QPoint back = bar->backButton()->mapTo(m_window.data(), bar->backButton()->rect().center());
    QVERIFY(uitest::tapAt(m_window, back));
    // Checked right after the tap: A is expected on top at once.
    QCOMPARE(stack->topViewController()->title(), QStringLiteral("A"));
    // Leaving the screen took its banner along.
    QCOMPARE(uitest::currentBanner(), nullptr);
}

void TestOverlays::alertButtonsInOrderWithRoles() {
    auto* alert = new AlertView(QStringLiteral("操作"), QString());
    // addButton returns the new button's index, counting from 0 in the order added.
    QCOMPARE(alert->addButton(QStringLiteral("取消"), AlertView::Role::Cancel), 0);
    QCOMPARE(alert->addButton(QStringLiteral("删除"), AlertView::Role::Destructive), 1);
    // Without a role a button is Plain, as the check for index 2 below confirms.
    QCOMPARE(alert->addButton(QStringLiteral("回复")), 2);
    QCOMPARE(alert->addButton(QStringLiteral("编辑")), 3);
    alert->setTag(7);
    alert->show();

    QCOMPARE(uitest::currentAlert(), alert);
    QCOMPARE(alert->objectName(), QStringLiteral("alertView"));
    QCOMPARE(alert->tag(), 7);
    QCOMPARE(alert->buttonTitles(), QStringList({"取消", "删除", "回复", "编辑"}));
    QCOMPARE(alert->buttonRole(0), AlertView::Role::Cancel);
    QCOMPARE(alert->buttonRole(1), AlertView::Role::Destructive);
    QCOMPARE(alert->buttonRole(2), AlertView::Role::Plain);
    // On screen top to bottom in the order added.
    int lastTop = -1;
    // Each button is found by the object name alertButton plus its index; its y must grow strictly
    // with the index.
    for (int i = 0; i < 4; ++i) {
        auto* button = qobject_cast<QPushButton*>(uitest::findByName(m_window, QStringLiteral("alertButton%1").arg(i)));
        QVERIFY(button);
        QCOMPARE(button->text(), alert->buttonTitles().at(i));
        QVERIFY(button->isVisible());
        QVERIFY(button->y() > lastTop);
        lastTop = button->y();
    }
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(), QStringLiteral("操作"));
    // An empty message leaves the message label hidden.
    QVERIFY(!alert->findChild<QLabel*>(QStringLiteral("alertMessage"))->isVisible());
}

void TestOverlays::alertButtonRunsOnlyItsAction() {
    QStringList ran;
    QPointer<AlertView> alert = new AlertView(QStringLiteral("收藏说明"), QStringLiteral("<b>请输入</b>"));
    alert->addButton(QStringLiteral("取消"), AlertView::Role::Cancel, [&] { ran << "取消"; });
    // The action records how many alerts are visible as it runs, expected to be 0.
    alert->addButton(QStringLiteral("收藏"), AlertView::Role::Plain, [&] {
        ran << "收藏";
        // The tapped alert has left the list by the time its action runs.
        ran << QString::number(AlertView::visibleAlerts().size());
    });
    alert->show();
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(), QStringLiteral("<b>请输入</b>"));
    // Plain text format keeps the message's tags as literal characters.
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertMessage"))->textFormat(), Qt::PlainText);
    QSignalSpy tapped(alert.data(), &AlertView::buttonTapped);

    QVERIFY(uitest::tapAlertButton(QStringLiteral("收藏")));
    QCOMPARE(ran, QStringList({"收藏", "0"}));
    QCOMPARE(tapped.size(), 1);
    // buttonTapped carries the tapped index as its first argument: 1 for the second button.
    QCOMPARE(tapped.first().first().toInt(), 1);
    QCOMPARE(uitest::currentAlert(), nullptr);
    // A closed alert's tapButton returns false and runs nothing.
    QVERIFY(!alert->tapButton(0));
    QTRY_VERIFY(alert.isNull());
    // The helper must warn with this exact text when no alert is shown.
    QTest::ignoreMessage(QtWarningMsg, "tapAlertButton(取消): no alert is shown");
    QVERIFY(!uitest::tapAlertButton(QStringLiteral("取消")));
    QCOMPARE(ran.size(), 2);
}

void TestOverlays::alertShortForm() {
    // The short form takes only a message, shows at once, and has a single button.
    QPointer<AlertView> alert = AlertView::alert(QStringLiteral("请先登录"));
    QCOMPARE(uitest::currentAlert(), alert.data());
    QCOMPARE(alert->title(), QString());
    // No title given means no title label exists at all.
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertTitle")), nullptr);
    QCOMPARE(alert->message(), QStringLiteral("请先登录"));
    QCOMPARE(alert->buttonTitles(), QStringList({"确定"}));
    QCOMPARE(alert->textField(), nullptr);
    // An index past the one button and an unknown title both return false.
    QVERIFY(!alert->tapButton(1));
    QVERIFY(!alert->tapButton(QStringLiteral("取消")));
    QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
    QTRY_VERIFY(alert.isNull());
}

void TestOverlays::alertBlocksTapsBelow() {
    QSignalSpy clicked(m_underButton, &QPushButton::clicked);
    AlertView::alert(QStringLiteral("提示"));
    // The dimmed area over the button swallows the tap.
    QVERIFY(uitest::tapAt(m_window, QPoint(70, 230)));
    QCOMPARE(clicked.size(), 0);
    QVERIFY(uitest::currentAlert());
}

void TestOverlays::promptReturnKey() {
    QStringList returned;
    QPointer<AlertView> prompt =
        AlertView::prompt(QStringLiteral("跳转到指定页数"), QStringLiteral("请输入页数"),
                          AlertView::KeyboardType::Default, [&](const QString& text) { returned << text; });
    prompt->addButton(QStringLiteral("取消"), AlertView::Role::Cancel);
    prompt->show();
    QLineEdit* field = prompt->textField();
    QVERIFY(field);
    QCOMPARE(uitest::findByName(m_window, QStringLiteral("alertTextField")), field);
    QVERIFY(field->isVisible());
    QTest::keyClicks(field, QStringLiteral("hello world"));
    // Return runs the continuation with the typed text and closes the prompt; the cancel button's
    // action is not run.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(returned, QStringList({"hello world"}));
    QCOMPARE(uitest::currentAlert(), nullptr);
    QTRY_VERIFY(prompt.isNull());
}

void TestOverlays::promptWithoutReturnContinuation_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("tapped");
    // Return and Enter act as the Plain button, Esc as the Cancel button.
    QTest::newRow("Return") << int(Qt::Key_Return) << "收藏";
    QTest::newRow("Enter") << int(Qt::Key_Enter) << "收藏";
    QTest::newRow("Esc") << int(Qt::Key_Escape) << "取消";
}

void TestOverlays::promptWithoutReturnContinuation() {
    QFETCH(int, key);
    QFETCH(QString, tapped);
    QStringList ran;
    QString saved;
    // No return continuation here, so the keys fall back to the buttons.
    QPointer<AlertView> prompt = AlertView::prompt(QStringLiteral("收藏说明"), QStringLiteral("请输入收藏说明"),
                                                   AlertView::KeyboardType::Default);
    prompt->addButton(QStringLiteral("取消"), AlertView::Role::Cancel, [&] { ran << QStringLiteral("取消"); });
    prompt->addButton(QStringLiteral("收藏"), AlertView::Role::Plain, [&] {
        ran << QStringLiteral("收藏");
        // The field is read while the action runs, before the prompt is deleted.
        saved = prompt->textField()->text();
    });
    prompt->show();
    // Typed and answered as a keyboard sends its keys: to the window's focus.
    for (const char c : {'h', 'a', 'o'})
        QTest::keyClick(m_window->windowHandle(), c);
    QCOMPARE(prompt->textField()->text(), QStringLiteral("hao"));
    QTest::keyClick(m_window->windowHandle(), Qt::Key(key));
    // The key did what its button does, once, and the prompt went.
    QCOMPARE(ran, QStringList{tapped});
    // saved is set only when the Plain action ran; otherwise it stays empty.
    QCOMPARE(saved, tapped == QStringLiteral("收藏") ? QStringLiteral("hao") : QString());
    QCOMPARE(uitest::currentAlert(), nullptr);
    QTRY_VERIFY(prompt.isNull());
}

void TestOverlays::promptKeyboard_data() {
    QTest::addColumn<AlertView::KeyboardType>("keyboard");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // A number pad keeps only digits: "12a3-4.5" becomes "12345", and letters alone give an empty
    // text.
    QTest::newRow("number pad keeps digits") << AlertView::KeyboardType::NumberPad << "12a3-4.5"
                                             << "12345";
    QTest::newRow("number pad, letters only") << AlertView::KeyboardType::NumberPad << "abc"
                                              << "";
    QTest::newRow("default keyboard") << AlertView::KeyboardType::Default << "12a3-4"
                                      << "12a3-4";
}

void TestOverlays::promptKeyboard() {
    QFETCH(AlertView::KeyboardType, keyboard);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    // A sentinel that tells "not run" from an empty text, which the letters-only row returns.
    QString returned = QStringLiteral("not run");
    AlertView* prompt =
        AlertView::prompt(QStringLiteral("跳转"), QString(), keyboard, [&](const QString& text) { returned = text; });
    prompt->show();
    // The digits-only input hint is set exactly for NumberPad.
    QCOMPARE(prompt->textField()->inputMethodHints().testFlag(Qt::ImhDigitsOnly),
             keyboard == AlertView::KeyboardType::NumberPad);
    QTest::keyClicks(prompt->textField(), typed);
    QCOMPARE(prompt->textField()->text(), expected);
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    QCOMPARE(returned, expected);
}

void TestOverlays::alertsStackAndCloseInAnyOrder() {
    AlertView* first = AlertView::alert(QStringLiteral("一"));
    AlertView* second = AlertView::alert(QStringLiteral("二"));
    // visibleAlerts lists alerts in show order; given a window, it lists only those on it.
    QCOMPARE(AlertView::visibleAlerts(), QList<AlertView*>({first, second}));
    QCOMPARE(AlertView::visibleAlerts(m_window), QList<AlertView*>({first, second}));
    // The alert shown last is the current one, on top.
    QCOMPARE(uitest::currentAlert(), second);
    // Closing the lower alert first leaves the top one in place.
    QVERIFY(first->tapButton(0));
    QCOMPARE(AlertView::visibleAlerts(), QList<AlertView*>({second}));
    QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
    QVERIFY(AlertView::visibleAlerts().isEmpty());
}

void TestOverlays::alertStaysInsideTheWindow_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("scrolls");

    // The 14-character sentence repeated 24000 / 14 + 1 = 1715 times gives 24010 characters;
    // left(24000) trims that to exactly 24000.
    const QString huge = QStringLiteral("服务器返回的很长的说明文字。").repeated(24000 / 14 + 1).left(24000);
    QTest::newRow("24000 characters, one button") << "" << huge << QStringList{"确定"} << false << true;
    QTest::newRow("title, long text, two buttons")
        << QStringLiteral("长标题").repeated(200) << huge << QStringList{"取消", "收藏"} << false << true;
    QTest::newRow("prompt with a long text") << "跳转到指定页数" << huge << QStringList{"取消", "确定"} << true << true;
    QTest::newRow("menu of four") << "用户操作" << huge << QStringList{"取消", "加为好友", "发送消息", "关注"} << false
                                  << true;
    // The only row with scrolls false: a short text shows whole.
    QTest::newRow("short text shows whole") << ""
                                            << "请先登录" << QStringList{"确定"} << false << false;
}

void TestOverlays::alertStaysInsideTheWindow() {
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, buttons);
    QFETCH(bool, prompt);
    QFETCH(bool, scrolls);

    QPointer<AlertView> alert =
        prompt ? AlertView::prompt(title, message, AlertView::KeyboardType::Default) : new AlertView(title, message);
    int lastTapped = -1;
    for (int i = 0; i < buttons.size(); ++i)
        alert->addButton(buttons.at(i), i == 0 && buttons.size() > 1 ? AlertView::Role::Cancel : AlertView::Role::Plain,
                         [&lastTapped, i] { lastTapped = i; });
    alert->show();

    const QRect window = m_window->rect();
    // textArea is the scroll area holding the alert's text.
    QScrollArea* text = alert->textArea();
    QVERIFY(text->isVisible());
    QVERIFY(window.contains(text->geometry()));
    if (prompt)
        QVERIFY(window.contains(alert->textField()->geometry()));
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* button = alert->button(i);
        QVERIFY(button->isVisible());
        QVERIFY2(window.contains(button->geometry()),
                 qPrintable(QStringLiteral("button %1 at y %2").arg(i).arg(button->y())));
        // Every button sits below the text area.
        QVERIFY(button->geometry().top() >= text->geometry().bottom());
    }
    // A long text scrolls inside, with no scroll bar; a short one shows whole.
    QCOMPARE(text->verticalScrollBar()->maximum() > 0, scrolls);
    QVERIFY(!text->verticalScrollBar()->isVisible());
    QVERIFY(!text->horizontalScrollBar()->isVisible());
    if (!scrolls)
        QCOMPARE(text->height(), text->widget()->height());

    // The last button takes a finger's tap.
    QPushButton* last = alert->button(int(buttons.size()) - 1);
    // Tapping the last button must run only its action and close the alert.
    QVERIFY(uitest::tapAt(m_window, last->geometry().center()));
    QCOMPARE(lastTapped, int(buttons.size()) - 1);
    QCOMPARE(uitest::currentAlert(), nullptr);
    QTRY_VERIFY(alert.isNull());
}

void TestOverlays::alertLongTextScrollsByWheelAndDrag() {
    // A six-character phrase repeated 4000 times: 24000 characters, far taller than any window.
    AlertView* alert = AlertView::alert(QStringLiteral("很长的说明，").repeated(4000));
    QScrollArea* text = alert->textArea();
    QScrollBar* bar = text->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    QWidget* viewport = text->viewport();
    const QPointF middle = QRectF(viewport->rect()).center();

    // An angle delta of -120 on y is one wheel step downwards.
    QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QVERIFY(bar->value() > 0);

    // A finger pulling the text up shows what lies below, whichever label it starts on.
    const int before = bar->value();
    // The drag starts on the message label, not the viewport, so scrolling must work from child
    // labels too.
    QWidget* label = alert->findChild<QLabel*>(QStringLiteral("alertMessage"));
    // A point 10 px above the viewport's bottom edge, mapped into the label's coordinates.
    const QPoint start = label->mapFrom(viewport, QPoint(viewport->width() / 2, viewport->height() - 10));
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, start);
    // Five moves of 12 px each pull the finger 60 px up; the release lands there too.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(label, start - QPoint(0, step * 12));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 60));
    // At least 50 of the 60 dragged pixels must have scrolled.
    QTRY_VERIFY(bar->value() >= before + 50);
    // The drag tapped nothing.
    QCOMPARE(uitest::currentAlert(), alert);
}

void TestOverlays::alertKeys_data() {
    QTest::addColumn<QStringList>("buttons");
    // Roles travel as ints; a tapped value of -1 means no button runs.
    QTest::addColumn<QList<int>>("roles");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("tapped");

    const int cancel = int(AlertView::Role::Cancel);
    const int plain = int(AlertView::Role::Plain);
    const int destructive = int(AlertView::Role::Destructive);
    const QStringList ok{"确定"};
    QTest::newRow("one button, Return") << ok << QList<int>{cancel} << int(Qt::Key_Return) << 0;
    QTest::newRow("one button, Enter") << ok << QList<int>{cancel} << int(Qt::Key_Enter) << 0;
    QTest::newRow("one button, Esc") << ok << QList<int>{cancel} << int(Qt::Key_Escape) << 0;
    // A single button answers Esc even when it is Plain.
    QTest::newRow("one plain button, Esc") << ok << QList<int>{plain} << int(Qt::Key_Escape) << 0;
    const QStringList pair{"取消", "收藏"};
    QTest::newRow("cancel and action, Return") << pair << QList<int>{cancel, plain} << int(Qt::Key_Return) << 1;
    QTest::newRow("cancel and action, Esc") << pair << QList<int>{cancel, plain} << int(Qt::Key_Escape) << 0;
    const QStringList menu{"取消", "删除", "回复"};
    // With more than two buttons, Return picks none and the alert stays.
    QTest::newRow("menu, Return picks nothing")
        << menu << QList<int>{cancel, destructive, plain} << int(Qt::Key_Return) << -1;
    QTest::newRow("menu, Esc") << menu << QList<int>{cancel, destructive, plain} << int(Qt::Key_Escape) << 0;
}

void TestOverlays::alertKeys() {
    QFETCH(QStringList, buttons);
    QFETCH(QList<int>, roles);
    QFETCH(int, key);
    QFETCH(int, tapped);

    // Someone was typing on the screen under the alert.
    auto* field = new QLineEdit(m_window->rootScreen());
    field->setObjectName(QStringLiteral("underField"));
    field->setGeometry(20, 40, 200, 30);
    field->show();
    field->setFocus();
    QCOMPARE(m_window->focusWidget(), field);

    QList<int> ran;
    QPointer<AlertView> alert = new AlertView(QString(), QStringLiteral("确定要这样做吗?"));
    for (int i = 0; i < buttons.size(); ++i)
        alert->addButton(buttons.at(i), AlertView::Role(roles.at(i)), [&ran, i] { ran << i; });
    alert->show();
    // The keys come to the window as a keyboard sends them: to its focus.
    QTest::keyClick(m_window->windowHandle(), Qt::Key(key));
    // The key went to the alert, not to the field under it.
    QCOMPARE(field->text(), QString());
    if (tapped < 0) {
        QVERIFY(ran.isEmpty());
        QCOMPARE(uitest::currentAlert(), alert.data());
        // The menu's Return row ends here: nothing ran and the alert is still shown.
        return;
    }
    QCOMPARE(ran, QList<int>{tapped});
    QCOMPARE(uitest::currentAlert(), nullptr);
    // The keyboard went with the alert: the field under it does not take the keys back by itself.
    QVERIFY(!field->hasFocus());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_A);
    QCOMPARE(field->text(), QString());
}

void TestOverlays::promptKeys() {
    QStringList returned;
    QStringList ran;
    // Each opening builds a NumberPad prompt with a return continuation and both a Cancel and a
    // Plain button.
    auto open = [&] {
        AlertView* prompt =
            AlertView::prompt(QStringLiteral("跳转到指定页数"), QStringLiteral("请输入页数"),
                              AlertView::KeyboardType::NumberPad, [&](const QString& text) { returned << text; });
        prompt->addButton(QStringLiteral("取消"), AlertView::Role::Cancel, [&] { ran << QStringLiteral("取消"); });
        prompt->addButton(QStringLiteral("确定"), AlertView::Role::Plain, [&] { ran << QStringLiteral("确定"); });
        prompt->show();
        return QPointer<AlertView>(prompt);
    };
    // Return is the field's: the return-key continuation with the text, no button.
    QPointer<AlertView> prompt = open();
    // The digit reaches the prompt's field through the window's focus.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_3);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
    // Return feeds the return continuation with "3" and runs neither button.
    QCOMPARE(returned, QStringList{"3"});
    QVERIFY(ran.isEmpty());
    QCOMPARE(uitest::currentAlert(), nullptr);
    // Esc cancels.
    prompt = open();
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    QCOMPARE(ran, QStringList{"取消"});
    // Esc runs only Cancel; the return continuation is not called again.
    QCOMPARE(returned, QStringList{"3"});
    QCOMPARE(uitest::currentAlert(), nullptr);
}

void TestOverlays::actionSheetIndicesAndContinuation_data() {
    QTest::addColumn<QString>("tapped");
    QTest::addColumn<int>("index");

    // The index is the tapped title's position in the order added, whatever its role.
    QTest::newRow("destructive") << "确认退出" << 0;
    QTest::newRow("plain") << "相册照片" << 1;
    QTest::newRow("cancel") << "取消" << 2;
}

void TestOverlays::actionSheetIndicesAndContinuation() {
    QFETCH(QString, tapped);
    QFETCH(int, index);

    QList<int> clicked;
    QPointer<ActionSheet> sheet = new ActionSheet(QStringLiteral("确认要退出吗?"));
    QCOMPARE(sheet->addButton(QStringLiteral("确认退出")), 0);
    QCOMPARE(sheet->addButton(QStringLiteral("相册照片")), 1);
    QCOMPARE(sheet->addButton(QStringLiteral("取消")), 2);
    // Roles are set by index after adding; the indices addButton returned stay the same.
    sheet->setDestructiveButtonIndex(0);
    sheet->setCancelButtonIndex(2);
    sheet->setTag(99);
    // The continuation records the tapped index and how many sheets remain visible as it runs,
    // expected to be 0.
    sheet->setOnButtonClicked([&](int i) {
        clicked << i;
        // The tapped sheet is gone from the list when the continuation runs.
        clicked << int(ActionSheet::visibleSheets().size());
    });
    sheet->show();
    QCOMPARE(uitest::currentSheet(), sheet.data());
    QCOMPARE(sheet->parentWidget(), m_window.data());
    QCOMPARE(sheet->tag(), 99);
    QCOMPARE(sheet->buttonTitles(), QStringList({"确认退出", "相册照片", "取消"}));

    QVERIFY(uitest::tapSheetButton(tapped));
    QCOMPARE(clicked, QList<int>({index, 0}));
    QCOMPARE(uitest::currentSheet(), nullptr);
    // A closed sheet's tapButton returns false.
    QVERIFY(!sheet->tapButton(0));
    QTRY_VERIFY(sheet.isNull());
    // The expected warning is built from the tapped title, since the helper names it in its
    // message.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("tapSheetButton(%1): no action sheet is shown").arg(tapped)));
    QVERIFY(!uitest::tapSheetButton(tapped));
}

void TestOverlays::actionSheetLayout() {
    auto* sheet = new ActionSheet(QStringLiteral("添加照片到贴子"));
    sheet->addButton(QStringLiteral("取消"));
    sheet->addButton(QStringLiteral("直接拍照"));
    sheet->addButton(QStringLiteral("相册照片"));
    // Cancel is index 0, added first, yet must sit lowest once shown.
    sheet->setCancelButtonIndex(0);
    sheet->show();
    QCOMPARE(sheet->objectName(), QStringLiteral("actionSheet"));
    // Once risen, the sheet rests on the bottom edge of the window.
    QTRY_VERIFY(sheet->button(0)->geometry().bottom() < m_window->height());
    QTRY_VERIFY(sheet->button(0)->geometry().bottom() >= m_window->height() - 20);
    // Rising from the bottom: the cancel button sits lowest, the others above it in index order.
    QPushButton* cancel = sheet->button(0);
    // Buttons are found by the object name actionSheetButton plus their index.
    QPushButton* camera = qobject_cast<QPushButton*>(uitest::findByName(m_window, "actionSheetButton1"));
    QPushButton* library = qobject_cast<QPushButton*>(uitest::findByName(m_window, "actionSheetButton2"));
    QVERIFY(camera && library);
    QCOMPARE(camera->text(), QStringLiteral("直接拍照"));
    QVERIFY(camera->y() < library->y());
    QVERIFY(library->y() < cancel->y());
    auto* title = sheet->findChild<QLabel*>(QStringLiteral("actionSheetTitle"));
    QCOMPARE(title->textFormat(), Qt::PlainText);
    // The title lies above the first button that is not the cancel button.
    QVERIFY(title->geometry().bottom() <= camera->y());
    // Taps beside the buttons change nothing.
    QSignalSpy clicked(m_underButton, &QPushButton::clicked);
    // A tap at the under button's spot, beside the sheet's buttons, must reach neither the button
    // nor any sheet action.
    QVERIFY(uitest::tapAt(m_window, QPoint(70, 230)));
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(uitest::currentSheet(), sheet);
}

// Creates the application and runs every private slot as a test in declared order, with init and
// cleanup around each one and the _data slots feeding their rows.
QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
