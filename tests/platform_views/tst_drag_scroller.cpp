// The platform's drag-and-coast helper on a bare host: drags along its axis only, coasting after a flick,
// the spring back from past an end, settling where the host says, and presses on a control inside that
// are taken over once the finger moves, while a tap stays the control's.

#include "platform/views/DragScroller.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using platform::DragScroller;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr qreal kMaximum = 1000;

// A view with an offset in [0, kMaximum] that hands its own mouse events to the scroller.
class Host : public QWidget {
public:
    explicit Host(Qt::Orientation axis)
        : scroller(new DragScroller(axis, this)) {
        resize(kWidth, kHeight);
        scroller->setOffsetFunctions([this] { return offset; }, [this](qreal value) { offset = value; });
        scroller->setRangeFunctions([] { return 0.0; }, [] { return kMaximum; });
        button = new QPushButton(QStringLiteral("row button"), this);
        button->setObjectName(QStringLiteral("rowButton"));
        button->setGeometry(200, 200, 100, 60);
        scroller->watch(this);
    }

    DragScroller* scroller;
    QPushButton* button;
    qreal offset = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(scroller->mousePress(event)); }
    void mouseMoveEvent(QMouseEvent* event) override { event->setAccepted(scroller->mouseMove(event)); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->setAccepted(scroller->mouseRelease(event)); }
};

// Along the axis: a point `at` points in.
QPointF point(Qt::Orientation axis, qreal at) {
    return axis == Qt::Vertical ? QPointF(100, at) : QPointF(at, 100);
}

} // namespace

class TestDragScroller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dragMovesAlongItsAxisOnly_data() {
        QTest::addColumn<Qt::Orientation>("axis");
        QTest::newRow("vertical") << Qt::Vertical;
        QTest::newRow("horizontal") << Qt::Horizontal;
    }

    // Across the axis nothing moves however far the finger goes; along it the content follows the finger
    // from where the drag began.
    void dragMovesAlongItsAxisOnly() {
        QFETCH(Qt::Orientation, axis);
        Host host(axis);
        host.offset = 100;
        QSignalSpy started(host.scroller, &DragScroller::dragStarted);
        const Qt::Orientation across = axis == Qt::Vertical ? Qt::Horizontal : Qt::Vertical;

        host.scroller->press(point(across, 300), 0);
        for (int i = 1; i <= 10; ++i)
            host.scroller->move(point(across, 300 - 20 * i), i * 10);
        QVERIFY(!host.scroller->isDragging());
        QCOMPARE(started.count(), 0);
        host.scroller->release(point(across, 100), 200);
        QCOMPARE(host.offset, 100.0);

        host.scroller->press(point(axis, 300), 1000);
        host.scroller->move(point(axis, 300 - DragScroller::kDragThreshold), 1010);
        QVERIFY(!host.scroller->isDragging()); // not past the threshold yet
        host.scroller->move(point(axis, 290), 1020);
        QVERIFY(host.scroller->isDragging());
        QCOMPARE(started.count(), 1);
        host.scroller->move(point(axis, 140), 1040);
        QCOMPARE(host.offset, 100.0 + 150);
    }

    // A flick: the content coasts on past where the finger let go, slows down and comes to rest once.
    // A finger that stood still before letting go leaves the content where it is.
    void coastsAfterAFlickAndComesToRest() {
        Host host(Qt::Vertical);
        host.offset = 200;
        QSignalSpy ended(host.scroller, &DragScroller::dragEnded);
        QSignalSpy rested(host.scroller, &DragScroller::motionEnded);
        host.scroller->press(point(Qt::Vertical, 400), 0);
        for (int i = 1; i <= 5; ++i)
            host.scroller->move(point(Qt::Vertical, 400 - 20 * i), i * 10);
        const qreal letGo = host.offset;
        host.scroller->release(point(Qt::Vertical, 300), 60);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(host.scroller->motion(), DragScroller::Motion::Coast);
        QTRY_VERIFY(!host.scroller->isMoving());
        QCOMPARE(rested.count(), 1);
        QVERIFY2(host.offset > letGo + 50, qPrintable(QString::number(host.offset)));
        QVERIFY(host.offset <= kMaximum);

        // Held still for longer than the speed is measured over: no coast.
        host.scroller->press(point(Qt::Vertical, 400), 1000);
        host.scroller->move(point(Qt::Vertical, 300), 1010);
        const qreal held = host.offset;
        host.scroller->release(point(Qt::Vertical, 300), 1500);
        QCOMPARE(ended.last().first().toBool(), false);
        QVERIFY(!host.scroller->isMoving());
        QCOMPARE(host.offset, held);
    }

    // Past an end the content follows with resistance, and springs back to the end when let go.
    void springsBackFromPastAnEnd_data() {
        QTest::addColumn<DragScroller::Overscroll>("overscroll");
        QTest::addColumn<qreal>("start");
        QTest::addColumn<int>("finger");
        QTest::addColumn<qreal>("end");
        QTest::newRow("rubber band, top") << DragScroller::Overscroll::RubberBand << 0.0 << 200 << 0.0;
        QTest::newRow("rubber band, bottom") << DragScroller::Overscroll::RubberBand << kMaximum << -200 << kMaximum;
        QTest::newRow("half pace, top") << DragScroller::Overscroll::HalfPace << 0.0 << 200 << 0.0;
    }

    void springsBackFromPastAnEnd() {
        QFETCH(DragScroller::Overscroll, overscroll);
        QFETCH(qreal, start);
        QFETCH(int, finger);
        QFETCH(qreal, end);
        Host host(Qt::Vertical);
        host.scroller->setOverscroll(overscroll);
        host.offset = start;
        QSignalSpy rested(host.scroller, &DragScroller::motionEnded);
        const qreal from = 240;
        host.scroller->press(point(Qt::Vertical, from), 0);
        host.scroller->move(point(Qt::Vertical, from + (finger > 0 ? 10 : -10)), 10);
        host.scroller->move(point(Qt::Vertical, from + finger), 500); // slowly: no flick
        const qreal past = qAbs(host.offset - end);
        QVERIFY2(past > 20 && past < qAbs(finger) - 10, qPrintable(QString::number(host.offset)));
        if (overscroll == DragScroller::Overscroll::HalfPace)
            QCOMPARE(past, (qAbs(finger) - 10) / 2.0);
        host.scroller->release(point(Qt::Vertical, from + finger), 700);
        QCOMPARE(host.scroller->motion(), DragScroller::Motion::SpringBack);
        QCOMPARE(host.scroller->motionTarget(), end);
        QTRY_COMPARE(host.offset, end);
        QTRY_COMPARE(rested.count(), 1);
        QVERIFY(!host.scroller->isMoving());
    }

    // With a settle function the release goes where the host says (a page), never coasting.
    void releaseSettlesWhereTheHostSays() {
        Host host(Qt::Horizontal);
        host.scroller->setFollowsFromPress(true);
        host.scroller->setSettleFunction([](qreal, qreal start) { return start + 320; });
        QSignalSpy rested(host.scroller, &DragScroller::motionEnded);
        host.scroller->press(point(Qt::Horizontal, 300), 0);
        host.scroller->move(point(Qt::Horizontal, 250), 10);
        QCOMPARE(host.offset, 50.0); // from the press point
        host.scroller->release(point(Qt::Horizontal, 240), 20);
        QCOMPARE(host.scroller->motion(), DragScroller::Motion::SpringBack);
        QTRY_COMPARE(host.offset, 320.0);
        QCOMPARE(rested.count(), 1);
    }

    // A press on a control inside is the control's until the finger moves past the threshold along the
    // axis: then the scroller takes it over and the control lets go without a click.
    void pressOnAControlIsTakenOverByADrag() {
        Host host(Qt::Vertical);
        host.offset = 300;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicked(host.button, &QPushButton::clicked);
        const QPoint start(50, 30);
        QTest::mousePress(host.button, Qt::LeftButton, {}, start);
        QVERIFY(host.button->isDown());
        QTest::mouseMove(host.button, start + QPoint(0, 4));
        QVERIFY(host.button->isDown());
        QVERIFY(!host.scroller->isDragging());
        QCOMPARE(host.offset, 300.0);
        // Sideways is across the axis: still the button's.
        QTest::mouseMove(host.button, start + QPoint(30, 0));
        QVERIFY(!host.scroller->isDragging());

        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(host.button, start - QPoint(0, 20 * i));
        QVERIFY(host.scroller->isDragging());
        QVERIFY(!host.button->isDown());
        QCOMPARE(host.offset, 300.0 + 80); // from the move that passed the threshold
        QTest::mouseRelease(host.button, Qt::LeftButton, {}, start - QPoint(0, 100));
        QVERIFY(!host.scroller->isDragging());
        QCOMPARE(clicked.count(), 0);
        QTRY_VERIFY(!host.scroller->isMoving());
    }

    // A tap (a wobble below the threshold included) still clicks the control and moves nothing.
    void tapOnAControlStillClicksIt() {
        Host host(Qt::Vertical);
        host.offset = 300;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicked(host.button, &QPushButton::clicked);
        QSignalSpy started(host.scroller, &DragScroller::dragStarted);
        QTest::mouseClick(host.button, Qt::LeftButton, {}, QPoint(50, 30));
        QTest::mousePress(host.button, Qt::LeftButton, {}, QPoint(50, 30));
        QTest::mouseMove(host.button, QPoint(50, 30 + int(DragScroller::kDragThreshold) - 1));
        QTest::mouseRelease(host.button, Qt::LeftButton, {}, QPoint(50, 30 + int(DragScroller::kDragThreshold) - 1));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(started.count(), 0);
        QCOMPARE(host.offset, 300.0);
    }

    // A disabled scroller lets the control keep its press however far the finger goes.
    void disabledScrollerNeverTakesOver() {
        Host host(Qt::Vertical);
        host.scroller->setEnabled(false);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicked(host.button, &QPushButton::clicked);
        QTest::mousePress(host.button, Qt::LeftButton, {}, QPoint(50, 30));
        QTest::mouseMove(host.button, QPoint(50, 10));
        QVERIFY(host.button->isDown());
        QTest::mouseRelease(host.button, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(host.offset, 0.0);
    }
};

QTEST_MAIN(TestDragScroller)
#include "tst_drag_scroller.moc"
