#pragma once

#include <QPointer>

#include "platform/screens/Screen.h"

class LoginInterface;
class RegistInterface;

// Adopted by every screen that presents the login container. The container never closes itself:
// the presenter dismisses it in both operations.
class BaseAccountInterfaceDelegate {
public:
    virtual ~BaseAccountInterfaceDelegate() = default;
    // A login succeeded; the stored login is written.
    virtual void showDidContainer() = 0;
    // The container is to be closed: a close, or a finished registration.
    virtual void showCancelContainer() = 0;
};

// Adopted by the container; the login and registration screens report to it.
class BaseAccountContainerDelegate {
public:
    virtual ~BaseAccountContainerDelegate() = default;
    virtual void showLoginInterface() {}
    virtual void showRegistInterface() {}
    virtual void loginSuccess() {}
    virtual void loginCancel() {}
    virtual void registSuccess() {}
};

// The modal login container: hosts the login screen and, on request, the registration screen stacked
// over it, and tells its presenter the outcome.
class BaseAccontContainer : public platform::Screen, public BaseAccountContainerDelegate {
    Q_OBJECT
public:
    // Shows the login screen at once.
    explicit BaseAccontContainer(QWidget* parent = nullptr);
    ~BaseAccontContainer() override;

    // The presenter; it hears nothing unless it adopts BaseAccountInterfaceDelegate. Not owned.
    void setDelegate(QObject* presenter) { m_delegate = presenter; }
    QObject* delegate() const { return m_delegate; }

    LoginInterface* loginInterface() const { return m_loginInterface; }
    RegistInterface* registInterface() const { return m_registInterface; }
    // The screen on top inside the container.
    platform::Screen* topInterface() const;

    void showLoginInterface() override;
    void showRegistInterface() override;
    void loginSuccess() override;
    void loginCancel() override;
    void registSuccess() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    BaseAccountInterfaceDelegate* presenter() const;

    QPointer<QObject> m_delegate;
    LoginInterface* m_loginInterface = nullptr;
    RegistInterface* m_registInterface = nullptr;
};
