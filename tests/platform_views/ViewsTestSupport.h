#pragma once

// Shared by the table and pull-to-refresh tests: a data source with a per-row control, and finger
// gestures made of real mouse events.

#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <functional>

namespace viewstest {

using platform::IndexPath;
using platform::TableView;
using platform::TableViewCell;

// A row with its own control, as list screens have (a check box here).
class CheckCell : public TableViewCell {
public:
    explicit CheckCell(const QString& identifier)
        : TableViewCell(Style::Subtitle, identifier)
        , m_check(new QCheckBox(QStringLiteral("mark"), contentView())) {
        m_check->setObjectName(QStringLiteral("check"));
        m_check->setGeometry(220, 5, 80, 30);
    }
    QCheckBox* check() const { return m_check; }
    int resets() const { return m_resets; }

    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        m_check->setChecked(false);
        ++m_resets;
    }

private:
    QCheckBox* m_check;
    int m_resets = 0;
};

// Rows per section, optional titles and heights; records what the table tells its delegate.
class Rows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    QList<int> rows{10000};
    QStringList titles;
    std::function<qreal(const IndexPath&)> height; // null: the default height
    int cellsCreated = 0;
    int cellsDequeued = 0;
    int scrolls = 0;
    int dragBegins = 0;
    QList<bool> dragEnds;
    QList<IndexPath> selections;

    int numberOfSections(TableView*) override { return int(rows.size()); }
    int numberOfRows(TableView*, int section) override { return rows.value(section); }
    QString titleForHeader(TableView*, int section) override { return titles.value(section); }

    TableViewCell* cellForRow(TableView* table, const IndexPath& path) override {
        auto* cell = static_cast<CheckCell*>(table->dequeueReusableCell(QStringLiteral("row")));
        if (cell) {
            ++cellsDequeued;
        } else {
            cell = new CheckCell(QStringLiteral("row"));
            ++cellsCreated;
        }
        cell->textLabel()->setText(label(path));
        return cell;
    }

    qreal heightForRow(TableView* table, const IndexPath& path) override {
        return height ? height(path) : TableViewDelegate::heightForRow(table, path);
    }
    void didSelectRow(TableView*, const IndexPath& path) override { selections.append(path); }
    void didScroll(TableView*) override { ++scrolls; }
    void willBeginDragging(TableView*) override { ++dragBegins; }
    void didEndDragging(TableView*, bool willDecelerate) override { dragEnds.append(willDecelerate); }

    static QString label(const IndexPath& path) { return QStringLiteral("%1.%2").arg(path.section).arg(path.row); }
};

// A finger on the table: press, move in steps, release; events carry QTest's advancing timestamps.
inline void press(QWidget* target, QPoint at) {
    QTest::mousePress(target, Qt::LeftButton, {}, at);
}

inline void moveTo(QWidget* target, QPoint from, QPoint to, int steps = 10) {
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(target, from + (to - from) * i / steps);
    }
}

inline void release(QWidget* target, QPoint at) {
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

inline void drag(QWidget* target, QPoint from, QPoint to) {
    press(target, from);
    moveTo(target, from, to);
    release(target, to);
}

} // namespace viewstest
