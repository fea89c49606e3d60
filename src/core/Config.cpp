/*
 * Holds the process-wide settings in one lazily built Config. Construction runs reset(), which
 * writes the sample-portal defaults and passes the timeouts to HttpClient. load() then lays a JSON
 * file over those values, member by member, reading network first so the http rule and the
 * timeouts are settled before server addresses are checked. A member missing from the file leaves
 * its value alone, so loading two files in turn keeps whatever the second file does not name.
 * Changing timeoutSeconds or totalSeconds does not reach HttpClient on its own; only
 * applyTimeout() passes them on.
 */
#include "core/Config.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cmath>

#include "platform/net/HttpClient.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace json = platform::json;

Config& Config::instance() {
    // A function-local static is built on the first call, so the defaults and the timeouts are in
    // place before any caller reads them.
    static Config config;
    return config;
}

Config::Config() {
    reset();
}

void Config::reset() {
    const QUrl sample(QStringLiteral("http://127.0.0.1:%1").arg(kDefaultSamplePort));
    forumBaseUrl = sample;
    groupBuyBaseUrl = sample;
    classifiedsBaseUrl = sample;
    siteBaseUrl = sample;
    // clear() makes each key a null QString, and RequestForm::set leaves a field with a null value
    // out. An unconfigured key is therefore not sent at all, rather than sent empty.
    appKey.clear();
    analyticsKey.clear();
    mapKey.clear();
    pushAppId.clear();
    pushClientKey.clear();
    paymentPublicKey.clear();
    paymentPrivateKey.clear();
    paymentPartner.clear();
    paymentSeller.clear();
    mapCenterLatitude = kSampleCityLatitude;
    mapCenterLongitude = kSampleCityLongitude;
    paymentClientProgram.clear();
    paymentClientKeys.clear();
    timeoutSeconds = kDefaultTimeoutSeconds;
    totalSeconds = kDefaultTotalSeconds;
    allowInsecureHttp = false;
    // Clearing the flag lets a later load() log the insecure-http warning again.
    m_insecureWarned = false;
    applyTimeout();
}

void Config::applyTimeout() const {
    // Seconds become whole milliseconds, rounded to nearest: 2.5 s gives 2500 ms, and 0.0016 s
    // gives 2 ms.
    platform::HttpClient::setTransferTimeout(std::chrono::milliseconds(qint64(std::llround(timeoutSeconds * 1000.0))));
    platform::HttpClient::setTotalTimeout(std::chrono::milliseconds(qint64(std::llround(totalSeconds * 1000.0))));
}

bool Config::isServerUrlAllowed(const QUrl& url, bool allowInsecureHttp) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (allowInsecureHttp)
        return true;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool Config::load(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::log::line(QStringLiteral("config: cannot read %1").arg(filePath));
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        platform::log::line(QStringLiteral("config: %1 is not a JSON object").arg(filePath));
        return false;
    }
    const QJsonObject root = doc.object();

    // Read first: whether plain http is allowed decides which server addresses are taken.
    const QJsonObject network = json::object(root.value(QLatin1String("network")));
    const QJsonValue insecure = network.value(QLatin1String("allow_insecure_http"));
    if (insecure.isBool())
        allowInsecureHttp = insecure.toBool();
    const QJsonValue timeout = network.value(QLatin1String("timeout_seconds"));
    // A number above the cap is clamped, so 900 gives 600. Zero, a negative number or a non-number
    // is logged and ignored. An absent member is skipped silently.
    if (timeout.isDouble() && timeout.toDouble() > 0) {
        timeoutSeconds = std::min(timeout.toDouble(), kMaxTimeoutSeconds);
    } else if (!timeout.isUndefined()) {
        platform::log::line(QStringLiteral("config: network.timeout_seconds must be a positive number; keeping %1")
                                .arg(timeoutSeconds));
    }
    const QJsonValue total = network.value(QLatin1String("total_seconds"));
    if (total.isDouble() && total.toDouble() > 0) {
        // The same rule applies here, capped at kMaxTotalSeconds, so 5000 gives 3600.
        totalSeconds = std::min(total.toDouble(), kMaxTotalSeconds);
    } else if (!total.isUndefined()) {
        platform::log::line(
            QStringLiteral("config: network.total_seconds must be a positive number; keeping %1").arg(totalSeconds));
    }
    // This runs even if the rest of the file is refused, so the new timeouts hold either way.
    applyTimeout();
    // The warning is logged once per process until reset(), however many files turn the flag on.
    if (allowInsecureHttp && !m_insecureWarned) {
        m_insecureWarned = true;
        platform::log::line(QStringLiteral("config: warning: allow_insecure_http is on: passwords and tokens may "
                                           "travel unencrypted to http servers"));
    }

    const QJsonObject servers = json::object(root.value(QLatin1String("servers")));
    // The lambda reads allowInsecureHttp as just set, so a file that enables plain http also lets
    // its own http servers through.
    auto url = [&](const char* name, QUrl& target) {
        const QString text = json::text(servers.value(QLatin1String(name)));
        // An absent or empty member keeps the current address without a log line.
        if (text.isEmpty())
            return;
        const QUrl candidate(text, QUrl::StrictMode);
        if (!isServerUrlAllowed(candidate, allowInsecureHttp)) {
            // The earlier address stays: by default the sample portal on this machine, so nothing goes out.
            platform::log::line(
                QStringLiteral("config: refusing the %1 server %2: use https (plain http only to "
                               "this machine, or with network.allow_insecure_http); keeping %3")
                    .arg(QLatin1String(name), platform::log::describe(candidate), platform::log::describe(target)));
            return;
        }
        target = candidate;
    };
    url("forum", forumBaseUrl);
    url("groupbuy", groupBuyBaseUrl);
    url("classifieds", classifiedsBaseUrl);
    url("site", siteBaseUrl);

    const QJsonObject keys = json::object(root.value(QLatin1String("keys")));
    auto key = [&](const char* name, QString& target) {
        const QJsonValue v = keys.value(QLatin1String(name));
        // Only a string value replaces a key. An empty string still replaces it, leaving an empty
        // but non-null key that RequestForm does send.
        if (v.isString())
            target = v.toString();
    };
    key("appkey", appKey);
    key("analytics", analyticsKey);
    key("map", mapKey);
    key("push_app_id", pushAppId);
    key("push_client_key", pushClientKey);
    key("payment_public_key", paymentPublicKey);
    key("payment_private_key", paymentPrivateKey);
    key("payment_partner", paymentPartner);
    key("payment_seller", paymentSeller);

    // A centre is taken only as a whole, and only inside the globe.
    const QJsonObject map = json::object(root.value(QLatin1String("map")));
    const QJsonValue latitude = map.value(QLatin1String("latitude"));
    const QJsonValue longitude = map.value(QLatin1String("longitude"));
    // Both coordinates must pass together: latitude 95 with longitude 10 fails the range test, and
    // both values stay as they were.
    if (latitude.isDouble() && longitude.isDouble() && std::abs(latitude.toDouble()) <= 90 &&
        std::abs(longitude.toDouble()) <= 180) {
        mapCenterLatitude = latitude.toDouble();
        mapCenterLongitude = longitude.toDouble();
    }
    const QJsonValue program = root.value(QLatin1String("payment_client"));
    if (program.isString())
        paymentClientProgram = program.toString();
    const QJsonValue clientKeys = root.value(QLatin1String("payment_client_keys"));
    if (clientKeys.isString())
        paymentClientKeys = clientKeys.toString();
    // Returns true once the file is a JSON object, even if some of its members were refused.
    return true;
}

void Config::loadFromEnvironment() {
    // The result of load() is dropped. An unset or empty variable loads nothing.
    const QString path = qEnvironmentVariable("CITYPORTAL_CONFIG");
    if (!path.isEmpty())
        load(path);
}
