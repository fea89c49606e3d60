#include "app/groupbuy/MoreBindTgVC.h"

#include <QLabel>

#include "app/groupbuy/TgDetailCell.h"

MoreBindTgVC::MoreBindTgVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MoreBindTgVC"));
    setTitle(QStringLiteral("绑定团购帐号"));
    tg::setScreenBackground(this);
}

void MoreBindTgVC::viewDidLoad() {
    QLabel* label = tg::makeLabel(this, QStringLiteral("bindingPending"), 15, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    label->setGeometry(20, 30, 280, 60);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QStringLiteral("团购帐号绑定即将开放,敬请期待。"));
}
