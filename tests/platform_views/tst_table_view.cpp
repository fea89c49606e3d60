// The table: which rows get widgets, reuse, geometry of rows, sections, header and footer, scrolling by
// finger and wheel, and selection.

#include "ViewsTestSupport.h"

#include "platform/views/ImageView.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace viewstest;
using platform::ImageView;

namespace {

// The view size every test shows its table at and computes expected offsets from.
constexpr int kWidth = 320;
constexpr int kHeight = 480;

// Rows that intersect the visible part widened by the preload margin, found by walking every row.
QList<IndexPath> rowsInWindow(const QList<qreal>& heights, qreal offset, qreal viewHeight) {
    QList<IndexPath> paths;
    qreal top = 0;
    for (int r = 0; r < heights.size(); ++r) {
        const qreal bottom = top + heights[r];
        // Both comparisons are strict, so a row whose edge only touches the widened window is left
        // out. Only section 0 is walked, and no table header is assumed. Callers with a header
        // shift the offset by the header's height.
        if (bottom > offset - TableView::kPreloadMargin && top < offset + viewHeight + TableView::kPreloadMargin) {
            paths.append({0, r});
        }
        top = bottom;
    }
    return paths;
}

QList<qreal> uniform(int count, qreal height) {
    return QList<qreal>(count, height);
}

// A failed QVERIFY here returns from this helper only; the calling test carries on.
void showTable(TableView& table, Rows& rows) {
    table.resize(kWidth, kHeight);
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
}

// Counts its layouts, so a test sees how often a change lays the cell out.
class CountingCell : public TableViewCell {
public:
    int layouts = 0;
    void layOut() { layoutContent(); }

protected:
    void layoutContent() override {
        ++layouts;
        TableViewCell::layoutContent();
    }
};

// A screen as list screens are: it owns its table and its rows and is the table's data source and delegate.
class ListScreen : public QWidget, public Rows {
public:
    ListScreen() {
        resize(kWidth, kHeight);
        table = new TableView(TableView::Style::Plain, this);
        table->setGeometry(rect());
        table->setDataSource(this);
        table->setDelegate(this);
    }
    TableView* table = nullptr;
};

CheckCell* checkCell(TableView& table, const IndexPath& path) {
    // Null both when the row has no cell and when its cell is not a CheckCell.
    return dynamic_cast<CheckCell*>(table.cellForRow(path));
}

} // namespace

class TableViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tenThousandRowsBuildOnlyVisibleCells();
    void scrolledOutCellsAreReusedAndReset();
    void wheelScrollingKeepsTheWidgetCountBounded();
    void variableHeights_data();
    void variableHeights();
    void headerAndFooterViews();
    void sections_data();
    void sections();
    void plainSectionHeaderStaysOnTop();
    void detachedDataSourceShowsNoRowsAndReportsNoScrolls();
    void tapOnRowSelectsIt();
    void dragDoesNotSelect();
    void dragStartingOnARowControlScrollsTheList();
    void selectRowProgrammatically();
    void scrollToBottom_data();
    void scrollToBottom();
    void scrollToRow_data();
    void scrollToRow();
    void dragFollowsFingerAndBouncesBack();
    void wheelStaysWithinContent();
    void reloadWithFewerRowsClampsOffsetAndDropsSelection();
    void cellPrepareForReuseResetsRowState();
    void backgroundColour_data();
    void backgroundColour();
    void hiddenImageLaysOutOncePerChange();
    void dataSourceOrDelegateDestroyedFirst_data();
    void dataSourceOrDelegateDestroyedFirst();
    void screenDestroyedWhileItsTableCoasts();
    void appendingKeepsTheCellsOnScreen();
    void appendingMovesLaterSections_data();
    void appendingMovesLaterSections();
    void appendingWhatIsNoAppendReloads_data();
    void appendingWhatIsNoAppendReloads();
    void changedHeightsKeepTheFirstRowOnScreen_data();
    void changedHeightsKeepTheFirstRowOnScreen();
};

void TableViewTest::tenThousandRowsBuildOnlyVisibleCells() {
    Rows rows;
    TableView table;
    showTable(table, rows);

    QCOMPARE(table.numberOfSections(), 1);
    QCOMPARE(table.numberOfRows(0), 10000);
    // The default Rows gives 10000 rows of 44 points in one section.
    QCOMPARE(table.contentHeight(), 10000 * 44.0);

    const QList<IndexPath> first = rowsInWindow(uniform(10000, 44), 0, kHeight);
    QCOMPARE(table.indexPathsForVisibleRows(), first);
    // Only the rows in the window have cell widgets; no cell exists for rows outside it.
    QCOMPARE(table.findChildren<TableViewCell*>().size(), first.size());
    QCOMPARE(rows.cellsCreated, int(first.size()));
    QVERIFY(!table.cellForRow({0, 5000}));
    for (const IndexPath& path : first) {
        TableViewCell* cell = table.cellForRow(path);
        QVERIFY(cell);
        QCOMPARE(cell->textLabel()->text(), Rows::label(path));
        QCOMPARE(cell->geometry().top(), path.row * 44);
        QCOMPARE(cell->geometry().height(), 43); // one point left for the separator line
        QCOMPARE(table.indexPathForCell(cell), path);
    }

    // Far down: every cell that scrolled out serves a new row; new cells only for the extra rows.
    const qreal offset = 44 * 5000 + 10;
    table.setContentOffset(offset);
    const QList<IndexPath> middle = rowsInWindow(uniform(10000, 44), offset, kHeight);
    QCOMPARE(table.indexPathsForVisibleRows(), middle);
    // Every cell built for the first window is dequeued again for the far rows. Cells are created
    // new only for the extra rows of the middle window. At offset 220010, row 5000 is cut by 10
    // points at the top, which can add a row.
    QCOMPARE(rows.cellsDequeued, int(first.size()));
    QCOMPARE(rows.cellsCreated, int(middle.size()));
    QCOMPARE(table.findChildren<TableViewCell*>().size(), middle.size());
    // Labels read "section.row", here row 5000 of section 0.
    QCOMPARE(table.cellForRow({0, 5000})->textLabel()->text(), QStringLiteral("0.5000"));
    QCOMPARE(table.cellForRow({0, 5000})->geometry().top(), -10);
    QVERIFY(!table.cellForRow({0, 0}));
}

void TableViewTest::scrolledOutCellsAreReusedAndReset() {
    Rows rows;
    TableView table;
    showTable(table, rows);

    CheckCell* cell = checkCell(table, {0, 0});
    QVERIFY(cell);
    cell->check()->setChecked(true);
    // resets counts the cell's resets; one more after the scroll shows it was reset exactly once
    // on reuse.
    const int resets = cell->resets();
    // Goes null if the table deletes the cell instead of reusing it.
    QPointer<TableViewCell> guard(cell);

    table.setContentOffset(44 * 100);

    QVERIFY(guard);
    const IndexPath now = table.indexPathForCell(cell);
    // Row 90 and below allows for the preload margin above the rows shown at offset 4400, which
    // starts at row 100.
    QVERIFY2(now.isValid() && now.row >= 90, "the cell of row 0 serves a row further down");
    QCOMPARE(cell->resets(), resets + 1);
    QVERIFY(!cell->check()->isChecked());
    QCOMPARE(cell->textLabel()->text(), Rows::label(now));

    // Back at the top, row 0 gets a fresh-state cell too: the mark lived in the widget only.
    table.setContentOffset(0);
    QVERIFY(!checkCell(table, {0, 0})->check()->isChecked());
}

void TableViewTest::wheelScrollingKeepsTheWidgetCountBounded() {
    Rows rows;
    TableView table;
    showTable(table, rows);

    // 300 notches of -120 scroll down; the offset check requires more than 44 points per notch on
    // average.
    for (int i = 0; i < 300; ++i) {
        const QPointF at(kWidth / 2.0, kHeight / 2.0);
        QWheelEvent wheel(at, table.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&table, &wheel);
    }
    QVERIFY(table.contentOffset() > 44 * 300);
    // The most rows a window of the view's height plus both margins can touch.
    const int bound = int((kHeight + 2 * TableView::kPreloadMargin) / 44) + 2;
    QVERIFY2(rows.cellsCreated <= bound, qPrintable(QString::number(rows.cellsCreated)));
    // Every cell ever created is still a child of the table, so none were deleted and rebuilt.
    QCOMPARE(table.findChildren<TableViewCell*>().size(), rows.cellsCreated);
    QCOMPARE(table.indexPathsForVisibleRows(), rowsInWindow(uniform(10000, 44), table.contentOffset(), kHeight));
}

void TableViewTest::variableHeights_data() {
    QTest::addColumn<qreal>("offset");
    QTest::newRow("top") << qreal(0);
    QTest::newRow("middle") << qreal(1234.5);
    QTest::newRow("near the end") << qreal(9000);
}

void TableViewTest::variableHeights() {
    QFETCH(qreal, offset);
    QList<qreal> heights;
    for (int r = 0; r < 300; ++r) {
        // Heights run from 20 to 64: row 0 is 20, row 1 is 27, row 7 is 20 + 49 % 45 = 24.
        heights.append(20 + (r * 7) % 45);
    }
    Rows rows;
    rows.rows = {int(heights.size())};
    // Captures heights by reference; heights is declared before rows and table, so it outlives
    // both.
    rows.height = [&heights](const IndexPath& path) { return heights[path.row]; };
    TableView table;
    showTable(table, rows);
    table.setContentOffset(offset);

    qreal total = 0;
    QList<qreal> tops;
    for (qreal h : heights) {
        tops.append(total);
        total += h;
    }
    QCOMPARE(table.contentHeight(), total);
    for (int r : {0, 1, 57, 299}) {
        QCOMPARE(table.rectForRow({0, r}), QRectF(0, tops[r], kWidth, heights[r]));
    }
    const QList<IndexPath> expected = rowsInWindow(heights, offset, kHeight);
    QCOMPARE(table.indexPathsForVisibleRows(), expected);
    for (const IndexPath& path : expected) {
        const QRect geometry = table.cellForRow(path)->geometry();
        // Cell edges are rounded from fractional content positions. For a row at 1240 of height 30
        // and offset 1234.5, the top is qRound(5.5) = 6 and the bottom is qRound(35.5) = 36. The
        // height is 36 - 6 - 1 = 29, which leaves one point for the separator and no gap to the
        // next cell.
        const int top = qRound(tops[path.row] - offset);
        QCOMPARE(geometry.top(), top);
        QCOMPARE(geometry.height(), qRound(tops[path.row] + heights[path.row] - offset) - top - 1);
    }
    // Hit testing walks the same rows.
    for (qreal y : {1.0, 100.0, 333.0, 479.0}) {
        const qreal contentY = y + offset;
        int row = -1;
        // Rows do not overlap, so at most one row matches; a y past the content leaves row at -1.
        for (int r = 0; r < tops.size(); ++r) {
            if (contentY >= tops[r] && contentY < tops[r] + heights[r]) {
                row = r;
            }
        }
        QCOMPARE(table.indexPathForRowAt(QPointF(10, y)), (row < 0 ? IndexPath{} : IndexPath{0, row}));
    }
}

void TableViewTest::headerAndFooterViews() {
    Rows rows;
    rows.rows = {3};
    TableView table;
    showTable(table, rows);

    auto* header = new QWidget;
    // Widths given to the header and footer are ignored: both get the table's width, and only
    // their heights count.
    header->resize(10, 100);
    auto* footer = new QWidget;
    footer->resize(10, 50);
    table.setTableHeaderView(header);
    table.setTableFooterView(footer);

    QCOMPARE(table.tableHeaderView(), header);
    QCOMPARE(header->parentWidget(), &table);
    // 100 for the header, 132 for three 44-point rows and 50 for the footer.
    QCOMPARE(table.contentHeight(), 100 + 3 * 44 + 50.0);
    QCOMPARE(header->geometry(), QRect(0, 0, kWidth, 100));
    QCOMPARE(table.rectForRow({0, 0}).top(), 100.0);
    QCOMPARE(table.cellForRow({0, 0})->geometry().top(), 100);
    // The footer starts after the header and the rows: 100 + 3 * 44 = 232.
    QCOMPARE(footer->geometry(), QRect(0, 100 + 132, kWidth, 50));

    table.setContentOffset(30);
    QCOMPARE(header->geometry().top(), -30);
    QCOMPARE(table.cellForRow({0, 0})->geometry().top(), 70);
    QCOMPARE(footer->geometry().top(), 232 - 30);

    // A header that grows pushes the rows down.
    header->resize(kWidth, 150);
    QCOMPARE(table.contentHeight(), 150 + 132 + 50.0);
    QCOMPARE(table.cellForRow({0, 0})->geometry().top(), 120);

    // Replacing deletes the old view.
    QPointer<QWidget> oldHeader(header);
    QPointer<QWidget> oldFooter(footer);
    auto* smaller = new QWidget;
    smaller->resize(10, 20);
    table.setTableHeaderView(smaller);
    table.setTableFooterView(nullptr);
    // QTRY lets the deletion of the replaced views happen on a later event loop turn.
    QTRY_VERIFY(oldHeader.isNull());
    QTRY_VERIFY(oldFooter.isNull());
    QVERIFY(!table.tableFooterView());
    // The new header's 20 points plus the 132 of the rows; there is no footer any more.
    QCOMPARE(table.contentHeight(), 20 + 132.0);
    QCOMPARE(table.rectForRow({0, 0}).top(), 20.0);
}

void TableViewTest::sections_data() {
    QTest::addColumn<TableView::Style>("style");
    QTest::addColumn<QRectF>("firstRowOfLastSection");
    QTest::addColumn<QRectF>("lastHeader");
    QTest::addColumn<qreal>("contentHeight");

    // Rows 2, 0, 3; titles on the first and last sections (22 points each).
    QTest::newRow("plain") << TableView::Style::Plain << QRectF(0, 132, 320, 44) << QRectF(0, 110, 320, 22)
                           << qreal(264);
    // Grouped: a 10-point gap above every section and below the last, rows inset by 10 on both sides.
    QTest::newRow("grouped") << TableView::Style::Grouped << QRectF(10, 162, 300, 44) << QRectF(0, 140, 320, 22)
                             << qreal(304);
}

void TableViewTest::sections() {
    QFETCH(TableView::Style, style);
    QFETCH(QRectF, firstRowOfLastSection);
    QFETCH(QRectF, lastHeader);
    QFETCH(qreal, contentHeight);

    Rows rows;
    rows.rows = {2, 0, 3};
    rows.titles = {QStringLiteral("A <b>bold</b>"), QString(), QStringLiteral("C")};
    TableView table(style);
    showTable(table, rows);

    QCOMPARE(table.numberOfSections(), 3);
    QCOMPARE(table.numberOfRows(0), 2);
    QCOMPARE(table.numberOfRows(1), 0);
    QCOMPARE(table.numberOfRows(2), 3);
    // A section past the last reports 0 rows instead of failing.
    QCOMPARE(table.numberOfRows(3), 0);
    QCOMPARE(table.rectForRow({2, 0}), firstRowOfLastSection);
    QCOMPARE(table.rectForHeader(2), lastHeader);
    QCOMPARE(table.contentHeight(), contentHeight);
    // The cell is the row's rect made one point shorter for the separator.
    QCOMPARE(table.cellForRow({2, 0})->geometry(), firstRowOfLastSection.toRect().adjusted(0, 0, 0, -1));
    QCOMPARE(table.cellForRow({2, 2})->textLabel()->text(), QStringLiteral("2.2"));

    auto* title = qobject_cast<QLabel*>(table.headerViewForSection(0));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("A <b>bold</b>"));
    // The title's markup is shown as text, not rendered.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QVERIFY(!table.headerViewForSection(1));
    QCOMPARE(table.headerViewForSection(2)->geometry(), lastHeader.toRect());
    // A point on a section header hits no row.
    QCOMPARE(table.indexPathForRowAt(QPointF(50, lastHeader.center().y())), IndexPath{});
}

void TableViewTest::plainSectionHeaderStaysOnTop() {
    Rows rows;
    rows.rows = {20, 20};
    rows.titles = {QStringLiteral("A"), QStringLiteral("B")};
    TableView table;
    showTable(table, rows);
    // Section A: header 0..22, rows 22..902. Section B: header 902..924, rows 924..1804.

    table.setContentOffset(300);
    QCOMPARE(table.headerViewForSection(0)->geometry().top(), 0);

    // B's header comes up and pushes A's out.
    table.setContentOffset(892);
    // A's section ends at 902, so B's header stands 10 below the view's top. It pushes A's
    // 22-point header to 10 - 22 = -12, which is 880 - 892.
    QCOMPARE(table.headerViewForSection(0)->geometry().top(), 880 - 892);
    QCOMPARE(table.headerViewForSection(1)->geometry().top(), 10);

    table.setContentOffset(1000);
    QCOMPARE(table.headerViewForSection(1)->geometry().top(), 0);
    // Once A's section is fully scrolled past, its header view no longer exists.
    QVERIFY(!table.headerViewForSection(0));
}

void TableViewTest::detachedDataSourceShowsNoRowsAndReportsNoScrolls() {
    Rows rows;
    rows.rows = {30};
    TableView table;
    showTable(table, rows);
    QVERIFY(!table.visibleCells().isEmpty());

    // The delegate stays attached; only the rows go.
    table.setDataSource(nullptr);
    QCOMPARE(table.numberOfSections(), 0);
    QCOMPARE(table.numberOfRows(0), 0);
    QVERIFY(table.visibleCells().isEmpty());
    QCOMPARE(table.contentHeight(), 0.0);
    for (TableViewCell* cell : table.findChildren<TableViewCell*>()) {
        // Cells are hidden rather than deleted when the data source goes.
        QVERIFY(!cell->isVisible());
    }

    QSignalSpy scrolled(&table, &TableView::scrolled);
    drag(&table, {160, 100}, {160, 300});
    QTRY_VERIFY(!table.isDecelerating());
    QVERIFY(scrolled.count() > 0); // the empty content still follows the finger and bounces back
    QCOMPARE(table.contentOffset(), 0.0);
    // With no data source, a delegate that is still set hears of no scroll and no drag.
    QCOMPARE(rows.scrolls, 0);
    QCOMPARE(rows.dragBegins, 0);
    QVERIFY(rows.dragEnds.isEmpty());

    // Attached again, the same gesture reaches the delegate.
    table.setDataSource(&rows);
    drag(&table, {160, 100}, {160, 300});
    QTRY_VERIFY(!table.isDecelerating());
    QVERIFY(rows.scrolls > 0);
    QCOMPARE(rows.dragBegins, 1);
    QCOMPARE(rows.dragEnds, QList<bool>{true});
    QCOMPARE(table.numberOfRows(0), 30);
}

void TableViewTest::tapOnRowSelectsIt() {
    Rows rows;
    rows.rows = {30};
    TableView table;
    showTable(table, rows);

    // The press lands on the row's label and reaches the table through the cell.
    TableViewCell* cell = table.cellForRow({0, 2});
    QLabel* label = cell->textLabel();
    // The click goes to the label widget, not to the table.
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());

    QCOMPARE(rows.selections, (QList<IndexPath>{IndexPath{0, 2}}));
    QCOMPARE(table.indexPathForSelectedRow(), (IndexPath{0, 2}));
    QVERIFY(cell->isSelected());
    // The highlight of the press is cleared once the tap completes; only the selection stays.
    QVERIFY(!cell->isHighlighted());

    // y 196 falls in row 4, which spans 176 to 220. Selecting it deselects row 2's cell.
    QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(100, 44 * 4 + 20));
    QCOMPARE(rows.selections.last(), (IndexPath{0, 4}));
    QVERIFY(!cell->isSelected());
    QVERIFY(table.cellForRow({0, 4})->isSelected());
}

void TableViewTest::dragDoesNotSelect() {
    Rows rows;
    rows.rows = {30};
    TableView table;
    showTable(table, rows);

    TableViewCell* cell = table.cellForRow({0, 3});
    const QPoint start(100, 44 * 3 + 20);
    press(&table, start);
    // A press alone highlights the row under the finger.
    QVERIFY(cell->isHighlighted());
    moveTo(&table, start, start + QPoint(0, -100));
    QVERIFY(table.isDragging());
    // Becoming a drag clears the highlight, so the release selects nothing.
    QVERIFY(!cell->isHighlighted());
    release(&table, start + QPoint(0, -100));

    QVERIFY(rows.selections.isEmpty());
    QVERIFY(!table.indexPathForSelectedRow().isValid());
}

void TableViewTest::dragStartingOnARowControlScrollsTheList() {
    Rows rows;
    rows.rows = {100};
    TableView table;
    showTable(table, rows);

    // A plain tap belongs to the control, not to the row.
    QCheckBox* box = checkCell(table, {0, 3})->check();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QVERIFY(box->isChecked());
    QVERIFY(rows.selections.isEmpty());

    // A finger that goes down on the control and moves scrolls the list; the control lets go unclicked.
    // Points are kept on the screen while the control moves with the content under the finger.
    const QPoint start = box->mapToGlobal(box->rect().center());
    QTest::mousePress(box, Qt::LeftButton, {}, box->mapFromGlobal(start));
    QVERIFY(box->isDown());
    for (int i = 1; i <= 10; ++i) {
        // Each point is taken from the global start again, since the box moves up with the
        // content.
        QTest::mouseMove(box, box->mapFromGlobal(start - QPoint(0, 15 * i)));
    }
    QVERIFY(table.isDragging());
    QVERIFY(!box->isDown());
    // Ten moves of 15 make 150 points, but the content moved only 135: the first 15 went on
    // telling the drag from a tap.
    QCOMPARE(table.contentOffset(), 15.0 * 9);
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFromGlobal(start - QPoint(0, 150)));
    QVERIFY(!table.isDragging());
    // The release after the drag leaves the box as it was, so it did not toggle.
    QVERIFY(box->isChecked());
    QVERIFY(rows.selections.isEmpty());
    QCOMPARE(rows.dragBegins, 1);
    QCOMPARE(rows.dragEnds.size(), 1);
    QTRY_VERIFY(!table.isDecelerating());
}

void TableViewTest::selectRowProgrammatically() {
    Rows rows;
    rows.rows = {100};
    TableView table;
    showTable(table, rows);

    table.selectRow({0, 5});
    QCOMPARE(rows.selections, (QList<IndexPath>{IndexPath{0, 5}}));
    QVERIFY(table.cellForRow({0, 5})->isSelected());

    // Paths past the last row or section are ignored without any call to the delegate.
    table.selectRow({0, 100}); // no such row
    table.selectRow({1, 0});
    QCOMPARE(rows.selections.size(), 1);
    QCOMPARE(table.indexPathForSelectedRow(), (IndexPath{0, 5}));

    // A row off screen keeps its selection until its cell appears.
    table.selectRow({0, 80});
    // Selecting a row off screen deselects the cell on screen at once, though the new row has no
    // cell yet.
    QVERIFY(!table.cellForRow({0, 5})->isSelected());
    // Not animated, so the offset and the cells are up to date when the call returns.
    table.scrollToRow({0, 80}, TableView::ScrollPosition::Top, false);
    QVERIFY(table.cellForRow({0, 80})->isSelected());
    QVERIFY(!table.cellForRow({0, 81})->isSelected());

    table.deselectRow({0, 80});
    QVERIFY(!table.indexPathForSelectedRow().isValid());
    QVERIFY(!table.cellForRow({0, 80})->isSelected());
}

void TableViewTest::scrollToBottom_data() {
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<qreal>("offset");
    // 50 rows of 44 make 2200 points; the bottom offset is 2200 - 480 = 1720. Three rows are
    // shorter than the view, so the offset stays 0.
    QTest::newRow("long, at once") << 50 << false << qreal(50 * 44 - kHeight);
    QTest::newRow("long, animated") << 50 << true << qreal(50 * 44 - kHeight);
    QTest::newRow("shorter than the view") << 3 << false << qreal(0);
}

void TableViewTest::scrollToBottom() {
    QFETCH(int, rowCount);
    QFETCH(bool, animated);
    QFETCH(qreal, offset);
    Rows rows;
    rows.rows = {rowCount};
    TableView table;
    showTable(table, rows);

    table.scrollToBottom(animated);
    // QTRY allows for the animated row, which arrives over later event loop turns.
    QTRY_COMPARE(table.contentOffset(), offset);
    TableViewCell* last = table.cellForRow({0, rowCount - 1});
    QVERIFY(last);
    // The last cell lies wholly inside the view.
    QVERIFY(table.rect().contains(last->geometry()));
    QCOMPARE(last->textLabel()->text(), Rows::label({0, rowCount - 1}));
}

void TableViewTest::scrollToRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<TableView::ScrollPosition>("position");
    QTest::addColumn<qreal>("offset");
    QTest::newRow("top") << 20 << TableView::ScrollPosition::Top << qreal(20 * 44);
    // Middle centres row 20 (top 880, half of 44 added) in the 480-point view: 902 - 240 = 662.
    QTest::newRow("middle") << 20 << TableView::ScrollPosition::Middle << qreal(20 * 44 + 22 - kHeight / 2);
    // Bottom puts row 20's bottom, 924, at the view's bottom: 924 - 480 = 444.
    QTest::newRow("bottom") << 20 << TableView::ScrollPosition::Bottom << qreal(21 * 44 - kHeight);
    // None leaves a row that is already fully shown where it is; for a row below the view it acts
    // as Bottom.
    QTest::newRow("none, already shown") << 2 << TableView::ScrollPosition::None << qreal(0);
    QTest::newRow("none, below") << 20 << TableView::ScrollPosition::None << qreal(21 * 44 - kHeight);
    // Row 99 cannot reach the top: the offset stops at the end, 4400 - 480 = 3920.
    QTest::newRow("top, clamped at the end") << 99 << TableView::ScrollPosition::Top << qreal(100 * 44 - kHeight);
}

void TableViewTest::scrollToRow() {
    QFETCH(int, row);
    QFETCH(TableView::ScrollPosition, position);
    QFETCH(qreal, offset);
    Rows rows;
    rows.rows = {100};
    TableView table;
    showTable(table, rows);

    table.scrollToRow({0, row}, position, false);
    // A plain compare is enough, since the scroll is not animated.
    QCOMPARE(table.contentOffset(), offset);
    QVERIFY(table.cellForRow({0, row}));
}

void TableViewTest::dragFollowsFingerAndBouncesBack() {
    Rows rows;
    rows.rows = {50};
    TableView table;
    showTable(table, rows);
    QSignalSpy started(&table, &TableView::dragStarted);
    QSignalSpy released(&table, &TableView::dragReleased);

    // Up by 200 points after the few that tell a drag from a tap: the content follows exactly.
    press(&table, {160, 400});
    // The 7 points of the first step only start the drag, so the following 200 points of finger
    // move the content by exactly 200.
    moveTo(&table, {160, 400}, {160, 393}, 1);
    QVERIFY(table.isDragging());
    QCOMPARE(started.count(), 1);
    QCOMPARE(rows.dragBegins, 1);
    moveTo(&table, {160, 393}, {160, 193});
    QCOMPARE(table.contentOffset(), 200.0);
    release(&table, {160, 193});
    QVERIFY(!table.isDragging());
    QCOMPARE(released.count(), 1);
    QCOMPARE(rows.dragEnds.size(), 1);
    QTRY_VERIFY(!table.isDecelerating());
    // Momentum after the release may move the content further, but only within the content's
    // range.
    QVERIFY(table.contentOffset() >= 0 && table.contentOffset() <= table.maximumContentOffset());

    // Past the top: the content follows with resistance, then returns to the top.
    table.setContentOffset(0);
    press(&table, {160, 100});
    moveTo(&table, {160, 100}, {160, 107}, 1);
    moveTo(&table, {160, 107}, {160, 307});
    // The resistance past the top lets 200 points of finger move the content more than 20 and less
    // than 200.
    QVERIFY(table.contentOffset() < -20);
    QVERIFY(table.contentOffset() > -200);
    release(&table, {160, 307});
    QCOMPARE(rows.dragEnds.last(), true);
    QTRY_COMPARE(table.contentOffset(), 0.0);

    // Past the bottom likewise.
    table.scrollToBottom(false);
    const qreal bottom = table.maximumContentOffset();
    // Dragging up 300 from the end goes past it; once the content settles it is back at the end.
    drag(&table, {160, 400}, {160, 100});
    QTRY_VERIFY(!table.isDecelerating());
    QCOMPARE(table.contentOffset(), bottom);
    QVERIFY(table.cellForRow({0, 49}));
}

void TableViewTest::wheelStaysWithinContent() {
    Rows rows;
    rows.rows = {20};
    TableView table;
    showTable(table, rows);
    auto wheel = [&table](int delta) {
        const QPointF at(100, 100);
        QWheelEvent event(at, table.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&table, &event);
    };

    wheel(120);
    // A wheel up at the top does not pull the content past it.
    QCOMPARE(table.contentOffset(), 0.0);
    wheel(-120);
    QVERIFY(table.contentOffset() > 0);
    for (int i = 0; i < 50; ++i) {
        wheel(-120);
    }
    // 51 notches in all stop at the end: 20 * 44 - 480 = 400.
    QCOMPARE(table.contentOffset(), 20 * 44.0 - kHeight);
}

void TableViewTest::reloadWithFewerRowsClampsOffsetAndDropsSelection() {
    Rows rows;
    TableView table;
    showTable(table, rows);
    // With the default 10000 rows, the offset is 220000.
    table.setContentOffset(44 * 5000);
    table.selectRow({0, 5001});

    rows.rows = {3};
    table.reloadData();

    QCOMPARE(table.numberOfRows(0), 3);
    // Three rows (132 points) fit in the view, so the offset drops to 0.
    QCOMPARE(table.contentOffset(), 0.0);
    QCOMPARE(table.indexPathsForVisibleRows(), (QList<IndexPath>{{0, 0}, {0, 1}, {0, 2}}));
    // The reload drops the selection; row 5001 no longer exists in any case.
    QVERIFY(!table.indexPathForSelectedRow().isValid());
    QCOMPARE(table.cellForRow({0, 1})->textLabel()->text(), QStringLiteral("0.1"));
}

void TableViewTest::cellPrepareForReuseResetsRowState() {
    TableViewCell cell(TableViewCell::Style::Value1, QStringLiteral("c"));
    cell.resize(320, 44);
    // The cell is checked on its own, outside any table.
    cell.show(); // as in a table: a hidden widget hears of its new size only once shown
    QCOMPARE(cell.reuseIdentifier(), QStringLiteral("c"));
    QCOMPARE(cell.textLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(cell.detailTextLabel()->textFormat(), Qt::PlainText);

    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    cell.textLabel()->setText(QStringLiteral("<i>title</i>"));
    cell.detailTextLabel()->setText(QStringLiteral("detail"));
    cell.imageView()->setImage(dot);
    cell.setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    cell.setSelected(true);
    cell.setHighlighted(true);
    // Posted events are flushed so any layout the changes posted has run before geometry is read.
    QApplication::sendPostedEvents();
    // The image takes room on the left; the text moves right of it.
    QVERIFY(cell.imageView()->isVisibleTo(&cell));
    QVERIFY(cell.textLabel()->geometry().left() > cell.imageView()->geometry().right());
    QVERIFY(cell.contentView()->width() < cell.width()); // the accessory's place

    cell.prepareForReuse();
    QVERIFY(cell.textLabel()->text().isEmpty());
    QVERIFY(cell.detailTextLabel()->text().isEmpty());
    QVERIFY(cell.imageView()->displayedImage().isNull());
    QVERIFY(cell.imageView()->imageUrl().isEmpty());
    QCOMPARE(cell.accessory(), TableViewCell::Accessory::None);
    QVERIFY(!cell.isSelected());
    QVERIFY(!cell.isHighlighted());
    // With the accessory gone, the content view takes the cell's full width again.
    QCOMPARE(cell.contentView()->width(), cell.width());

    // A background view covers the whole cell, under the content, and stays across reuse.
    auto* background = new QWidget;
    cell.setBackgroundView(background);
    cell.resize(300, 60);
    QCOMPARE(background->geometry(), QRect(0, 0, 300, 60));
    // Among siblings an earlier child is painted below later ones, so the background sits under
    // the content.
    QVERIFY(cell.children().indexOf(background) < cell.children().indexOf(cell.contentView()));
    cell.prepareForReuse();
    QCOMPARE(cell.backgroundView(), background);
}

void TableViewTest::backgroundColour_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("opaque") << QColor(Qt::blue) << QColor(Qt::blue);
    // A fully transparent table shows its parent's red.
    QTest::newRow("transparent") << QColor(Qt::transparent) << QColor(Qt::red);
    // Blue at alpha 128 over red: red 255 * 127 / 255 = 127, blue 255 * 128 / 255 = 128, green 0.
    QTest::newRow("half transparent") << QColor(0, 0, 255, 128) << QColor(127, 0, 128);
}

void TableViewTest::backgroundColour() {
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    QWidget parent;
    parent.resize(kWidth, kHeight);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::red);
    parent.setPalette(palette);
    TableView table(TableView::Style::Plain, &parent);
    table.setGeometry(0, 0, kWidth, kHeight);
    table.setBackgroundColor(background);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // The window's pixels, as composed on screen: the table has no rows, so only its background shows.
    const QImage shot = parent.grab().toImage();
    const QColor pixel = shot.pixelColor(kWidth / 2, kHeight / 2);
    // A tolerance of 2 on red and blue allows for blending rounding; green has to be exactly 0.
    QVERIFY2(qAbs(pixel.red() - expected.red()) <= 2 && pixel.green() == expected.green() &&
                 qAbs(pixel.blue() - expected.blue()) <= 2,
             qPrintable(pixel.name()));
}

void TableViewTest::hiddenImageLaysOutOncePerChange() {
    CountingCell cell;
    cell.resize(kWidth, 44);
    // Layouts while the image is hidden must not add more reactions to the image's changes.
    for (int i = 0; i < 5; ++i)
        cell.layOut();
    // Zeroed after the warm-up, so only layouts caused by setImage count.
    cell.layouts = 0;
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    cell.imageView()->setImage(picture);
    QCOMPARE(cell.layouts, 1);
    // Setting an image also shows the image view.
    QVERIFY(!cell.imageView()->isHidden());
}

void TableViewTest::dataSourceOrDelegateDestroyedFirst_data() {
    QTest::addColumn<bool>("dataSourceGoes");
    QTest::addColumn<bool>("delegateGoes");
    QTest::newRow("data source") << true << false;
    QTest::newRow("delegate") << false << true;
    // One Rows object is both data source and delegate, and both go with it.
    QTest::newRow("both, one object") << true << true;
}

// The table lets go of what is destroyed before it, and asks it nothing afterwards.
void TableViewTest::dataSourceOrDelegateDestroyedFirst() {
    QFETCH(bool, dataSourceGoes);
    QFETCH(bool, delegateGoes);
    // Held in a unique_ptr so the test can destroy it in the middle with reset.
    auto rows = std::make_unique<Rows>();
    rows->rows = {100};
    // 30-point rows differ from the kept object's default of 44, so the row height shows which
    // object the table asks.
    rows->height = [](const IndexPath&) { return 30.0; };
    Rows kept;
    kept.rows = {100};
    TableView table;
    table.resize(kWidth, kHeight);
    table.setDataSource(dataSourceGoes ? rows.get() : &kept);
    table.setDelegate(delegateGoes ? rows.get() : &kept);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Scrolled to 300, so cells exist when the object goes.
    table.setContentOffset(300);
    QVERIFY(!table.visibleCells().isEmpty());

    rows.reset();
    QCOMPARE(table.dataSource(), dataSourceGoes ? nullptr : &kept);
    QCOMPARE(table.delegate(), delegateGoes ? nullptr : &kept);
    // The gesture, the wheel and a new size go on without the object that went.
    drag(&table, {160, 300}, {160, 100});
    // The resize lays the table out again, which must not reach the destroyed object.
    table.resize(kWidth, kHeight - 50);
    QTRY_VERIFY(!table.isDecelerating());
    QCOMPARE(table.numberOfRows(0), dataSourceGoes ? 0 : 100);
    QCOMPARE(table.visibleCells().isEmpty(), dataSourceGoes);
    if (!dataSourceGoes)
        QCOMPARE(table.rectForRow({0, 1}).height(), 44.0); // the default height again
}

// A list screen closed while its list still coasts after a flick: nothing runs on what is gone.
void TableViewTest::screenDestroyedWhileItsTableCoasts() {
    // Allocated with new so it can be deleted while the flick still coasts.
    auto* screen = new ListScreen;
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    // Turns null when the screen's deletion takes the child table with it.
    QPointer<TableView> table(screen->table);
    const QPoint from(160, 400);
    press(table, from);
    // 300 points in three steps is a fast flick, so the release leaves the table decelerating.
    moveTo(table, from, from - QPoint(0, 300), 3);
    release(table, from - QPoint(0, 300));
    QVERIFY(table->isDecelerating());

    delete screen;
    QVERIFY(table.isNull());
    // Whatever the table had queued for later finds nothing to run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Counts the heights the table asks for, row by row.
class CountingRows : public Rows {
public:
    // Every heightForRow call in order, with duplicates if a row is asked twice.
    QList<IndexPath> heightsAsked;
    qreal heightForRow(TableView* table, const IndexPath& path) override {
        heightsAsked.append(path);
        return Rows::heightForRow(table, path);
    }
};

void TableViewTest::appendingKeepsTheCellsOnScreen() {
    CountingRows rows;
    rows.rows = {20};
    // Heights cycle 40, 50, 60 by row % 3.
    rows.height = [](const IndexPath& path) { return 40.0 + path.row % 3 * 10; };
    TableView table;
    showTable(table, rows);
    table.setContentOffset(300);
    table.selectRow({0, 9});
    const QList<TableViewCell*> before = table.visibleCells();
    const QList<IndexPath> pathsBefore = table.indexPathsForVisibleRows();
    const qreal heightBefore = table.contentHeight();
    // The total of cells built and reused; it stays the same only if appending rebuilds no cell.
    const int made = rows.cellsCreated + rows.cellsDequeued;
    // Cleared so that only the heights appendRows asks for are counted.
    rows.heightsAsked.clear();

    rows.rows = {50};
    table.appendRows(0);

    // Only the new rows are measured; the rows on screen keep their cells, rows and selection.
    QList<IndexPath> added;
    for (int r = 20; r < 50; ++r)
        added.append({0, r});
    // Exactly rows 20 to 49 in order: none of the existing 20 rows is measured again.
    QCOMPARE(rows.heightsAsked, added);
    QCOMPARE(table.indexPathsForVisibleRows(), pathsBefore);
    QCOMPARE(table.visibleCells(), before);
    QCOMPARE(rows.cellsCreated + rows.cellsDequeued, made);
    QCOMPARE(table.indexPathForSelectedRow(), (IndexPath{0, 9}));
    QVERIFY(table.cellForRow({0, 9})->isSelected());
    // Appending below leaves the offset at 300.
    QCOMPARE(table.contentOffset(), 300.0);
    qreal expected = heightBefore;
    // The expected height adds the new rows' heights with the same formula as the data source.
    for (int r = 20; r < 50; ++r)
        expected += 40.0 + r % 3 * 10;
    QCOMPARE(table.contentHeight(), expected);
    // The new rows lie where a full reload puts them.
    const QRectF appended = table.rectForRow({0, 49});
    table.reloadData();
    QCOMPARE(table.rectForRow({0, 49}), appended);
    QCOMPARE(table.contentHeight(), expected);
}

void TableViewTest::appendingMovesLaterSections_data() {
    QTest::addColumn<TableView::Style>("style");
    QTest::newRow("plain") << TableView::Style::Plain;
    QTest::newRow("grouped") << TableView::Style::Grouped;
}

void TableViewTest::appendingMovesLaterSections() {
    QFETCH(TableView::Style, style);
    Rows rows;
    rows.rows = {2, 3};
    rows.titles = {QStringLiteral("A"), QStringLiteral("B")};
    TableView table(style);
    showTable(table, rows);
    TableViewCell* laterCell = table.cellForRow({1, 1});
    QVERIFY(laterCell);

    rows.rows = {4, 3};
    table.appendRows(0);
    const QRectF header = table.rectForHeader(1);
    const QRectF later = table.rectForRow({1, 2});
    const qreal content = table.contentHeight();
    QCOMPARE(table.numberOfRows(0), 4);
    // The later section's cell object is kept and moved down, not rebuilt.
    QCOMPARE(table.cellForRow({1, 1}), laterCell);
    QCOMPARE(table.cellForRow({1, 1})->geometry(), table.rectForRow({1, 1}).toRect().adjusted(0, 0, 0, -1));
    QCOMPARE(table.cellForRow({0, 3})->textLabel()->text(), QStringLiteral("0.3"));

    // A full reload lays out the header, rows and content exactly as the append did.
    table.reloadData();
    QCOMPARE(table.rectForHeader(1), header);
    QCOMPARE(table.rectForRow({1, 2}), later);
    QCOMPARE(table.contentHeight(), content);
}

void TableViewTest::appendingWhatIsNoAppendReloads_data() {
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("fewer rows") << QList<int>{3};
    // Section 0 grows from 5 to 8 while a second section also appears, which is more than an
    // append to section 0.
    QTest::newRow("another section") << QList<int>{8, 2};
}

void TableViewTest::appendingWhatIsNoAppendReloads() {
    QFETCH(QList<int>, after);
    Rows rows;
    rows.rows = {5};
    TableView table;
    showTable(table, rows);
    table.selectRow({0, 1});

    rows.rows = after;
    table.appendRows(0);
    QCOMPARE(table.numberOfSections(), int(after.size()));
    for (int s = 0; s < after.size(); ++s)
        QCOMPARE(table.numberOfRows(s), after.at(s));
    // As after a reload: the selection is gone.
    QCOMPARE(table.indexPathForSelectedRow(), IndexPath{});
}

void TableViewTest::changedHeightsKeepTheFirstRowOnScreen_data() {
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<QList<int>>("changed");
    QTest::addColumn<qreal>("newHeight");
    QTest::addColumn<int>("firstOnScreen");
    QTest::addColumn<qreal>("expectedOffset");
    // 100 rows of 50 points under a 30-point header; offset 1030 shows row 20 at the top.
    QTest::newRow("rows above grow") << qreal(1030) << QList<int>{0, 5, 19} << qreal(80) << 20 << qreal(1120);
    QTest::newRow("rows above shrink") << qreal(1030) << QList<int>{0, 5, 19} << qreal(20) << 20 << qreal(940);
    QTest::newRow("rows below change") << qreal(1030) << QList<int>{21, 60} << qreal(120) << 20 << qreal(1030);
    // Row 20 cut in half at the top: its own growth keeps its top where it was.
    QTest::newRow("first row itself") << qreal(1055) << QList<int>{20} << qreal(200) << 20 << qreal(1055);
    QTest::newRow("at the top") << qreal(0) << QList<int>{0, 1, 2} << qreal(90) << 0 << qreal(0);
    // Near the end, rows shrinking below the view pull the offset back to the new end.
    QTest::newRow("end comes up") << qreal(4550) << QList<int>{95, 96, 97, 98, 99} << qreal(10) << 90
                                  << qreal(30 + 95 * 50 + 5 * 10 - kHeight);
}

void TableViewTest::changedHeightsKeepTheFirstRowOnScreen() {
    QFETCH(qreal, offset);
    QFETCH(QList<int>, changed);
    QFETCH(qreal, newHeight);
    QFETCH(int, firstOnScreen);
    QFETCH(qreal, expectedOffset);
    Rows rows;
    rows.rows = {100};
    QHash<int, qreal> heights;
    // Rows not in the hash keep 50 points; rowHeightsChanged reads the new heights through this
    // lambda.
    rows.height = [&heights](const IndexPath& path) { return heights.value(path.row, 50); };
    TableView table;
    auto* header = new QWidget;
    header->resize(kWidth, 30);
    table.setTableHeaderView(header);
    showTable(table, rows);
    table.setContentOffset(offset);
    const int scrolls = rows.scrolls;
    // Row's top relative to the view's top, negative when the row is cut at the top.
    const qreal onScreen = table.rectForRow({0, firstOnScreen}).top() - table.contentOffset();

    QList<IndexPath> paths;
    for (int row : changed) {
        heights.insert(row, newHeight);
        paths.append({0, row});
    }
    table.rowHeightsChanged(paths);

    for (int row : changed)
        QCOMPARE(table.rectForRow({0, row}).height(), newHeight);
    qreal expectedContent = 30;
    for (int r = 0; r < 100; ++r)
        expectedContent += heights.value(r, 50);
    QCOMPARE(table.contentHeight(), expectedContent);
    QCOMPARE(table.contentOffset(), expectedOffset);
    // When the offset is clamped at the end, the first row's place on screen may move, so it is
    // checked only otherwise.
    if (expectedOffset < table.maximumContentOffset())
        QCOMPARE(table.rectForRow({0, firstOnScreen}).top() - table.contentOffset(), onScreen);
    // The cells on screen sit on their rows, as after a reload.
    for (const IndexPath& path : table.indexPathsForVisibleRows())
        QCOMPARE(table.cellForRow(path)->geometry(),
                 table.rectForRow(path).translated(0, -table.contentOffset()).toRect().adjusted(0, 0, 0, -1));
    QCOMPARE(table.indexPathsForVisibleRows(), rowsInWindow(
                                                   [&] {
                                                       QList<qreal> all;
                                                       for (int r = 0; r < 100; ++r)
                                                           all.append(heights.value(r, 50));
                                                       return all;
                                                   }(),
                                                   table.contentOffset() - 30, kHeight));
    // The content under the view did not scroll.
    QCOMPARE(rows.scrolls, scrolls);
}

QTEST_MAIN(TableViewTest)
#include "tst_table_view.moc"
