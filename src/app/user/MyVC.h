#pragma once

#include "platform/ui/Screen.h"

// Root of the "我的" tab.
class MyVC : public platform::Screen {
    Q_OBJECT
public:
    explicit MyVC(QWidget* parent = nullptr);

    // The member to show when opened for another user (an author's page); unset for the tab root.
    void setUid(const QString& uid) { m_uid = uid; }
    void setTargetusername(const QString& name) { m_targetusername = name; }
    QString uid() const { return m_uid; }
    QString targetusername() const { return m_targetusername; }

private:
    QString m_uid;
    QString m_targetusername;
};
