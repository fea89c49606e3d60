#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace platform {

class NotificationBanner;

// This device's record at the push backend: device token, app badge and the app's own fields. Kept in
// "push-installation.json" under the data location and read back at start, as the backend would.
class Installation : public QObject {
    Q_OBJECT
public:
    ~Installation() override;

    QByteArray deviceToken() const { return m_deviceToken; }
    void setDeviceTokenFromData(const QByteArray& token);

    int badge() const { return m_badge; }
    void setBadge(int badge);

    // The app's custom fields ("portaluid", "portaluname"); an invalid value removes the field.
    void setValue(const QString& key, const QVariant& value);
    QVariant value(const QString& key) const { return m_fields.value(key); }
    QVariantMap customFields() const { return m_fields; }

    // Writes the record as it is now on the client's writer thread; `saved` follows on this thread.
    void saveInBackground();
    // Writes the record as it is on the next event-loop turn, also on the writer thread.
    void saveEventually();

    // Completed writes.
    int saveCount() const { return m_saveCount; }
    QString filePath() const { return m_filePath; }

Q_SIGNALS:
    void saved();

private:
    friend class PushClient;
    Installation(QString filePath, QObject* parent);
    QJsonObject snapshot() const;
    void write(const QJsonObject& record);
    void startWrite(const QJsonObject& record);

    QString m_filePath;
    QByteArray m_deviceToken;
    int m_badge = 0;
    QVariantMap m_fields;
    int m_saveCount = 0;
    // One writer thread keeps the saves in the order they were asked for.
    QThreadPool m_writer;
};

// Stand-in for the push backend's client. Nothing goes over the network: registration hands back a
// device token of its own (32 random bytes made once and kept in "push-client.json"), received pushes
// show as banners, and every call is journalled and logged.
class PushClient : public QObject {
    Q_OBJECT
public:
    // The notification types of registerForRemoteNotifications, as a bit set.
    enum NotificationType { Badge = 1, Sound = 2, Alert = 4 };
    // The failure code of a registration where remote notifications cannot work.
    static constexpr int kRegistrationUnavailable = 3010;
    static constexpr int kDeviceTokenBytes = 32;

    static PushClient& shared();

    // A client of its own (tests); the app uses shared().
    explicit PushClient(QObject* parent = nullptr);

    // Journal: "push.configure".
    void setApplicationId(const QString& applicationId, const QString& clientKey);
    QString applicationId() const { return m_applicationId; }
    QString clientKey() const { return m_clientKey; }

    // Records an app opening with the launch options or a push payload. Journal: "push.appOpened".
    void trackAppOpened(const QVariantMap& launchOptionsOrPayload);
    int appOpenedCount() const { return m_appOpenedCount; }
    QVariantMap lastAppOpened() const { return m_lastAppOpened; }

    // Registers for the types (bit set) and, on the next event-loop turn, hands the device token to the
    // token callback, or with CITYPORTAL_PUSH_FAIL=1 calls the failure callback with code 3010.
    // Journal: "push.register <types>".
    void registerForRemoteNotifications(int types);
    int registeredTypes() const { return m_registeredTypes; }
    void setOnDeviceToken(std::function<void(QByteArray)> callback) { m_onDeviceToken = std::move(callback); }
    void setOnRegistrationFailure(std::function<void(int code, QString message)> callback) {
        m_onRegistrationFailure = std::move(callback);
    }
    // This desktop's device token, made on first use and kept across runs.
    QByteArray deviceToken();

    Installation& currentInstallation() { return *m_installation; }

    // Shows the payload's alert ("aps"."alert", its "body" when it is an object, else a top-level "alert")
    // as a message banner over the window of `over`; returns it, or null when there is no alert text.
    // Journal: "push.handle".
    NotificationBanner* handlePush(const QVariantMap& payload, QWidget* over);
    QVariantMap lastPush() const { return m_lastPush; }

    // The alert text of a push payload, empty when it has none.
    static QString alertText(const QVariantMap& payload);

    QString filePath() const { return m_filePath; }

private:
    void save() const;

    QString m_filePath;
    QString m_applicationId;
    QString m_clientKey;
    QByteArray m_deviceToken;
    int m_registeredTypes = 0;
    int m_appOpenedCount = 0;
    QVariantMap m_lastAppOpened;
    QVariantMap m_lastPush;
    std::function<void(QByteArray)> m_onDeviceToken;
    std::function<void(int, QString)> m_onRegistrationFailure;
    Installation* m_installation = nullptr;
};

} // namespace platform
