#include "platform/net/Transfer.h"

#include "platform/services/Log.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>

namespace platform::transfer {

namespace {

constexpr const char* kStopProperty = "cityportal.transferStop";

std::atomic<qint64> g_timeoutMs{kDefaultTimeout.count()};

void stop(QNetworkReply* reply, Stop reason) {
    if (stopOf(reply) != Stop::None)
        return;
    // Marked even when the last bytes came with the end of the reply: its owner must not take it.
    reply->setProperty(kStopProperty, int(reason));
    if (!reply->isFinished())
        reply->abort();
}

// The address a redirect pointed to, resolved against the reply's own.
QUrl redirectTarget(const QNetworkReply* reply) {
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid())
        return reply->url().resolved(target.toUrl());
    return reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
}

} // namespace

std::chrono::milliseconds timeout() {
    return std::chrono::milliseconds(g_timeoutMs.load());
}

void setTimeout(std::chrono::milliseconds value) {
    g_timeoutMs = value.count() > 0 ? value.count() : kDefaultTimeout.count();
}

void prepare(QNetworkRequest& request) {
    // A redirect elsewhere would carry the form (password, token) to a server nobody chose.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
}

void watch(QNetworkReply* reply, qint64 maxBytes) {
    if (reply->isFinished())
        return;
    // Restarted by every byte that moves: a slow server is fine, a silent one is not.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(timeout());
    QObject::connect(timer, &QTimer::timeout, reply, [reply] { stop(reply, Stop::TimedOut); });
    const auto progressed = [timer](qint64, qint64) { timer->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, progressed);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, progressed);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();

    if (maxBytes <= 0)
        return;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        bool ok = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > maxBytes)
            stop(reply, Stop::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            stop(reply, Stop::TooLarge);
    });
}

Stop stopOf(const QNetworkReply* reply) {
    const QVariant value = reply->property(kStopProperty);
    return value.isValid() ? Stop(value.toInt()) : Stop::None;
}

bool isRefusedRedirect(const QNetworkReply* reply) {
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        return true;
    // A redirect to a scheme that is not http(s) ends on the redirect itself.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status <= 399 &&
           (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid() || reply->hasRawHeader("Location"));
}

QString errorText(const QNetworkReply* reply) {
    switch (stopOf(reply)) {
    case Stop::TimedOut:
        return QStringLiteral("Request timed out: nothing arrived for %1 s from %2")
            .arg(double(timeout().count()) / 1000.0)
            .arg(log::describe(reply->url()));
    case Stop::TooLarge:
        return QStringLiteral("Request failed: reply too large from %1").arg(log::describe(reply->url()));
    case Stop::None:
        break;
    }
    if (isRefusedRedirect(reply)) {
        const QUrl target = redirectTarget(reply);
        return QStringLiteral("Request failed: redirect from %1 to another server refused: %2")
            .arg(log::describe(reply->url()), log::describe(target));
    }
    return reply->errorString();
}

} // namespace platform::transfer
