#include "app/forum/TextWorkers.h"

#include <QCoreApplication>
#include <QFont>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <latch>
#include <memory>

#include "platform/services/TextMeasurer.h"

namespace textworkers {

namespace {

// Each worker holds its own copy of the fonts (some megabytes); past two, a page comes barely sooner.
constexpr int kMostWorkers = 2;

QPointer<QThreadPool> g_pool;
bool g_warming = false;
std::atomic<int> g_warmed{0};

// Threads end before the application's fonts do.
void deletePool() {
    if (g_pool)
        g_pool->waitForDone();
    delete g_pool.data();
    g_warming = false;
}

void warmThisThread(const QFont& font) {
    thread_local bool warm = false;
    if (warm)
        return;
    warm = true;
    platform::TextMeasurer::heightForText(QStringLiteral("一是人了 etaoin 2026 😂👍🌹"), font, 280);
    ++g_warmed;
}

} // namespace

QThreadPool* pool() {
    if (!g_pool) {
        Q_ASSERT(QCoreApplication::instance());
        g_pool = new QThreadPool;
        g_pool->setObjectName(QStringLiteral("textWorkers"));
        g_pool->setMaxThreadCount(qBound(1, QThread::idealThreadCount(), kMostWorkers));
        g_pool->setExpiryTimeout(-1);
        qAddPostRoutine(deletePool);
    }
    return g_pool;
}

void warmUp(const QFont& font) {
    QThreadPool* workers = pool();
    if (g_warming)
        return;
    g_warming = true;
    // An idle worker takes the next job, so a worker done warming could take a second one while another
    // never warms: each job holds its worker until every job has one.
    const int count = workers->maxThreadCount();
    auto everyJobStarted = std::make_shared<std::latch>(count);
    for (int i = 0; i < count; ++i) {
        workers->start([font, everyJobStarted] {
            everyJobStarted->arrive_and_wait();
            warmThisThread(font);
        });
    }
}

int warmedWorkers() {
    return g_warmed;
}

} // namespace textworkers
