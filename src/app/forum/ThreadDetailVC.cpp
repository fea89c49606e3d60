/*
 * Builds the forum variant of the thread reader. forThread makes a reader with no parent, sets its
 * title, tid and fid in that order, and returns it.
 */
#include "app/forum/ThreadDetailVC.h"

ThreadDetailVC::ThreadDetailVC(QWidget* parent)
    : ThreadReader(ReaderVariant::Forum, parent) {
    setObjectName(QStringLiteral("ThreadDetailVC"));
}

ThreadDetailVC* ThreadDetailVC::forThread(const QString& tid, const QString& title, const QString& fid) {
    auto* reader = new ThreadDetailVC;
    reader->setTitle(title);
    reader->setTid(tid);
    reader->setFid(fid);
    return reader;
}
