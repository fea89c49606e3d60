#pragma once

#include "platform/ui/Screen.h"

// Root of the "热贴" tab.
class TopVC : public platform::Screen {
    Q_OBJECT
public:
    explicit TopVC(QWidget* parent = nullptr);
};
