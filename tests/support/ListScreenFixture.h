#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "ScreenFixture.h"

class PagedListCore;
class QAbstractButton;

namespace platform {
class TableView;
} // namespace platform

// What the list screens' tests add to the screen fixture: the footer's button and row ids.
class ListScreenFixture : public ScreenFixture {
public:
    // The "查看更多" button under the table's rows, or null.
    static QAbstractButton* moreButton(platform::TableView* table);
    static QStringList idRange(int from, int to);
    // One field of each row, in order: idsOf(list, &Item::id).
    template <typename Rows, typename Field> static QStringList idsOf(const Rows& rows, Field field) {
        QStringList ids;
        for (const auto& row : rows)
            ids << row.*field;
        return ids;
    }
};

// Runs `action` and returns once `loads` loads of `list` have ended and none is under way.
void endLoads(const PagedListCore* list, const std::function<void()>& action, int loads = 1);
