#pragma once

#include "app/forum/ThreadReader.h"

// The forum thread reader, opened from the hot threads, a board's thread list and the user centre.
class ThreadDetailVC : public ThreadReader {
    Q_OBJECT
public:
    explicit ThreadDetailVC(QWidget* parent = nullptr);
};
