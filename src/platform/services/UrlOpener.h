#pragma once

#include <QUrl>

namespace platform {

// Hands an address to the system to open outside the app (a download page, a store page). Screens
// call shared(); tests put their own opener in its place to see what would have been opened.
class UrlOpener {
public:
    virtual ~UrlOpener();

    // True when the address would be handed on: http and https with a host only.
    virtual bool canOpenUrl(const QUrl& url) const;
    // Hands the address on; false (and nothing opens) when it is refused.
    virtual bool openUrl(const QUrl& url) = 0;

    // The opener in use: the system's unless one was put in its place.
    static UrlOpener& shared();
    // Puts `opener` in place of the system's (not owned); null restores the system's.
    static void setShared(UrlOpener* opener);
};

// The default: QDesktopServices for http and https addresses, a log line for each.
class SystemUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace platform
