#include "Waits.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtGlobal>

#include <memory>

namespace testwait {

int limitMs() {
    static const int limit = [] {
        bool ok = false;
        const int set = qEnvironmentVariableIntValue("CITYPORTAL_TEST_WAIT_MS", &ok);
        return ok && set > 0 ? set : 60000;
    }();
    return limit;
}

namespace {

// Calls posted to one thread run in the order they were posted: once this one has run, so has every
// call posted before it.
bool postedCallsRun() {
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return until([ran] { return *ran; });
}

} // namespace

bool queuedWorkRun() {
    // A job posts its continuation before its thread counts as idle again.
    return postedCallsRun() && until([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }) &&
           postedCallsRun();
}

} // namespace testwait
