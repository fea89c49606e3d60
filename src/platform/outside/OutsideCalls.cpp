#include "platform/outside/OutsideCalls.h"

#include "platform/services/Log.h"
#include "platform/services/PrivateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {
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
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeState(const QString& filePath, const QJsonObject& state) {
    QString error;
    if (writePrivateFile(filePath, QJsonDocument(state).toJson(QJsonDocument::Indented), &error))
        return true;
    log::line(QStringLiteral("could not write %1: %2").arg(filePath, error));
    return false;
}

} // namespace outside

} // namespace platform
