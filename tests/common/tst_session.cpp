// The session: what a login and a registration store, the remembered login, the logout, the end of a
// login the server no longer takes, the password change, and the push record that follows them.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include "common/PushMember.h"
#include "core/BaseAccount.h"
#include "core/Session.h"
#include "core/StoredKeys.h"
#include "core/sysconfig.h"
#include "platform/outside/PushClient.h"
#include "platform/services/Base64.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/SecretStore.h"
#include "platform/services/UserDefaults.h"

using platform::UserDefaults;
namespace keys = storedkeys;

namespace {

// Replies carry member names as base64 text. This helper encodes raw bytes, which also lets tests
// send names that are not valid UTF-8 or that hold control characters.
QString b64(const QByteArray& bytes) {
    return QString::fromLatin1(platform::base64::encode(bytes));
}

// A login reply's activities for 欧阳小明.
QJsonObject loginActivities() {
    // The uid is a JSON number here, stored as qint64. tguid is the binding, stored under the bind
    // user id key.
    return QJsonObject{
        {"status", 1},        {"uid", 10086},       {"token", "tok-abc"},
        {"formhash", "fh12"}, {"gid", 10},          {"username", b64("欧阳小明")},
        {"readaccess", 150},  {"saltkey", "salt9"}, {"tguid", 2001},
    };
}

// A registration reply's activities for 司马小新; it names the group groupid and reports no binding.
QJsonObject registrationActivities() {
    // The uid is a string here, stored as a string. groupid 11, not gid 99, becomes the stored
    // group. There is no tguid, so the stored binding is left as it was.
    return QJsonObject{
        {"status", 1}, {"uid", "10099"},   {"token", "tok-new"}, {"formhash", "fh34"},          {"groupid", 11},
        {"gid", 99},   {"readaccess", 10}, {"saltkey", "s2"},    {"username", b64("司马小新")},
    };
}

// Reads the raw QVariant, so tests compare the stored type as well as the value (qint64 against
// QString).
QVariant stored(QLatin1StringView key) {
    return UserDefaults::standard().object(key);
}

// The settings keys a start writes, used to seed earlier values and to take a snapshot before a
// password change. The binding key is handled apart.
const QStringList kLoginKeys = {"userid", "username", "token", "formhash", "groupid", "readaccess", "saltkey"};

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private:
    // Points into the store whose ownership init moves to SecretStore::setShared; it stays valid
    // until the next init replaces the shared store.
    platform::MemorySecretStore* m_secrets = nullptr;

    // Reads the entry under the session's secret key straight from the memory store; nullopt when
    // there is none.
    std::optional<QString> secret() const { return m_secrets->peek(QString::fromLatin1(Session::kSecretKey)); }
    static platform::Installation& installation() { return platform::PushClient::shared().currentInstallation(); }

private Q_SLOTS:
    // Called once before any test, so every test sees the installation record follow the session.
    void initTestCase() { pushmember::followSession(); }

    void init() {
        // Each test starts with empty settings, a new empty keyring, and an installation tagged
        // with an earlier member, uid 17 and a name. That lets tests see whether a start overwrote
        // or kept the tag.
        UserDefaults::standard().clear();
        auto secrets = std::make_unique<platform::MemorySecretStore>();
        m_secrets = secrets.get();
        platform::SecretStore::setShared(std::move(secrets));
        installation().setValue(QStringLiteral("portaluid"), QStringLiteral("17"));
        installation().setValue(QStringLiteral("portaluname"), QStringLiteral("前一位会员"));
    }

    void loginStoresTheReplyAsReceived() {
        // The spy is attached before the start so its emission is caught.
        QSignalSpy started(&Session::shared(), &Session::started);
        QVERIFY(Session::shared().startFromLogin(loginActivities(), QStringLiteral("123456"), true));

        QCOMPARE(stored(keys::kUserId), QVariant(qint64(10086)));
        QCOMPARE(stored(keys::kUserName), QVariant(QStringLiteral("欧阳小明")));
        QCOMPARE(stored(keys::kToken), QVariant(QStringLiteral("tok-abc")));
        QCOMPARE(stored(keys::kFormHash), QVariant(QStringLiteral("fh12")));
        QCOMPARE(stored(keys::kGroupId), QVariant(qint64(10)));
        QCOMPARE(stored(keys::kReadAccess), QVariant(qint64(150)));
        QCOMPARE(stored(keys::kSaltKey), QVariant(QStringLiteral("salt9")));
        QCOMPARE(stored(keys::kTgBindUserId), QVariant(qint64(2001)));
        // Nothing writes these.
        QVERIFY(!UserDefaults::standard().contains(keys::kAuth));
        QVERIFY(!UserDefaults::standard().contains(keys::kCookiePre));
        QVERIFY(!UserDefaults::standard().contains(keys::kPassword));

        QCOMPARE(started.count(), 1);
        // started carries the numeric uid and the decoded name.
        QCOMPARE(started.at(0).at(0).toLongLong(), 10086);
        QCOMPARE(started.at(0).at(1).toString(), QStringLiteral("欧阳小明"));
        QCOMPARE(installation().value(QStringLiteral("portaluid")).toLongLong(), 10086);
        QCOMPARE(installation().value(QStringLiteral("portaluname")), QVariant(QStringLiteral("欧阳小明")));

        // BaseAccount reports the id as the string 10086, though the setting holds a qint64.
        const BaseAccount account = BaseAccount::getInstance();
        QCOMPARE(account.user_id(), QStringLiteral("10086"));
        QCOMPARE(account.usertoken(), QStringLiteral("tok-abc"));
    }

    // A value missing, null or of no plain kind removes its key, whatever the earlier member left there.
    void missingValuesRemoveTheirKeys_data() {
        QTest::addColumn<bool>("login");
        QTest::newRow("login") << true;
        QTest::newRow("registration") << false;
    }

    void missingValuesRemoveTheirKeys() {
        QFETCH(bool, login);
        UserDefaults& d = UserDefaults::standard();
        // Every login key and the binding get a visible earlier value, so a key the start failed
        // to remove would show.
        for (const QString& key : kLoginKeys)
            d.setString(key, QStringLiteral("earlier"));
        d.setString(keys::kTgBindUserId, QStringLiteral("2001"));
        QJsonObject activities = login ? loginActivities() : registrationActivities();
        // readaccess is missing, formhash is null, saltkey is an array, and username and tguid are
        // missing. The registration is also given a null name and still starts.
        activities.remove("readaccess");
        activities.insert("formhash", QJsonValue::Null);
        activities.insert("saltkey", QJsonArray{1});
        activities.remove("username");
        activities.remove("tguid");
        QVERIFY(login ? Session::shared().startFromLogin(activities, QStringLiteral("pw"), false)
                      : Session::shared().startFromRegistration(activities, QString()));
        for (QLatin1StringView key : {keys::kReadAccess, keys::kFormHash, keys::kSaltKey, keys::kUserName})
            QVERIFY2(!d.contains(key), key.data());
        // The token stays, showing that the start succeeded despite the removed values.
        QVERIFY(d.contains(keys::kToken));
        // Only the login reports the binding: its absence there means none; the registration leaves it.
        QCOMPARE(d.contains(keys::kTgBindUserId), !login);
        // With no name, the installation's name tag is removed, not left with the earlier member's
        // name.
        QVERIFY(!installation().value(QStringLiteral("portaluname")).isValid());
    }

    void registrationStoresItsOwnGroupAndLeavesTheRest() {
        UserDefaults& d = UserDefaults::standard();
        d.setString(keys::kTgBindUserId, QStringLiteral("2001"));
        d.setString(keys::kSaveAccount, QStringLiteral("老用户"));
        // An empty save_pass is seeded along with the remembered account, so the check can show
        // that the registration touches none of the remember keys.
        d.setString(keys::kSavePass, QStringLiteral(""));
        d.setString(keys::kIsSavePw, QStringLiteral("1"));
        m_secrets->write(QString::fromLatin1(Session::kSecretKey), QStringLiteral("老密码"), {});

        QVERIFY(Session::shared().startFromRegistration(registrationActivities(), QStringLiteral("司马小新")));
        // The uid sent as a string is stored as a string.
        QCOMPARE(stored(keys::kUserId), QVariant(QStringLiteral("10099")));
        QCOMPARE(stored(keys::kUserName), QVariant(QStringLiteral("司马小新")));
        QCOMPARE(stored(keys::kToken), QVariant(QStringLiteral("tok-new")));
        QCOMPARE(stored(keys::kGroupId), QVariant(qint64(11)));
        QCOMPARE(stored(keys::kTgBindUserId), QVariant(QStringLiteral("2001")));
        QCOMPARE(stored(keys::kSaveAccount), QVariant(QStringLiteral("老用户")));
        QCOMPARE(stored(keys::kIsSavePw), QVariant(QStringLiteral("1")));
        // The keyring entry from before the registration survives.
        QCOMPARE(secret(), std::optional<QString>(QStringLiteral("老密码")));
        QCOMPARE(installation().value(QStringLiteral("portaluid")), QVariant(QStringLiteral("10099")));
        QCOMPARE(installation().value(QStringLiteral("portaluname")), QVariant(QStringLiteral("司马小新")));
    }

    // A reply without an id or a token is no session, nor a login reply without a readable name: nothing
    // stored, no one told. The name a registration sent does not make up for a missing id or token.
    void noLoginToKeep_data() {
        QTest::addColumn<bool>("login");
        // field names the reply key to change; value replaces it, or removes it when undefined.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        for (bool login : {true, false}) {
            const char* which = login ? "login" : "registration";
            // Row names combine the kind and the case, for example login: no uid.
            const auto row = [which](const char* what) -> QTestData& { return QTest::addRow("%s: %s", which, what); };
            row("no uid") << login << "uid" << QJsonValue();
            row("empty uid") << login << "uid" << QJsonValue("");
            row("no token") << login << "token" << QJsonValue();
            if (!login)
                continue; // the registration has the name it sent
            row("name not UTF-8") << login << "username" << QJsonValue(b64("\xff\xfe"));
            row("name empty") << login << "username" << QJsonValue("");
            row("name with a control character") << login << "username" << QJsonValue(b64("a\x01z"));
        }
    }

    void noLoginToKeep() {
        QFETCH(bool, login);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QJsonObject activities = login ? loginActivities() : registrationActivities();
        // Only an undefined value removes the field; any other value, null included, is inserted
        // over it.
        if (value.isUndefined())
            activities.remove(field);
        else
            activities.insert(field, value);
        QSignalSpy started(&Session::shared(), &Session::started);
        // In every row the start returns false.
        QVERIFY(login ? !Session::shared().startFromLogin(activities, QStringLiteral("pw"), true)
                      : !Session::shared().startFromRegistration(activities, QStringLiteral("司马小新")));
        // Not even the remember keys are written, though the login rows ask to remember.
        for (QLatin1StringView key :
             {keys::kUserId, keys::kUserName, keys::kToken, keys::kFormHash, keys::kGroupId, keys::kReadAccess,
              keys::kSaltKey, keys::kTgBindUserId, keys::kSaveAccount, keys::kSavePass, keys::kIsSavePw})
            QVERIFY2(!UserDefaults::standard().contains(key), key.data());
        QVERIFY(!secret());
        QCOMPARE(started.count(), 0);
        // The installation keeps the earlier member's tag, 17.
        QCOMPARE(installation().value(QStringLiteral("portaluid")), QVariant(QStringLiteral("17")));
    }

    void rememberedLogin_data() {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }

    // The password goes to the keyring only; the settings file holds an empty save_pass either way.
    void rememberedLogin() {
        QFETCH(bool, remember);
        // An older keyring entry is seeded, so the not-remembered row shows that the start removes
        // it, leaving nullopt.
        m_secrets->write(QString::fromLatin1(Session::kSecretKey), QStringLiteral("older"), {});
        QVERIFY(Session::shared().startFromLogin(loginActivities(), QStringLiteral("p@ss 1"), remember));
        // save_account holds the name only when remembered, an empty string otherwise; issavepw is
        // 1 or 0 as text.
        QCOMPARE(stored(keys::kSaveAccount), QVariant(remember ? QStringLiteral("欧阳小明") : QStringLiteral("")));
        QCOMPARE(stored(keys::kSavePass), QVariant(QStringLiteral("")));
        QCOMPARE(stored(keys::kIsSavePw), QVariant(remember ? QStringLiteral("1") : QStringLiteral("0")));
        QCOMPARE(secret(), remember ? std::optional<QString>(QStringLiteral("p@ss 1")) : std::nullopt);

        QCOMPARE(Session::shared().rememberedName(),
                 remember ? std::optional<QString>(QStringLiteral("欧阳小明")) : std::nullopt);
        std::optional<QString> read;
        bool answered = false;
        // The password comes back through a callback that may run later, so the test waits on
        // answered before comparing.
        Session::shared().readRememberedPassword([&](std::optional<QString> password) {
            read = password;
            answered = true;
        });
        QTRY_VERIFY(answered);
        // What is read equals what the keyring holds in both rows, nullopt included.
        QCOMPARE(read, secret());
    }

    void olderPlainPasswordIsWiped() {
        // A plain password in settings with issavepw 0: asking for the remembered name blanks
        // save_pass as well as returning nullopt.
        UserDefaults::standard().setString(keys::kSavePass, QStringLiteral("plain"));
        UserDefaults::standard().setString(keys::kIsSavePw, QStringLiteral("0"));
        QCOMPARE(Session::shared().rememberedName(), std::nullopt);
        QCOMPARE(stored(keys::kSavePass), QVariant(QStringLiteral("")));
    }

    // The login and the binding go; the remembered login, the first-run and forum flags stay; the time of
    // the logout is stored, the push record untagged and the end of the login posted.
    void logoutRemovesLoginKeysAndKeepsTheRest() {
        UserDefaults& store = UserDefaults::standard();
        // Keys a login never writes, such as auth, cookiepre and the binding names, are seeded
        // too, to show that the logout removes them all.
        const QStringList removed = {"userid",    "formhash",         "username",       "auth",
                                     "cookiepre", "groupid",          "readaccess",     "saltkey",
                                     "token",     "tg_bind_username", "tg_bind_userid", "tg_bind_usermobile"};
        for (const QString& key : removed)
            store.setString(key, QStringLiteral("v-") + key);
        // A plain password key in settings is kept, as is the remembered-login group.
        const QStringList kept = {"save_account", "save_pass", "issavepw", "isshowppt", "password"};
        for (const QString& key : kept)
            store.setString(key, QStringLiteral("k-") + key);
        store.setInteger(QStringLiteral("forum_isref"), 1);
        m_secrets->write(QString::fromLatin1(Session::kSecretKey), QStringLiteral("kept"), {});
        QObject observer;
        int posts = 0;
        // The observer checks at posting time that userid is already gone, so the keys must be
        // removed before the notification is posted.
        platform::NotificationCenter::defaultCenter().addObserver(&observer, Session::kLoginEndedNotification,
                                                                  [&](const QVariantMap&) {
                                                                      // The login is gone when the end is told.
                                                                      QVERIFY(!store.contains(keys::kUserId));
                                                                      ++posts;
                                                                  });
        QSignalSpy loggedOut(&Session::shared(), &Session::loggedOut);

        // The stored logout time must fall between one second before the call and the moment of
        // the check.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        Session::shared().logout();

        for (const QString& key : removed)
            QVERIFY2(!store.contains(key), qPrintable(key));
        for (const QString& key : kept)
            QCOMPARE(store.stringForKey(key), QStringLiteral("k-") + key);
        QCOMPARE(store.integerForKey(QStringLiteral("forum_isref")), 1);
        const QVariant outTime = store.object(QStringLiteral("isOutTime"));
        QCOMPARE(outTime.typeId(), QMetaType::QDateTime);
        QVERIFY(outTime.toDateTime() >= before && outTime.toDateTime() <= QDateTime::currentDateTime());
        // The keyring entry survives the logout.
        QCOMPARE(secret(), std::optional<QString>(QStringLiteral("kept")));
        QCOMPARE(posts, 1);
        QCOMPARE(loggedOut.count(), 1);
        QVERIFY(!installation().value(QStringLiteral("portaluid")).isValid());
        QVERIFY(!installation().value(QStringLiteral("portaluname")).isValid());

        const BaseAccount account = BaseAccount::getInstance();
        // The other views of the account read empty: null strings from BaseAccount and invalid
        // variants from sysconfig.
        QVERIFY(account.user_id().isNull());
        QVERIFY(account.username().isNull());
        QVERIFY(account.usertoken().isNull());
        QVERIFY(!sysconfig::getUserId().isValid());
        QVERIFY(!sysconfig::getUserName().isValid());

        // The logout is on disk, not only in memory.
        store.reload();
        QVERIFY(!store.contains(QStringLiteral("userid")));
        QCOMPARE(store.stringForKey(QStringLiteral("save_account")), QStringLiteral("k-save_account"));
    }

    // A login the server no longer takes ends for the screens; what is stored stays, and so do the tags.
    void loginEndedKeepsTheStoredLogin() {
        // Started without remembering, so only the login keys and the tags are in play.
        QVERIFY(Session::shared().startFromLogin(loginActivities(), QStringLiteral("pw"), false));
        QObject observer;
        int posts = 0;
        platform::NotificationCenter::defaultCenter().addObserver(&observer, Session::kLoginEndedNotification,
                                                                  [&](const QVariantMap&) { ++posts; });
        QSignalSpy loggedOut(&Session::shared(), &Session::loggedOut);
        // loginEnded posts the same notification as logout, but emits no loggedOut and keeps the
        // stored keys and the installation tag.
        Session::shared().loginEnded();
        QCOMPARE(posts, 1);
        QCOMPARE(loggedOut.count(), 0);
        QCOMPARE(stored(keys::kUserId), QVariant(qint64(10086)));
        QCOMPARE(stored(keys::kToken), QVariant(QStringLiteral("tok-abc")));
        QCOMPARE(installation().value(QStringLiteral("portaluid")).toLongLong(), 10086);
    }

    // The remembered password follows a change of that member's password; any other keyring entry stays.
    void passwordChange_data() {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("changedFor");
        QTest::addColumn<QString>("expected");
        // Only a change for the remembered member replaces the entry. Another member's change
        // leaves the old password, and with nothing remembered the keyring stays empty.
        QTest::newRow("remembered member") << true << QStringLiteral("欧阳小明") << QStringLiteral("new pw");
        QTest::newRow("another member") << true << QStringLiteral("司马小新") << QStringLiteral("old pw");
        QTest::newRow("not remembered") << false << QStringLiteral("欧阳小明") << QString();
    }

    void passwordChange() {
        QFETCH(bool, remember);
        QFETCH(QString, changedFor);
        QFETCH(QString, expected);
        QVERIFY(Session::shared().startFromLogin(loginActivities(), QStringLiteral("old pw"), remember));
        // The stored login values are taken before the change, to prove the change leaves the
        // login as it was.
        QVariantMap storedBefore;
        for (const QString& key : kLoginKeys)
            storedBefore.insert(key, UserDefaults::standard().object(key));

        Session::shared().passwordChanged(changedFor, QStringLiteral("new pw"));
        // value_or turns a missing entry into a null QString, which matches the not-remembered
        // row's expected value.
        QCOMPARE(secret().value_or(QString()), expected);
        // The login itself stays: the member is still logged in.
        for (const QString& key : kLoginKeys)
            QCOMPARE(UserDefaults::standard().object(key), storedBefore.value(key));
        // issavepw keeps the value the login set; the change does not turn remembering on or off.
        QCOMPARE(stored(keys::kIsSavePw), QVariant(remember ? QStringLiteral("1") : QStringLiteral("0")));
    }
};

// Generates main for this test class; the moc include is needed because the Q_OBJECT class is
// declared here.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
