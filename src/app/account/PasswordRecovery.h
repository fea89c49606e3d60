#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <functional>

// The service behind the two password-recovery steps. Each step answers once, on the main thread,
// with its result {state (1 is success), msg (shown on failure), data: {vid}} (vid from the first step
// only); a step that obtains nothing answers an empty map.
class PasswordRecovery {
public:
    using Done = std::function<void(const QVariantMap& result)>;

    virtual ~PasswordRecovery() = default;
    // Sends a code to the member's phone; data.vid names the recovery for the second step.
    virtual void requestCode(const QString& phone, Done done) = 0;
    // Sets the new password with the recovery id and the received code.
    virtual void resetPassword(const QString& vid, const QString& code, const QString& password, Done done) = 0;

    // The integer reading of a result's state (text or number alike; 0 when missing).
    static qint64 stateOf(const QVariantMap& result);
};

// The portal's recovery: the forum plugin functions "findpwcode" (phone) and "findpwreset" (vid, code,
// password), posted form-encoded with the client parameters through the platform HTTP client, with its
// timeouts and caps; the reply carries state, msg and data.vid at its top level. A failed request or a
// reply that is not a JSON object answers an empty map. A step runs to its end even when the screen
// that asked has gone: a password being set is not cut off halfway.
class PortalPasswordRecovery : public PasswordRecovery {
public:
    void requestCode(const QString& phone, Done done) override;
    void resetPassword(const QString& vid, const QString& code, const QString& password, Done done) override;

    // The result of a step's reply (an object, else nothing).
    static QVariantMap resultOf(const QJsonValue& reply);

private:
    static void post(const QString& func, const QVariantMap& form, Done done);
};
