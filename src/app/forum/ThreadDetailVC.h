#pragma once

#include "app/forum/ThreadReader.h"

// The forum thread reader, opened from the hot threads, a board's thread list and the user centre.
class ThreadDetailVC : public ThreadReader {
    Q_OBJECT
public:
    explicit ThreadDetailVC(QWidget* parent = nullptr);

    // A reader of thread `tid` of board `fid` ("0": none known), titled `title`.
    static ThreadDetailVC* forThread(const QString& tid, const QString& title, const QString& fid);
};
