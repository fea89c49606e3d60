/*
 * Holds the app's server base URLs, service keys, map centre and payment client program in one
 * process-wide instance. Construction resets all of them to defaults: every base URL points at the
 * local sample port, keys and program are empty, and the centre is the sample city. load overlays
 * a JSON file on the current values, and loadFromEnvironment does so for the file that
 * CITYPORTAL_CONFIG names.
 */
#include "common/Config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace json = platform::json;

Config& Config::instance() {
    // Built on the first call; its constructor runs reset.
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
}

bool Config::load(const QString& filePath) {
    QFile file(filePath);
    // On either failure it returns false before touching a field, so the earlier values stay.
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
    const QJsonObject servers = json::object(root.value(QLatin1String("servers")));
    auto url = [&](const char* name, QUrl& target) {
        const QString text = json::text(servers.value(QLatin1String(name)));
        // An empty or missing URL keeps the current one, unlike the keys below.
        if (!text.isEmpty())
            target = QUrl(text);
    };
    url("forum", forumBaseUrl);
    url("groupbuy", groupBuyBaseUrl);
    url("classifieds", classifiedsBaseUrl);
    url("site", siteBaseUrl);

    const QJsonObject keys = json::object(root.value(QLatin1String("keys")));
    auto key = [&](const char* name, QString& target) {
        const QJsonValue v = keys.value(QLatin1String(name));
        // Any string is taken, an empty one too, so a key can be cleared; any other type leaves it
        // as it was.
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
    // Latitude 95 with longitude 10 is rejected, and both coordinates keep their values.
    if (latitude.isDouble() && longitude.isDouble() && std::abs(latitude.toDouble()) <= 90 &&
        std::abs(longitude.toDouble()) <= 180) {
        mapCenterLatitude = latitude.toDouble();
        mapCenterLongitude = longitude.toDouble();
    }
    const QJsonValue program = root.value(QLatin1String("payment_client"));
    if (program.isString())
        paymentClientProgram = program.toString();
    return true;
}

void Config::loadFromEnvironment() {
    const QString path = qEnvironmentVariable("CITYPORTAL_CONFIG");
    if (!path.isEmpty())
        load(path);
}
