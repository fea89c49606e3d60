#pragma once

#include "platform/ui/Screen.h"

class BaseAccountContainerDelegate;

// (being built)
class LoginInterface : public platform::Screen {
    Q_OBJECT
public:
    explicit LoginInterface(QWidget* parent = nullptr);
    // The login container; not owned.
    void setDelegate(BaseAccountContainerDelegate* delegate) { m_delegate = delegate; }

private:
    BaseAccountContainerDelegate* m_delegate = nullptr;
};
