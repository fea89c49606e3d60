#include "platform/net/Transfer.h"

#include "platform/services/Log.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <utility>

#include <zlib.h>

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

// Inflates a gzip or deflate body piece by piece as it comes. Qt is asked for no decompression of its
// own: it hands over a stream cut short as if it were whole.
class Inflater {
public:
    Inflater()
        : m_open(inflateInit2(&m_stream, kAnyHeader) == Z_OK)
        , m_ok(m_open) {}
    ~Inflater() {
        if (m_open)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Appends what `input` inflates to onto `out`, a piece at a time, until `out` passes `limit` (0: no
    // limit); false when the input is no such stream.
    bool feed(const QByteArray& input, QByteArray& out, qint64 limit) {
        if (!m_ok)
            return false;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        m_stream.avail_in = uInt(input.size());
        bool more = true;
        while (more && (limit <= 0 || out.size() <= limit)) {
            if (m_ended) {
                if (m_stream.avail_in == 0)
                    break;
                // Another gzip member follows.
                if (inflateReset(&m_stream) != Z_OK)
                    return m_ok = false;
                m_ended = false;
            }
            const qsizetype before = out.size();
            out.resize(before + kPiece);
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            m_stream.avail_out = uInt(kPiece);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            out.resize(before + kPiece - qsizetype(m_stream.avail_out));
            if (result == Z_STREAM_END)
                m_ended = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                return m_ok = false;
            // A full piece may leave more output inside zlib.
            more = m_stream.avail_in > 0 || m_stream.avail_out == 0;
        }
        return true;
    }
    // True once a whole stream (every member begun) has ended.
    bool ended() const { return m_ended; }

private:
    // zlib or gzip header, whichever the stream has (a "deflate" body is a zlib stream).
    static constexpr int kAnyHeader = MAX_WBITS + 32;
    static constexpr qsizetype kPiece = 64 * 1024;
    z_stream m_stream{};
    bool m_open = false;
    bool m_ok = false;
    bool m_ended = false;
};

// Reads a reply's body as it comes, so that Qt holds no more than its read buffer, inflates it when it
// came compressed, and stops the reply as soon as the body (inflated) goes past the cap.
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
            if (!m_encodingKnown)
                readEncoding();
            if (m_inflater) {
                m_inflated = true;
                if (!m_inflater->feed(m_reply->read(kReadBufferBytes), m_body, m_maxBytes)) {
                    m_body = QByteArray();
                    stop(m_reply, Stop::Undecodable);
                    return;
                }
            } else {
                // One byte past the cap is enough to know it is too large.
                const qint64 room = m_maxBytes > 0 ? m_maxBytes + 1 - m_body.size() : kReadBufferBytes;
                m_body += m_reply->read(qMin(kReadBufferBytes, room));
            }
            noteHeld(m_body.size() + m_reply->bytesAvailable());
            if (m_maxBytes > 0 && m_body.size() > m_maxBytes) {
                m_body = QByteArray();
                stop(m_reply, Stop::TooLarge);
            }
        }
    }

    // The reply is complete: a compressed body that stopped before its stream ended was cut short. A
    // transfer that failed on the way keeps its own failure.
    void finish() {
        drain();
        const QNetworkReply::NetworkError error = m_reply->error();
        const bool failedOnTheWay = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
        if (stopOf(m_reply) == Stop::None && !failedOnTheWay && m_inflated && !m_inflater->ended()) {
            m_body = QByteArray();
            stop(m_reply, Stop::Undecodable);
        }
    }

    QByteArray take() {
        finish();
        if (stopOf(m_reply) != Stop::None)
            return {};
        return std::exchange(m_body, QByteArray());
    }

private:
    void readEncoding() {
        m_encodingKnown = true;
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")
            m_inflater = std::make_unique<Inflater>();
        else if (!encoding.isEmpty() && encoding != "identity")
            stop(m_reply, Stop::Undecodable); // not one that was asked for
    }

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    bool m_encodingKnown = false;
    bool m_inflated = false;
    std::unique_ptr<Inflater> m_inflater;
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
    // Named here, so Qt leaves the body as it comes: the reader inflates it, counting the inflated bytes
    // against the cap as they arrive and failing a stream that was cut short.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // A redirect elsewhere would carry the form (password, token) to a server nobody chose.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
}

void watch(QNetworkReply* reply, qint64 maxBytes) {
    auto* reader = new Reader(reply, maxBytes);
    if (reply->isFinished())
        return;
    // Before the owner's own handler: it sees a body cut short as a stopped reply.
    QObject::connect(reply, &QNetworkReply::finished, reader, &Reader::finish);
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
    case Stop::Undecodable:
        return QStringLiteral("Request failed: reply from %1 did not decompress (corrupt, cut short or in an "
                              "encoding not asked for)")
            .arg(log::describe(reply->url()));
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
