/*
 * Tests NotificationCenter, which hands a named post and its QVariantMap to handlers registered
 * per observer and name, and KeyboardWatcher, which turns focus moves between text inputs and
 * other widgets into keyboard show and hide posts on the default center. The center tests fix
 * delivery in registration order, replacement on a second add, removal by name or by whole
 * observer, and automatic removal when an observer QObject is destroyed. They also fix how changes
 * made inside a handler affect the running post and the next one, and that a post from another
 * thread reaches its handler on the main thread. The keyboard tests drive real focus and mouse
 * events on a shown window and use QTRY_COMPARE, which spins the event loop until the expected
 * value appears or a timeout passes.
 */
#include "platform/services/NotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

using platform::KeyboardWatcher;
using platform::NotificationCenter;

namespace {
// Two notification names; the tests rely only on them being different from each other.
const QString kPing = QStringLiteral("ping");
const QString kPong = QStringLiteral("pong");
} // namespace

class NotificationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both kPing observers run in the order they were added, the first receives the posted map as
    // given, and a name nobody observes runs nothing.
    void deliversToObserversOfTheName() {
        NotificationCenter center;
        QObject first;
        QObject second;
        QStringList calls;
        QVariantMap seen;
        center.addObserver(&first, kPing, [&](const QVariantMap& info) {
            calls << QStringLiteral("first");
            seen = info;
        });
        center.addObserver(&second, kPing, [&](const QVariantMap&) { calls << QStringLiteral("second"); });
        // The second observer also watches kPong, so a kPong post must reach this handler alone
        // and never its kPing one.
        center.addObserver(&second, kPong, [&](const QVariantMap&) { calls << QStringLiteral("second pong"); });

        center.post(kPing, {{QStringLiteral("height"), 216}});
        QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(seen.value(QStringLiteral("height")).toInt(), 216);

        calls.clear();
        // Posted with no info map; no handler is registered under this name, so the call list must
        // stay empty.
        center.post(QStringLiteral("nobody listens"));
        QVERIFY(calls.isEmpty());
        center.post(kPong);
        QCOMPARE(calls, QStringList{QStringLiteral("second pong")});
        QVERIFY(center.isObserving(&first, kPing));
        QVERIFY(!center.isObserving(&first, kPong));
    }

    // A second add for the same observer and name replaces the handler rather than adding one, so
    // the post yields "new" only and a single removal leaves nothing registered.
    void addingTwiceKeepsOneRegistration() {
        NotificationCenter center;
        QObject observer;
        QStringList calls;
        center.addObserver(&observer, kPing, [&](const QVariantMap&) { calls << QStringLiteral("old"); });
        center.addObserver(&observer, kPing, [&](const QVariantMap&) { calls << QStringLiteral("new"); });
        center.post(kPing);
        QCOMPARE(calls, QStringList{QStringLiteral("new")});
        center.removeObserver(&observer, kPing);
        center.post(kPing);
        QCOMPARE(calls, QStringList{QStringLiteral("new")});
        QVERIFY(!center.isObserving(&observer, kPing));
    }

    // Removing by name drops only that name; the one-argument removeObserver drops every name of
    // the observer.
    void removal() {
        NotificationCenter center;
        QObject observer;
        int pings = 0;
        int pongs = 0;
        center.addObserver(&observer, kPing, [&](const QVariantMap&) { ++pings; });
        center.addObserver(&observer, kPong, [&](const QVariantMap&) { ++pongs; });

        center.removeObserver(&observer, kPing);
        center.post(kPing);
        center.post(kPong);
        QCOMPARE(pings, 0);
        QCOMPARE(pongs, 1);

        // kPing is added again before the whole-observer removal, so that removal must also clear
        // names registered after the earlier one.
        center.addObserver(&observer, kPing, [&](const QVariantMap&) { ++pings; });
        center.removeObserver(&observer);
        center.post(kPing);
        center.post(kPong);
        QCOMPARE(pings, 0);
        QCOMPARE(pongs, 1);
        QVERIFY(!center.isObserving(&observer, kPing));
        QVERIFY(!center.isObserving(&observer, kPong));

        // Removing what was never registered is harmless.
        center.removeObserver(&observer, kPing);
        // A null observer is accepted; the test only requires that the call returns.
        center.removeObserver(nullptr);
    }

    // Deleting the observer must unregister all of its names without any removeObserver call.
    void destroyedObserverIsRemoved() {
        NotificationCenter center;
        int calls = 0;
        auto* observer = new QObject;
        // Keeps the pointer value so isObserving can be asked about it after the object is gone;
        // it is never dereferenced.
        QObject* const address = observer;
        center.addObserver(observer, kPing, [&](const QVariantMap&) { ++calls; });
        center.addObserver(observer, kPong, [&](const QVariantMap&) { ++calls; });
        delete observer;
        QVERIFY(!center.isObserving(address, kPing));
        QVERIFY(!center.isObserving(address, kPong));
        center.post(kPing);
        center.post(kPong);
        QCOMPARE(calls, 0);
    }

    // After one of its names has been removed by hand, the observer's remaining kPong registration
    // must still be dropped when the object is destroyed.
    void anObserverRemovedByNameIsStillRemovedOnDestruction() {
        NotificationCenter center;
        int calls = 0;
        auto observer = std::make_unique<QObject>();
        center.addObserver(observer.get(), kPing, [&](const QVariantMap&) { ++calls; });
        center.addObserver(observer.get(), kPong, [&](const QVariantMap&) { ++calls; });
        center.removeObserver(observer.get(), kPing);
        QObject* const address = observer.get();
        observer.reset();
        QVERIFY(!center.isObserving(address, kPong));
        center.post(kPong);
        QCOMPARE(calls, 0);
    }

    // Each row names what observer b does during its first call, with the calls expected on the
    // first and second post when a, b and c are registered in that order. Example: in "removes a
    // later one" c goes before its turn, so even the first post stops at a, b; in "removes an
    // earlier one" a has already run, so only the second post loses it. Replacements and additions
    // show only on the next post, and "replaces itself" keeps b2 in b's place between a and c.
    void removalDuringPost_data() {
        // What the second of three observers does while the notification is being delivered.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expectedFirstPost");
        QTest::addColumn<QStringList>("expectedSecondPost");
        const QString a = QStringLiteral("a");
        const QString b = QStringLiteral("b");
        const QString c = QStringLiteral("c");
        QTest::newRow("removes itself") << QStringLiteral("remove self") << QStringList{a, b, c} << QStringList{a, c};
        QTest::newRow("removes a later one")
            << QStringLiteral("remove later") << QStringList{a, b} << QStringList{a, b};
        QTest::newRow("removes an earlier one")
            << QStringLiteral("remove earlier") << QStringList{a, b, c} << QStringList{b, c};
        QTest::newRow("destroys a later one")
            << QStringLiteral("destroy later") << QStringList{a, b} << QStringList{a, b};
        QTest::newRow("destroys itself") << QStringLiteral("destroy self") << QStringList{a, b, c} << QStringList{a, c};
        QTest::newRow("replaces itself") << QStringLiteral("replace self") << QStringList{a, b, c}
                                         << QStringList{a, QStringLiteral("b2"), c};
        QTest::newRow("adds a new one") << QStringLiteral("add new") << QStringList{a, b, c}
                                        << QStringList{a, b, c, QStringLiteral("d")};
    }

    void removalDuringPost() {
        QFETCH(QString, action);
        QFETCH(QStringList, expectedFirstPost);
        QFETCH(QStringList, expectedSecondPost);

        NotificationCenter center;
        auto first = std::make_unique<QObject>();
        auto second = std::make_unique<QObject>();
        auto third = std::make_unique<QObject>();
        QObject fourth;
        QStringList calls;
        // Makes b act only on its first call, so the second post shows the settled registrations
        // rather than a second round of changes.
        bool acted = false;
        center.addObserver(first.get(), kPing, [&](const QVariantMap&) { calls << QStringLiteral("a"); });
        center.addObserver(second.get(), kPing, [&](const QVariantMap&) {
            calls << QStringLiteral("b");
            if (acted)
                return;
            acted = true;
            if (action == QLatin1String("remove self"))
                center.removeObserver(second.get(), kPing);
            else if (action == QLatin1String("remove later"))
                center.removeObserver(third.get());
            else if (action == QLatin1String("remove earlier"))
                center.removeObserver(first.get(), kPing);
            else if (action == QLatin1String("destroy later"))
                third.reset();
            else if (action == QLatin1String("destroy self"))
                second.reset(); // the handler being run belongs to the destroyed observer
            else if (action == QLatin1String("replace self"))
                center.addObserver(second.get(), kPing, [&](const QVariantMap&) { calls << QStringLiteral("b2"); });
            else if (action == QLatin1String("add new"))
                center.addObserver(&fourth, kPing, [&](const QVariantMap&) { calls << QStringLiteral("d"); });
        });
        // Registered last, so the order a, b, c that every row expects is fixed.
        center.addObserver(third.get(), kPing, [&](const QVariantMap&) { calls << QStringLiteral("c"); });

        // The first post carries the change made mid-delivery; the second shows what stayed
        // registered afterwards.
        center.post(kPing);
        QCOMPARE(calls, expectedFirstPost);
        calls.clear();
        center.post(kPing);
        QCOMPARE(calls, expectedSecondPost);
    }

    // Uses the process-wide default center, which outlives this test, so the observer is removed
    // explicitly at the end.
    void postFromAnotherThreadRunsOnTheMainThread() {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        QObject observer;
        QThread* deliveredOn = nullptr;
        int value = 0;
        center.addObserver(&observer, kPing, [&](const QVariantMap& info) {
            deliveredOn = QThread::currentThread();
            value = info.value(QStringLiteral("v")).toInt();
        });
        // QThread::create runs the lambda on a new thread, so the post itself is made off the main
        // thread.
        std::unique_ptr<QThread> poster(QThread::create([&center] { center.post(kPing, {{QStringLiteral("v"), 7}}); }));
        poster->start();
        // The poster thread has finished by now, but the handler need not have run yet;
        // QTRY_COMPARE spins the main event loop until value arrives.
        QVERIFY(poster->wait(5000));
        QTRY_COMPARE(value, 7);
        // The handler must have run on this test's thread, which is the main one.
        QCOMPARE(deliveredOn, QThread::currentThread());
        center.removeObserver(&observer);
    }

    void centreDestroyedBeforeItsObservers() {
        QObject observer;
        {
            // The center is destroyed at the end of this block while the observer lives on until
            // the function ends.
            NotificationCenter center;
            center.addObserver(&observer, kPing, [](const QVariantMap&) {});
        }
        // The observer's later destruction must not reach the destroyed centre (AddressSanitizer watches).
    }

    // Expects a show with height 216 when focus enters an editable text widget, another show when
    // it moves between two such widgets, a hide when it leaves them, and nothing for a read-only
    // text or between two non-inputs.
    void keyboardFollowsTextInputFocus() {
        QWidget window;
        window.setObjectName(QStringLiteral("keyboardWindow"));
        auto* layout = new QVBoxLayout(&window);
        auto* line = new QLineEdit(&window);
        line->setObjectName(QStringLiteral("line"));
        auto* plain = new QPlainTextEdit(&window);
        plain->setObjectName(QStringLiteral("plain"));
        auto* rich = new QTextEdit(&window);
        rich->setObjectName(QStringLiteral("rich"));
        auto* readOnly = new QTextEdit(&window);
        readOnly->setObjectName(QStringLiteral("readOnly"));
        readOnly->setReadOnly(true);
        // The read-only text can still take focus through keyboard selection, so it serves as a
        // focusable widget that is not a text input.
        readOnly->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
        auto* button = new QPushButton(QStringLiteral("ok"), &window);
        button->setObjectName(QStringLiteral("button"));
        // Lets the button hold focus so it can stand as the non-input side of each move.
        button->setFocusPolicy(Qt::StrongFocus);
        for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(plain), static_cast<QWidget*>(rich),
                           static_cast<QWidget*>(readOnly), static_cast<QWidget*>(button)})
            layout->addWidget(w);
        // Starts from the button so the first show is caused by the move into line.
        button->setFocus();
        window.show();
        // QApplication::focusWidget only reports focus inside the active window, so the window is
        // made active and awaited before any focus checks.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QApplication::focusWidget(), button);

        // install answers true both the first time and on a repeat.
        QVERIFY(KeyboardWatcher::install());
        QVERIFY(KeyboardWatcher::install()); // a second install adds no second watcher
        QVERIFY(KeyboardWatcher::isInstalled());

        QObject observer;
        QStringList events;
        // Registers on the shared observer one handler per name that logs "name:height"; name is
        // captured by value because the handler outlives this call.
        auto record = [&](const QString& name) {
            NotificationCenter::defaultCenter().addObserver(&observer, name, [&events, name](const QVariantMap& info) {
                events << name + QLatin1Char(':') + info.value(platform::kKeyboardHeightKey).toString();
            });
        };
        record(platform::kKeyboardWillShow);
        record(platform::kKeyboardWillHide);
        // Both show and hide are expected to carry 216 under kKeyboardHeightKey.
        const QString show = platform::kKeyboardWillShow + QStringLiteral(":216");
        const QString hide = platform::kKeyboardWillHide + QStringLiteral(":216");

        line->setFocus();
        QTRY_COMPARE(events, QStringList{show});
        plain->setFocus(); // from one input to another: the keyboard stays, with a new show
        QTRY_COMPARE(events, (QStringList{show, show}));
        button->setFocus();
        QTRY_COMPARE(events, (QStringList{show, show, hide}));
        readOnly->setFocus(); // no keyboard for a read-only text
        // No event is expected here, so the wait is on the focus change rather than on the event
        // list.
        QTRY_COMPARE(QApplication::focusWidget(), readOnly);
        rich->setFocus();
        QTRY_COMPARE(events, (QStringList{show, show, hide, show}));
        // From rich text to the read-only one counts as leaving an input, hence a hide.
        readOnly->setFocus();
        QTRY_COMPARE(events, (QStringList{show, show, hide, show, hide}));
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QCOMPARE(events.size(), 5); // leaving a non-input for another posts nothing

        // isTextInput answers false for a null widget as well as for the read-only text and the
        // button.
        QVERIFY(KeyboardWatcher::isTextInput(line));
        QVERIFY(!KeyboardWatcher::isTextInput(readOnly));
        QVERIFY(!KeyboardWatcher::isTextInput(button));
        QVERIFY(!KeyboardWatcher::isTextInput(nullptr));
    }

    // A press that takes the focus from an input keeps the keyboard until its release has been delivered,
    // so a bar riding the keyboard stays under the finger for the whole tap.
    void keyboardStaysForAPressThatTookTheFocus() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* line = new QLineEdit(&window);
        auto* button = new QPushButton(QStringLiteral("ok"), &window);
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(line);
        layout->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(KeyboardWatcher::install());

        QObject observer;
        QStringList events;
        for (const QString& name : {platform::kKeyboardWillShow, platform::kKeyboardWillHide})
            NotificationCenter::defaultCenter().addObserver(&observer, name,
                                                            [&events, name](const QVariantMap&) { events << name; });
        bool refocus = false;
        // With observer as context, records "clicked" between the keyboard events and, once
        // refocus is set, moves focus back into line from inside the click.
        connect(button, &QPushButton::clicked, &observer, [&] {
            events << QStringLiteral("clicked");
            if (refocus)
                line->setFocus();
        });
        // The button's center in window coordinates, since the mouse events are sent to the window
        // handle.
        const QPoint at = button->mapTo(&window, button->rect().center());

        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        // Clears the setup events so only those from the move into line count.
        events.clear();
        line->setFocus();
        QTRY_COMPARE(events, QStringList{platform::kKeyboardWillShow});
        // The press moves focus to the button, but the hide is held until the release.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QCOMPARE(events, QStringList{platform::kKeyboardWillShow}); // held while the finger is down
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        // After the release, the click handler runs before the held hide is posted.
        QTRY_COMPARE(
            events, (QStringList{platform::kKeyboardWillShow, QStringLiteral("clicked"), platform::kKeyboardWillHide}));

        // The tap gives the focus back to the input: the keyboard never went.
        events.clear();
        refocus = true;
        line->setFocus();
        QTRY_COMPARE(events, QStringList{platform::kKeyboardWillShow});
        // A full click whose handler puts focus back in line: the keyboard is posted as shown
        // again instead of hidden.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(QApplication::focusWidget(), line);
        QCOMPARE(events,
                 (QStringList{platform::kKeyboardWillShow, QStringLiteral("clicked"), platform::kKeyboardWillShow}));
    }
};

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(NotificationsTest)
#include "tst_notifications.moc"
