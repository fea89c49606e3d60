#pragma once

#include <QString>

namespace platform {

// Stand-in for the analytics service's client: it sends nothing, it only keeps what the app configured
// in "analytics.json" under the data location, writes a log line and journals each call.
class AnalyticsClient {
public:
    // Seconds between two log uploads until the app sets its own interval.
    static constexpr double kDefaultSendInterval = 30.0;

    static AnalyticsClient& shared();

    // A client of its own (tests); the app uses shared().
    AnalyticsClient() = default;

    // Starts the client; an empty key leaves it stopped. Journal: "analytics.start".
    void startWithAppKey(const QString& appKey);
    // Positive, finite seconds are taken; anything else keeps the interval. Journal: "analytics.interval <s>".
    void setLogSendInterval(double seconds);

    QString appKey() const { return m_appKey; }
    double sendInterval() const { return m_sendInterval; }
    bool isStarted() const { return m_started; }

    QString filePath() const;

private:
    void save() const;

    QString m_appKey;
    double m_sendInterval = kDefaultSendInterval;
    bool m_started = false;
};

} // namespace platform
