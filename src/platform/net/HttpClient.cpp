/*
 * Sends HTTP requests on one lazily made QNetworkAccessManager, encoding forms as sorted,
 * percent-escaped pairs or multipart bodies, and turns each finished reply into an HttpResponse or
 * an HttpError. startJson, startPlain and startImageUpload tie each reply to a shared
 * RequestHandle::State whose aborted and finished flags decide whether a continuation may still
 * run. A finished reply reserves a CompletionQueue slot at once, and its continuation runs only
 * after every earlier slot's, so callbacks follow completion order even when a large body decodes
 * on a worker. Image uploads encode JPEGs off the main thread, then reuse startPlainWith on the
 * same state.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/Transfer.h"
#include "platform/services/Device.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/PostedWork.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QUrlQuery>
#include <QtConcurrentRun>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace platform {

namespace {

// ---- form encoding ----------------------------------------------------------------------------------

QByteArray escaped(const QString& text, bool keepBrackets) {
    // toPercentEncoding keeps ALPHA / DIGIT / "-" "." "_" "~"; the tilde is escaped too.
    return text.toUtf8().toPercentEncoding(keepBrackets ? QByteArrayLiteral("[]") : QByteArray(),
                                           QByteArrayLiteral("~"));
}

// A value leaves its pair out when it is missing: an invalid variant, a null pointer or a null text.
bool isMissing(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return true;
    // A null QString, as opposed to an empty one, still leaves the pair out; an empty text is sent
    // as "name=".
    if (value.typeId() == QMetaType::QString)
        return value.toString().isNull();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isNull();
    return false;
}

// The wire text of a form value: integers plain, doubles in shortest decimal, bools as 1/0.
QString valueText(const QVariant& value) {
    // Bool is handled first so true goes out as "1" rather than QVariant's "true".
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        // All signed integer types widen to qlonglong, so a short holding -5 prints "-5".
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Unsigned types go through qulonglong so a value above the signed range, such as 2^63, is
        // not printed as a negative number.
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return json::decimal(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        // Any other type, such as a QString, falls back to QVariant::toString.
        return value.toString();
    }
}

// The present pairs of a form, sorted by name without regard to case; equal names keep the map's order.
QList<QPair<QString, QString>> sortedPairs(const Form& form) {
    QList<QPair<QString, QString>> pairs;
    for (auto it = form.begin(); it != form.end(); ++it) {
        if (!isMissing(it.value()))
            pairs.append({it.key(), valueText(it.value())});
    }
    // stable_sort keeps QVariantMap's case-sensitive key order among names equal without case:
    // {"b","A","B"} iterates as A, B, b and sorts to A, B, b, since B and b compare equal and keep
    // their map order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    return pairs;
}

// ---- accepted content types -------------------------------------------------------------------------

QString mediaType(const QByteArray& headerValue) {
    // Drops parameters and folds case: "Application/JSON; charset=utf-8" becomes
    // "application/json"; a value without ';' is taken whole, and an absent header yields an empty
    // string.
    const int semicolon = headerValue.indexOf(';');
    const QByteArray type = semicolon < 0 ? headerValue : headerValue.left(semicolon);
    return QString::fromLatin1(type.trimmed()).toLower();
}

// ---- completion queue -------------------------------------------------------------------------------

// Continuations run in the order the replies completed, even when a later, smaller body decodes first.
class CompletionQueue {
public:
    // One slot per finished reply; ready turns true once its continuation is supplied, which may
    // happen after slots queued behind it.
    struct Entry {
        bool ready = false;
        std::function<void()> run;
    };

    // The single queue for the process; its members are unguarded, and every caller below uses it
    // on the main thread.
    static CompletionQueue& instance() {
        static CompletionQueue queue;
        return queue;
    }

    // Reserves a slot at the back; the position taken here fixes when the continuation may run.
    std::shared_ptr<Entry> enqueue() {
        auto entry = std::make_shared<Entry>();
        m_entries.push_back(entry);
        return entry;
    }

    // Stores the continuation, then runs every ready slot from the front and stops at the first
    // still waiting. Example: A and B enqueued, B completes first and waits; when A completes, A
    // runs and then B.
    void complete(const std::shared_ptr<Entry>& entry, std::function<void()> run) {
        entry->run = std::move(run);
        entry->ready = true;
        // A continuation that completes another entry while the loop runs only marks it ready; the
        // running loop picks it up, so continuations never nest and never run out of order.
        if (m_flushing)
            return;
        m_flushing = true;
        while (!m_entries.empty() && m_entries.front()->ready) {
            // The shared_ptr is copied before pop_front so the entry stays alive while its run
            // executes.
            const std::shared_ptr<Entry> next = m_entries.front();
            m_entries.pop_front();
            if (next->run)
                next->run();
        }
        m_flushing = false;
    }

private:
    std::deque<std::shared_ptr<Entry>> m_entries;
    bool m_flushing = false;
};

// ---- reply reading ----------------------------------------------------------------------------------

struct Decoded {
    QJsonValue json = QJsonValue(QJsonValue::Undefined); // object or array when the body was one
    bool emptyBody = false;                              // empty or exactly one space
    QString error;                                       // why the body is not an object or array
    // Byte count of the raw body, printed when the log preview is cut short.
    qsizetype bodySize = 0;
};

// The head of a reply for the log, at most `budget` values in document order: masking and printing a
// whole thread list would cost more than decoding it.
QJsonValue head(const QJsonValue& value, int& budget, bool& cut) {
    // Copies the value, spending one unit of budget per array item or object member at any depth;
    // once it is spent, the rest of that container and of every enclosing one is dropped and cut
    // is set. Example: budget 2 on [[1,2],3] gives [[1]].
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) {
            if (budget-- <= 0) {
                cut = true;
                break;
            }
            out.append(head(item, budget, cut));
        }
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (budget-- <= 0) {
                cut = true;
                break;
            }
            out.insert(it.key(), head(it.value(), budget, cut));
        }
        return out;
    }
    // A scalar is copied whole; a long string is bounded only by the character cap in logPreview.
    return value;
}

// Prints at most 200 values and 4096 characters; when either limit cuts, the body size follows, as
// in "... (123456 bytes)".
QString logPreview(const QJsonValue& json, qsizetype bodySize) {
    constexpr int kValues = 200;
    constexpr qsizetype kChars = 4096;
    int budget = kValues;
    bool cut = false;
    QString text = log::describe(head(json, budget, cut));
    if (text.size() > kChars) {
        text.truncate(kChars);
        cut = true;
    }
    return cut ? text + QStringLiteral(" ... (%1 bytes)").arg(bodySize) : text;
}

// An empty or one-space body is flagged and keeps json Undefined; a parse error, or a document
// that is neither object nor array, fills error and also keeps Undefined.
Decoded decodeBody(const QByteArray& body) {
    Decoded out;
    out.bodySize = body.size();
    // The one-space body is treated as empty, so it succeeds with Undefined json instead of
    // failing as Decoding.
    if (body.isEmpty() || body == " ") {
        out.emptyBody = true;
        return out;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        out.error =
            QStringLiteral("invalid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
    else if (document.isObject())
        out.json = document.object();
    else if (document.isArray())
        out.json = document.array();
    else
        out.error = QStringLiteral("JSON text did not start with an array or object");
    return out;
}

// The reply's log line is written once the events the continuation posted have run, its repaint among
// them: a widget's update request waits at low priority, so the line is posted at low priority behind it.
// Masking and printing the preview never stands between a reply and its screen.
void logReturnedJson(const Decoded& decoded) {
    // The lambda takes json and size by value, so the Decoded may be gone before the post runs;
    // with no application receiver no line is written.
    if (PostedWork* receiver = PostedWork::application())
        receiver->post(
            [json = decoded.json, bodySize = decoded.bodySize] {
                log::line(QStringLiteral("return json: ") + logPreview(json, bodySize));
            },
            Qt::LowEventPriority);
}

// A missing status attribute means no HTTP response arrived: statusCode is then 0 and
// gotHttpResponse false.
HttpResponse responseOf(QNetworkReply* reply, bool* gotHttpResponse) {
    HttpResponse response;
    response.url = reply->url();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    *gotHttpResponse = status.isValid();
    response.statusCode = status.isValid() ? status.toInt() : 0;
    // An absent Content-Type gives empty bytes and so an empty contentType, which startJson treats
    // as application/octet-stream.
    response.contentType = mediaType(reply->rawHeader("Content-Type"));
    response.body = transfer::takeBody(reply); // empty when it was aborted
    return response;
}

// Every error of the transfer itself (refused, reset, cancelled, redirects, a body that did not
// decompress, ...) as opposed to the ones Qt derives from an HTTP status of 400 or more, which the
// status checks below report.
bool isTransportError(QNetworkReply::NetworkError error, int statusCode) {
    // Relies on the NetworkError ordering: codes below ContentAccessDenied are connection and
    // proxy errors and always count; later codes count only under status 400, so a 404 with
    // ContentNotFoundError returns false and the status check reports it.
    if (error == QNetworkReply::NoError)
        return false;
    return statusCode < 400 || error < QNetworkReply::ContentAccessDenied;
}

// A reply as the continuations see it: the response, and the failure of the transfer itself when it
// failed before a whole HTTP response was there (then the body is dropped: it is cut short).
struct Received {
    HttpResponse response;
    bool gotHttpResponse = false;
    std::optional<HttpError> transportError;
};

// Checks in a fixed order and keeps the first match: an oversized body, any stop reported by
// transfer, a refused redirect, then a missing status or a transport error.
Received receive(QNetworkReply* reply) {
    Received out;
    out.response = responseOf(reply, &out.gotHttpResponse);
    const transfer::Stop stop = transfer::stopOf(reply);
    const QString text = transfer::errorText(reply);
    // The last bytes may have come with the end of the reply, past the cap.
    if (stop == transfer::Stop::TooLarge || out.response.body.size() > HttpClient::kMaxReplyBytes)
        out.transportError =
            HttpError{HttpError::Kind::TooLarge,
                      QStringLiteral("Request failed: reply too large from %1").arg(log::describe(reply->url()))};
    else if (stop != transfer::Stop::None)
        out.transportError = HttpError{HttpError::Kind::Network, text};
    else if (transfer::isRefusedRedirect(reply))
        out.transportError = HttpError{out.gotHttpResponse ? HttpError::Kind::Status : HttpError::Kind::Network, text};
    else if (!out.gotHttpResponse || isTransportError(reply->error(), out.response.statusCode))
        out.transportError = HttpError{HttpError::Kind::Network, text};
    // Any transport failure drops the body so no continuation sees a cut-short one; url and
    // statusCode stay.
    if (out.transportError)
        out.response.body.clear();
    return out;
}

QString statusMessage(const HttpResponse& response) {
    return QStringLiteral("Request failed: HTTP status %1 for %2")
        .arg(response.statusCode)
        .arg(log::describe(response.url));
}

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

// The system the device reports, as a phone names it ("iOS 7.0").
QString systemDescription() {
    // 'g' with six digits prints 7.0 as "7", hence the appended ".0"; 16.4 stays "16.4".
    QString version = QString::number(Device::systemVersion(), 'g', 6);
    if (!version.contains(QLatin1Char('.')))
        version += QStringLiteral(".0");
    return QStringLiteral("iOS ") + version;
}

// Without a GUI application (tools, tests) there is no screen: scale 1.
double screenScale() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? Device::screenScale() : 1.0;
}

} // namespace

// ---- RequestHandle ----------------------------------------------------------------------------------

struct RequestHandle::State {
    // A QPointer, so abort() skips the reply once Qt has deleted it after deleteLater.
    QPointer<QNetworkReply> reply;
    // Set by settle(), on the continuation's turn or on abort; once set, nothing further runs or
    // aborts.
    bool finished = false;
    bool aborted = false;
    // The destroyed connections made by abortWith; settle() cuts them so a later owner destruction
    // neither aborts nor calls onAbort.
    QList<QMetaObject::Connection> owners;

    // The continuation's turn has come: from here on nothing aborts the request.
    void settle() {
        finished = true;
        for (const QMetaObject::Connection& connection : std::as_const(owners))
            QObject::disconnect(connection);
        owners.clear();
    }
};

// aborted is set before reply->abort(), so the finished signal that abort may emit at once finds
// it and the handler returns without reading the reply.
void RequestHandle::abort() const {
    if (!m_state || m_state->finished || m_state->aborted)
        return;
    m_state->aborted = true;
    m_state->settle();
    if (QNetworkReply* reply = m_state->reply)
        reply->abort();
}

// A default-constructed handle has no state and reports finished, so abortWith on it does nothing.
bool RequestHandle::isFinished() const {
    return !m_state || m_state->finished;
}

bool RequestHandle::isAborted() const {
    return m_state && m_state->aborted;
}

// The lambda holds its own shared_ptr to the state, so it still works after every RequestHandle
// copy is gone.
void RequestHandle::abortWith(QObject* owner, std::function<void()> onAbort) const {
    if (!owner || isFinished())
        return;
    std::shared_ptr<State> state = m_state;
    m_state->owners.append(QObject::connect(owner, &QObject::destroyed, [state, onAbort = std::move(onAbort)] {
        // Once settled, the owner's destruction changes nothing and onAbort is not run.
        if (state->finished)
            return;
        RequestHandle(state).abort();
        if (onAbort)
            onAbort();
    }));
}

// ---- HttpClient -------------------------------------------------------------------------------------

HttpClient::HttpClient(QUrl baseUrl)
    : m_baseUrl(std::move(baseUrl)) {}

// TolerantMode lets QUrl correct common errors in the path text instead of rejecting it.
QUrl HttpClient::resolve(const QString& path) const {
    const QUrl reference = QUrl::fromEncoded(path.toUtf8(), QUrl::TolerantMode);
    if (!reference.isRelative())
        return reference;
    // A base without a trailing slash still names a folder: "http://h:1" + "plugin.php" -> "http://h:1/plugin.php".
    QUrl base = m_baseUrl;
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base.resolved(reference);
}

// Example: {"name": "a b", "Age": 3} gives "Age=3&name=a%20b": sorted without case, and a space
// becomes %20, never "+".
QByteArray HttpClient::encodeForm(const Form& form) {
    QByteArray body;
    for (const auto& [name, value] : sortedPairs(form)) {
        if (!body.isEmpty())
            body += '&';
        // Names keep '[' and ']' unescaped, so a key such as "ids[]" stays as written; values
        // escape them.
        body += escaped(name, true);
        body += '=';
        body += escaped(value, false);
    }
    return body;
}

QByteArray HttpClient::formContentType() {
    return QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
}

QSet<QString> HttpClient::jsonContentTypes() {
    return {QStringLiteral("application/json"), QStringLiteral("text/json"), QStringLiteral("text/javascript")};
}

// Each extra type passes through mediaType, so "Text/HTML; charset=x" is stored as "text/html",
// the same form a response's type takes.
QSet<QString> HttpClient::acceptedContentTypes(const HttpRequest& request) {
    QSet<QString> types = jsonContentTypes();
    for (const QString& type : request.acceptedContentTypes)
        types.insert(mediaType(type.toUtf8()));
    return types;
}

// Takes at most the first six languages, q falling by 0.1 from the second: ["de-DE","en"] gives
// "de-DE;q=1, en;q=0.9", and the sixth gets q=0.5.
QByteArray HttpClient::acceptLanguage(const QStringList& languages) {
    QByteArrayList entries;
    for (int i = 0; i < languages.size() && i < 6; ++i) {
        QString tag = languages.at(i);
        // The C / POSIX locale names no language a server knows.
        if (tag == QLatin1String("C") || tag == QLatin1String("POSIX"))
            tag = QStringLiteral("en");
        const QByteArray q = i == 0 ? QByteArrayLiteral("1") : "0." + QByteArray::number(10 - i);
        entries << tag.toLatin1() + ";q=" + q;
    }
    return entries.join(", ");
}

QByteArray HttpClient::defaultAcceptLanguage() {
    return acceptLanguage(QLocale().uiLanguages());
}

// Falls back to the fixed name and version when the application set none, as in tools; the result
// looks like "cityportal/1.4 (model; iOS 7.0; Scale/2.00)".
QByteArray HttpClient::defaultUserAgent() {
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("cityportal");
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.4");
    const QString agent = QStringLiteral("%1/%2 (%3; %4; Scale/%5)")
                              .arg(name, version, Device::modelName(), systemDescription())
                              .arg(screenScale(), 0, 'f', 2);
    return agent.toUtf8();
}

// Made on first use as a child of the application; if the manager is destroyed the QPointer turns
// null and the next call makes another.
QNetworkAccessManager* HttpClient::network() {
    Q_ASSERT(QCoreApplication::instance() != nullptr);
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    static QPointer<QNetworkAccessManager> manager;
    if (manager.isNull()) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setObjectName(QStringLiteral("HttpClient.network"));
    }
    return manager.data();
}

// The timeouts are held by transfer; these four methods only read and set them there.
std::chrono::milliseconds HttpClient::transferTimeout() {
    return transfer::timeout();
}

void HttpClient::setTransferTimeout(std::chrono::milliseconds timeout) {
    transfer::setTimeout(timeout);
}

std::chrono::milliseconds HttpClient::totalTimeout() {
    return transfer::totalTimeout();
}

void HttpClient::setTotalTimeout(std::chrono::milliseconds timeout) {
    transfer::setTotalTimeout(timeout);
}

// Builds the URL, headers and cache attributes, then picks the manager call by method; the method
// is upper-cased first, so "post" and "POST" behave alike.
QNetworkReply* HttpClient::send(const HttpRequest& request) const {
    const QByteArray method = request.method.toUpper().toLatin1();
    const bool bodyless = method == "GET" || method == "HEAD" || method == "DELETE";

    QUrl url = resolve(request.path);
    if (bodyless && !request.form.isEmpty()) {
        // Without a body the form travels in the query, after what the path already carries.
        const QByteArray encoded = encodeForm(request.form);
        const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
        // Example: path "list.php?page=2" with form {"q":"x"} becomes "list.php?page=2&q=x".
        url.setQuery(QString::fromLatin1(query.isEmpty() ? encoded : query + '&' + encoded), QUrl::StrictMode);
    }

    QNetworkRequest networkRequest(url);
    transfer::prepare(networkRequest);
    networkRequest.setRawHeader("Accept-Language", defaultAcceptLanguage());
    networkRequest.setRawHeader("User-Agent", defaultUserAgent());
    if (method == "POST") {
        // A POST always goes out and is never kept: a login must reach the server every time.
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    } else if (request.cachePolicy == CachePolicy::ReturnCacheDataElseLoad) {
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    }

    log::line(QStringLiteral("dict:") + log::describe(request.form));

    QNetworkAccessManager* manager = network();
    // A multipart body is built only for methods that carry one; for GET, HEAD and DELETE the
    // parts are ignored and only the form goes out, in the query.
    if (!request.parts.isEmpty() && !bodyless) {
        auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Escapes quote, CR and LF as %22, %0D and %0A so a field or file name cannot end the
        // quoted value or the header line.
        const auto quoted = [](const QString& text) -> QByteArray {
            QByteArray bytes = text.toUtf8();
            bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
            return '"' + bytes + '"';
        };
        // Form fields first, in the same sorted order as the urlencoded body, then the file parts
        // in list order.
        for (const auto& [name, value] : sortedPairs(request.form)) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=" + quoted(name));
            part.setBody(value.toUtf8());
            multiPart->append(part);
        }
        for (const MultipartPart& file : request.parts) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition",
                              "form-data; name=" + quoted(file.name) + "; filename=" + quoted(file.fileName));
            part.setRawHeader("Content-Type", file.contentType.isEmpty() ? QByteArrayLiteral("application/octet-stream")
                                                                         : file.contentType.toUtf8());
            part.setBody(file.data);
            multiPart->append(part);
        }
        QNetworkReply* reply = method == "POST" ? manager->post(networkRequest, multiPart)
                                                : manager->sendCustomRequest(networkRequest, method, multiPart);
        // The multipart body must live as long as the reply; parenting it to the reply deletes it
        // along with the reply.
        multiPart->setParent(reply);
        return reply;
    }
    // The named verbs keep their operation, which the cache goes by (it only serves GET).
    if (method == "GET")
        return manager->get(networkRequest);
    if (method == "HEAD")
        return manager->head(networkRequest);
    if (method == "DELETE")
        return manager->deleteResource(networkRequest);
    // Every other method sends the form urlencoded, even when the form is empty.
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, formContentType());
    if (method == "POST")
        return manager->post(networkRequest, encodeForm(request.form));
    return manager->sendCustomRequest(networkRequest, method, encodeForm(request.form));
}

// Sends at once; the finished handler reads the reply, reserves a queue slot and decodes the body,
// and handBack queues the outcome so continuations run in completion order.
RequestHandle HttpClient::startJson(const HttpRequest& request, QObject* context, JsonSuccess success,
                                    JsonFailure failure) {
    QSet<QString> accepted = acceptedContentTypes(request);
    // guarded separates "no context given" from "context destroyed": only the second suppresses
    // continuations.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    auto state = std::make_shared<RequestHandle::State>();
    QNetworkReply* reply = send(request);
    state->reply = reply;
    transfer::watch(reply, kMaxReplyBytes);
    const RequestHandle handle(state);
    handle.abortWith(context);
    // The handler's context is the reply itself, so the connection ends when the reply is deleted.
    QObject::connect(reply, &QNetworkReply::finished, reply, [=, accepted = std::move(accepted)]() {
        // deleteLater keeps the reply, and any multipart body parented to it, alive until this
        // handler returns; receive still reads it below.
        reply->deleteLater();
        if (state->aborted)
            return;
        const Received received = receive(reply);
        // The slot is taken before decoding, fixing this reply's place ahead of any reply that
        // finishes later.
        const std::shared_ptr<CompletionQueue::Entry> entry = CompletionQueue::instance().enqueue();

        const auto handBack = [=](const Decoded& decoded) {
            CompletionQueue::instance().complete(entry, [=]() {
                if (state->finished)
                    return; // aborted while the body decoded
                state->settle();
                // The request is already settled here, so when the context is gone nothing runs
                // and the handle still reports finished.
                if (guarded && guard.isNull())
                    return;
                const HttpResponse& response = received.response;
                HttpError error;
                if (received.transportError) {
                    error = *received.transportError;
                } else if (!isSuccessStatus(response.statusCode)) {
                    error = {HttpError::Kind::Status, statusMessage(response)};
                } else {
                    // A missing Content-Type counts as application/octet-stream, which fails
                    // unless the request lists it among its accepted types.
                    const QString type = response.contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                                        : response.contentType;
                    if (!accepted.contains(type)) {
                        error = {HttpError::Kind::ContentType,
                                 QStringLiteral("Request failed: unacceptable content-type: ") + type};
                    } else if (!decoded.emptyBody && !decoded.error.isEmpty()) {
                        error = {HttpError::Kind::Decoding, decoded.error};
                    } else {
                        if (success)
                            success(response, decoded.json);
                        logReturnedJson(decoded);
                        return;
                    }
                }
                log::line(QStringLiteral("return error: ") + error.message);
                // failure still gets decoded.json: a status error with a JSON body hands over the
                // server's object, while a transport error, its body dropped, gives Undefined.
                if (failure)
                    failure(response, error, decoded.json);
            });
        };
        // A page of replies decodes in well under a frame: no thread hop before it is shown.
        if (received.response.body.size() <= kMainThreadDecodeBytes)
            handBack(decodeBody(received.response.body));
        else
            QtConcurrent::run(decodeBody, received.response.body).then(QCoreApplication::instance(), handBack);
    });
    return handle;
}

// A fresh state per call; startImageUpload passes its own instead, so one handle covers both
// encoding and transfer.
RequestHandle HttpClient::startPlain(const HttpRequest& request, QObject* context, PlainSuccess success,
                                     PlainFailure failure) {
    return startPlainWith(std::make_shared<RequestHandle::State>(), request, context, std::move(success),
                          std::move(failure));
}

RequestHandle HttpClient::startPlainWith(const std::shared_ptr<RequestHandle::State>& state, const HttpRequest& request,
                                         QObject* context, PlainSuccess success, PlainFailure failure) {
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QNetworkReply* reply = send(request);
    state->reply = reply;
    transfer::watch(reply, kMaxReplyBytes);
    const RequestHandle handle(state);
    handle.abortWith(context);
    QObject::connect(reply, &QNetworkReply::finished, reply, [=]() {
        reply->deleteLater();
        if (state->aborted)
            return;
        const Received received = receive(reply);
        // Queued like a decoded reply, so plain and JSON continuations keep the completion order.
        const std::shared_ptr<CompletionQueue::Entry> entry = CompletionQueue::instance().enqueue();
        // Even a plain reply completes its slot through a queued call, so its continuation runs on
        // a later event-loop turn, after this handler returns.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=]() {
                CompletionQueue::instance().complete(entry, [=]() {
                    if (state->finished)
                        return;
                    state->settle();
                    if (guarded && guard.isNull())
                        return;
                    const HttpResponse& response = received.response;
                    // Any 2xx succeeds whatever the Content-Type, and the body is handed over raw.
                    if (!received.transportError && isSuccessStatus(response.statusCode)) {
                        log::line(QStringLiteral("return body: %1 bytes").arg(response.body.size()));
                        if (success)
                            success(response);
                        return;
                    }
                    const HttpError error = received.transportError
                                                ? *received.transportError
                                                : HttpError{HttpError::Kind::Status, statusMessage(response)};
                    log::line(QStringLiteral("return error: ") + error.message);
                    if (failure)
                        failure(response, error);
                });
            },
            Qt::QueuedConnection);
    });
    return handle;
}

QByteArray HttpClient::jpegData(const QImage& image, double quality) {
    if (image.isNull())
        return {};
    // The pixels alone go out: a fresh picture carries none of the picked file's text keys (comments,
    // dates, camera), which the JPEG writer would put into comment markers, nor its colour profile.
    QImage source = image;
    // Pixels in another valid colour space are converted to sRGB; an image without a valid colour
    // space is used as it is.
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
        source.convertToColorSpace(QColorSpace::SRgb);
    // Painting onto an opaque white RGB32 canvas of the same size turns transparent areas white
    // and leaves behind the source's text keys and colour space.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(opaque.rect(), source, source.rect());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // quality 0 to 1 maps to 0 to 100: 0.85 gives 85, and values outside are clamped, so 1.2 gives
    // 100.
    opaque.save(&buffer, "JPG", qBound(0, qRound(quality * 100), 100));
    return bytes;
}

RequestHandle HttpClient::startImageUpload(const HttpRequest& request, const QList<ImagePart>& images, double quality,
                                           QObject* context, PlainSuccess success, PlainFailure failure) {
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    auto state = std::make_shared<RequestHandle::State>();
    const RequestHandle handle(state);
    handle.abortWith(context);
    // The base URL is copied because this HttpClient may be gone when encoding ends; a new client
    // is built from it.
    const QUrl baseUrl = m_baseUrl;
    // Encoding a few photos takes longer than a frame: it stays off the main thread.
    QtConcurrent::run([images, quality] {
        QList<MultipartPart> parts;
        for (const ImagePart& image : images)
            parts.append({image.name, image.fileName, QStringLiteral("image/jpeg"), jpegData(image.image, quality)});
        return parts;
    }).then(QCoreApplication::instance(), [=](const QList<MultipartPart>& parts) {
        if (state->aborted || state->finished || (guarded && guard.isNull()))
            return;
        HttpRequest upload = request;
        // The encoded pictures go after the request's own parts.
        upload.parts += parts;
        // startPlainWith reuses this state, so the context gets a second owner connection on it,
        // cut with the first by settle().
        HttpClient(baseUrl).startPlainWith(state, upload, guard.data(), success, failure);
    });
    return handle;
}

} // namespace platform
