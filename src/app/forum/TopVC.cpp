#include "app/forum/TopVC.h"

TopVC::TopVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TopVC"));
    setTitle(QStringLiteral("热贴"));
    tabBarItem() = {QStringLiteral("tabbar_top_g"), title()};
}
