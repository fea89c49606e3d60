/*
 * Checks an access key, keeps it and the delegate, and journals, logs and saves whether the start
 * went through.
 */
#include "platform/outside/MapManager.h"

#include "platform/outside/OutsideCalls.h"
#include "platform/services/Log.h"

namespace platform {

MapManager::MapManager(QObject* parent)
    : QObject(parent) {}

QString MapManager::filePath() const {
    return outside::statePath(QStringLiteral("map.json"));
}

// An empty key is checked before the environment variable. The key and the delegate are stored
// even on a refusal. m_delegate reads null once that object is destroyed.
bool MapManager::start(const QString& accessKey, QObject* delegate) {
    QString refusal;
    if (accessKey.isEmpty())
        refusal = QStringLiteral("empty access key");
    else if (qEnvironmentVariable("CITYPORTAL_MAP_REFUSE") == QLatin1String("1"))
        refusal = QStringLiteral("refused by CITYPORTAL_MAP_REFUSE");

    m_accessKey = accessKey;
    m_delegate = delegate;
    m_started = refusal.isEmpty();
    OutsideCalls::record(m_started ? QStringLiteral("map.start") : QStringLiteral("map.start refused"));
    log::line(m_started ? QStringLiteral("map: started (access key of %1 characters)").arg(accessKey.size())
                        : QStringLiteral("map: start refused (%1)").arg(refusal));
    // The file records the refusal reason, an empty string when the start went through.
    outside::saveState(filePath(), QJsonObject{{QStringLiteral("accessKey"), accessKey},
                                               {QStringLiteral("started"), m_started},
                                               {QStringLiteral("refusal"), refusal}});
    return m_started;
}

} // namespace platform
