#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace platform {

// Process-wide journal of the calls made to the outside services (analytics, map, push, payment), in
// the order they happened. The app adds its own milestones ("window.created", "tabs.built") so that the
// launch order can be checked as one list. Only the latest entries are kept, so a long-running app does
// not grow it without bound.
class OutsideCalls {
public:
    // How many entries are kept; the oldest go first.
    static constexpr qsizetype kMaxEntries = 1000;

    // Appends one short entry, e.g. "push.register 7". Safe from any thread.
    static void record(const QString& entry);
    // The kept entries, oldest first.
    static QStringList entries();
    static void clear();
};

// Where the outside-service stand-ins keep what they were given: one small JSON file each under the
// data location, rewritten atomically, so a person or a test can see their use.
namespace outside {

// The full path of `fileName` under the data location.
QString statePath(const QString& fileName);
// The file's JSON object; empty when the file is missing or not a JSON object.
QJsonObject readState(const QString& filePath);
// Replaces the file with the object; false (and a log line) when it cannot be written. Safe from any thread.
bool writeState(const QString& filePath, const QJsonObject& state);

// The app's start keeps the stand-ins' files off the disk until its first frame is shown: while writes
// are held, saveState() keeps the latest state of each file and afterWritesReleased() keeps the work,
// and releaseWrites() writes and runs them in the order they were first asked for. Main thread only.
void holdWrites();
void releaseWrites();
bool writesHeld();
// Writes the state now, or on release while writes are held (only the latest state of a file is kept).
void saveState(const QString& filePath, const QJsonObject& state);
// Runs `work` now, or on release while writes are held; dropped when `context` is gone by then.
void afterWritesReleased(QObject* context, std::function<void()> work);

} // namespace outside

} // namespace platform
