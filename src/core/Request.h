#pragma once

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/net/HttpClient.h"

class BaseAccount;

// The request idiom of every screen: endpoints, forms with the client and login parameters, the reply
// envelopes and one way to send.
namespace portal {

// Query pairs of a request path. Values are percent-escaped; a null value leaves its pair out unless
// it is added with addOrNull, for the few requests whose servers expect the text "(null)".
class Query {
public:
    Query& add(const QString& name, const QString& value);
    Query& add(const QString& name, qint64 value);
    Query& addOrNull(const QString& name, const QString& value);
    // "&a=1&b=2", ready to follow a path that already has a query.
    QString encoded() const;
    bool isEmpty() const { return m_pairs.isEmpty(); }

private:
    QList<QPair<QString, QString>> m_pairs;
};

// Paths and addresses of the portal's servers.
namespace endpoint {
// "plugin.php?id=iphone:user&func=<func>" followed by the query, on the forum server.
QString plugin(const QString& func, const Query& query = {});
// The forum's mobile API for hot threads, on the forum server.
QString hotThreads(int page);
// Absolute URL of a group-buy script ("mobile.php", "team.php", ...) under /api/.
QString groupBuy(const QString& script, const Query& query = {});
// Absolute URL of one page of the classifieds list of a category.
QString classifiedsList(const QString& catid, int page);
// Avatar of a user on the forum server.
QUrl avatar(const QString& uid);
// A deal picture under the group-buy server's /static/. Picture paths from replies stay inside their
// folder: each segment is escaped, and one of "." or ".." gives an empty address (the placeholder shows).
QUrl dealPicture(const QString& path);
// A picture path on the forum server: its base URL, one "/", then the path, kept inside as above.
QUrl forumPath(const QString& path);
// A post picture: a path starting with "data" is relative to the forum server, any other stands as is.
QUrl postPicture(const QString& img);
// The payment notify address handed to the payment service.
QString payNotifyUrl();
// A page of the portal's mobile web site.
QUrl sitePage(const QString& path);
// A page of the classifieds server's web site.
QUrl classifiedsPage(const QString& path);
} // namespace endpoint

// A form under construction: a null value removes its field instead of sending it empty.
class RequestForm {
public:
    RequestForm& set(const QString& name, const QVariant& value);
    RequestForm& set(const QString& name, const QString& value) { return set(name, QVariant(value)); }
    RequestForm& set(const QString& name, const char* value) { return set(name, QString::fromUtf8(value)); }
    RequestForm& set(const QString& name, qint64 value) { return set(name, QVariant(value)); }
    RequestForm& set(const QString& name, int value) { return set(name, QVariant(value)); }

    // appkey, nowos and nowversion.
    RequestForm& addClientParams();
    // nowversion and nowos, without appkey (the version check).
    RequestForm& addVersionParams();
    // clientversion and ostype, without appkey (the info pages).
    RequestForm& addInfoClientParams();
    // username, uid and token of the record; absent values are left out.
    RequestForm& addLoginParams(const BaseAccount& account);
    // musername, muid and mtoken of the record; absent values are left out.
    RequestForm& addMLoginParams(const BaseAccount& account);
    // uid and username as stored, token of a fresh account record (the group-buy lists); absent values
    // are left out.
    RequestForm& addStoredLoginParams();

    const platform::Form& fields() const { return m_form; }

private:
    platform::Form m_form;
};

enum class Server { Forum, GroupBuy, Classifieds };

struct Request {
    Server server = Server::Forum;
    QString path; // relative to the server's base URL, or absolute
    platform::Form form;
    // The login, the password change and the binding ask for cached data; a POST never gets it.
    bool preferCache = false;
    // Reply types this request accepts besides JSON, "text/html" and "text/plain" (none for most).
    QStringList acceptedTypes;
    // A write (a post, a message, a payment, ...) changes something on the server for the member: once
    // sent it runs to its end whatever screen goes, and its continuations run then too (they reach the
    // screen through a QPointer). A read is dropped with its screen.
    bool write = false;
};

struct Failure {
    platform::HttpResponse response;
    platform::HttpError error;
    QJsonValue json; // decoded JSON of a failed reply, when any
};

using Success = std::function<void(const QJsonValue& json)>;
using FailureHandler = std::function<void(const Failure& failure)>;

// A sent request: abort() stops a load that is no longer wanted (a newer one replaced it); no
// continuation of it runs afterwards, so the caller ends what that continuation would have ended.
using Handle = platform::RequestHandle;

// Sends a JSON request the portal's way: a new client on the server's base URL, form encoding, POST,
// JSON, "text/html", "text/plain" and the request's own accepted types. Continuations run on the main thread and not
// after `context` is gone (a null context always runs them); a context that goes aborts the request, unless
// the request is a write, which `context` does not bound at all.
Handle send(const Request& request, QObject* context, Success success, FailureHandler failure);

// JPEG quality of uploaded pictures.
inline constexpr double kUploadJpegQuality = 0.7;

// Sends a picture upload the portal's way: one multipart POST, the form as text parts sorted by name, each
// picture as a JPEG file part; the reply body is read as text. Continuations as for send().
Handle sendUpload(const Request& request, const QList<platform::ImagePart>& pictures, QObject* context,
                  std::function<void(const QString& text)> success, FailureHandler failure);

// Plugin reply: status, msg and activities.
namespace plugin {
// The status, at the top level or inside activities.
QJsonValue status(const QJsonValue& reply, bool insideActivities = false);
// Integer reading (text or number alike).
qint64 statusValue(const QJsonValue& reply, bool insideActivities = false);
// Comparison with the text "1"; a number 1 counts as its text "1".
bool statusIsOne(const QJsonValue& reply, bool insideActivities = false);
QString msg(const QJsonValue& reply);
QJsonValue activities(const QJsonValue& reply);
} // namespace plugin

// Group-buy reply: error ("0" success) and data (payload, or {msg} on failure).
namespace groupbuy {
QString error(const QJsonValue& reply);
bool isSuccess(const QJsonValue& reply);
QJsonValue data(const QJsonValue& reply);
QString failureMessage(const QJsonValue& reply);
} // namespace groupbuy

// Mobile API reply: the list in Variables.data.
QJsonArray mobileList(const QJsonValue& reply);
// Classifieds reply: the list in data.infolist.
QJsonArray classifiedsList(const QJsonValue& reply);

} // namespace portal
