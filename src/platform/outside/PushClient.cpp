/*
 * Stands in locally for a push-notification backend client. PushClient keeps its configuration,
 * registered types, app-open count, last payloads and device token, and after each change save()
 * writes all of them to its state file. At construction a stored token is kept only when it has
 * exactly 32 bytes; otherwise deviceToken() makes one from random bytes on first use. Registration
 * answers on a later event-loop turn through the token or failure callback. The Installation,
 * owned by the client, reads its own file at construction and writes snapshots on a one-thread
 * pool once outside::afterWritesReleased allows, emitting saved() after each successful write.
 */
#include "platform/outside/PushClient.h"

#include "platform/outside/OutsideCalls.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/services/Log.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QTimer>

namespace platform {

namespace {
const QString kDeviceToken = QStringLiteral("deviceToken");

QJsonObject jsonOf(const QVariantMap& map) {
    return QJsonObject::fromVariantMap(map);
}
} // namespace

// --- Installation ---

Installation::Installation(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath)) {
    // One thread runs the writes in the order they were started, so an older snapshot cannot land
    // after a newer one.
    m_writer.setMaxThreadCount(1);
    const QJsonObject stored = outside::readState(m_filePath);
    // The token is stored as hex; a missing value decodes to an empty array. Unlike the client's
    // token, any length is accepted here.
    m_deviceToken = QByteArray::fromHex(stored.value(kDeviceToken).toString().toLatin1());
    m_badge = stored.value(QStringLiteral("badge")).toInt();
    m_fields = stored.value(QStringLiteral("fields")).toObject().toVariantMap();
}

Installation::~Installation() {
    // A write still running reports back to this object: let it finish first.
    m_writer.waitForDone();
}

void Installation::setDeviceTokenFromData(const QByteArray& token) {
    OutsideCalls::record(QStringLiteral("push.installation.deviceToken"));
    // Changes memory only; the file changes at the next save.
    m_deviceToken = token;
    log::line(QStringLiteral("push: installation device token set (%1 bytes)").arg(token.size()));
}

void Installation::setBadge(int badge) {
    OutsideCalls::record(QStringLiteral("push.installation.badge %1").arg(badge));
    m_badge = badge;
    log::line(QStringLiteral("push: installation badge %1").arg(badge));
}

void Installation::setValue(const QString& key, const QVariant& value) {
    OutsideCalls::record(QStringLiteral("push.installation.set ") + key);
    // For example, setValue("k", QVariant()) removes "k" rather than storing an empty value.
    if (value.isValid() && !value.isNull())
        m_fields.insert(key, value);
    else
        m_fields.remove(key);
    // Values of secret fields are masked in the log; the stored value is not.
    log::line(QStringLiteral("push: installation field %1 = %2")
                  .arg(key, log::isSecretField(key) ? QStringLiteral("***") : value.toString()));
}

QJsonObject Installation::snapshot() const {
    // Built from the current state, so later changes cannot alter a write already asked for.
    return QJsonObject{{kDeviceToken, QString::fromLatin1(m_deviceToken.toHex())},
                       {QStringLiteral("badge"), m_badge},
                       {QStringLiteral("fields"), jsonOf(m_fields)}};
}

void Installation::saveInBackground() {
    OutsideCalls::record(QStringLiteral("push.installation.saveInBackground"));
    write(snapshot());
}

void Installation::saveEventually() {
    OutsideCalls::record(QStringLiteral("push.installation.saveEventually"));
    // Unlike saveInBackground(), the snapshot is taken on the next event-loop turn, so changes
    // made later in the same step are included.
    QTimer::singleShot(0, this, [this] { write(snapshot()); });
}

void Installation::write(const QJsonObject& record) {
    // The record as it is now, written once the app's start lets the disk be used.
    outside::afterWritesReleased(this, [this, record] { startWrite(record); });
}

void Installation::startWrite(const QJsonObject& record) {
    // The path is captured by value for the pool thread. The count and the signal are handled back
    // on this object's thread through a queued call, and a failed write changes neither.
    m_writer.start([this, record, path = m_filePath] {
        const bool ok = outside::writeState(path, record);
        QMetaObject::invokeMethod(
            this,
            [this, ok] {
                if (!ok)
                    return;
                ++m_saveCount;
                log::line(QStringLiteral("push: installation saved"));
                Q_EMIT saved();
            },
            Qt::QueuedConnection);
    });
}

// --- PushClient ---

PushClient& PushClient::shared() {
    static PushClient client;
    return client;
}

PushClient::PushClient(QObject* parent)
    : QObject(parent)
    , m_filePath(outside::statePath(QStringLiteral("push-client.json")))
    , m_installation(new Installation(outside::statePath(QStringLiteral("push-installation.json")), this)) {
    const QByteArray token =
        QByteArray::fromHex(outside::readState(m_filePath).value(kDeviceToken).toString().toLatin1());
    // A token of any other length is dropped, so deviceToken() makes a new one.
    if (token.size() == kDeviceTokenBytes)
        m_deviceToken = token;
}

void PushClient::setApplicationId(const QString& applicationId, const QString& clientKey) {
    OutsideCalls::record(QStringLiteral("push.configure"));
    m_applicationId = applicationId;
    m_clientKey = clientKey;
    log::line(QStringLiteral("push: configured for application %1").arg(applicationId));
    // Every setter rewrites the whole state file at once.
    save();
}

void PushClient::trackAppOpened(const QVariantMap& launchOptionsOrPayload) {
    OutsideCalls::record(QStringLiteral("push.appOpened"));
    ++m_appOpenedCount;
    m_lastAppOpened = launchOptionsOrPayload;
    log::line(
        QStringLiteral("push: app opened with %1").arg(log::describe(QJsonValue(jsonOf(launchOptionsOrPayload)))));
    save();
}

QByteArray PushClient::deviceToken() {
    if (m_deviceToken.isEmpty()) {
        // 32 bytes filled as 8 random 32-bit words (32 / 4), then saved so the same token comes
        // back on later runs.
        QByteArray token(kDeviceTokenBytes, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()),
                                              kDeviceTokenBytes / int(sizeof(quint32)));
        m_deviceToken = token;
        save();
    }
    return m_deviceToken;
}

void PushClient::registerForRemoteNotifications(int types) {
    OutsideCalls::record(QStringLiteral("push.register %1").arg(types));
    m_registeredTypes = types;
    save();
    // The variable is read now and captured, so changing it afterwards does not affect this
    // pending answer.
    const bool fail = qEnvironmentVariable("CITYPORTAL_PUSH_FAIL") == QLatin1String("1");
    log::line(QStringLiteral("push: registering for notification types %1").arg(types));
    // The answer comes later, as the system's does: never inside the caller's own step.
    QTimer::singleShot(0, this, [this, fail] {
        if (fail) {
            log::line(QStringLiteral("push: registration failed (%1)").arg(kRegistrationUnavailable));
            if (m_onRegistrationFailure)
                m_onRegistrationFailure(kRegistrationUnavailable,
                                        QStringLiteral("remote notifications are not available on this device"));
            return;
        }
        // Makes the token here if none exists yet; an unset callback makes the answer go only to
        // the log.
        const QByteArray token = deviceToken();
        log::line(QStringLiteral("push: registered, device token of %1 bytes").arg(token.size()));
        if (m_onDeviceToken)
            m_onDeviceToken(token);
    });
}

// Example: {"aps": {"alert": {"body": "Hi"}}} gives "Hi": the object alert has no string form, so
// its body is used. Without aps.alert the top-level "alert" is tried.
QString PushClient::alertText(const QVariantMap& payload) {
    const QVariant aps = payload.value(QStringLiteral("aps"));
    QVariant alert = aps.toMap().value(QStringLiteral("alert"));
    if (!alert.isValid())
        alert = payload.value(QStringLiteral("alert"));
    const QString text = alert.toString();
    if (!text.isEmpty())
        return text;
    return alert.toMap().value(QStringLiteral("body")).toString();
}

NotificationBanner* PushClient::handlePush(const QVariantMap& payload, QWidget* over) {
    OutsideCalls::record(QStringLiteral("push.handle"));
    // The payload is recorded and saved even when it has no text to show.
    m_lastPush = payload;
    save();
    const QString text = alertText(payload);
    log::line(QStringLiteral("push: received %1").arg(log::describe(QJsonValue(jsonOf(payload)))));
    if (text.isEmpty())
        return nullptr;
    return NotificationBanner::show(over, text, QString(), NotificationBanner::Type::Message);
}

void PushClient::save() const {
    outside::saveState(m_filePath, QJsonObject{{QStringLiteral("applicationId"), m_applicationId},
                                               {QStringLiteral("clientKey"), m_clientKey},
                                               {kDeviceToken, QString::fromLatin1(m_deviceToken.toHex())},
                                               {QStringLiteral("registeredTypes"), m_registeredTypes},
                                               {QStringLiteral("appOpenedCount"), m_appOpenedCount},
                                               {QStringLiteral("lastAppOpened"), jsonOf(m_lastAppOpened)},
                                               {QStringLiteral("lastPush"), jsonOf(m_lastPush)}});
}

} // namespace platform
