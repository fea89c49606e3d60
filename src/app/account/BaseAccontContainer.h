#pragma once

#include "platform/screens/Screen.h"

class LoginInterface;
class RegistInterface;

// The modal login container: hosts the login screen and, on request, the registration screen stacked
// over it, and tells the screen that presented it the outcome through its two signals. The container
// never closes itself: the presenter dismisses it on both.
class BaseAccontContainer : public platform::Screen {
    Q_OBJECT
public:
    // Shows the login screen at once.
    explicit BaseAccontContainer(QWidget* parent = nullptr);
    ~BaseAccontContainer() override;

    // A new container presented modally over `from`, whose `succeeded` and `closed` hear its two signals;
    // `from` dismisses it in both.
    template <typename From>
    static BaseAccontContainer* present(From* from, void (From::*succeeded)(), void (From::*closed)(),
                                        bool animated = true) {
        auto* container = new BaseAccontContainer;
        connect(container, &BaseAccontContainer::loginSucceeded, from, succeeded);
        connect(container, &BaseAccontContainer::closeRequested, from, closed);
        from->presentModal(container, animated);
        return container;
    }

    LoginInterface* loginInterface() const { return m_loginInterface; }
    RegistInterface* registInterface() const { return m_registInterface; }
    // The screen on top inside the container.
    platform::Screen* topInterface() const;

    // Brings the login screen (made on first use) on top.
    void showLoginInterface();
    // Brings the registration screen (made on first use) on top.
    void showRegistInterface();

Q_SIGNALS:
    // A login succeeded; the session has started.
    void loginSucceeded();
    // The container is to be closed: a close from either screen, or a finished registration (whose
    // session has started).
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LoginInterface* m_loginInterface = nullptr;
    RegistInterface* m_registInterface = nullptr;
};
