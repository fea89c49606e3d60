#pragma once

#include "platform/ui/Screen.h"

// Root of the "更多" tab.
class MoreVC : public platform::Screen {
    Q_OBJECT
public:
    explicit MoreVC(QWidget* parent = nullptr);
};
