#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace platform {

// Base of what a view asks through a plain pointer (a table's data source and delegate): a view that
// holds one hears when it goes, so it never asks an object that is gone, whichever is torn down first.
class ViewClient {
public:
    // Runs `detach` when this object is destroyed while `holder` still exists; replaces what `holder` set.
    void notifyOnDestroy(QObject* holder, std::function<void()> detach) const;
    void stopNotifying(const QObject* holder) const;

protected:
    ViewClient() = default;
    // A copy is held by none of the views that hold the original.
    ViewClient(const ViewClient&) {}
    ViewClient& operator=(const ViewClient&) { return *this; }
    ~ViewClient();

private:
    mutable QList<std::pair<QPointer<QObject>, std::function<void()>>> m_holders;
};

} // namespace platform
