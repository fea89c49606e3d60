// Every table of the app keeps the table's contract with its data source and delegate, loaded from the
// sample portal; and the contract check finds each way a data source can break it.

#include <QtTest>

#include <functional>
#include <memory>

#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "TableContract.h"
#include "app/forum/ForumVC.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListVC.h"
#include "app/forum/TopVC.h"
#include "app/groupbuy/TgDetailVC.h"
#include "app/groupbuy/TgMyCouponVC.h"
#include "app/groupbuy/TgSelectAreaVC.h"
#include "app/groupbuy/TgSelectCatVC.h"
#include "app/groupbuy/TgSelectSubCatVC.h"
#include "app/groupbuy/TgVC.h"
#include "app/home/CategoryListVC.h"
#include "app/more/MoreVC.h"
#include "app/news/NewsDetailVC.h"
#include "app/news/NewsVC.h"
#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyMsgListVC.h"
#include "app/user/MyVC.h"
#include "core/Config.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/BubbleTable.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

namespace {

// Opens a screen on the fixture's stack and returns its table once it shows what it loaded; null when
// it did not load.
using OpenTable = std::function<platform::TableView*(ScreenFixture&)>;

// Waits until the table has rows and no HUD spins; the table, or null.
platform::TableView* loaded(platform::TableView* table) {
    // Section 0 must also have rows and the HUD must be hidden, so a table whose first section is
    // empty or that is still loading counts as not loaded.
    if (!table || !testwait::until([table] {
            return table->numberOfSections() > 0 && table->numberOfRows(0) > 0 && !platform::ProgressHud::isShown();
        }))
        return nullptr;
    return table;
}

// Pushes without animation and returns the screen with the type it came in, so the caller can
// reach its table directly.
template <typename Screen> Screen* pushed(ScreenFixture& fixture, Screen* screen, const QString& title) {
    screen->setTitle(title);
    screen->setHidesBottomBarWhenPushed(true);
    fixture.stack()->push(screen, false);
    return screen;
}

template <typename Screen> Screen* topOf(ScreenFixture& fixture) {
    // qobject_cast gives null while a screen of another type is on top, so the wait below lasts
    // until one of this type is pushed.
    const auto top = [&fixture] { return qobject_cast<Screen*>(fixture.stack()->topViewController()); };
    // Null when no such screen reached the top within the limit.
    return testwait::until([&top] { return top() != nullptr; }) ? top() : nullptr;
}

// The member's own page with one of its lists shown.
platform::TableView* userCentreTab(ScreenFixture& fixture, int tag) {
    // The page becomes the stack's root instead of being pushed over the fixture's titled screen.
    auto* page = new MyVC;
    fixture.showAsRoot(page);
    // Waits for the header with its threads button, so buttonPressed() below has the header in
    // place, and for the HUD to go.
    if (!testwait::until([page] {
            return page->header() && page->header()->button(MyVC::TagThreads) && !platform::ProgressHud::isShown();
        }))
        return nullptr;
    // Every tag shows its list in the same threadtable, which is then waited on.
    page->buttonPressed(tag);
    return loaded(page->threadtable());
}

// The deal list's category picker.
TgSelectCatVC* categoryPicker(ScreenFixture& fixture) {
    // The category picker opens from the deal list's title button, so the list must load first.
    auto* deals = pushed(fixture, new TgVC, QStringLiteral("本城团购"));
    if (!loaded(deals->tableView()))
        return nullptr;
    deals->clickNavTitleButton();
    return topOf<TgSelectCatVC>(fixture);
}

// A data source of three rows in one section whose faults a test switches on.
class FaultySource : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int rows = 3;
    // What numberOfRows answers for every section it is asked about.
    int reportedRows = 3;
    // heightForRow answers this for every row; 0 sets off the height fault.
    qreal height = 44;
    bool sameCellForEveryRow = false;
    bool noCell = false;

    int numberOfRows(platform::TableView*, int) override { return reportedRows; }
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override {
        // Only row 1 lacks a cell, so the check must name that row.
        if (noCell && indexPath.row == 1)
            return nullptr;
        if (sameCellForEveryRow) {
            // Made once and handed to every row; the QPointer turns null if the cell is destroyed,
            // and then a new one is made.
            if (!m_shared)
                m_shared = new platform::TableViewCell(platform::TableViewCell::Style::Default, QStringLiteral("c"));
            return m_shared;
        }
        // The sound path reuses a queued cell with identifier "c" or makes a new one.
        platform::TableViewCell* cell = table->dequeueReusableCell(QStringLiteral("c"));
        if (!cell)
            cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, QStringLiteral("c"));
        cell->textLabel()->setText(QString::number(indexPath.row));
        return cell;
    }
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override { return height; }

private:
    QPointer<platform::TableViewCell> m_shared;
};

} // namespace

// Lets QTest data columns hold these std::function types.
Q_DECLARE_METATYPE(OpenTable)
Q_DECLARE_METATYPE(std::function<void(FaultySource&)>)

class TestTableContract : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // A second server holding sample data; its base URL replaces the fixture portal's in the
    // configuration.
    std::unique_ptr<SamplePortal> m_sample;

private Q_SLOTS:
    void init() {
        // No root yet, so no screen loads anything before the servers are pointed at the sample
        // portal.
        setUpWithoutRoot();
        m_sample = std::make_unique<SamplePortal>(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // start() must succeed before baseUrl() is read.
        QVERIFY(m_sample->start(0));
        const QUrl base = m_sample->baseUrl();
        Config& config = Config::instance();
        config.forumBaseUrl = base;
        config.groupBuyBaseUrl = base;
        // The classifieds server as well, which the fixture leaves unset.
        config.classifiedsBaseUrl = base;
        // The sample member, as the login leaves them.
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString(QStringLiteral("userid"), QStringLiteral("10086"));
        defaults.setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
        defaults.setString(QStringLiteral("token"), QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
        // The titled root stays under every pushed screen, as it does after setUp().
        showAsRoot(titledScreen(QStringLiteral("首页")));
    }

    void cleanup() {
        tearDown();
        // The sample server goes after the window, so the screens end their requests before it
        // does.
        m_sample.reset();
    }

    // Each row opens one screen and returns its loaded table, or null when loading failed.
    void everyTableKeepsTheContract_data() {
        QTest::addColumn<OpenTable>("open");
        QTest::newRow("board list") << OpenTable(
            [](ScreenFixture& f) { return loaded(pushed(f, new ForumVC, QStringLiteral("论坛"))->theadtable()); });
        QTest::newRow("hot threads") << OpenTable(
            [](ScreenFixture& f) { return loaded(pushed(f, new TopVC, QStringLiteral("热贴"))->threadtable()); });
        QTest::newRow("thread list") << OpenTable([](ScreenFixture& f) {
            auto* list = new ThreadListVC;
            list->setFid(QStringLiteral("2"));
            return loaded(pushed(f, list, QStringLiteral("本城茶馆"))->threadtable());
        });
        QTest::newRow("forum reader") << OpenTable([](ScreenFixture& f) {
            auto* reader = new ThreadDetailVC;
            reader->setTid(QStringLiteral("1001"));
            reader->setFid(QStringLiteral("2"));
            return loaded(pushed(f, reader, QStringLiteral("主题"))->threadtable());
        });
        QTest::newRow("news reader") << OpenTable([](ScreenFixture& f) {
            auto* reader = new NewsDetailVC;
            reader->setTid(QStringLiteral("2001"));
            return loaded(pushed(f, reader, QStringLiteral("新闻"))->threadtable());
        });
        QTest::newRow("news list") << OpenTable([](ScreenFixture& f) {
            auto* list = new NewsVC;
            list->setFid(QStringLiteral("5"));
            return loaded(pushed(f, list, QStringLiteral("本城新闻"))->newsTable());
        });
        QTest::newRow("deal list") << OpenTable(
            [](ScreenFixture& f) { return loaded(pushed(f, new TgVC, QStringLiteral("本城团购"))->tableView()); });
        QTest::newRow("area picker") << OpenTable([](ScreenFixture& f) -> platform::TableView* {
            auto* deals = pushed(f, new TgVC, QStringLiteral("本城团购"));
            if (!loaded(deals->tableView()))
                return nullptr;
            deals->tgMore();
            auto* picker = topOf<TgSelectAreaVC>(f);
            return picker ? loaded(picker->tableView()) : nullptr;
        });
        QTest::newRow("category picker") << OpenTable([](ScreenFixture& f) -> platform::TableView* {
            TgSelectCatVC* picker = categoryPicker(f);
            return picker ? loaded(picker->tableView()) : nullptr;
        });
        QTest::newRow("sub-category picker") << OpenTable([](ScreenFixture& f) -> platform::TableView* {
            TgSelectCatVC* categories = categoryPicker(f);
            if (!categories || !loaded(categories->tableView()))
                return nullptr;
            categories->tableView()->selectRow({0, 1}); // 美食, which has sub-categories
            auto* picker = topOf<TgSelectSubCatVC>(f);
            return picker ? loaded(picker->tableView()) : nullptr;
        });
        QTest::newRow("deal detail") << OpenTable([](ScreenFixture& f) {
            auto* detail = new TgDetailVC;
            detail->setTid(QStringLiteral("1"));
            return loaded(pushed(f, detail, QStringLiteral("团购详情"))->table());
        });
        QTest::newRow("user centre threads")
            << OpenTable([](ScreenFixture& f) { return userCentreTab(f, MyVC::TagThreads); });
        QTest::newRow("user centre replies")
            << OpenTable([](ScreenFixture& f) { return userCentreTab(f, MyVC::TagReplies); });
        QTest::newRow("user centre favourites")
            << OpenTable([](ScreenFixture& f) { return userCentreTab(f, MyVC::TagFavourites); });
        QTest::newRow("user centre friends")
            << OpenTable([](ScreenFixture& f) { return userCentreTab(f, MyVC::TagFriends); });
        QTest::newRow("conversations") << OpenTable(
            [](ScreenFixture& f) { return loaded(pushed(f, new MyMsgListVC, QStringLiteral("消息"))->msgtable()); });
        QTest::newRow("conversation bubbles") << OpenTable([](ScreenFixture& f) -> platform::TableView* {
            auto* conversations = pushed(f, new MyMsgListVC, QStringLiteral("消息"));
            if (!loaded(conversations->msgtable()))
                return nullptr;
            // Opens the first conversation, whose bubbles sit in the table inside its BubbleTable.
            conversations->msgtable()->selectRow({0, 0});
            auto* conversation = topOf<MyMsgDetailVC>(f);
            return conversation ? loaded(conversation->bubbleTable()->tableView()) : nullptr;
        });
        QTest::newRow("more tab") << OpenTable([](ScreenFixture& f) {
            auto* more = new MoreVC;
            // The More tab becomes the stack's root rather than being pushed.
            f.showAsRoot(more);
            return loaded(more->tableView());
        });
        QTest::newRow("coupons") << OpenTable(
            [](ScreenFixture& f) { return loaded(pushed(f, new TgMyCouponVC, QStringLiteral("团购券"))->msgtable()); });
        QTest::newRow("classifieds") << OpenTable([](ScreenFixture& f) {
            auto* list = new CategoryListVC;
            list->setCatid(QStringLiteral("1"));
            return loaded(pushed(f, list, QStringLiteral("房屋出租"))->ftable());
        });
    }

    void everyTableKeepsTheContract() {
        QFETCH(OpenTable, open);
        // *this is the fixture, because the test class derives from ScreenFixture.
        platform::TableView* table = open(*this);
        QVERIFY2(table, "the screen did not show what it loaded");
        // Empty means the contract holds; otherwise the lines are joined into the failure message.
        const QStringList broken = tablecontract::violations(table);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
    }

    // The check itself: each fault of a data source is found, and a sound one passes.
    void theCheckFindsEachFault_data() {
        // fault changes one setting of a fresh source; found is a line that violations() must
        // return, or empty when nothing at all may be found.
        QTest::addColumn<std::function<void(FaultySource&)>>("fault");
        QTest::addColumn<QString>("found");
        QTest::newRow("sound") << std::function<void(FaultySource&)>([](FaultySource&) {}) << QString();
        QTest::newRow("negative rows") << std::function<void(FaultySource&)>([](FaultySource& s) {
            // Found in the counts pass, which returns before any height or cell is checked.
            s.reportedRows = -1;
        }) << QStringLiteral("-1 rows in section 0");
        // Every row is 0 high; row 0's line is the one asserted, because contains() needs only one
        // line.
        QTest::newRow("zero height") << std::function<void(FaultySource&)>([](FaultySource& s) { s.height = 0; })
                                     << QStringLiteral("row 0 of section 0 is 0 high");
        QTest::newRow("no cell") << std::function<void(FaultySource&)>([](FaultySource& s) { s.noCell = true; })
                                 << QStringLiteral("row 1 of section 0 has no cell");
        QTest::newRow("one cell for every row")
            << std::function<void(FaultySource&)>([](FaultySource& s) { s.sameCellForEveryRow = true; })
            << QStringLiteral("row 1 of section 0 has no cell");
        // The table still holds the 3 rows it read at the last reload, while the source now says
        // 4.
        QTest::newRow("rows changed without a reload")
            << std::function<void(FaultySource&)>([](FaultySource& s) { s.reportedRows = 4; })
            << QStringLiteral("the data source says 4 rows in section 0, the table shows 3");
    }

    void theCheckFindsEachFault() {
        QFETCH(std::function<void(FaultySource&)>, fault);
        QFETCH(QString, found);
        FaultySource source;
        // Owned by the screen once setParent() runs below.
        auto* table = new platform::TableView;
        table->resize(320, 400);
        table->setDataSource(&source);
        table->setDelegate(&source);
        auto* screen = titledScreen(QStringLiteral("表"));
        table->setParent(screen);
        showAsRoot(screen);
        table->show();
        table->reloadData();
        // Waits until the first reload has made cells, before any fault is switched on.
        QTRY_VERIFY(!table->visibleCells().isEmpty());
        // A fault that changes the counts comes after the table has read them, as a screen that forgets
        // to reload would; the others from the first reload on.
        const bool changesCounts = QTest::currentDataTag() == QByteArray("rows changed without a reload");
        if (!changesCounts) {
            fault(source);
            // The reload makes the table read the faulty source.
            table->reloadData();
        } else {
            // No reload, so the table keeps the counts it read before the fault.
            fault(source);
        }
        const QStringList broken = tablecontract::violations(table);
        // The sound row may find nothing at all; every other row must find its named line among
        // those found.
        if (found.isEmpty())
            QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
        else
            QVERIFY2(broken.contains(found), qPrintable(broken.join(QStringLiteral("; "))));
        // The source is a local of this function, so the table's pointers to it are cleared before
        // it is destroyed at the end of the function.
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
};

// QTEST_MAIN creates the application object that the windows and the event loop need.
QTEST_MAIN(TestTableContract)
#include "tst_table_contract.moc"
