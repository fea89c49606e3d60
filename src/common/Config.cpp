#include "common/Config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace json = platform::json;

Config& Config::instance() {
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
    const QJsonObject servers = json::object(root.value(QLatin1String("servers")));
    auto url = [&](const char* name, QUrl& target) {
        const QString text = json::text(servers.value(QLatin1String(name)));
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
    return true;
}

void Config::loadFromEnvironment() {
    const QString path = qEnvironmentVariable("CITYPORTAL_CONFIG");
    if (!path.isEmpty())
        load(path);
}
