/*
 * Keeps the analytics settings in memory and mirrors them to a JSON file through
 * outside::saveState(), which may defer the write while writes are held. Each call is journaled
 * first.
 */
#include "platform/outside/AnalyticsClient.h"

#include "platform/outside/OutsideCalls.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

#include <cmath>

namespace platform {

// Function-local static: built on first use, one per process.
AnalyticsClient& AnalyticsClient::shared() {
    static AnalyticsClient client;
    return client;
}

QString AnalyticsClient::filePath() const {
    return outside::statePath(QStringLiteral("analytics.json"));
}

// The call is journaled and the state saved even for an empty key. The log line gives only the
// key's length.
void AnalyticsClient::startWithAppKey(const QString& appKey) {
    OutsideCalls::record(QStringLiteral("analytics.start"));
    m_appKey = appKey;
    m_started = !appKey.isEmpty();
    log::line(m_started ? QStringLiteral("analytics: started (app key of %1 characters)").arg(appKey.size())
                        : QStringLiteral("analytics: not started, the app key is empty"));
    save();
}

void AnalyticsClient::setLogSendInterval(double seconds) {
    const bool valid = std::isfinite(seconds) && seconds > 0;
    // Journaled before the check, so rejected values show up too: 0 or NaN is journaled and logged
    // as ignored, but not saved.
    OutsideCalls::record(QStringLiteral("analytics.interval ") + json::decimal(seconds));
    if (!valid) {
        log::line(QStringLiteral("analytics: ignored send interval %1").arg(json::decimal(seconds)));
        return;
    }
    m_sendInterval = seconds;
    log::line(QStringLiteral("analytics: send interval %1 s").arg(json::decimal(seconds)));
    save();
}

void AnalyticsClient::save() const {
    outside::saveState(filePath(), QJsonObject{{QStringLiteral("appKey"), m_appKey},
                                               {QStringLiteral("started"), m_started},
                                               {QStringLiteral("sendInterval"), m_sendInterval}});
}

} // namespace platform
