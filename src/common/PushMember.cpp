/*
 * Tags this device's push installation with the logged-in member's uid and name and saves it in
 * the background; clear writes null values for both tags. followSession connects set and clear to
 * the session's started and loggedOut signals, and a static flag makes a second call do nothing.
 */
#include "common/PushMember.h"

#include "core/Session.h"
#include "platform/outside/PushClient.h"

namespace pushmember {

namespace {
const QString kUid = QStringLiteral("portaluid");
const QString kName = QStringLiteral("portaluname");
} // namespace

void set(const QVariant& uid, const QString& name) {
    platform::Installation& installation = platform::PushClient::shared().currentInstallation();
    installation.setValue(kUid, uid);
    installation.setValue(kName, name.isNull() ? QVariant() : QVariant(name));
    installation.saveInBackground();
}

void clear() {
    set(QVariant(), QString());
}

void followSession() {
    static bool following = false;
    if (following)
        return;
    following = true;
    Session& session = Session::shared();
    // The session is the connection's context object, so the handlers are disconnected when the
    // session is destroyed.
    QObject::connect(&session, &Session::started, &session,
                     [](const QVariant& uid, const QString& name) { set(uid, name); });
    QObject::connect(&session, &Session::loggedOut, &session, [] { clear(); });
}

} // namespace pushmember
