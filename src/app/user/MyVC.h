#pragma once

#include <QPointer>

#include "app/account/BaseAccontContainer.h"
#include "platform/ui/Screen.h"

class QLabel;

// Root of the "我的" tab. Until the user centre is here it offers the login: its right bar item
// "登录" presents the login container, and its title shows the logged-in user's name.
class MyVC : public platform::Screen, public BaseAccountInterfaceDelegate {
    Q_OBJECT
public:
    explicit MyVC(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The right bar item: presents the login container.
    void showLogin();
    BaseAccontContainer* container() const { return m_container; }

    void showDidContainer() override;
    void showCancelContainer() override;

    // "我的", or "我的(<name>)" while a user is logged in.
    QString titleViewText() const;

    // An author's page: the member's id and name, titled "查看<name>的信息".
    static MyVC* memberPage(const QString& uid, const QString& name);

    // The member to show when opened for another user (an author's page); unset for the tab root.
    void setUid(const QString& uid) { m_uid = uid; }
    void setTargetusername(const QString& name) { m_targetusername = name; }
    QString uid() const { return m_uid; }
    QString targetusername() const { return m_targetusername; }

private:
    void refreshTitle();

    QString m_uid;
    QString m_targetusername;

    QPointer<BaseAccontContainer> m_container;
    QLabel* m_titleLabel = nullptr;
};
