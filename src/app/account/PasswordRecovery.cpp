#include "app/account/PasswordRecovery.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "core/Config.h"
#include "core/Request.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Transfer.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace json = platform::json;

qint64 PasswordRecovery::stateOf(const QVariantMap& result) {
    const QVariant state = result.value(QStringLiteral("state"));
    if (state.typeId() == QMetaType::QString)
        return json::integerOfText(state.toString());
    bool ok = false;
    const qint64 value = state.toLongLong(&ok);
    return ok ? value : 0;
}

PortalPasswordRecovery::PortalPasswordRecovery(int timeoutMs)
    : m_forumBaseUrl(Config::instance().forumBaseUrl)
    , m_clientParams(portal::RequestForm().addClientParams().fields())
    , m_timeoutMs(timeoutMs) {}

QVariantMap PortalPasswordRecovery::requestCode(const QString& phone) {
    return post(QStringLiteral("findpwcode"), {{QStringLiteral("phone"), phone}});
}

QVariantMap PortalPasswordRecovery::resetPassword(const QString& vid, const QString& code, const QString& password) {
    return post(QStringLiteral("findpwreset"),
                {{QStringLiteral("vid"), vid}, {QStringLiteral("code"), code}, {QStringLiteral("password"), password}});
}

QVariantMap PortalPasswordRecovery::post(const QString& func, QVariantMap form) const {
    for (auto it = m_clientParams.cbegin(); it != m_clientParams.cend(); ++it)
        form.insert(it.key(), it.value());
    const QUrl url = platform::HttpClient(m_forumBaseUrl).resolve(portal::endpoint::plugin(func));
    platform::log::line(QStringLiteral("dict:") + platform::log::describe(form));

    // This thread's own network access and wait: the main thread never blocks on a recovery step.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, platform::HttpClient::formContentType());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_timeoutMs);
    // The new password goes to the forum server only: a redirect elsewhere fails.
    platform::transfer::prepare(request);
    std::unique_ptr<QNetworkReply> reply(network.post(request, platform::HttpClient::encodeForm(form)));
    platform::transfer::watch(reply.get(), platform::HttpClient::kMaxReplyBytes);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        platform::log::line(QStringLiteral("return error: ") + reply->errorString());
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        platform::log::line(QStringLiteral("return error: not a JSON object"));
        return {};
    }
    const QJsonValue top(doc.object());
    platform::log::line(QStringLiteral("return json: ") + platform::log::describe(top));

    QVariantMap result;
    result.insert(QStringLiteral("state"), json::integer(json::member(top, QLatin1StringView("state"))));
    const QString msg = json::text(json::member(top, QLatin1StringView("msg")));
    if (!msg.isNull())
        result.insert(QStringLiteral("msg"), msg);
    const QString vid = json::text(json::path(top, QLatin1StringView("data.vid")));
    if (!vid.isNull())
        result.insert(QStringLiteral("data"), QVariantMap{{QStringLiteral("vid"), vid}});
    return result;
}
