#pragma once

#include "platform/screens/Screen.h"

// The cache page: one button empties the picture caches, without asking first.
class MoreSettingVC : public platform::Screen {
    Q_OBJECT
public:
    explicit MoreSettingVC(QWidget* parent = nullptr);
    ~MoreSettingVC() override;

    void viewDidLoad() override;

    // Empties the downloaded pictures, in memory and on disk, then says so.
    void clearCache();
};
