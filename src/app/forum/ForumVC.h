#pragma once

#include "platform/ui/Screen.h"

// Root of the "论坛" tab.
class ForumVC : public platform::Screen {
    Q_OBJECT
public:
    explicit ForumVC(QWidget* parent = nullptr);
};
