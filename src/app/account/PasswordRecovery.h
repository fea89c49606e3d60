#pragma once

#include <QString>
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
};

// The portal's recovery: the forum plugin functions "findpwcode" and "findpwreset", posted with the
// client parameters. Each call makes its own network access on the calling (worker) thread and waits
// there; a failed request or a reply of the wrong shape answers an empty map.
class PortalPasswordRecovery : public PasswordRecovery {
public:
    // Waiting longer than this counts as a failure.
    explicit PortalPasswordRecovery(int timeoutMs = 30000);

    QVariantMap requestCode(const QString& phone) override;
    QVariantMap resetPassword(const QString& vid, const QString& code, const QString& password) override;

private:
    int m_timeoutMs;
};
