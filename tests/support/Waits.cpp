#include "Waits.h"

#include <QtGlobal>

namespace testwait {

int limitMs() {
    static const int limit = [] {
        bool ok = false;
        const int set = qEnvironmentVariableIntValue("CITYPORTAL_TEST_WAIT_MS", &ok);
        return ok && set > 0 ? set : 60000;
    }();
    return limit;
}

} // namespace testwait
