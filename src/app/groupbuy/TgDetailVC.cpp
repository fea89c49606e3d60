#include "app/groupbuy/TgDetailVC.h"

TgDetailVC::TgDetailVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgDetailVC"));
}
