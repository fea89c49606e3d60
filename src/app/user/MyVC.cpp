#include "app/user/MyVC.h"

MyVC::MyVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MyVC"));
    setTitle(QStringLiteral("我的"));
    tabBarItem() = {QStringLiteral("tabbar_my_g"), title()};
}
