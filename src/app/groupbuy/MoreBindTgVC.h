#pragma once

#include "platform/ui/Screen.h"

// The binding of a group-buy account to the forum account. For now it says that binding comes later.
class MoreBindTgVC : public platform::Screen {
    Q_OBJECT
public:
    explicit MoreBindTgVC(QWidget* parent = nullptr);

    void viewDidLoad() override;
};
