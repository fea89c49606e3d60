#include "platform/services/NotificationCenter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QThread>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::~NotificationCenter() {
    // The destruction watches call back into this centre: they must not outlive it.
    for (const QMetaObject::Connection& connection : std::as_const(m_destructionWatches))
        QObject::disconnect(connection);
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler) {
    if (observer == nullptr || !handler)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = name;
    registration->handler = std::move(handler);
    for (auto& existing : m_registrations) {
        if (existing->observer == observer && existing->name == name) {
            // A new record rather than a new handler in the old one: the old handler may be running now.
            existing->active = false;
            existing = std::move(registration);
            return;
        }
    }
    m_registrations.push_back(std::move(registration));
    watchDestruction(observer);
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name) {
    forget(observer, &name);
}

void NotificationCenter::removeObserver(QObject* observer) {
    forget(observer, nullptr);
}

bool NotificationCenter::isObserving(QObject* observer, const QString& name) const {
    for (const auto& registration : m_registrations) {
        if (registration->observer == observer && registration->name == name)
            return true;
    }
    return false;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, name, userInfo] { post(name, userInfo); }, Qt::QueuedConnection);
        return;
    }
    std::vector<std::shared_ptr<Registration>> recipients;
    for (const auto& registration : m_registrations) {
        if (registration->name == name)
            recipients.push_back(registration);
    }
    // The snapshot keeps each handler alive while it runs, even when it removes itself.
    for (const auto& registration : recipients) {
        if (registration->active)
            registration->handler(userInfo);
    }
}

void NotificationCenter::forget(QObject* observer, const QString* name) {
    bool stillObserving = false;
    for (auto it = m_registrations.begin(); it != m_registrations.end();) {
        if ((*it)->observer != observer) {
            ++it;
        } else if (name == nullptr || (*it)->name == *name) {
            (*it)->active = false;
            it = m_registrations.erase(it);
        } else {
            stillObserving = true;
            ++it;
        }
    }
    if (!stillObserving) {
        const auto watch = m_destructionWatches.constFind(observer);
        if (watch != m_destructionWatches.cend()) {
            QObject::disconnect(*watch);
            m_destructionWatches.erase(watch);
        }
    }
}

void NotificationCenter::watchDestruction(QObject* observer) {
    if (m_destructionWatches.contains(observer))
        return;
    // Only the address is used once the observer is being destroyed.
    m_destructionWatches.insert(
        observer, QObject::connect(observer, &QObject::destroyed, [this, observer] { forget(observer, nullptr); }));
}

namespace {

const QString kWatcherName = QStringLiteral("platform.keyboardWatcher");

// qGuiApp would be a bad cast under a plain QCoreApplication.
QGuiApplication* guiApp() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

QObject* installedWatcher() {
    if (guiApp() == nullptr)
        return nullptr;
    return guiApp()->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly);
}

// Comes up when a text input takes the focus and goes once the focus has left all of them. A press that
// takes the focus from an input (a button on a bar riding the keyboard) keeps the keyboard until its release
// has been delivered: the finger lifts on the button it pressed, not on what the bar uncovered.
class FocusFollower : public QObject {
public:
    explicit FocusFollower(QGuiApplication* app)
        : QObject(app) {
        setObjectName(kWatcherName);
        connect(app, &QGuiApplication::focusObjectChanged, this, &FocusFollower::focusMoved);
        app->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_hideAfterPress && !m_releaseSeen && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            // The release reaches the window, then the widget under the press: act once both have it.
            m_releaseSeen = true;
            QMetaObject::invokeMethod(this, &FocusFollower::pressEnded, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void focusMoved(QObject* focus) {
        if (KeyboardWatcher::isTextInput(focus)) {
            m_hideAfterPress = false;
            m_shown = true;
            NotificationCenter::defaultCenter().post(kKeyboardWillShow,
                                                     {{kKeyboardHeightKey, KeyboardWatcher::kKeyboardHeight}});
            return;
        }
        if (!m_shown)
            return;
        // A deactivated window takes the keyboard at once, pressed or not.
        if (QGuiApplication::focusWindow() != nullptr && QGuiApplication::mouseButtons() != Qt::NoButton) {
            m_hideAfterPress = true;
            m_releaseSeen = false;
            return;
        }
        hide();
    }

    void pressEnded() {
        m_releaseSeen = false;
        // The press may have given the focus back to an input, which cancelled the hide; a new press waits
        // for its own release.
        if (m_hideAfterPress && QGuiApplication::mouseButtons() == Qt::NoButton)
            hide();
    }

    void hide() {
        m_hideAfterPress = false;
        m_shown = false;
        NotificationCenter::defaultCenter().post(kKeyboardWillHide,
                                                 {{kKeyboardHeightKey, KeyboardWatcher::kKeyboardHeight}});
    }

    bool m_shown = false;
    bool m_hideAfterPress = false;
    bool m_releaseSeen = false;
};

} // namespace

bool KeyboardWatcher::isTextInput(const QObject* object) {
    if (object == nullptr)
        return false;
    // By class name: the services library has no widgets of its own.
    const bool editor =
        object->inherits("QLineEdit") || object->inherits("QTextEdit") || object->inherits("QPlainTextEdit");
    return editor && !object->property("readOnly").toBool();
}

bool KeyboardWatcher::install() {
    QGuiApplication* app = guiApp();
    if (app == nullptr)
        return false;
    if (installedWatcher() == nullptr)
        new FocusFollower(app); // owned by the application
    return true;
}

bool KeyboardWatcher::isInstalled() {
    return installedWatcher() != nullptr;
}

} // namespace platform
