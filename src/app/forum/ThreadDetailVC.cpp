#include "app/forum/ThreadDetailVC.h"

ThreadDetailVC::ThreadDetailVC(QWidget* parent)
    : ThreadReader(ReaderVariant::Forum, parent) {
    setObjectName(QStringLiteral("ThreadDetailVC"));
}
