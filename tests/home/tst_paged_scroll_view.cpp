// The paged scroll view under the home slideshow: content width and clamping, animated moves, drags
// that settle on a page (also from a button inside), and the one pending advance with its timer.

#include <QtTest>

#include <QPushButton>
#include <memory>

#include "ManualClock.h"
#include "platform/views/PagedScrollView.h"

using platform::AdvanceTimer;
using platform::PagedScrollView;

namespace {

constexpr int kPage = 320;

// Three pages, each with a full-size button over it, in a shown view.
struct Strip {
    QWidget host;
    PagedScrollView* view = nullptr;
    QList<QPushButton*> buttons;
    QList<int> clicks;

    explicit Strip(int pages = 3, bool paging = true) {
        host.resize(kPage, 160);
        view = new PagedScrollView(&host);
        view->setGeometry(0, 0, kPage, 160);
        view->setPagingEnabled(paging);
        for (int i = 0; i < pages; ++i) {
            auto* button = new QPushButton(QString::number(i), view->contentView());
            button->setFlat(true);
            button->setGeometry(kPage * i, 0, kPage, 160);
            QObject::connect(button, &QPushButton::clicked, [this, i] { clicks.append(i); });
            buttons.append(button);
        }
        view->setContentWidth(kPage * pages);
        host.show();
    }
};

// Animation time that moves only when the test steps it, so every step of an animation is seen however
// loaded the machine is.
class SteppedAnimationTime : public QAnimationDriver {
public:
    SteppedAnimationTime() { install(); }
    ~SteppedAnimationTime() override { uninstall(); }
    qint64 elapsed() const override { return m_elapsed; }
    // Lets started animations join (they do on the next turn of the event loop), then moves time on.
    void step(qint64 ms) {
        QCoreApplication::processEvents();
        m_elapsed += ms;
        advance();
    }

private:
    qint64 m_elapsed = 0;
};

// A finger moving sideways across `target` in steps, in the target's coordinates at the start (the
// points stay where they are on the screen while the content moves under them).
void swipe(QWidget* target, QPoint from, int dx) {
    const QPoint start = target->mapToGlobal(from);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFromGlobal(start));
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i)
        QTest::mouseMove(target, target->mapFromGlobal(start + QPoint(dx * i / kSteps, 0)));
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(start + QPoint(dx, 0)));
}

} // namespace

class TestPagedScrollView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offsetsAreClampedToTheContent_data() {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<qreal>("asked");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("page");
        QTest::newRow("inside") << 960 << 640.0 << 640.0 << 2;
        QTest::newRow("between pages") << 960 << 500.0 << 500.0 << 1;
        QTest::newRow("past the end") << 960 << 2000.0 << 640.0 << 2;
        QTest::newRow("before the start") << 960 << -50.0 << 0.0 << 0;
        QTest::newRow("one page") << 320 << 320.0 << 0.0 << 0;
        QTest::newRow("no content") << 0 << 320.0 << 0.0 << 0;
    }

    void offsetsAreClampedToTheContent() {
        QFETCH(int, contentWidth);
        QFETCH(qreal, asked);
        QFETCH(qreal, offset);
        QFETCH(int, page);
        PagedScrollView view;
        view.resize(kPage, 160);
        view.setContentWidth(contentWidth);
        view.setContentOffset(asked);
        QCOMPARE(view.contentOffset(), offset);
        QCOMPARE(view.currentPage(), page);
        QCOMPARE(view.contentView()->x(), -qRound(offset));
        QCOMPARE(view.contentView()->width(), contentWidth);
        QCOMPARE(view.contentView()->height(), 160);
    }

    void pageCountRoundsUp() {
        PagedScrollView view;
        view.resize(kPage, 160);
        view.setContentWidth(kPage * 2 + 1);
        QCOMPARE(view.pageCount(), 3);
        view.setContentWidth(0);
        QCOMPARE(view.pageCount(), 0);
    }

    // An animated move reports its steps and comes to rest on the target once.
    void animatedMoveReportsStepsAndEnds() {
        SteppedAnimationTime time;
        Strip strip;
        QSignalSpy scrolled(strip.view, &PagedScrollView::scrolled);
        QSignalSpy ended(strip.view, &PagedScrollView::scrollingEnded);
        strip.view->setContentOffset(640, true);
        QVERIFY(strip.view->isAnimating());
        QCOMPARE(strip.view->contentOffset(), 0.0); // it has only begun
        for (int frame = 0; frame < 10 * PagedScrollView::kAnimationMs / 16 && strip.view->isAnimating(); ++frame)
            time.step(16);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(strip.view->contentOffset(), 640.0);
        QVERIFY(!strip.view->isAnimating());
        QVERIFY(scrolled.count() > 2);
        QCOMPARE(strip.view->currentPage(), 2);
    }

    // A direct move stops an animation under way; its target is not reached afterwards.
    void directMoveStopsAnAnimation() {
        Strip strip;
        strip.view->setContentOffset(640, true);
        strip.view->setContentOffset(320);
        QVERIFY(!strip.view->isAnimating());
        // Nothing is left running that could still carry the content to the first target.
        for (QVariantAnimation* animation : strip.view->findChildren<QVariantAnimation*>())
            QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
        QCOMPARE(strip.view->contentOffset(), 320.0);
    }

    // Released drags settle on a page: a swipe of a fifth of a page turns it, a shorter one goes back,
    // and the ends hold.
    void dragsSettleOnAPage_data() {
        QTest::addColumn<qreal>("startOffset");
        QTest::addColumn<int>("dx");
        QTest::addColumn<qreal>("settled");
        QTest::newRow("swipe left turns") << 0.0 << -100 << 320.0;
        QTest::newRow("short swipe goes back") << 0.0 << -40 << 0.0;
        QTest::newRow("swipe right turns back") << 640.0 << 100 << 320.0;
        QTest::newRow("more than half a page") << 0.0 << -200 << 320.0;
        QTest::newRow("past the last page") << 640.0 << -200 << 640.0;
        QTest::newRow("before the first page") << 0.0 << 150 << 0.0;
    }

    void dragsSettleOnAPage() {
        QFETCH(qreal, startOffset);
        QFETCH(int, dx);
        QFETCH(qreal, settled);
        Strip strip;
        strip.view->setContentOffset(startOffset);
        QSignalSpy begins(strip.view, &PagedScrollView::willBeginDragging);
        QSignalSpy ends(strip.view, &PagedScrollView::didEndDragging);
        QPushButton* button = strip.buttons.at(strip.view->currentPage());
        swipe(button, QPoint(160, 80), dx);
        QCOMPARE(begins.count(), 1);
        QCOMPARE(ends.count(), 1);
        QTRY_VERIFY(!strip.view->isAnimating());
        QCOMPARE(strip.view->contentOffset(), settled);
        QVERIFY(strip.clicks.isEmpty()); // the button under the finger was not clicked
        QVERIFY(!button->isDown());
    }

    // Without paging a drag leaves the content where it was let go.
    void withoutPagingADragStaysWhereItEnds() {
        Strip strip(3, false);
        swipe(strip.buttons.at(0), QPoint(160, 80), -100);
        QTRY_VERIFY(!strip.view->isAnimating());
        QCOMPARE(strip.view->contentOffset(), 100.0);
    }

    // A tap is the button's; a small wobble under the drag threshold still taps.
    void tapsReachTheButtons() {
        Strip strip;
        strip.view->setContentOffset(320);
        QTest::mouseClick(strip.buttons.at(1), Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mousePress(strip.buttons.at(1), Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseMove(strip.buttons.at(1), QPoint(104, 50));
        QTest::mouseRelease(strip.buttons.at(1), Qt::LeftButton, {}, QPoint(104, 50));
        QCOMPARE(strip.clicks, (QList<int>{1, 1}));
        QCOMPARE(strip.view->contentOffset(), 320.0);
        QVERIFY(!strip.view->isDragging());
    }

    // Scheduling again replaces the pending advance: one advanceDue for two schedules.
    void schedulingReplacesThePendingAdvance() {
        ManualClock clock;
        PagedScrollView view;
        QSignalSpy due(&view, &PagedScrollView::advanceDue);
        view.scheduleAdvance(3000);
        QCOMPARE(clock.advance(2000), 0);
        view.scheduleAdvance(3000); // starts the wait again
        QCOMPARE(clock.advance(2000), 0);
        QCOMPARE(due.count(), 0);
        QCOMPARE(clock.advance(1000), 1);
        QCOMPARE(due.count(), 1);
        QVERIFY(!view.isAdvanceScheduled());
        QCOMPARE(clock.advance(3000), 0);
        QCOMPARE(due.count(), 1);
    }

    void cancelledAdvanceDoesNotFire() {
        ManualClock clock;
        PagedScrollView view;
        QSignalSpy due(&view, &PagedScrollView::advanceDue);
        view.scheduleAdvance(3000);
        QVERIFY(view.isAdvanceScheduled());
        view.cancelAdvance();
        QVERIFY(!view.isAdvanceScheduled());
        QCOMPARE(clock.advance(5000), 0);
        QCOMPARE(due.count(), 0);
    }

    // The default timer runs on the event loop.
    void defaultTimerFiresOnTheEventLoop() {
        PagedScrollView view;
        QVERIFY(!qobject_cast<ManualTimer*>(view.advanceTimer()));
        QSignalSpy due(&view, &PagedScrollView::advanceDue);
        view.scheduleAdvance(20);
        view.scheduleAdvance(30);
        QCOMPARE(view.advanceTimer()->interval(), 30);
        QVERIFY(testwait::forSignal(due));
        QCOMPARE(due.count(), 1);
        QVERIFY(!view.isAdvanceScheduled());
    }

    // A replaced timer is dropped with its pending advance; the new one drives the view.
    void replacingTheTimerDropsTheOldOne() {
        PagedScrollView view;
        view.scheduleAdvance(10);
        QPointer<AdvanceTimer> old = view.advanceTimer();
        auto* manual = new ManualTimer;
        view.setAdvanceTimer(manual);
        QVERIFY(!old);
        QCOMPARE(view.advanceTimer(), manual);
        QCOMPARE(manual->parent(), &view);
        QSignalSpy due(&view, &PagedScrollView::advanceDue);
        view.scheduleAdvance(3000);
        QCOMPARE(manual->interval(), 3000);
        manual->fire();
        QCOMPARE(due.count(), 1);
    }

    void factoryMakesNewTimers() {
        {
            ManualClock clock;
            std::unique_ptr<AdvanceTimer> made(AdvanceTimer::create());
            QVERIFY(qobject_cast<ManualTimer*>(made.get()));
        }
        std::unique_ptr<AdvanceTimer> made(AdvanceTimer::create());
        QVERIFY(!qobject_cast<ManualTimer*>(made.get()));
    }

    void pageControlClampsItsPage_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("current");
        QTest::newRow("inside") << 3 << 2 << 2;
        QTest::newRow("past the last") << 3 << 5 << 2;
        QTest::newRow("negative") << 3 << -1 << 0;
        QTest::newRow("no pages") << 0 << 1 << 0;
    }

    void pageControlClampsItsPage() {
        QFETCH(int, pages);
        QFETCH(int, asked);
        QFETCH(int, current);
        platform::PageControl control;
        control.setNumberOfPages(pages);
        control.setCurrentPage(asked);
        QCOMPARE(control.numberOfPages(), pages);
        QCOMPARE(control.currentPage(), current);
    }
};

QTEST_MAIN(TestPagedScrollView)
#include "tst_paged_scroll_view.moc"
