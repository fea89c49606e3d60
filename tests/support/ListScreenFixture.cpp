/*
 * Helpers for list screen tests: find the footer's load-more button, build id lists, and run an
 * action while waiting for a paged list's loads to finish.
 */
#include "ListScreenFixture.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

#include "common/PagedList.h"
#include "platform/views/TableView.h"

QAbstractButton* ListScreenFixture::moreButton(platform::TableView* table) {
    QWidget* footer = table ? table->tableFooterView() : nullptr;
    return footer ? footer->findChild<QAbstractButton*>(QStringLiteral("loadMoreButton")) : nullptr;
}

// Includes both ends; returns an empty list when from is greater than to.
QStringList ListScreenFixture::idRange(int from, int to) {
    QStringList ids;
    for (int id = from; id <= to; ++id)
        ids << QString::number(id);
    return ids;
}

void endLoads(const PagedListCore* list, const std::function<void()>& action, int loads) {
    // The spy is attached before the action runs, so a load that ends during the action still
    // counts.
    QSignalSpy ended(list, &PagedListCore::loadEnded);
    action();
    QTRY_VERIFY(ended.count() >= loads && !list->isLoading());
}
