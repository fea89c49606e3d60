// The deal filter pickers: the area picker, the category picker with row 0 for every category, the
// sub-category picker's request and replies, the choice they complete, and their way back to the deal
// list.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include "FakePortal.h"
#include "ListScreenFixture.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/groupbuy/TgSelectAreaVC.h"
#include "app/groupbuy/TgSelectCatVC.h"
#include "app/groupbuy/TgSelectSubCatVC.h"
#include "app/groupbuy/TgVC.h"
#include "common/PagedList.h"
#include "core/Config.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/TableViewCell.h"

using Reply = FakePortal::Reply;

namespace {

// Paths the fake portal answers and counts requests by: the first for sub-category lists, the
// second for the deal list.
const QString kSubCategories = QStringLiteral("/api/catlist.php");
const QString kDeals = QStringLiteral("/api/mobile.php");

// Stands where the deal list stands: receives the results and pops the pickers as the deal list does.
class Receiver : public platform::Screen, public TgSelectAreaVCDelegate, public TgSelectCatVCDelegate {
public:
    // The same title the deal-list tests give TgVC, so this screen stands in for it at the bottom
    // of the stack.
    Receiver() { setTitle(QStringLiteral("本城团购")); }

    // Pops back to this screen with animation, removing every picker above it, so tests must wait
    // with QTRY before the stack's top is this screen again.
    void setSelecArea(const TgArea& area) override {
        areas << area;
        navigationController()->popTo(this, true);
    }
    // Pops without animation, so right after a category tap the stack's top is already this screen
    // and a plain QCOMPARE on it holds.
    void setSelecCat(const TgCategoryChoice& choice) override {
        choices << choice;
        navigationController()->popTo(this, false);
    }

    // Every report is appended in order, so a test can check that exactly one came and that its
    // value is the expected one.
    QList<TgArea> areas;
    QList<TgCategoryChoice> choices;
};

// Reads the label text of each row in section 0; a row whose cell is null yields "<no cell>", so a
// missing cell fails the comparison instead of crashing. An area picker given two names yields
// three texts.
QStringList rowTexts(platform::TableView* table) {
    QStringList texts;
    for (int row = 0; row < table->numberOfRows(0); ++row) {
        platform::TableViewCell* cell = table->cellForRow({0, row});
        texts << (cell ? cell->textLabel()->text() : QStringLiteral("<no cell>"));
    }
    return texts;
}

// Compact JSON keeps the reply bodies free of whitespace and newlines.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Wraps data in a successful envelope with error "0"; data may be an object without catlist or
// even null, as the reply rows below need.
QByteArray catlistBody(const QJsonValue& data) {
    return compact(QJsonObject{{"error", "0"}, {"data", data}});
}

// Builds id/name objects, used both for sub-category lists and for the deal reply's areas and
// cats.
QJsonArray categories(const QList<QPair<QString, QString>>& pairs) {
    QJsonArray out;
    for (const auto& [id, name] : pairs)
        out.append(QJsonObject{{"id", id}, {"name", name}});
    return out;
}

} // namespace

// The fixture supplies m_stack and m_portal; setUp puts the Receiver at the bottom of the stack
// before each test.
class TestPickers : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // Recreated in init for every test function and every data row, so reports never carry over.
    Receiver* m_receiver = nullptr;

    // The Receiver is the delegate, so the choice lands in its list; pushing without animation
    // makes the picker the stack's top at once.
    TgSelectCatVC* pushCategoryPicker(const QList<TgCategory>& list) {
        auto* picker = new TgSelectCatVC;
        picker->setDelegate(m_receiver);
        picker->setList(list);
        picker->setTitle(QStringLiteral("请选择分类"));
        m_stack->push(picker, false);
        return picker;
    }

    // Taps the category row and returns the sub-category picker it pushed.
    TgSelectSubCatVC* openCategory(TgSelectCatVC* picker, int row) {
        // If the tap pushed no sub-category picker, as with row 0, qobject_cast yields nullptr,
        // which the callers check with QVERIFY.
        picker->tableView()->selectRow({0, row});
        return qobject_cast<TgSelectSubCatVC*>(m_stack->topViewController());
    }

private Q_SLOTS:
    void init() {
        m_receiver = new Receiver;
        setUp(m_receiver);
    }

    void cleanup() { tearDown(); }

    // tapRow 0 is the leading "所有区域" row, reported as id "0". Areas are numbered from 1 by
    // position, so with {"东区", "西区"} row 2 is 西区 with id "2".
    void areaPicker_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("tapRow");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("no areas") << QStringList() << 0 << "0"
                                  << "所有区域";
        QTest::newRow("all of several") << QStringList{"东区", "西区"} << 0 << "0"
                                        << "所有区域";
        QTest::newRow("one area") << QStringList{"东区", "西区"} << 2 << "2"
                                  << "西区";
    }

    void areaPicker() {
        QFETCH(QStringList, names);
        QFETCH(int, tapRow);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QList<TgArea> list;
        for (int i = 0; i < names.size(); ++i)
            list.append({QString::number(i + 1), names.at(i)});
        auto* picker = new TgSelectAreaVC;
        picker->setDelegate(m_receiver);
        picker->setList(list);
        m_stack->push(picker, false);

        // One row more than the areas, for the "所有区域" row; with no areas the picker still has that
        // one row.
        QTRY_COMPARE(picker->tableView()->numberOfRows(0), int(names.size()) + 1);
        QTRY_COMPARE(rowTexts(picker->tableView()), QStringList{QStringLiteral("所有区域")} + names);
        QCOMPARE(picker->tableView()->rowHeight(), 44.0);
        picker->tableView()->selectRow({0, tapRow});
        QCOMPARE(m_receiver->areas, (QList<TgArea>{{id, name}}));
        // QTRY because the Receiver pops this picker with animation.
        QTRY_COMPARE(m_stack->topViewController(), m_receiver);
    }

    // Row 0 reports "all" for both entries without asking the server.
    void categoryRowZeroSendsNoRequest() {
        TgSelectCatVC* picker = pushCategoryPicker({{QStringLiteral("5"), QStringLiteral("美食")}});
        QTRY_COMPARE(picker->tableView()->numberOfRows(0), 2);
        // Row 0 is "所有分类" ahead of the one given category.
        QTRY_COMPARE(rowTexts(picker->tableView()), (QStringList{QStringLiteral("所有分类"), QStringLiteral("美食")}));
        // The category row carries a disclosure indicator because tapping it leads on to the
        // sub-category picker.
        QCOMPARE(picker->tableView()->cellForRow({0, 1})->accessory(),
                 platform::TableViewCell::Accessory::DisclosureIndicator);

        picker->tableView()->selectRow({0, 0});
        // allCategories is reported, and its sub-category is also named "所有分类"; zero requests to
        // the sub-category path prove no server round trip.
        QCOMPARE(m_receiver->choices, QList<TgCategoryChoice>{TgCategoryChoice::allCategories()});
        QCOMPARE(m_receiver->choices.at(0).subCategory.name, QStringLiteral("所有分类"));
        QCOMPARE(m_stack->topViewController(), m_receiver);
        QCOMPARE(m_portal->count(kSubCategories), 0);
    }

    // The category id reaches the query escaped, and a missing one sends no "(null)".
    void subCategoryQuery_data() {
        QTest::addColumn<QString>("catId");
        QTest::addColumn<QString>("query");
        QTest::newRow("number") << "5"
                                << "sid=5";
        QTest::newRow("to escape") << "a b&c"
                                   << "sid=a%20b%26c";
        QTest::newRow("missing") << QString() << "";
    }

    void subCategoryQuery() {
        QFETCH(QString, catId);
        QFETCH(QString, query);
        // Stored user data that the request's form fields are expected to carry; the uid field is
        // checked against "12".
        platform::UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("12"));
        platform::UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("张三"));
        platform::UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("tok"));
        // The reply is registered before the tap because opening the category sends the request.
        m_portal->reply(kSubCategories,
                        Reply::json(catlistBody(QJsonObject{{"catlist", categories({{"51", "火锅"}})}})));
        TgSelectCatVC* picker = pushCategoryPicker({{catId, QStringLiteral("美食")}});
        TgSelectSubCatVC* sub = openCategory(picker, 1);
        QVERIFY(sub);
        QCOMPARE(sub->catid(), catId);
        // The sub-category picker takes the tapped category's name as its title.
        QCOMPARE(sub->title(), QStringLiteral("美食"));
        QVERIFY(sub->hidesBottomBarWhenPushed());

        // Its reply is in: the one sub-category is shown.
        QTRY_COMPARE(sub->tableView()->numberOfRows(0), 1);
        QCOMPARE(m_portal->count(kSubCategories), 1);
        const FakePortal::Recorded sent = m_portal->last(kSubCategories);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        // Compared fully encoded so that the escaping of the id is what is checked.
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), query);
        // Sorted so the order of the form fields does not matter; exactly these six keys must be
        // sent.
        QStringList fields = sent.formMap.keys();
        fields.sort();
        QCOMPARE(fields, (QStringList{"appkey", "nowos", "nowversion", "token", "uid", "username"}));
        QCOMPARE(sent.formMap.value("uid"), QStringLiteral("12"));
    }

    // chosenAtOnce means the reply leads straight to a whole-category choice without showing
    // sub-category rows; hud is the last HUD text expected then. A null list or null data expects
    // 暂无数据0, an empty, missing or wrongly typed list an empty text, and a server error or a
    // non-JSON body leaves the picker showing zero rows.
    void subCategoryReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("chosenAtOnce");
        QTest::addColumn<QString>("hud");
        QTest::newRow("rows") << catlistBody(QJsonObject{{"catlist", categories({{"51", "火锅"}, {"52", "烧烤"}})}})
                              << 200 << QStringList{"火锅", "烧烤"} << false << "";
        QTest::newRow("empty list") << catlistBody(QJsonObject{{"catlist", QJsonArray()}}) << 200 << QStringList()
                                    << true << "";
        QTest::newRow("missing list") << catlistBody(QJsonObject{}) << 200 << QStringList() << true << "";
        QTest::newRow("list of the wrong type")
            << catlistBody(QJsonObject{{"catlist", "none"}}) << 200 << QStringList() << true << "";
        QTest::newRow("null list") << catlistBody(QJsonObject{{"catlist", QJsonValue::Null}}) << 200 << QStringList()
                                   << true << "暂无数据0";
        QTest::newRow("null data") << catlistBody(QJsonValue::Null) << 200 << QStringList() << true << "暂无数据0";
        QTest::newRow("server error") << QByteArray("{}") << 500 << QStringList() << false << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << QStringList() << false << "";
    }

    void subCategoryReply() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QStringList, rows);
        QFETCH(bool, chosenAtOnce);
        QFETCH(QString, hud);
        m_portal->reply(kSubCategories, Reply::json(body, status));
        TgSelectCatVC* picker = pushCategoryPicker({{QStringLiteral("5"), QStringLiteral("美食")}});
        // Created before the tap so it records every HUD text shown from the request on.
        const uitest::HudTextLog shown;
        // QPointer because a whole-category choice pops the picker and may delete it.
        QPointer<TgSelectSubCatVC> sub = openCategory(picker, 1);
        QVERIFY(sub);
        // The HUD is up as soon as the picker opens, while the request is still pending.
        QVERIFY(platform::ProgressHud::isShown());

        if (chosenAtOnce) {
            QTRY_COMPARE(m_receiver->choices.size(), 1);
            QCOMPARE(shown.last(), hud);
            // The whole category is reported as a sub-category with id "0" and the category's own
            // name, here {"5","美食"} with {"0","美食"}.
            const TgCategoryChoice whole{{QStringLiteral("5"), QStringLiteral("美食")},
                                         {QStringLiteral("0"), QStringLiteral("美食")}};
            QCOMPARE(m_receiver->choices.at(0), whole);
            QCOMPARE(m_stack->topViewController(), m_receiver);
            return;
        }
        // The other replies choose nothing: the HUD goes away and the sub-category picker stays on
        // top.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QCOMPARE(m_stack->topViewController(), sub.data());
        QTRY_COMPARE(sub->tableView()->numberOfRows(0), int(rows.size()));
        // Row texts are read only when rows are expected; with none, the zero count above is
        // enough.
        if (!rows.isEmpty())
            QTRY_COMPARE(rowTexts(sub->tableView()), rows);
        QVERIFY(m_receiver->choices.isEmpty());
    }

    // A tapped sub-category completes the choice; one named "0" takes the category's name.
    void subCategoryTap_data() {
        QTest::addColumn<QString>("subName");
        QTest::addColumn<QString>("reportedName");
        QTest::newRow("named") << "火锅"
                               << "火锅";
        // A sub-category named "0" keeps its id "53" but is reported with the category's name 美食.
        QTest::newRow("named 0") << "0"
                                 << "美食";
    }

    void subCategoryTap() {
        QFETCH(QString, subName);
        QFETCH(QString, reportedName);
        m_portal->reply(kSubCategories,
                        Reply::json(catlistBody(QJsonObject{{"catlist", categories({{"53", subName}})}})));
        TgSelectCatVC* picker = pushCategoryPicker({{QStringLiteral("5"), QStringLiteral("美食")}});
        TgSelectSubCatVC* sub = openCategory(picker, 1);
        QVERIFY(sub);
        QTRY_COMPARE(sub->tableView()->numberOfRows(0), 1);
        // The sub-category picker has no leading "all" row, so row 0 is the one sub-category.
        sub->tableView()->selectRow({0, 0});

        QCOMPARE(m_receiver->choices.size(), 1);
        const TgCategoryChoice expected{{QStringLiteral("5"), QStringLiteral("美食")},
                                        {QStringLiteral("53"), reportedName}};
        QCOMPARE(m_receiver->choices.at(0), expected);
        QCOMPARE(m_stack->topViewController(), m_receiver);
    }

    // Back from a category, then row 0: "all" for both entries, whatever was chosen before.
    void backThenRowZeroChoosesAll() {
        m_portal->reply(kSubCategories,
                        Reply::json(catlistBody(QJsonObject{{"catlist", categories({{"51", "火锅"}})}})));
        TgSelectCatVC* picker = pushCategoryPicker({{QStringLiteral("5"), QStringLiteral("美食")}});
        TgSelectSubCatVC* sub = openCategory(picker, 1);
        QVERIFY(sub);
        QTRY_COMPARE(sub->tableView()->numberOfRows(0), 1);
        // The picker has already recorded the tapped category before the user goes back.
        QCOMPARE(picker->cats().category, (TgCategory{QStringLiteral("5"), QStringLiteral("美食")}));
        m_stack->pop(false);
        QCOMPARE(m_stack->topViewController(), picker);

        // Row 0 reports allCategories even though category 5 was recorded earlier.
        picker->tableView()->selectRow({0, 0});
        QCOMPARE(m_receiver->choices, QList<TgCategoryChoice>{TgCategoryChoice::allCategories()});
    }

    // A sub-category reply that arrives after the user went back reports nothing and pops nothing.
    void lateReplyAfterGoingBack_data() {
        QTest::addColumn<bool>("animatedBack");
        QTest::newRow("while the picker slides out") << true;
        QTest::newRow("after the picker is gone") << false;
    }

    void lateReplyAfterGoingBack() {
        QFETCH(bool, animatedBack);
        // held() keeps the reply back until release, so going back can happen while the request is
        // pending.
        m_portal->reply(kSubCategories, Reply::json(catlistBody(QJsonObject{{"catlist", QJsonArray()}})).held());
        TgSelectCatVC* picker = pushCategoryPicker({{QStringLiteral("5"), QStringLiteral("美食")}});
        QPointer<TgSelectSubCatVC> sub = openCategory(picker, 1);
        QVERIFY(sub);
        // The request is at the server, its reply still held back: going back comes first.
        QTRY_COMPARE(m_portal->count(kSubCategories), 1);
        QVERIFY(platform::ProgressHud::isShown());
        m_stack->pop(animatedBack);
        // Without animation the picker is deleted before the reply is released; with animation it
        // may still exist as it slides out.
        if (!animatedBack)
            QTRY_VERIFY(sub.isNull());
        m_portal->release(kSubCategories);

        // The HUD is hidden once the late reply arrives, yet nothing is reported and the category
        // picker stays on top.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QVERIFY(m_receiver->choices.isEmpty());
        QCOMPARE(m_stack->topViewController(), picker);
        // Checked again after the sub-category picker is gone, so a report or pop made during its
        // deletion would also fail the test.
        QTRY_VERIFY(sub.isNull());
        QCOMPARE(m_stack->topViewController(), picker);
        QVERIFY(m_receiver->choices.isEmpty());
    }

    // The sample portal's sub-categories: a list, an empty list, a null list and an unknown category.
    void samplePortalSubCategories_data() {
        QTest::addColumn<QString>("catId");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("reported");
        QTest::newRow("with sub-categories") << "1" << QStringList{"火锅", "西北风味", "蛋糕甜点"} << "";
        QTest::newRow("none") << "3" << QStringList() << "丽人";
        QTest::newRow("null") << "4" << QStringList() << "生活服务";
        QTest::newRow("unknown") << "99" << QStringList() << "其他";
    }

    void samplePortalSubCategories() {
        QFETCH(QString, catId);
        QFETCH(QStringList, rows);
        QFETCH(QString, reported);
        // The sample portal serves replies from the data directory and replaces the fake portal
        // for this test.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        // Points requests at the sample portal instead of the fake one.
        Config::instance().groupBuyBaseUrl = sample.baseUrl();
        // For whole-category rows the category is given the name the choice is expected to carry,
        // so category "3" named 丽人 must come back as {"0","丽人"}.
        const QString name = reported.isEmpty() ? QStringLiteral("美食") : reported;
        TgSelectCatVC* picker = pushCategoryPicker({{catId, name}});
        QPointer<TgSelectSubCatVC> sub = openCategory(picker, 1);
        QVERIFY(sub);
        if (reported.isEmpty()) {
            QTRY_COMPARE(rowTexts(sub->tableView()), rows);
            return;
        }
        QTRY_COMPARE(m_receiver->choices.size(), 1);
        QCOMPARE(m_receiver->choices.at(0).category.id, catId);
        QCOMPARE(m_receiver->choices.at(0).subCategory, (TgCategory{QStringLiteral("0"), reported}));
    }

    // Through the deal list: a category without sub-categories is chosen by one tap and named in the bar.
    void wholeCategoryReachesTheDealList() {
        // The first deal reply supplies two categories, so the picker shows three rows: "all", 美食
        // and 娱乐.
        const QJsonObject deals{{"error", "0"},
                                {"data", QJsonObject{{"teams", QJsonArray()},
                                                     {"areas", QJsonArray()},
                                                     {"cats", categories({{"5", "美食"}, {"6", "娱乐"}})}}}};
        m_portal->reply(kDeals, Reply::json(deals));
        // An empty sub-category list chooses the whole category at once.
        m_portal->reply(kSubCategories, Reply::json(catlistBody(QJsonObject{{"catlist", QJsonArray()}})));
        auto* list = new TgVC;
        list->setTitle(QStringLiteral("本城团购"));
        m_stack->push(list, false);
        QTRY_COMPARE(list->catlist().size(), 2);

        // The title button opens the category picker on top of the deal list.
        list->clickNavTitleButton();
        auto* picker = qobject_cast<TgSelectCatVC*>(m_stack->topViewController());
        QVERIFY(picker);
        QTRY_COMPARE(picker->tableView()->numberOfRows(0), 3);
        // The sub-category reply chooses the whole category, and the deal list loads it.
        QSignalSpy loads(list->pagedList(), &PagedListCore::loadEnded);
        // Row 2 is 娱乐, id "6".
        picker->tableView()->selectRow({0, 2});
        QTRY_COMPARE(loads.count(), 1);

        // Two deal requests: the first load and the reload with the new category.
        QCOMPARE(m_portal->count(kDeals), 2);
        QCOMPARE(m_stack->topViewController(), list);
        // The category id goes to gid and the whole-category sub id "0" to sid, while the area,
        // never chosen, stays "0".
        QCOMPARE(m_portal->last(kDeals).query.query(QUrl::FullyEncoded), QStringLiteral("gid=6&area=0&sid=0"));
        QCOMPARE(list->catname(), QStringLiteral("娱乐"));
        // The title view holds a label named "t" that shows the chosen category.
        auto* label = list->navigationItem().titleView()->findChild<QLabel*>(QStringLiteral("t"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("娱乐"));
    }

    // Through the deal list: "所有区域" sends area "0" and names the bar.
    void allAreasReachTheDealList() {
        const QJsonObject deals{
            {"error", "0"},
            {"data",
             QJsonObject{{"teams", QJsonArray()}, {"areas", categories({{"3", "东区"}})}, {"cats", QJsonArray()}}}};
        m_portal->reply(kDeals, Reply::json(deals));
        auto* list = new TgVC;
        list->setTitle(QStringLiteral("本城团购"));
        m_stack->push(list, false);
        QTRY_COMPARE(list->arealist().size(), 1);
        QSignalSpy loads(list->pagedList(), &PagedListCore::loadEnded);
        // An area is chosen first so that picking "所有区域" later is a change of filter.
        list->setSelecArea({QStringLiteral("3"), QStringLiteral("东区")});
        // The new filter's load starts from empty lists; open the picker once its reply is in.
        QTRY_COMPARE(loads.count(), 1);
        // The area list is still one entry after the reload.
        QCOMPARE(list->arealist().size(), 1);

        // tgMore opens the area picker; with one area it shows two rows.
        list->tgMore();
        auto* picker = qobject_cast<TgSelectAreaVC*>(m_stack->topViewController());
        QVERIFY(picker);
        QTRY_COMPARE(picker->tableView()->numberOfRows(0), 2);
        // Row 0 is "所有区域".
        picker->tableView()->selectRow({0, 0});
        QTRY_COMPARE(loads.count(), 2);
        // Three deal requests: the first load, the one for area 3 and the one for all areas.
        QCOMPARE(m_portal->count(kDeals), 3);
        // All areas is sent as area "0".
        QCOMPARE(m_portal->last(kDeals).query.query(QUrl::FullyEncoded), QStringLiteral("gid=0&area=0&sid=0"));
        QTRY_COMPARE(m_stack->topViewController(), list);
        // The right bar button names the chosen area.
        QCOMPARE(m_stack->navigationBar()->rightButton()->text(), QStringLiteral("所有区域"));
    }
};

// Runs every private slot of TestPickers, with init and cleanup around each one.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
