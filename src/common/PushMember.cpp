#include "common/PushMember.h"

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

} // namespace pushmember
