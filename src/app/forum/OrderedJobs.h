#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>
#include <functional>
#include <memory>

// Work run on the thread pool whose results come back on the main thread in the order it was submitted,
// so a later page never overtakes the one before it. Nothing is handed back once the owner is gone.
template <typename Result> class OrderedJobs {
public:
    using Done = std::function<void(const Result& result)>;

    // The work runs on `pool`.
    OrderedJobs(QObject* owner, QThreadPool* pool)
        : m_owner(owner)
        , m_pool(pool) {}

    // `work` runs on a worker thread and must only touch what it was given; `done` runs on the main thread
    // after those of every earlier submission.
    void submit(std::function<Result()> work, Done done) {
        auto job = std::make_shared<Job>();
        job->done = std::move(done);
        job->future = QtConcurrent::run(m_pool, std::move(work));
        m_jobs.append(job);
        auto* watcher = new QFutureWatcher<Result>(m_owner);
        QObject::connect(watcher, &QFutureWatcherBase::finished, m_owner, [this, watcher] {
            watcher->deleteLater();
            handBack();
        });
        watcher->setFuture(job->future);
    }
    // Submissions not handed back yet.
    int pending() const { return int(m_jobs.size()); }

private:
    struct Job {
        QFuture<Result> future;
        Done done;
    };

    void handBack() {
        const QPointer<QObject> owner(m_owner);
        while (owner && !m_jobs.isEmpty() && m_jobs.constFirst()->future.isFinished()) {
            const std::shared_ptr<Job> job = m_jobs.takeFirst();
            if (job->done)
                job->done(job->future.result());
        }
    }

    QObject* m_owner;
    QThreadPool* m_pool;
    QList<std::shared_ptr<Job>> m_jobs;
};
