#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

namespace platform {

class Screen;

// A drop-down banner at the top of a window: title, optional message, a type that sets its colour,
// a duration and an optional tap continuation. Banners queue: one shows at a time per window.
// A banner shown over a screen belongs to it: it shows only while that screen is on screen, under the
// screen's navigation bar so the bar's buttons stay in reach, and goes (shown or queued) once the user
// has left the screen. A write's outcome (see ProgressHud::tellingAnOutcome) belongs to the window instead.
class NotificationBanner : public QWidget {
    Q_OBJECT
public:
    enum class Type { Message, Warning, Error, Success };

    static constexpr double kDefaultDuration = 2.0; // seconds

    // Queues a banner over the window of `over` (or the key window when null) and returns it; the screen
    // holding `over` owns it. A duration of 0 or less keeps it until it is tapped or closed. Null when there
    // is no window at all, or when a reply comes for a screen the user has left (see ProgressHud::Asking).
    static NotificationBanner* show(QWidget* over, const QString& title, const QString& message, Type type,
                                    double durationSeconds = kDefaultDuration, std::function<void()> onTap = {});

    // The banner showing now over that window (key window when null), or null.
    static NotificationBanner* current(QWidget* window = nullptr);
    // The screen it belongs to (null for a banner of the whole window, or once the screen is gone).
    Screen* owner() const;
    // Shown plus queued banners of that window, oldest first.
    static QList<NotificationBanner*> all(QWidget* window = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    Type type() const { return m_type; }
    double duration() const { return m_duration; }
    bool isPresented() const { return m_presented && !m_closed; }
    QColor backgroundColor() const;

    // A tap: runs the continuation and closes the banner.
    void tap();
    // Closes it now (also when it times out); the next queued banner shows.
    void close();

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    NotificationBanner(QWidget* window, QString title, QString message, Type type, double duration,
                       std::function<void()> onTap);
    void present();
    // Where it hangs: under the status area and the navigation bar of the screen it is shown for.
    int topInset() const;
    // Moves it to `y`, showing only what lies below the top inset (it slides out from under the bar).
    void place(int y);
    // Its screen may show it now.
    bool mayShow() const;
    void ownerAppearanceChanged();
    static void presentNext(QWidget* window);

    QString m_title;
    QString m_message;
    Type m_type;
    double m_duration;
    std::function<void()> m_onTap;
    QTimer* m_timer = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    quint64 m_sequence = 0;
    int m_top = 0; // where it hangs while shown
    // Held as an object: once its destruction has begun it no longer counts as a screen.
    QPointer<QObject> m_owner;
    bool m_owned = false;
    // The owner has been on screen since the banner was made: leaving it now closes the banner.
    bool m_ownerSeen = false;
    bool m_presented = false;
    bool m_closed = false;
};

} // namespace platform
