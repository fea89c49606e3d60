#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Named app notifications. Observers are QObjects: a destroyed observer is removed by itself, so a handler
// never runs for an object that is gone. Main thread only.
class NotificationCenter {
public:
    using Handler = std::function<void(const QVariantMap& userInfo)>;

    // The app's centre.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers `handler` for `name`. Registering the same observer and name again replaces the handler
    // (one registration, one call per post).
    void addObserver(QObject* observer, const QString& name, Handler handler);
    void removeObserver(QObject* observer, const QString& name);
    void removeObserver(QObject* observer);
    bool isObserving(QObject* observer, const QString& name) const;

    // Calls, in registration order, the handlers registered for `name` when the post starts. A handler may
    // add or remove observers (itself included) or destroy them: one removed before its turn is not called,
    // one added during the post is called from the next post on. Called from another thread, the post is
    // handed to the main thread and runs there later.
    void post(const QString& name, const QVariantMap& userInfo = {});

private:
    struct Registration {
        QObject* observer = nullptr;
        QString name;
        Handler handler;
        bool active = true;
    };

    void forget(QObject* observer, const QString* name);
    void watchDestruction(QObject* observer);

    std::vector<std::shared_ptr<Registration>> m_registrations;
    QHash<QObject*, QMetaObject::Connection> m_destructionWatches;
};

// Posted when a text input takes focus (the on-screen keyboard would appear); userInfo["height"] is the
// keyboard height in points (int).
inline const QString kKeyboardWillShow = QStringLiteral("keyboardWillShow");
// Posted when focus leaves every text input (the keyboard would go away).
inline const QString kKeyboardWillHide = QStringLiteral("keyboardWillHide");
inline const QString kKeyboardHeightKey = QStringLiteral("height");

// Desktop stand-in for the on-screen keyboard: follows the application's focus and posts kKeyboardWillShow
// (height kKeyboardHeight) on the default centre whenever an editable QLineEdit, QTextEdit or
// QPlainTextEdit takes focus, and kKeyboardWillHide once focus has left all of them. A press that takes the
// focus from a text input keeps the keyboard until its release has been delivered, so a button riding on the
// keyboard acts on the first tap.
class KeyboardWatcher {
public:
    static constexpr int kKeyboardHeight = 216;

    // Starts watching the running QGuiApplication; false when there is none. Installing twice is harmless.
    static bool install();
    static bool isInstalled();

    // Whether `object` is a text input that would bring up the keyboard.
    static bool isTextInput(const QObject* object);
};

} // namespace platform
