/*
 * Turns portal calls into HttpClient requests. Endpoint functions build paths or absolute URLs
 * from the configured base URLs, and Query and RequestForm collect the parameters. send() and
 * sendUpload() pick the client's base URL from the request's server and wrap the continuations.
 * Base URLs are read from Config::instance() on every call, so a config loaded later changes only
 * the addresses built after it. The plugin, groupbuy and list helpers read fields from the decoded
 * reply envelopes.
 */
#include "core/Request.h"

#include <QJsonArray>
#include <QRegularExpression>

#include "core/BaseAccount.h"
#include "core/Config.h"
#include "core/sysconfig.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace json = platform::json;

namespace portal {

namespace {

QString escaped(const QString& value) {
    // Everything outside the unreserved characters is escaped, "/" and "&" included, so a value
    // cannot add a path segment or a query pair.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The server's base URL as text without a trailing slash, so paths can be appended.
QString baseText(const QUrl& url) {
    QString text = url.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QUrl baseUrlOf(Server server) {
    const Config& config = Config::instance();
    switch (server) {
    case Server::Classifieds:
        return config.classifiedsBaseUrl;
    case Server::Forum:
    // Group-buy requests fall through to the forum base; their paths come from
    // endpoint::groupBuy() as absolute URLs.
    case Server::GroupBuy:
        break;
    }
    // Group-buy requests give absolute URLs on a forum-server client.
    return config.forumBaseUrl;
}

// A picture path from a reply, under `folder` (a base URL text ending in "/"): every segment is escaped
// as text, so nothing in it can reach above the folder; a "." or ".." segment (also when escaped, or
// behind a backslash) gives no address.
QUrl pictureUnder(const QString& folder, const QString& path) {
    if (path.isEmpty())
        return {};
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList segments;
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        const QString plain = QUrl::fromPercentEncoding(segment.toUtf8());
        // Each segment is decoded before the dot test, so "a/%2E%2E/b" is refused. "a\..\b" is
        // refused too, once it is split at the backslash.
        for (const QString& part : plain.split(separators)) {
            if (part == QLatin1String(".") || part == QLatin1String(".."))
                return {};
        }
        // The decoded text is escaped again, so a "%2F" from the reply stays inside one segment
        // instead of becoming a separator.
        segments.append(escaped(plain));
    }
    return QUrl(folder + segments.join(QLatin1Char('/')), QUrl::StrictMode);
}

// A path followed by "?" and the query's pairs, or the bare path when there are none.
QString withQuery(const QString& path, const Query& query) {
    const QString q = query.encoded();
    // The query's leading "&" is dropped: pairs catid=3 and page=2 on "info_list.php" give
    // "info_list.php?catid=3&page=2".
    return q.isEmpty() ? path : path + QLatin1Char('?') + q.mid(1);
}

} // namespace

Query& Query::add(const QString& name, const QString& value) {
    // A null value drops the pair, while an empty value is kept as "name=". The name is used as
    // given.
    if (!value.isNull())
        m_pairs.append({name, escaped(value)});
    return *this;
}

Query& Query::add(const QString& name, qint64 value) {
    m_pairs.append({name, QString::number(value)});
    return *this;
}

Query& Query::addOrNull(const QString& name, const QString& value) {
    // The literal "(null)" goes in, unescaped, in place of a null value.
    m_pairs.append({name, value.isNull() ? QStringLiteral("(null)") : escaped(value)});
    return *this;
}

QString Query::encoded() const {
    QString out;
    for (const auto& [name, value] : m_pairs)
        out += QLatin1Char('&') + name + QLatin1Char('=') + value;
    return out;
}

namespace endpoint {

QString plugin(const QString& func, const Query& query) {
    // encoded() starts with "&", so its pairs follow func directly.
    return QStringLiteral("plugin.php?id=iphone:user&func=") + escaped(func) + query.encoded();
}

QString hotThreads(int page) {
    return QStringLiteral("api/mobile/index.php?module=hotthread&page=%1").arg(page);
}

QString groupBuy(const QString& script, const Query& query) {
    return withQuery(baseText(Config::instance().groupBuyBaseUrl) + QStringLiteral("/api/") + script, query);
}

QString classifiedsList(const QString& catid, int page) {
    return withQuery(baseText(Config::instance().classifiedsBaseUrl) + QStringLiteral("/appapi/info_list.php"),
                     Query().add(QStringLiteral("catid"), catid).add(QStringLiteral("page"), qint64(page)));
}

QUrl avatar(const QString& uid) {
    return QUrl(baseText(Config::instance().forumBaseUrl) + QStringLiteral("/uc_server/avatar.php?uid=") +
                escaped(uid) + QStringLiteral("&size=middle"));
}

QUrl dealPicture(const QString& path) {
    return pictureUnder(baseText(Config::instance().groupBuyBaseUrl) + QStringLiteral("/static/"), path);
}

QUrl forumPath(const QString& path) {
    return pictureUnder(baseText(Config::instance().forumBaseUrl) + QLatin1Char('/'), path);
}

QUrl postPicture(const QString& img) {
    // Any text that begins with "data" counts as relative to the forum and goes through the same
    // dot checks. Anything else, an empty string included, is parsed as it stands.
    if (img.startsWith(QLatin1String("data")))
        return forumPath(img);
    return QUrl(img);
}

QString payNotifyUrl() {
    return baseText(Config::instance().groupBuyBaseUrl) + QStringLiteral("/api/app_pay/notify_url.php");
}

QUrl sitePage(const QString& path) {
    // The path is appended as given after the slash-free base, so "/m/index.html" gives the base
    // followed by "/m/index.html".
    return QUrl(baseText(Config::instance().siteBaseUrl) + path);
}

QUrl classifiedsPage(const QString& path) {
    return QUrl(baseText(Config::instance().classifiedsBaseUrl) + path);
}

} // namespace endpoint

RequestForm& RequestForm::set(const QString& name, const QVariant& value) {
    const bool missing =
        !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull());
    if (missing)
        m_form.remove(name);
    else
        m_form.insert(name, value);
    return *this;
}

RequestForm& RequestForm::addClientParams() {
    set(QStringLiteral("appkey"), Config::instance().appKey);
    return addVersionParams();
}

RequestForm& RequestForm::addVersionParams() {
    set(QStringLiteral("nowos"), QString::fromLatin1(Config::kPlatformWord));
    set(QStringLiteral("nowversion"), QString::fromLatin1(Config::kVersion));
    return *this;
}

RequestForm& RequestForm::addInfoClientParams() {
    set(QStringLiteral("clientversion"), QString::fromLatin1(Config::kVersion));
    set(QStringLiteral("ostype"), QString::fromLatin1(Config::kPlatformWord));
    return *this;
}

RequestForm& RequestForm::addLoginParams(const BaseAccount& account) {
    set(QStringLiteral("username"), account.username());
    set(QStringLiteral("uid"), account.user_id());
    set(QStringLiteral("token"), account.usertoken());
    return *this;
}

RequestForm& RequestForm::addMLoginParams(const BaseAccount& account) {
    set(QStringLiteral("musername"), account.username());
    set(QStringLiteral("muid"), account.user_id());
    set(QStringLiteral("mtoken"), account.usertoken());
    return *this;
}

Handle send(const Request& request, QObject* context, Success success, FailureHandler failure) {
    // A new client is made for each request, on the base URL of the request's server; for
    // group-buy that is the forum base (see baseUrlOf).
    platform::HttpClient client(baseUrlOf(request.server));
    platform::HttpRequest http;
    http.path = request.path;
    http.form = request.form;
    http.cachePolicy =
        request.preferCache ? platform::CachePolicy::ReturnCacheDataElseLoad : platform::CachePolicy::Default;
    http.acceptedContentTypes =
        QStringList{QStringLiteral("text/html"), QStringLiteral("text/plain")} + request.acceptedTypes;
    return client.startJson(
        http, request.write ? nullptr : context,
        [success = std::move(success)](const platform::HttpResponse&, const QJsonValue& json) {
            // An empty handler is skipped. Only the decoded JSON is passed on; the HTTP response
            // is not.
            if (success)
                success(json);
        },
        [failure = std::move(failure)](const platform::HttpResponse& response, const platform::HttpError& error,
                                       const QJsonValue& json) {
            if (failure)
                failure(Failure{response, error, json});
        });
}

Handle sendUpload(const Request& request, const QList<platform::ImagePart>& pictures, QObject* context,
                  std::function<void(const QString& text)> success, FailureHandler failure) {
    platform::HttpClient client(baseUrlOf(request.server));
    platform::HttpRequest http;
    http.path = request.path;
    http.form = request.form;
    // Unlike send(), this sets no cache policy and no extra accepted types, and the pictures are
    // encoded at kUploadJpegQuality.
    return client.startImageUpload(
        http, pictures, kUploadJpegQuality, request.write ? nullptr : context,
        [success = std::move(success)](const platform::HttpResponse& response) {
            if (success)
                success(QString::fromUtf8(response.body));
        },
        [failure = std::move(failure)](const platform::HttpResponse& response, const platform::HttpError& error) {
            if (failure)
                failure(Failure{response, error, QJsonValue(QJsonValue::Undefined)});
        });
}

RequestForm& RequestForm::addStoredLoginParams() {
    set(QStringLiteral("uid"), sysconfig::getUserId());
    set(QStringLiteral("username"), sysconfig::getUserName());
    set(QStringLiteral("token"), BaseAccount::getInstance().usertoken());
    return *this;
}

namespace plugin {

QJsonValue status(const QJsonValue& reply, bool insideActivities) {
    return insideActivities ? json::path(reply, QLatin1String("activities.status"))
                            : json::member(reply, QLatin1String("status"));
}

qint64 statusValue(const QJsonValue& reply, bool insideActivities) {
    return json::integer(status(reply, insideActivities));
}

bool statusIsOne(const QJsonValue& reply, bool insideActivities) {
    // The status is compared as text, so the number 1 and the text "1" both pass, while "01" does
    // not.
    return json::text(status(reply, insideActivities)) == QLatin1String("1");
}

QString msg(const QJsonValue& reply) {
    return json::text(json::member(reply, QLatin1String("msg")));
}

QJsonValue activities(const QJsonValue& reply) {
    return json::member(reply, QLatin1String("activities"));
}

} // namespace plugin

namespace groupbuy {

QString error(const QJsonValue& reply) {
    return json::text(json::member(reply, QLatin1String("error")));
}

bool isSuccess(const QJsonValue& reply) {
    // Only an error of exactly "0" counts as success. Any other text, or a reply with no error
    // member, does not.
    return error(reply) == QLatin1String("0");
}

QJsonValue data(const QJsonValue& reply) {
    return json::member(reply, QLatin1String("data"));
}

QString failureMessage(const QJsonValue& reply) {
    return json::text(json::path(reply, QLatin1String("data.msg")));
}

} // namespace groupbuy

QJsonArray mobileList(const QJsonValue& reply) {
    return json::list(json::path(reply, QLatin1String("Variables.data")));
}

QJsonArray classifiedsList(const QJsonValue& reply) {
    return json::list(json::path(reply, QLatin1String("data.infolist")));
}

} // namespace portal
