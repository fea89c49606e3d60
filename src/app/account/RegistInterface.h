#pragma once

#include "platform/ui/Screen.h"

class BaseAccountContainerDelegate;

// (being built)
class RegistInterface : public platform::Screen {
    Q_OBJECT
public:
    explicit RegistInterface(QWidget* parent = nullptr);
    // The login container; not owned.
    void setDelegate(BaseAccountContainerDelegate* delegate) { m_delegate = delegate; }

private:
    BaseAccountContainerDelegate* m_delegate = nullptr;
};
