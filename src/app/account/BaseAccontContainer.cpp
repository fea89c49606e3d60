/*
 * Hosts the login and registration screens as child widgets of one modal screen, creating each on
 * first use and raising the requested one over the other. The children's outcome signals are
 * forwarded as the container's own loginSucceeded and closeRequested, while their switch requests
 * change which child is on top. Once made, a child is kept, so switching back reuses the same
 * instance.
 */
#include "app/account/BaseAccontContainer.h"

#include "app/account/LoginInterface.h"
#include "app/account/RegistInterface.h"

BaseAccontContainer::BaseAccontContainer(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("BaseAccontContainer"));
    showLoginInterface();
}

BaseAccontContainer::~BaseAccontContainer() = default;

platform::Screen* BaseAccontContainer::topInterface() const {
    // The sub-screens are stacked as children; the last raised is on top.
    const QObjectList& kids = children();
    // Walks the children from last to first because raise() moves a widget to the end of its
    // parent's child list; other children are skipped.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        if (*it == m_loginInterface || *it == m_registInterface)
            return static_cast<platform::Screen*>(*it);
    }
    return nullptr;
}

void BaseAccontContainer::showLoginInterface() {
    if (!m_loginInterface) {
        m_loginInterface = new LoginInterface(this);
        // A registration request from the login screen switches to the registration screen; that
        // screen's loginRequested switches back.
        connect(m_loginInterface, &LoginInterface::loginSucceeded, this, &BaseAccontContainer::loginSucceeded);
        connect(m_loginInterface, &LoginInterface::closeRequested, this, &BaseAccontContainer::closeRequested);
        connect(m_loginInterface, &LoginInterface::registrationRequested, this,
                &BaseAccontContainer::showRegistInterface);
        m_loginInterface->setAutoFillBackground(true);
        QPalette palette = m_loginInterface->palette();
        palette.setColor(QPalette::Window, QColor(222, 222, 222));
        m_loginInterface->setPalette(palette);
        m_loginInterface->loadViewIfNeeded();
    }
    // Each show refits the screen to the container's current rect, undoing any earlier keyboard
    // lift, before raising it.
    m_loginInterface->setGeometry(rect());
    m_loginInterface->show();
    m_loginInterface->raise();
}

void BaseAccontContainer::showRegistInterface() {
    if (!m_registInterface) {
        m_registInterface = new RegistInterface(this);
        // A finished registration closes the container: its session has started.
        connect(m_registInterface, &RegistInterface::registered, this, &BaseAccontContainer::closeRequested);
        connect(m_registInterface, &RegistInterface::closeRequested, this, &BaseAccontContainer::closeRequested);
        connect(m_registInterface, &RegistInterface::loginRequested, this, &BaseAccontContainer::showLoginInterface);
        m_registInterface->loadViewIfNeeded();
    }
    m_registInterface->setGeometry(rect());
    m_registInterface->show();
    m_registInterface->raise();
    setTitle(QStringLiteral("注册"));
}

void BaseAccontContainer::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    // The sub-screens fill the container; a screen lifted above the keyboard keeps its lift.
    for (platform::Screen* s :
         {static_cast<platform::Screen*>(m_loginInterface), static_cast<platform::Screen*>(m_registInterface)}) {
        if (s)
            s->resize(size());
    }
}
