#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// Form fields by name; values are texts or numbers. Encoded sorted by name without regard to case. A missing
// value (an invalid variant or a null text) leaves its field out; an empty text is sent empty.
using Form = QVariantMap;

enum class CachePolicy {
    Default,
    // Use cached data when present, otherwise load. Never applies to POST: a POST always goes out.
    ReturnCacheDataElseLoad,
};

struct MultipartPart {
    QString name;
    QString fileName;
    QString contentType;
    QByteArray data;
};

// A picture of an upload, sent as an image/jpeg file part.
struct ImagePart {
    QString name;
    QString fileName;
    QImage image;
};

struct HttpRequest {
    QString method = QStringLiteral("POST");
    // Relative to the client's base URL, or an absolute URL that replaces it.
    QString path;
    Form form;
    CachePolicy cachePolicy = CachePolicy::Default;
    // When not empty the body is multipart/form-data: the form fields first, then these parts.
    QList<MultipartPart> parts;
    // Media types a JSON operation accepts besides the JSON ones (jsonContentTypes()), for this request
    // alone; compared without regard to case and without parameters.
    QStringList acceptedContentTypes;
};

struct HttpResponse {
    QUrl url;
    int statusCode = 0;  // 0 when no HTTP response arrived
    QString contentType; // media type only, lower case; empty when missing
    QByteArray body;
};

struct HttpError {
    enum class Kind {
        Network,     // no whole HTTP response (refused, reset, timed out, a body that did not decompress, ...)
        Status,      // status code outside 200..299
        ContentType, // not in the accepted set
        Decoding,    // not JSON, or a top level that is neither object nor array
        TooLarge,    // the body went past the reply-size cap; the transfer was stopped
    };
    Kind kind = Kind::Network;
    QString message;
};

// A started request, for its owner: abort() stops the transfer and no continuation runs after it.
// Copies share one request; an empty handle is finished and aborts nothing.
class RequestHandle {
public:
    RequestHandle() = default;

    // Stops the transfer (the server sees the connection closed) and drops the continuations, even
    // when the reply has arrived and waits for its turn. Nothing happens once a continuation has run.
    void abort() const;
    // True once a continuation has run or never will (aborted, or its context is gone).
    bool isFinished() const;
    bool isAborted() const;
    // Aborts the request when `owner` is destroyed before it has finished, then runs `onAbort` (which
    // may clean up what the continuation would have, such as a shared HUD).
    void abortWith(QObject* owner, std::function<void()> onAbort = {}) const;

    struct State;

private:
    friend class HttpClient;
    explicit RequestHandle(std::shared_ptr<State> state)
        : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// One client per request, on a base URL. Sends on Qt's network stack, decodes JSON on a worker thread
// and runs both continuations on the main thread, in the order the replies completed. The client object
// may be dropped as soon as an operation has started. Every request is bounded: it fails when nothing
// moves for transferTimeout(), when it is not done within totalTimeout(), when its reply (decompressed)
// passes kMaxReplyBytes, and when a redirect leads to another scheme, host or port (a form is never
// sent anywhere else).
class HttpClient {
public:
    // json is undefined when the body was empty or exactly one space.
    using JsonSuccess = std::function<void(const HttpResponse& response, const QJsonValue& json)>;
    // json holds whatever decoded (object or array), else undefined.
    using JsonFailure =
        std::function<void(const HttpResponse& response, const HttpError& error, const QJsonValue& json)>;
    using PlainSuccess = std::function<void(const HttpResponse& response)>;
    using PlainFailure = std::function<void(const HttpResponse& response, const HttpError& error)>;

    explicit HttpClient(QUrl baseUrl);

    QUrl baseUrl() const { return m_baseUrl; }
    // A relative reference resolves against the base URL; an absolute URL stands as it is.
    QUrl resolve(const QString& path) const;

    // The byte-exact form body: pairs sorted by name without regard to case, UTF-8 bytes percent-escaped
    // except letters, digits, "-", "_", "." (and "[" "]" in names), numbers in decimal.
    static QByteArray encodeForm(const Form& form);
    static QByteArray formContentType(); // "application/x-www-form-urlencoded; charset=utf-8"

    // The media types every JSON operation accepts: application/json, text/json, text/javascript.
    static QSet<QString> jsonContentTypes();
    // What a JSON operation of `request` accepts: the JSON types and the request's own, lower case.
    static QSet<QString> acceptedContentTypes(const HttpRequest& request);

    // JSON operation, started at once. Success needs a 2xx status, a content type the request accepts and a body
    // that decodes to an object or array (or is empty / one space). Continuations run on the main
    // thread, and not at all once `context` (when given) is destroyed: that aborts the transfer.
    RequestHandle startJson(const HttpRequest& request, QObject* context, JsonSuccess success, JsonFailure failure);

    // Plain operation (picture uploads): success on any 2xx status, with the raw body.
    RequestHandle startPlain(const HttpRequest& request, QObject* context, PlainSuccess success, PlainFailure failure);

    // Largest reply body accepted (8 MiB); a larger one is stopped as it comes and fails as TooLarge.
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;
    // A JSON body up to this size is decoded on the main thread as it arrives (a 100 KB page takes well
    // under a millisecond); a larger one is decoded on a worker. Either way continuations keep the order
    // in which the replies completed.
    static constexpr qint64 kMainThreadDecodeBytes = 512 * 1024;
    // How long a request may go without a byte moving before it fails as a network failure (30 s
    // unless the config says otherwise); shared with the image loader and the web view.
    static std::chrono::milliseconds transferTimeout();
    static void setTransferTimeout(std::chrono::milliseconds timeout);
    // How long a request may take in all (3 minutes unless the config says otherwise); an upload's time
    // counts from when its body has been sent.
    static std::chrono::milliseconds totalTimeout();
    static void setTotalTimeout(std::chrono::milliseconds timeout);

    // Picture upload: each picture is encoded as JPEG at `quality` (0 to 1) on a worker thread, then the
    // request goes out as startPlain sends it, the pictures as file parts after the request's own parts.
    // The handle also covers the encoding: aborted then, nothing is sent.
    RequestHandle startImageUpload(const HttpRequest& request, const QList<ImagePart>& images, double quality,
                                   QObject* context, PlainSuccess success, PlainFailure failure);
    // The JPEG bytes of a picture at `quality` (0 to 1); a see-through picture is laid on white first.
    static QByteArray jpegData(const QImage& image, double quality);

    // The headers the client adds to every request.
    static QByteArray defaultAcceptLanguage();
    static QByteArray defaultUserAgent();
    // Accept-Language for a list of preferred languages: the first with q=1, each next 0.1 lower, down to 0.5.
    static QByteArray acceptLanguage(const QStringList& languages);

    // The shared network stack (main thread).
    static QNetworkAccessManager* network();

private:
    QNetworkReply* send(const HttpRequest& request) const;
    // startPlain on a handle state of the caller's (an upload's handle exists before its request).
    RequestHandle startPlainWith(const std::shared_ptr<RequestHandle::State>& state, const HttpRequest& request,
                                 QObject* context, PlainSuccess success, PlainFailure failure);

    QUrl m_baseUrl;
};

} // namespace platform
