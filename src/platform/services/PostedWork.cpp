/*
 * Each posted function is wrapped in a private event type and queued to the receiving object at
 * the given priority. When that object's event loop delivers the event, event() runs the function.
 * application() builds one receiver on demand, owned by the application object.
 */
#include "platform/services/PostedWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace platform {

namespace {

const QEvent::Type kWorkType = QEvent::Type(QEvent::registerEventType());

struct Work : QEvent {
    explicit Work(std::function<void()> work)
        : QEvent(kWorkType)
        , run(std::move(work)) {}
    std::function<void()> run;
};

} // namespace

void PostedWork::post(std::function<void()> work, int priority) {
    QCoreApplication::postEvent(this, new Work(std::move(work)), priority);
}

PostedWork* PostedWork::application() {
    // QPointer turns null when the receiver is destroyed with its parent, so a later call builds a
    // new receiver if an application instance exists.
    static QPointer<PostedWork> receiver;
    if (!receiver && QCoreApplication::instance())
        receiver = new PostedWork(QCoreApplication::instance());
    return receiver;
}

bool PostedWork::event(QEvent* event) {
    if (event->type() != kWorkType)
        return QObject::event(event);
    static_cast<Work*>(event)->run();
    return true;
}

} // namespace platform
