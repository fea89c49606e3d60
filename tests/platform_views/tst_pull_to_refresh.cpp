// Pull-to-refresh: the states a pull goes through, what a release starts, how a refresh ends, and that
// a table without a data source cannot refresh.

#include "ViewsTestSupport.h"

#include "platform/views/PullToRefresh.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace viewstest;
using platform::PullToRefresh;
using State = PullToRefresh::State;

namespace {

// Holds one 30-row, 320 by 480 table with a PullToRefresh on it, and counts each refresh callback.
// Members are destroyed in reverse order, so the spy goes first, the table next (deleting the
// control it parents), and the rows last. This way the table never outlives its data source.
struct Fixture {
    Rows rows;
    TableView table;
    PullToRefresh* control = nullptr;
    // Incremented by the onRefresh callback; tests compare it with 0 or 1 to prove a release or
    // beginRefreshing started exactly one refresh.
    int refreshes = 0;
    // Created in the constructor only after the control exists and its callback is set, so
    // stateHistory holds only the transitions the test itself causes.
    std::unique_ptr<QSignalSpy> states;

    Fixture() {
        rows.rows = {30};
        table.resize(320, 480);
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        // Parented to the table, which deletes it; the fixture keeps only a raw pointer and never
        // deletes it.
        control = new PullToRefresh(&table);
        control->setOnRefresh([this] { ++refreshes; });
        states = std::make_unique<QSignalSpy>(control, &PullToRefresh::stateChanged);
        table.show();
    }

    // Reads the first argument of every recorded stateChanged, in emission order; an empty list
    // means no transition happened at all, not even one back to Normal.
    QList<State> stateHistory() const {
        QList<State> history;
        for (const QList<QVariant>& args : *states) {
            history.append(args.at(0).value<State>());
        }
        return history;
    }

    // The finger goes down at y 100, passes the drag threshold, then pulls `distance` more.
    void pull(int distance) {
        press(&table, {160, 100});
        // A single 7-point step gets past the drag threshold, so the `distance` that follows is
        // all pull on the content.
        moveTo(&table, {160, 100}, {160, 107}, 1);
        // Remembers the last point sent, so moveFinger and letGo carry on from where the pull
        // ended.
        finger = {160, 107};
        moveFinger({160, 107 + distance});
    }
    void moveFinger(QPoint to) {
        moveTo(&table, finger, to);
        finger = to;
    }
    // Releases at the last point the finger reached; before any pull that point is (0, 0).
    void letGo() { release(&table, finger); }

    QPoint finger;
};

} // namespace

class PullToRefreshTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shortPullReturnsToNormal();
    void pullPastTriggerLoadsOnceUntilEnded();
    void pullingBackBelowTriggerDisarms();
    void pullWhileLoadingDoesNotRefreshAgain();
    void refreshEndedOnTheNextTurn();
    void detachedTableCannotRefresh();
    void beginRefreshingProgrammatically();
    void drawsInItsColours();
};

// The table resists a pull past its top, so the content may move less than the finger's 40 points.
// The test therefore only checks that the content is above the top and not past the trigger. No
// state is ever emitted and nothing refreshes.
void PullToRefreshTest::shortPullReturnsToNormal() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    f.pull(40);
    QVERIFY(f.table.contentOffset() < 0);
    QVERIFY(-f.table.contentOffset() <= PullToRefresh::kTriggerDistance);
    QCOMPARE(f.control->state(), State::Normal);
    f.letGo();
    QCOMPARE(f.control->state(), State::Normal);
    QCOMPARE(f.refreshes, 0);
    // QTRY waits for the bounce back, which animates over later event loop turns.
    QTRY_COMPARE(f.table.contentOffset(), 0.0);
    QVERIFY(f.stateHistory().isEmpty());
}

void PullToRefreshTest::pullPastTriggerLoadsOnceUntilEnded() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    f.pull(300);
    QVERIFY(-f.table.contentOffset() > PullToRefresh::kTriggerDistance);
    QCOMPARE(f.control->state(), State::Pulling);
    QCOMPARE(f.refreshes, 0);

    f.letGo();
    // The switch to Loading and the callback happen inside the release itself, before any event
    // loop turn.
    QCOMPARE(f.control->state(), State::Loading);
    QVERIFY(f.control->isRefreshing());
    QCOMPARE(f.refreshes, 1);
    // The content rests lower by the trigger distance, keeping the control in view.
    QTRY_COMPARE(f.table.contentOffset(), -qreal(PullToRefresh::kTriggerDistance));
    QTRY_VERIFY(!f.table.isDecelerating());
    // QRect::bottom() is top + height - 1, hence the + 1: the control's lower edge sits exactly at
    // the trigger distance below the view's top.
    QCOMPARE(f.control->geometry().bottom() + 1, PullToRefresh::kTriggerDistance);
    // Settling into the resting offset must not start a second refresh.
    QCOMPARE(f.refreshes, 1);

    f.control->endRefreshing();
    // endRefreshing changes the state at once; only the content's return to the top is animated.
    QCOMPARE(f.control->state(), State::Normal);
    QTRY_COMPARE(f.table.contentOffset(), 0.0);
    QCOMPARE(f.stateHistory(), (QList<State>{State::Pulling, State::Loading, State::Normal}));
    QCOMPARE(f.refreshes, 1);
}

void PullToRefreshTest::pullingBackBelowTriggerDisarms() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    f.pull(300);
    QCOMPARE(f.control->state(), State::Pulling);
    // The finger ends 13 points below where the pull began, which is well under the trigger, so
    // the armed state drops back to Normal before the release.
    f.moveFinger({160, 120});
    QCOMPARE(f.control->state(), State::Normal);
    f.letGo();
    QCOMPARE(f.refreshes, 0);
    QTRY_COMPARE(f.table.contentOffset(), 0.0);
    QCOMPARE(f.stateHistory(), (QList<State>{State::Pulling, State::Normal}));
}

void PullToRefreshTest::pullWhileLoadingDoesNotRefreshAgain() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    f.pull(300);
    f.letGo();
    // Waits for the content to rest at the loading offset, so the second gesture starts from
    // there.
    QTRY_VERIFY(!f.table.isDecelerating());

    f.pull(300);
    // While loading, a second pull past the trigger never shows Pulling.
    QCOMPARE(f.control->state(), State::Loading);
    f.letGo();
    QCOMPARE(f.refreshes, 1);
    QTRY_VERIFY(!f.table.isDecelerating());
    // After the second release the content rests again at the loading offset, not at 0.
    QCOMPARE(f.table.contentOffset(), -qreal(PullToRefresh::kTriggerDistance));
}

void PullToRefreshTest::refreshEndedOnTheNextTurn() {
    // Screens end a successful refresh with a zero-delay call, possibly while the finger is still down.
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    f.control->setOnRefresh([&f] {
        ++f.refreshes;
        // The control is the context of the single shot, so the queued endRefreshing is dropped if
        // the control is gone first.
        QTimer::singleShot(0, f.control, &PullToRefresh::endRefreshing);
    });
    f.pull(300);
    f.letGo();
    QCOMPARE(f.refreshes, 1);
    // QTRY spins the event loop, which is what lets the zero-delay endRefreshing run at all.
    QTRY_COMPARE(f.control->state(), State::Normal);
    QTRY_COMPARE(f.table.contentOffset(), 0.0);
    QTRY_VERIFY(!f.table.isDecelerating());
    // The top inset is back to 0 as well as the offset, so nothing of the loading rest lingers.
    QCOMPARE(f.table.contentInsetTop(), 0.0);
}

void PullToRefreshTest::detachedTableCannotRefresh() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    // Only the data source is removed; the delegate stays set.
    f.table.setDataSource(nullptr);

    f.pull(300);
    QVERIFY(-f.table.contentOffset() > PullToRefresh::kTriggerDistance); // it still moves
    QCOMPARE(f.control->state(), State::Normal);
    f.letGo();
    QCOMPARE(f.refreshes, 0);
    QTRY_COMPARE(f.table.contentOffset(), 0.0);

    // With no data source, even a programmatic start is refused, and no state is emitted.
    f.control->beginRefreshing();
    QCOMPARE(f.control->state(), State::Normal);
    QCOMPARE(f.refreshes, 0);
    QVERIFY(f.stateHistory().isEmpty());

    // Once the list has loaded, the same pull refreshes.
    f.table.setDataSource(&f.rows);
    f.pull(300);
    f.letGo();
    QCOMPARE(f.refreshes, 1);
}

void PullToRefreshTest::beginRefreshingProgrammatically() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    // With nothing loading, endRefreshing must neither move the content nor start an animation.
    f.control->endRefreshing(); // at rest: nothing moves
    QCOMPARE(f.table.contentOffset(), 0.0);
    QVERIFY(!f.table.isDecelerating());

    f.control->beginRefreshing();
    QCOMPARE(f.control->state(), State::Loading);
    QCOMPARE(f.refreshes, 1);
    QTRY_COMPARE(f.table.contentOffset(), -qreal(PullToRefresh::kTriggerDistance));

    // A second start while already loading neither repeats the callback nor adds a state.
    f.control->beginRefreshing();
    QCOMPARE(f.refreshes, 1);

    f.control->endRefreshing();
    QCOMPARE(f.control->state(), State::Normal);
    QTRY_COMPARE(f.table.contentOffset(), 0.0);
    QCOMPARE(f.stateHistory(), (QList<State>{State::Loading, State::Normal}));
}

void PullToRefreshTest::drawsInItsColours() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));
    const QColor orange(255, 114, 0);
    const QColor blue(0, 0, 255);
    f.control->setBodyColor(orange);
    f.control->setSkinColor(Qt::white);
    QCOMPARE(f.control->bodyColor(), orange);

    auto count = [&f](const QColor& colour) {
        // Pixels of that colour at any opacity (the spinner's ticks fade).
        const QImage image = f.control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A tolerance of 40 per channel keeps white skin out of the orange count: white
                // differs from (255, 114, 0) by 141 in green. Against blue, white differs by 255
                // in red.
                n += c.alpha() > 0 && qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                             qAbs(c.blue() - colour.blue()) < 40
                         ? 1
                         : 0;
            }
        }
        return n;
    };

    QCOMPARE(count(orange), 0); // nothing pulled, nothing shown
    f.pull(300);
    QVERIFY(count(orange) > 100);
    f.control->setBodyColor(blue);
    // A new body colour shows in the next grab without a new pull.
    QCOMPARE(count(orange), 0);
    QVERIFY(count(blue) > 100);
    f.letGo();
    QCOMPARE(f.control->state(), State::Loading);
    QTRY_VERIFY(!f.table.isDecelerating());
    // A lower bound than during the pull, since only the spinner's ticks are left in that colour.
    QVERIFY(count(blue) > 10); // the spinner
    f.control->endRefreshing();
}

QTEST_MAIN(PullToRefreshTest)
#include "tst_pull_to_refresh.moc"
