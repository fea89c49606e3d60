#include "platform/net/Transfer.h"

#include "platform/services/Log.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <utility>

namespace platform::transfer {

namespace {

constexpr const char* kStopProperty = "cityportal.transferStop";
constexpr const char* kReaderName = "cityportal.transferReader";

std::atomic<qint64> g_timeoutMs{kDefaultTimeout.count()};
std::atomic<qint64> g_totalTimeoutMs{kDefaultTotalTimeout.count()};
std::atomic<qint64> g_peakHeld{0};

void noteHeld(qint64 bytes) {
    qint64 peak = g_peakHeld.load();
    while (bytes > peak && !g_peakHeld.compare_exchange_weak(peak, bytes)) {
    }
}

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

// Reads a reply's body as it comes, so that Qt holds no more than its read buffer, and stops the reply
// as soon as the body (decompressed, as the reply gives it) goes past the cap.
class Reader : public QObject {
public:
    Reader(QNetworkReply* reply, qint64 maxBytes)
        : QObject(reply)
        , m_reply(reply)
        , m_maxBytes(maxBytes) {
        setObjectName(QLatin1String(kReaderName));
    }

    void drain() {
        while (stopOf(m_reply) == Stop::None && m_reply->isOpen() && m_reply->bytesAvailable() > 0) {
            noteHeld(m_body.size() + m_reply->bytesAvailable());
            // One byte past the cap is enough to know it is too large.
            const qint64 room = m_maxBytes > 0 ? m_maxBytes + 1 - m_body.size() : kReadBufferBytes;
            m_body += m_reply->read(qMin(kReadBufferBytes, room));
            if (m_maxBytes > 0 && m_body.size() > m_maxBytes) {
                m_body = QByteArray();
                stop(m_reply, Stop::TooLarge);
            }
        }
    }

    QByteArray take() {
        drain();
        if (stopOf(m_reply) != Stop::None)
            return {};
        return std::exchange(m_body, QByteArray());
    }

private:
    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
};

Reader* readerOf(QNetworkReply* reply) {
    return static_cast<Reader*>(reply->findChild<QObject*>(QLatin1String(kReaderName), Qt::FindDirectChildrenOnly));
}

} // namespace

std::chrono::milliseconds timeout() {
    return std::chrono::milliseconds(g_timeoutMs.load());
}

void setTimeout(std::chrono::milliseconds value) {
    g_timeoutMs = value.count() > 0 ? value.count() : kDefaultTimeout.count();
}

std::chrono::milliseconds totalTimeout() {
    return std::chrono::milliseconds(g_totalTimeoutMs.load());
}

void setTotalTimeout(std::chrono::milliseconds value) {
    g_totalTimeoutMs = value.count() > 0 ? value.count() : kDefaultTotalTimeout.count();
}

qint64 peakHeldBytes() {
    return g_peakHeld.load();
}

void resetPeakHeldBytes() {
    g_peakHeld = 0;
}

void prepare(QNetworkRequest& request) {
    // A redirect elsewhere would carry the form (password, token) to a server nobody chose.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
}

void watch(QNetworkReply* reply, qint64 maxBytes) {
    auto* reader = new Reader(reply, maxBytes);
    if (reply->isFinished())
        return;
    // The network thread learns the bound by a signal it is connected to only once the request has
    // started: a request with a body (every form POST) starts on the next turn of the event loop, and a
    // followed redirect starts a request afresh. Set the bound again right after each start, before a
    // byte of its reply can be read; set too late, the network thread reads the whole reply meanwhile.
    reply->setReadBufferSize(kReadBufferBytes);
    const auto bound = [reader, reply] {
        QMetaObject::invokeMethod(
            reader, [reply] { reply->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
    };
    bound();
    QObject::connect(reply, &QNetworkReply::redirected, reader, bound);
    QObject::connect(reply, &QNetworkReply::readyRead, reader, &Reader::drain);

    // A server that keeps sending a byte now and then never trips the idle timer: the whole transfer
    // has a deadline too. While a body goes up and moves, the deadline waits for it to be sent.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setInterval(totalTimeout());
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] { stop(reply, Stop::Overdue); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, deadline, [deadline](qint64 sent, qint64 total) {
        if (total <= 0 || sent < total)
            deadline->start();
        else if (!deadline->property("sent").toBool()) {
            deadline->setProperty("sent", true);
            deadline->start();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start();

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

QByteArray takeBody(QNetworkReply* reply) {
    if (Reader* reader = readerOf(reply))
        return reader->take();
    return reply->isOpen() ? reply->readAll() : QByteArray();
}

Stop stopOf(const QNetworkReply* reply) {
    const QVariant value = reply->property(kStopProperty);
    return value.isValid() ? Stop(value.toInt()) : Stop::None;
}

bool isRefusedRedirect(const QNetworkReply* reply) {
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        return true;
    // A loop on the same server was followed as far as allowed, not refused.
    if (reply->error() == QNetworkReply::TooManyRedirectsError)
        return false;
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
    case Stop::Overdue:
        return QStringLiteral("Request timed out: not done within %1 s from %2")
            .arg(double(totalTimeout().count()) / 1000.0)
            .arg(log::describe(reply->url()));
    case Stop::None:
        break;
    }
    if (reply->error() == QNetworkReply::TooManyRedirectsError) {
        return QStringLiteral("Request failed: redirect loop: %1 still redirected to %2 after %3 redirects")
            .arg(log::describe(reply->request().url()), log::describe(redirectTarget(reply)))
            .arg(reply->request().maximumRedirectsAllowed());
    }
    if (isRefusedRedirect(reply)) {
        const QUrl target = redirectTarget(reply);
        return QStringLiteral("Request failed: redirect from %1 to another server refused: %2")
            .arg(log::describe(reply->url()), log::describe(target));
    }
    return reply->errorString();
}

} // namespace platform::transfer
