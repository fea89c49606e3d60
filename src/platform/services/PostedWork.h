#pragma once

#include <QObject>

#include <functional>

namespace platform {

// Runs work posted to it on its own thread's event loop, at a chosen priority: posted at
// Qt::LowEventPriority, the work runs after the events already waiting, a widget's paint (its update
// request is posted at that priority) among them. Work still waiting when it goes is dropped with it.
class PostedWork : public QObject {
public:
    using QObject::QObject;

    void post(std::function<void()> work, int priority);

    // One receiver on the application object, for work that belongs to no screen.
    static PostedWork* application();

protected:
    bool event(QEvent* event) override;
};

} // namespace platform
