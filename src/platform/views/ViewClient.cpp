#include "platform/views/ViewClient.h"

namespace platform {

void ViewClient::notifyOnDestroy(QObject* holder, std::function<void()> detach) const {
    stopNotifying(holder);
    m_holders.append({QPointer<QObject>(holder), std::move(detach)});
}

void ViewClient::stopNotifying(const QObject* holder) const {
    m_holders.removeIf([holder](const auto& entry) { return entry.first.isNull() || entry.first == holder; });
}

ViewClient::~ViewClient() {
    // Taken out first: a detaching view may stop notifications of its own.
    const auto holders = std::exchange(m_holders, {});
    for (const auto& [holder, detach] : holders) {
        if (holder && detach)
            detach();
    }
}

} // namespace platform
