#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace payment {
class PendingPayments;
}
namespace platform {
struct PaymentResult;
class MapManager;
class TabBarController;
class Window;
} // namespace platform

// The start-up object: builds the window and the five-tab frame, starts the outside services, and
// handles pushes and the payment client's return. Lives as long as the process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class ApplicationState { Active, Inactive, Background };

    // The scheme the payment client returns to.
    static constexpr const char* kUrlScheme = "cityportalOnline";
    // What can wait for the first frame (the outside services' files, the push registration, the text
    // workers' fonts) starts after it, or after this long at the latest.
    static constexpr int kWriteHoldLimitMs = 2000;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence. `launchOptions` may hold "remoteNotification", the push that launched the app.
    // It shows the window; the push backend's configuration and registration follow the first frame.
    bool applicationDidFinishLaunchingWithOptions(const QVariantMap& launchOptions);
    // True once the work held for the first frame has started.
    bool isLaunchFinished() const { return m_launchFinished; }

    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken);
    void applicationDidReceiveRemoteNotification(const QVariantMap& payload, ApplicationState state);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(int code, const QString& message);
    void applicationDidBecomeActive();

    // Incoming URLs; both report the URL as handled.
    bool applicationHandleOpenURL(const QUrl& url);
    bool applicationOpenURLSourceApplicationAnnotation(const QUrl& url, const QString& sourceApplication,
                                                       const QVariant& annotation);
    // The payment return: verifies the payment client's result and shows it.
    void parseURLApplication(const QUrl& url);
    // What the return shows: for a failure or a cancel, the app's text for its status, and nothing changes;
    // for a success, the verdict on its signed part, which must name an order handed off and not yet paid.
    static QString paymentReturnMessage(const platform::PaymentResult& result, payment::PendingPayments& pending);

    // The app's handling of a tapped tab.
    void tabBarControllerDidTapIndex(int index);

    // True when the URL is for this app (scheme compared without regard to case).
    static bool isOwnUrl(const QUrl& url);

    platform::Window* window() const { return m_window; }
    platform::TabBarController* tabBarController() const { return m_tabBarController; }
    platform::MapManager* mapManager() const { return m_mapManager; }

Q_SIGNALS:
    // The work held for the first frame has started.
    void launchFinished();

private:
    void setTabBarLook();
    // The launch's steps that wait for the first frame; once.
    void finishLaunching();

    platform::MapManager* m_mapManager = nullptr;
    platform::Window* m_window = nullptr;
    platform::TabBarController* m_tabBarController = nullptr; // owned by the window
    QVariantMap m_launchOptions;
    bool m_launchFinished = false;
};
