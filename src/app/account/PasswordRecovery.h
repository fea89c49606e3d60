#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// The service behind the two password-recovery steps. Both calls block and run on a worker thread,
// never on the main thread. A step's result is {state (1 is success), msg (shown on failure),
// data: {vid}} (vid from the first step only); a step that obtains nothing answers an empty map.
class PasswordRecovery {
public:
    virtual ~PasswordRecovery() = default;
    // Sends a code to the member's phone; data.vid names the recovery for the second step.
    virtual QVariantMap requestCode(const QString& phone) = 0;
    // Sets the new password with the recovery id and the received code.
    virtual QVariantMap resetPassword(const QString& vid, const QString& code, const QString& password) = 0;

    // The integer reading of a result's state (text or number alike; 0 when missing).
    static qint64 stateOf(const QVariantMap& result);
};

// The portal's recovery: the forum plugin functions "findpwcode" (phone) and "findpwreset" (vid, code,
// password), posted form-encoded with the client parameters; the reply carries state, msg and data.vid
// at its top level. Each call makes its own network access on the calling (worker) thread and waits
// there; a failed request or a reply that is not a JSON object answers an empty map.
class PortalPasswordRecovery : public PasswordRecovery {
public:
    // Takes the forum server's address and the client parameters from the configuration now, on the
    // main thread, so the worker threads read nothing shared. Waiting longer than `timeoutMs` fails.
    explicit PortalPasswordRecovery(int timeoutMs = 30000);

    QVariantMap requestCode(const QString& phone) override;
    QVariantMap resetPassword(const QString& vid, const QString& code, const QString& password) override;

private:
    QVariantMap post(const QString& func, QVariantMap form) const;

    QUrl m_forumBaseUrl;
    QVariantMap m_clientParams;
    int m_timeoutMs;
};
