#include "app/home/ViewController.h"

ViewController::ViewController(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("ViewController"));
    setTitle(QStringLiteral("岚川在线"));
    tabBarItem() = {QStringLiteral("tabbar_home_g"), QStringLiteral("首页")};
}
