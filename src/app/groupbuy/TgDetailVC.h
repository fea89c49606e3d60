#pragma once

#include "platform/ui/Screen.h"

// The deal detail: one deal from the group-buy server, its description and the way to order it.
class TgDetailVC : public platform::Screen {
    Q_OBJECT
public:
    explicit TgDetailVC(QWidget* parent = nullptr);

    // The deal to show.
    void setTid(const QString& tid) { m_tid = tid; }
    QString tid() const { return m_tid; }

private:
    QString m_tid;
};
