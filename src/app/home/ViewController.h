#pragma once

#include <QVariant>

#include "platform/ui/Screen.h"

// The home screen, root of the first tab. It keeps the launch push's thread for when it is shown.
class ViewController : public platform::Screen {
    Q_OBJECT
public:
    explicit ViewController(QWidget* parent = nullptr);

    // From the notification that launched the app; invalid when there was none.
    void setPush_fid(const QVariant& fid) { m_pushFid = fid; }
    void setPush_tid(const QVariant& tid) { m_pushTid = tid; }
    void setPush_title(const QVariant& title) { m_pushTitle = title; }
    QVariant push_fid() const { return m_pushFid; }
    QVariant push_tid() const { return m_pushTid; }
    QVariant push_title() const { return m_pushTitle; }

private:
    QVariant m_pushFid;
    QVariant m_pushTid;
    QVariant m_pushTitle;
};
