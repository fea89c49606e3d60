#include "app/more/MoreVC.h"

MoreVC::MoreVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MoreVC"));
    setTitle(QStringLiteral("更多"));
    tabBarItem() = {QStringLiteral("tabbar_more_g"), title()};
}
