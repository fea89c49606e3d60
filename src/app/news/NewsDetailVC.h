#pragma once

#include "app/forum/ThreadReader.h"

// The news article reader, opened from the home screen's slideshow and launch push and from the news list.
class NewsDetailVC : public ThreadReader {
    Q_OBJECT
public:
    explicit NewsDetailVC(QWidget* parent = nullptr);

    // The article's first post id, when the opener knows it; every first load and reload replaces it.
    void setPostpid(const QString& pid) { setPostpidValue(pid); }
};
