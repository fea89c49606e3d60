/*
 * A thread reader built in its news variant, with its own object name.
 */
#include "app/news/NewsDetailVC.h"

NewsDetailVC::NewsDetailVC(QWidget* parent)
    : ThreadReader(ReaderVariant::News, parent) {
    setObjectName(QStringLiteral("NewsDetailVC"));
}
