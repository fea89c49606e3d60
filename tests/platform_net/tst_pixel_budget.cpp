// The budget of pixels that pictures being decoded may declare together.
#include "platform/net/PixelBudget.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <thread>

using platform::PixelBudget;

class PixelBudgetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What fits beside what is held is taken at once; what does not is refused without waiting.
    void holdsWhatFits() {
        PixelBudget budget(100);
        QCOMPARE(budget.tryAcquire(60), qint64(60));
        QCOMPARE(budget.tryAcquire(60), qint64(0));
        QCOMPARE(budget.tryAcquire(40), qint64(40));
        QCOMPARE(budget.held(), qint64(100));
        QCOMPARE(budget.tryAcquire(1), qint64(0));
        budget.release(60);
        QCOMPARE(budget.held(), qint64(40));
        QCOMPARE(budget.tryAcquire(60), qint64(60));
        QCOMPARE(budget.peak(), qint64(100));
        budget.release(60);
        budget.release(40);
        QCOMPARE(budget.held(), qint64(0));
        budget.resetPeak();
        QCOMPARE(budget.peak(), qint64(0));
    }

    // A picture larger than the whole budget still goes, alone: it holds all of it.
    void largerThanTheBudgetGoesAlone() {
        PixelBudget budget(100);
        QCOMPARE(budget.tryAcquire(10), qint64(10));
        QCOMPARE(budget.tryAcquire(5000), qint64(0));
        budget.release(10);
        const qint64 held = budget.tryAcquire(5000);
        QCOMPARE(held, qint64(100));
        QCOMPARE(budget.tryAcquire(1), qint64(0));
        budget.release(held);
        QCOMPARE(budget.held(), qint64(0));
        QCOMPARE(budget.peak(), qint64(100));
    }

    // A decode that does not fit waits until another one releases enough, then goes.
    void waitsForRoom() {
        PixelBudget budget(100);
        const qint64 first = budget.acquire(70);
        std::atomic<qint64> second{-1};
        std::thread waiter([&] { second = budget.acquire(50); });
        const auto join = qScopeGuard([&] { waiter.join(); });
        // Until the first is released, the second cannot have been given its pixels.
        QCOMPARE(budget.held(), qint64(70));
        QCOMPARE(second.load(), qint64(-1));
        budget.release(first);
        QTRY_COMPARE(second.load(), qint64(50));
        QCOMPARE(budget.held(), qint64(50));
        QCOMPARE(budget.peak(), qint64(70));
        budget.release(second);
    }
};

QTEST_GUILESS_MAIN(PixelBudgetTest)
#include "tst_pixel_budget.moc"
