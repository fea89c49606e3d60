#include "app/forum/ForumVC.h"

ForumVC::ForumVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("ForumVC"));
    setTitle(QStringLiteral("论坛"));
    tabBarItem() = {QStringLiteral("tabbar_bbs_g"), title()};
}
