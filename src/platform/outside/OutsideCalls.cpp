/*
 * Keeps a mutex-guarded, bounded journal of calls, reads and writes small JSON state files, and
 * runs a hold. While the hold is on, saveState() keeps the latest object per file and
 * afterWritesReleased() queues work. releaseWrites() then writes and runs them in the order they
 * were first asked for.
 */
#include "platform/outside/OutsideCalls.h"

#include "platform/services/Log.h"
#include "platform/services/PrivateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>

namespace platform {

namespace {
// Function-local statics, built on first use.
QMutex& journalMutex() {
    static QMutex mutex;
    return mutex;
}
QStringList& journal() {
    static QStringList entries;
    return entries;
}
} // namespace

void OutsideCalls::record(const QString& entry) {
    QMutexLocker lock(&journalMutex());
    QStringList& entries = journal();
    // Trims the list so it holds at most kMaxEntries after the append: at 1000 entries the oldest
    // one goes.
    if (entries.size() >= kMaxEntries)
        entries.remove(0, entries.size() - kMaxEntries + 1);
    entries.append(entry);
}

QStringList OutsideCalls::entries() {
    QMutexLocker lock(&journalMutex());
    return journal();
}

void OutsideCalls::clear() {
    QMutexLocker lock(&journalMutex());
    journal().clear();
}

namespace outside {

QString statePath(const QString& fileName) {
    return dataLocation() + QLatin1Char('/') + fileName;
}

QJsonObject readState(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An unreadable file or JSON that is not an object gives an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeState(const QString& filePath, const QJsonObject& state) {
    QString error;
    if (writePrivateFile(filePath, QJsonDocument(state).toJson(QJsonDocument::Indented), &error))
        return true;
    log::line(QStringLiteral("could not write %1: %2").arg(filePath, error));
    return false;
}

namespace {

// One held step: a file's latest state (path set) or a piece of work bound to its context.
struct HeldStep {
    QString filePath;
    QJsonObject state;
    QPointer<QObject> context;
    std::function<void()> work;
};

struct Hold {
    bool held = false;
    QList<HeldStep> steps;
};

Hold& hold() {
    static Hold h;
    return h;
}

} // namespace

void holdWrites() {
    hold().held = true;
}

bool writesHeld() {
    return hold().held;
}

void releaseWrites() {
    Hold& h = hold();
    // The flag is cleared before the steps run, so a step that saves or asks for work runs it at
    // once rather than adding to the list being walked.
    h.held = false;
    // A step may ask for more; with the hold gone it runs at once.
    const QList<HeldStep> steps = std::exchange(h.steps, {});
    for (const HeldStep& step : steps) {
        // A step with a path is a write; any other runs only while its context object still
        // exists.
        if (!step.filePath.isEmpty())
            writeState(step.filePath, step.state);
        else if (step.context)
            step.work();
    }
}

void saveState(const QString& filePath, const QJsonObject& state) {
    Hold& h = hold();
    if (!h.held) {
        writeState(filePath, state);
        return;
    }
    // A repeated path replaces the held state in place, keeping the position of its first request.
    for (HeldStep& step : h.steps) {
        if (step.filePath == filePath) {
            step.state = state;
            return;
        }
    }
    h.steps.append(HeldStep{filePath, state, {}, {}});
}

void afterWritesReleased(QObject* context, std::function<void()> work) {
    Hold& h = hold();
    // When nothing is held, the work runs now and the context is not checked.
    if (!h.held) {
        work();
        return;
    }
    h.steps.append(HeldStep{{}, {}, context, std::move(work)});
}

} // namespace outside

} // namespace platform
