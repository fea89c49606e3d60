// The paged list as its table's data source and delegate: rows shown in the cells bound to them and
// configured from their row, cells taken back for other rows, several kinds of cell in one list, row
// heights, a tap reaching its row, and rows in sections.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <memory>

#include "ListScreenFixture.h"
#include "TableContract.h"
#include "common/PagedList.h"
#include "core/Request.h"
#include "platform/screens/Screen.h"
#include "platform/services/Json.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

using platform::IndexPath;
using platform::TableView;
using platform::TableViewCell;
using Reply = FakePortal::Reply;
using Load = PagedListCore::Load;
namespace json = platform::json;

namespace {

// The key under which each test queues, through m_portal, the reply to the screens' "rows"
// request.
const QString kRows = QStringLiteral("plugin:rows");

struct Row {
    QString id;
    QString text;
};

struct Shelf {
    QString name;
    QList<Row> rows;
};

// Each element of the list, taken through json::list, becomes a Row with its "id" and "text"
// members read as text.
QList<Row> rowsOf(const QJsonValue& list) {
    QList<Row> rows;
    for (const QJsonValue& value : json::list(list))
        rows.append({json::text(json::member(value, QLatin1String("id"))),
                     json::text(json::member(value, QLatin1String("text")))});
    return rows;
}

// One row of a fake reply: row(3) gives id "3" and text 第3行, which the cell tests compare against.
QJsonObject row(int id) {
    return {{"id", QString::number(id)}, {"text", QStringLiteral("第%1行").arg(id)}};
}

// Both ends are included, so rows(1, 3) holds ids 1 to 3 and rows(101, 140) holds forty. The rows
// sit under "activities", beside "status" 1.
Reply rows(int from, int to) {
    QJsonArray list;
    for (int id = from; id <= to; ++id)
        list.append(row(id));
    return Reply::json(QJsonObject{{"status", 1}, {"activities", list}});
}

class RowCell : public TableViewCell {
public:
    static inline const QString kReuseIdentifier = QStringLiteral("RowCell");
    RowCell()
        : TableViewCell(Style::Default, kReuseIdentifier) {}
    // Stays -1 until a configure closure stores the index it was handed, so a test can check which
    // position a cell was set up for.
    int index = -1;
};

class WideCell : public TableViewCell {
public:
    static inline const QString kReuseIdentifier = QStringLiteral("WideCell");
    WideCell()
        : TableViewCell(Style::Default, kReuseIdentifier) {}
};

// No reuse identifier: a new one for every row.
class FreshCell : public TableViewCell {
public:
    FreshCell()
        : TableViewCell(Style::Default) {}
};

// A screen of one list, asking "rows" for its rows; the test binds the cells.
template <typename Item> class ListScreen : public platform::Screen {
public:
    // The list is built without pages, and keepsSelection is passed through for the selection
    // test.
    explicit ListScreen(bool keepsSelection = false)
        : m_list(this, {.tableName = QStringLiteral("rowsTable"), .pages = false, .keepsSelection = keepsSelection}) {
        // The request ignores the load kind and the page number and always asks the same path, so
        // a reload asks for the rows again.
        m_list.setRequest([](Load, int) {
            portal::Request request;
            request.path = portal::endpoint::plugin(QStringLiteral("rows"));
            return std::optional(request);
        });
        // The reply's activities are turned into the Rows the table shows.
        m_list.setRows([](Load, const QJsonValue& reply) { return rowsOf(portal::plugin::activities(reply)); });
    }
    void viewDidLoad() override {
        Screen::viewDidLoad();
        // The first load starts when the view loads, which is why each test queues its reply
        // before the screen is pushed.
        m_list.loadFirst();
    }

    PagedList<Row> m_list;
};

class ShelfScreen : public platform::Screen {
public:
    ShelfScreen()
        : m_list(this, {.tableName = QStringLiteral("shelfTable"), .pages = false}) {
        m_list.setRequest([](Load, int) {
            portal::Request request;
            request.path = portal::endpoint::plugin(QStringLiteral("rows"));
            return std::optional(request);
        });
        // Each element of activities becomes a Shelf with its "name" and the Rows read from its
        // own "rows" list.
        m_list.setRows([](Load, const QJsonValue& reply) {
            QList<Shelf> shelves;
            for (const QJsonValue& value : json::list(portal::plugin::activities(reply)))
                shelves.append({json::text(json::member(value, QLatin1String("name"))),
                                rowsOf(json::member(value, QLatin1String("rows")))});
            return shelves;
        });
        // Shelf::rows gives each section's rows and Shelf::name its header title, so two shelves
        // become two sections.
        m_list.setSections(&Shelf::rows, &Shelf::name);
    }
    void viewDidLoad() override {
        Screen::viewDidLoad();
        m_list.loadFirst();
    }

    // The second type argument is the row type inside each section; cells and taps work on Row,
    // not on Shelf.
    PagedList<Shelf, Row> m_list;
};

QString textOf(TableViewCell* cell) {
    // A null cell gives an empty text, so a missing cell fails the comparison instead of being
    // dereferenced.
    return cell ? cell->textLabel()->text() : QString();
}

} // namespace

class TestListCells : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // Pushes the screen and waits for its first load to end.
    template <typename Screen> Screen* open(Screen* screen) {
        endLoads(&screen->m_list, [this, screen] { stack()->push(screen, false); });
        return screen;
    }

    ListScreen<Row>* openRows(int count, const std::function<void(PagedList<Row>&)>& bind,
                              bool keepsSelection = false) {
        // The reply must be queued before the screen exists, because the first load starts during
        // the push in open.
        m_portal->reply(kRows, rows(1, count));
        auto* screen = new ListScreen<Row>(keepsSelection);
        // Cells are bound before the push so the table finds them when it first asks for rows.
        bind(screen->m_list);
        return open(screen);
    }

    static void bindRowCells(PagedList<Row>& list) {
        // RowCell becomes the cell class; the closure sets the text and the index each time a cell
        // is given a row.
        list.setCells<RowCell>([](RowCell& cell, const Row& row, int index) {
            cell.textLabel()->setText(row.text);
            cell.index = index;
        });
    }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void rowsShowInCellsConfiguredFromTheirRow() {
        auto* screen = openRows(3, bindRowCells);
        TableView* table = screen->m_list.table();
        // The list itself serves as both the table's data source and its delegate.
        QCOMPARE(table->dataSource(), static_cast<platform::TableViewDataSource*>(&screen->m_list));
        QCOMPARE(table->delegate(), static_cast<platform::TableViewDelegate*>(&screen->m_list));
        QCOMPARE(table->numberOfSections(), 1);
        QCOMPARE(table->numberOfRows(0), 3);
        for (int index = 0; index < 3; ++index) {
            auto* cell = dynamic_cast<RowCell*>(table->cellForRow({0, index}));
            QVERIFY(cell);
            QCOMPARE(cell->reuseIdentifier(), RowCell::kReuseIdentifier);
            QCOMPARE(textOf(cell), QStringLiteral("第%1行").arg(index + 1));
            QCOMPARE(cell->index, index);
        }
        // violations returns the table rules that fail; joined, they become the failure message,
        // and an empty list means none fail.
        const QStringList broken = tablecontract::violations(table);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
    }

    // Cells that scrolled out show other rows: made once each, each showing the row it is filed under.
    void cellsAreTakenBackForOtherRows() {
        QSet<TableViewCell*> made;
        // made collects every cell handed to onNewCell; the same cell handed over twice fails the
        // QVERIFY inside the closure.
        auto* screen = openRows(40, [&made](PagedList<Row>& list) {
            list.setCells<RowCell>([](RowCell& cell, const Row& row, int) { cell.textLabel()->setText(row.text); })
                .onNewCell([&made](RowCell& cell) {
                    QVERIFY(!made.contains(&cell));
                    made.insert(&cell);
                });
        });
        TableView* table = screen->m_list.table();
        const qsizetype onScreen = table->visibleCells().size();
        // With fewer than forty rows visible, reaching row 39 needs scrolling, so cells must be
        // reused along the way.
        QVERIFY(onScreen > 0 && onScreen < 40);
        table->scrollToRow({0, 39}, TableView::ScrollPosition::Bottom, false);
        // Waits until the last row has a cell, since the scroll may lay rows out later.
        QTRY_VERIFY(table->cellForRow({0, 39}));
        // Forty rows were shown over time, so fewer than forty cells made shows that cells were
        // taken back.
        QVERIFY2(made.size() < 40, qPrintable(QString::number(made.size())));
        for (const IndexPath& path : table->indexPathsForVisibleRows()) {
            QVERIFY(made.contains(table->cellForRow(path)));
            QCOMPARE(textOf(table->cellForRow(path)), QStringLiteral("第%1行").arg(path.row + 1));
        }
        // New rows in the same cells.
        const qsizetype before = made.size();
        // Forty new rows with ids 101 to 140 replace the old ones on reload.
        m_portal->reply(kRows, rows(101, 140));
        endLoads(&screen->m_list, [screen] { screen->m_list.reload(); });
        // The first visible row, at row r, must now read 第(101+r)行 and not its old text.
        QCOMPARE(textOf(table->cellForRow(table->indexPathsForVisibleRows().first())),
                 QStringLiteral("第%1行").arg(101 + table->indexPathsForVisibleRows().first().row));
        // No cell was made by the reload: the same cells now show the new rows.
        QCOMPARE(made.size(), before);
    }

    // A cell class without a reuse identifier gives every row a cell of its own.
    void cellsWithoutIdentifierAreNew() {
        // QPointer turns null if a cell is deleted, so the stored pointers never dangle.
        QList<QPointer<TableViewCell>> made;
        auto* screen = openRows(3, [&made](PagedList<Row>& list) {
            list.setCells<FreshCell>([](FreshCell& cell, const Row& row, int) { cell.textLabel()->setText(row.text); })
                .onNewCell([&made](FreshCell& cell) { made.append(&cell); });
        });
        // Three rows, three cells, one for each.
        QCOMPARE(made.size(), 3);
        QCOMPARE(textOf(screen->m_list.table()->cellForRow({0, 2})), QStringLiteral("第3行"));
        endLoads(&screen->m_list, [screen] { screen->m_list.reload(); });
        // The reload makes three more cells, one per row again; QTRY waits for them.
        QTRY_COMPARE(made.size(), 6);
        // Row 0 now shows the first cell made after the reload, not one of the old three.
        QCOMPARE(screen->m_list.table()->cellForRow({0, 0}), made.at(3).data());
    }

    // Each row goes to the first kind that takes it; a row none takes still gets a cell.
    void kindsOfCell() {
        // Rows have ids 1 to 5 at indexes 0 to 4. Ids 2 and 4 are even, so WideCell takes them.
        // Ids 1 and 3 fall to RowCell. Id 5 is odd and RowCell's rule refuses it, so it gets a
        // cell of neither class.
        auto* screen = openRows(5, [](PagedList<Row>& list) {
            list.setCells<WideCell>([](WideCell& cell, const Row& row, int) { cell.textLabel()->setText(row.text); })
                .when([](const Row& row, int) { return row.id.toInt() % 2 == 0; });
            // addCells adds a second kind after the one setCells set, so RowCell is tried only
            // when WideCell refuses a row.
            list.addCells<RowCell>([](RowCell& cell, const Row& row, int) { cell.textLabel()->setText(row.text); })
                .when([](const Row& row, int) { return row.id != QStringLiteral("5"); });
        });
        TableView* table = screen->m_list.table();
        QVERIFY(dynamic_cast<RowCell*>(table->cellForRow({0, 0})));
        QVERIFY(dynamic_cast<WideCell*>(table->cellForRow({0, 1})));
        QVERIFY(dynamic_cast<RowCell*>(table->cellForRow({0, 2})));
        QVERIFY(dynamic_cast<WideCell*>(table->cellForRow({0, 3})));
        TableViewCell* none = table->cellForRow({0, 4});
        // The row that no kind takes still gets a non-null cell.
        QVERIFY(none && !dynamic_cast<RowCell*>(none) && !dynamic_cast<WideCell*>(none));
        QCOMPARE(textOf(table->cellForRow({0, 3})), QStringLiteral("第4行"));
        const QStringList broken = tablecontract::violations(table);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
    }

    void heights_data() {
        QTest::addColumn<QString>("height");
        QTest::addColumn<QList<qreal>>("heights");
        // No heights: the table's own rowHeight().
        QTest::newRow("none: the table's") << "" << QList<qreal>{};
        QTest::newRow("fixed") << "fixed" << QList<qreal>{96, 96, 96};
        // By-row heights are 50 plus the id, so ids 1 to 3 give 51, 52 and 53.
        QTest::newRow("by row") << "by row" << QList<qreal>{51, 52, 53};
    }

    void heights() {
        QFETCH(QString, height);
        QFETCH(QList<qreal>, heights);
        auto* screen = openRows(3, [&height](PagedList<Row>& list) {
            bindRowCells(list);
            if (height == QLatin1String("fixed"))
                list.setRowHeight(96);
            else if (height == QLatin1String("by row"))
                list.setRowHeight([](const Row& row, int) { return qreal(50 + row.id.toInt()); });
        });
        TableView* table = screen->m_list.table();
        // An empty list means every row must have the table's own rowHeight().
        for (int index = 0; index < 3; ++index)
            QCOMPARE(table->rectForRow({0, index}).height(),
                     heights.isEmpty() ? table->rowHeight() : heights.at(index));
    }

    void aTapReachesItsRow_data() {
        QTest::addColumn<bool>("keepsSelection");
        QTest::newRow("deselected") << false;
        QTest::newRow("kept selected") << true;
    }

    void aTapReachesItsRow() {
        QFETCH(bool, keepsSelection);
        QStringList tapped;
        auto* screen = openRows(
            3,
            [&tapped](PagedList<Row>& list) {
                bindRowCells(list);
                list.setOnSelect(
                    [&tapped](const Row& row, int index) { tapped << QStringLiteral("%1@%2").arg(row.id).arg(index); });
            },
            keepsSelection);
        TableView* table = screen->m_list.table();
        // Selecting row 1 calls the select closure with the Row of id 2 and index 1, which is
        // recorded as "2@1".
        table->selectRow({0, 1});
        QCOMPARE(tapped, QStringList{QStringLiteral("2@1")});
        // Without keepsSelection, the selection is cleared after the tap, leaving an empty
        // IndexPath; with it, row 1 stays selected.
        QCOMPARE(table->indexPathForSelectedRow(), (keepsSelection ? IndexPath{0, 1} : IndexPath{}));
    }

    // A list whose rows are sections: each titled, its items as its rows, a tap on the item.
    void rowsAsSections() {
        // Two shelves: the first holds rows 1 and 2, the second holds row 3.
        m_portal->reply(
            kRows, Reply::json(QJsonObject{
                       {"status", 1},
                       {"activities", QJsonArray{QJsonObject{{"name", "城东"}, {"rows", QJsonArray{row(1), row(2)}}},
                                                 QJsonObject{{"name", "城西"}, {"rows", QJsonArray{row(3)}}}}}}));
        auto* screen = new ShelfScreen;
        QStringList tapped;
        // Cells and taps are bound before open, so the first load already uses them; the index
        // handed over is the row's place inside its section.
        screen->m_list.setCells<RowCell>([](RowCell& cell, const Row& row, int index) {
            cell.textLabel()->setText(row.text);
            cell.index = index;
        });
        screen->m_list.setOnSelect(
            [&tapped](const Row& row, int index) { tapped << row.id << QString::number(index); });
        open(screen);
        TableView* table = screen->m_list.table();
        QCOMPARE(table->numberOfSections(), 2);
        QCOMPARE(table->numberOfRows(0), 2);
        QCOMPARE(table->numberOfRows(1), 1);
        QCOMPARE(table->dataSource()->titleForHeader(table, 0), QStringLiteral("城东"));
        QCOMPARE(table->dataSource()->titleForHeader(table, 1), QStringLiteral("城西"));
        auto* cell = dynamic_cast<RowCell*>(table->cellForRow({1, 0}));
        QVERIFY(cell);
        QCOMPARE(textOf(cell), QStringLiteral("第3行"));
        // Row 3 is the first row of section 1, so its index is 0, not 2.
        QCOMPARE(cell->index, 0);
        QCOMPARE(textOf(table->cellForRow({0, 1})), QStringLiteral("第2行"));
        table->selectRow({1, 0});
        // The tap delivers the Row with id 3 and its index 0 within its section.
        QCOMPARE(tapped, (QStringList{QStringLiteral("3"), QStringLiteral("0")}));
        const QStringList broken = tablecontract::violations(table);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestListCells)
#include "tst_list_cells.moc"
