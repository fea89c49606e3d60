#include "core/Session.h"

#include <QDateTime>
#include <QStringDecoder>

#include "core/StoredKeys.h"
#include "platform/services/Base64.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/SecretStore.h"
#include "platform/services/UserDefaults.h"

using platform::UserDefaults;
namespace json = platform::json;
namespace keys = storedkeys;

namespace {

// Where the login and the registration replies differ: the group id's name, and the bound group-buy
// account, which only the login reports.
struct ReplyShape {
    QLatin1StringView groupId;
    bool carriesBinding;
};
const ReplyShape kLoginReply{QLatin1StringView("gid"), true};
const ReplyShape kRegistrationReply{QLatin1StringView("groupid"), false};

QString secretKey() {
    return QString::fromLatin1(Session::kSecretKey);
}

// The decoded user name of a reply: Base64 with foreign characters skipped, then UTF-8. A null QString
// when the reply has no name; no value when the name is not Base64 of UTF-8 text (bytes that are not
// UTF-8, control characters, or nothing at all), which would show as boxes wherever the name is shown.
std::optional<QString> decodedName(const QJsonValue& encoded) {
    const QString text = json::text(encoded);
    if (text.isNull())
        return QString();
    const QByteArray bytes = platform::base64::decodeLenient(text.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8.decode(bytes);
    if (bytes.isEmpty() || utf8.hasError())
        return std::nullopt;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return std::nullopt;
    }
    return name;
}

// A reply value as received: text, number or bool; anything else (missing, null, a list) removes the key.
void storeReplyValue(QLatin1StringView key, const QJsonValue& value) {
    UserDefaults& defaults = UserDefaults::standard();
    if (value.isString() || value.isDouble() || value.isBool())
        defaults.setObject(key, QVariant::fromValue(value));
    else
        defaults.removeObject(key);
}

// The password goes to the keyring only. Without a keyring only the user name is remembered, and no older
// password may stand in.
void keepPassword(const QString& password) {
    platform::SecretStore::shared().write(secretKey(), password, [](bool ok) {
        if (ok)
            return;
        platform::log::line(QStringLiteral("login: keyring unavailable, only the user name is remembered"));
        platform::SecretStore::shared().remove(secretKey(), [](bool) {});
    });
}

// The remembered login. The settings file keeps an empty "save_pass" so no password text is ever written there.
void rememberLogin(bool remember, const QString& name, const QString& password) {
    UserDefaults& defaults = UserDefaults::standard();
    const QString empty = QStringLiteral("");
    defaults.setString(keys::kSavePass, empty);
    if (remember) {
        defaults.setString(keys::kSaveAccount, name.isNull() ? empty : name);
        defaults.setString(keys::kIsSavePw, QStringLiteral("1"));
        keepPassword(password);
    } else {
        defaults.setString(keys::kSaveAccount, empty);
        defaults.setString(keys::kIsSavePw, QStringLiteral("0"));
        platform::SecretStore::shared().remove(secretKey(), [](bool) {});
    }
}

// Stores the login a reply holds and answers the member's name, or nothing (and stores nothing) when the
// reply holds no login to keep. `knownName`, when not empty, stands in for a name the reply lacks or
// that cannot be read.
std::optional<QString> storeLogin(const QJsonValue& activities, const ReplyShape& shape,
                                  const QString& knownName = QString()) {
    const auto field = [&activities](QLatin1StringView key) { return json::member(activities, key); };
    const QJsonValue uid = field(QLatin1StringView("uid"));
    const QJsonValue token = field(QLatin1StringView("token"));
    if (json::text(uid).isEmpty() || json::text(token).isEmpty())
        return std::nullopt;
    std::optional<QString> name = decodedName(field(QLatin1StringView("username")));
    if ((!name || name->isEmpty()) && !knownName.isEmpty())
        name = knownName;
    if (!name)
        return std::nullopt;
    UserDefaults& defaults = UserDefaults::standard();
    storeReplyValue(keys::kToken, token);
    storeReplyValue(keys::kFormHash, field(QLatin1StringView("formhash")));
    storeReplyValue(keys::kGroupId, field(shape.groupId));
    storeReplyValue(keys::kUserId, uid);
    if (name->isNull())
        defaults.removeObject(keys::kUserName);
    else
        defaults.setString(keys::kUserName, *name);
    storeReplyValue(keys::kReadAccess, field(QLatin1StringView("readaccess")));
    storeReplyValue(keys::kSaltKey, field(QLatin1StringView("saltkey")));
    if (shape.carriesBinding)
        storeReplyValue(keys::kTgBindUserId, field(QLatin1StringView("tguid")));
    return name;
}

} // namespace

Session& Session::shared() {
    static Session session;
    return session;
}

bool Session::startFromLogin(const QJsonValue& activities, const QString& password, bool remember) {
    const std::optional<QString> name = storeLogin(activities, kLoginReply);
    if (!name)
        return false;
    rememberLogin(remember, *name, password);
    Q_EMIT started(json::member(activities, QLatin1StringView("uid")).toVariant(), *name);
    return true;
}

bool Session::startFromRegistration(const QJsonValue& activities, const QString& registeredName) {
    const std::optional<QString> name = storeLogin(activities, kRegistrationReply, registeredName);
    if (!name)
        return false;
    Q_EMIT started(json::member(activities, QLatin1StringView("uid")).toVariant(), *name);
    return true;
}

std::optional<QString> Session::rememberedName() {
    UserDefaults& defaults = UserDefaults::standard();
    // A password left in the settings file by an older version is wiped: it belongs in the keyring.
    if (!defaults.stringForKey(keys::kSavePass).isEmpty())
        defaults.setString(keys::kSavePass, QStringLiteral(""));
    if (defaults.stringForKey(keys::kIsSavePw) != QLatin1String("1"))
        return std::nullopt;
    return defaults.stringForKey(keys::kSaveAccount);
}

void Session::readRememberedPassword(std::function<void(std::optional<QString>)> done) {
    platform::SecretStore::shared().read(secretKey(), std::move(done));
}

void Session::passwordChanged(const QString& name, const QString& newPassword) {
    const UserDefaults& defaults = UserDefaults::standard();
    if (name.isEmpty() || defaults.stringForKey(keys::kIsSavePw) != QLatin1String("1") ||
        defaults.stringForKey(keys::kSaveAccount) != name)
        return;
    keepPassword(newPassword);
}

void Session::logout() {
    UserDefaults& defaults = UserDefaults::standard();
    for (QLatin1StringView key : {keys::kUserId, keys::kFormHash, keys::kUserName, keys::kAuth, keys::kCookiePre,
                                  keys::kGroupId, keys::kReadAccess, keys::kSaltKey, keys::kToken,
                                  keys::kTgBindUserName, keys::kTgBindUserId, keys::kTgBindUserMobile})
        defaults.removeObject(key);
    defaults.setDate(keys::kIsOutTime, QDateTime::currentDateTime());
    Q_EMIT loggedOut();
    loginEnded();
}

void Session::loginEnded() {
    platform::NotificationCenter::defaultCenter().post(kLoginEndedNotification);
}
