/*
 * Holds the system version and idiom in one static record that is read from the environment on
 * first use, then changed by the setters or replaced whole by reloadFromEnvironment.
 */
#include "platform/services/Device.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

struct DeviceFacts {
    double systemVersion = 7.0;
    Device::Idiom idiom = Device::Idiom::Phone;
};

DeviceFacts factsFromEnvironment() {
    DeviceFacts facts;
    bool ok = false;
    const double version = qEnvironmentVariable("CITYPORTAL_SYSTEM_VERSION").trimmed().toDouble(&ok);
    // A value that does not parse or is not above zero keeps the 7.0 default: "6.1" gives 6.1,
    // "abc" and "0" give 7.0.
    if (ok && version > 0)
        facts.systemVersion = version;
    // Only "pad", in any case and with surrounding space, selects Pad; any other value, "phone"
    // included, leaves Phone.
    if (qEnvironmentVariable("CITYPORTAL_IDIOM").trimmed().compare(QLatin1String("pad"), Qt::CaseInsensitive) == 0)
        facts.idiom = Device::Idiom::Pad;
    return facts;
}

// Read from the environment at first use, then owned by the setters.
DeviceFacts& facts() {
    // Built once, on the first call; every later call returns the same record.
    static DeviceFacts current = factsFromEnvironment();
    return current;
}

} // namespace

double Device::systemVersion() {
    return facts().systemVersion;
}

void Device::setSystemVersion(double version) {
    facts().systemVersion = version;
}

bool Device::isBelowSystemVersion(double version) {
    return systemVersion() < version;
}

Device::Idiom Device::idiom() {
    return facts().idiom;
}

void Device::setIdiom(Idiom idiom) {
    facts().idiom = idiom;
}

void Device::reloadFromEnvironment() {
    // Replaces the whole record, so values from the setters are lost.
    facts() = factsFromEnvironment();
}

QString Device::modelName() {
    return QStringLiteral("Desktop");
}

double Device::screenScale() {
    // qGuiApp would be a bad cast under a plain QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

} // namespace platform
