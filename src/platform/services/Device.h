#pragma once

#include <QString>

namespace platform {

// Facts about the device the app runs on. The desktop stand-in answers a phone on system 7.0; tests
// (or $CITYPORTAL_SYSTEM_VERSION and $CITYPORTAL_IDIOM = "phone"/"pad") change them to reach the branches
// for older systems and for the tablet layout. Main thread only.
class Device {
public:
    enum class Idiom { Phone, Pad };

    static double systemVersion();
    static void setSystemVersion(double version);

    // True when the system is older than `version` (systemVersion() < version).
    static bool isBelowSystemVersion(double version);

    static Idiom idiom();
    static void setIdiom(Idiom idiom);

    // Forgets values set in code and reads the environment again (defaults where it says nothing).
    static void reloadFromEnvironment();

    // For the HTTP User-Agent: the model name ("Desktop") and the primary screen's scale (1.0 without a
    // GUI application).
    static QString modelName();
    static double screenScale();
};

} // namespace platform
