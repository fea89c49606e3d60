#include "app/account/PasswordRecovery.h"

// (being built)
PortalPasswordRecovery::PortalPasswordRecovery(int timeoutMs)
    : m_timeoutMs(timeoutMs) {}

QVariantMap PortalPasswordRecovery::requestCode(const QString&) {
    return {};
}

QVariantMap PortalPasswordRecovery::resetPassword(const QString&, const QString&, const QString&) {
    return {};
}
