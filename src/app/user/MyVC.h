#pragma once

#include "platform/ui/Screen.h"

// Root of the "我的" tab.
class MyVC : public platform::Screen {
    Q_OBJECT
public:
    explicit MyVC(QWidget* parent = nullptr);
};
