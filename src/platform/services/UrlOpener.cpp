/*
 * Chooses the opener that screens use and opens web addresses through the system. shared() returns
 * whatever setShared() last installed, or else one static SystemUrlOpener, which refuses anything
 * but http or https with a host and logs each attempt.
 */
#include "platform/services/UrlOpener.h"

#include <QDesktopServices>

#include "platform/services/Log.h"

namespace platform {

namespace {

// A function-local static, so the slot starts out null; setShared(nullptr) empties it again,
// sending shared() back to the system opener.
UrlOpener*& replacement() {
    static UrlOpener* opener = nullptr;
    return opener;
}

} // namespace

UrlOpener::~UrlOpener() = default;

bool UrlOpener::canOpenUrl(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

UrlOpener& UrlOpener::shared() {
    static SystemUrlOpener system;
    if (UrlOpener* opener = replacement())
        return *opener;
    return system;
}

void UrlOpener::setShared(UrlOpener* opener) {
    replacement() = opener;
}

bool SystemUrlOpener::openUrl(const QUrl& url) {
    // Anything but a web address (a local file, a script, another app's scheme) stays closed.
    if (!canOpenUrl(url)) {
        log::line(QStringLiteral("open url refused: %1").arg(log::describe(url)));
        return false;
    }
    log::line(QStringLiteral("open url: %1").arg(log::describe(url)));
    return QDesktopServices::openUrl(url);
}

} // namespace platform
