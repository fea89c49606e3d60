// The classifieds list of a category: its "info_list.php" requests for the first page, further pages and
// pulls, a further page that comes back after a pull, a failed page asked for again, rows and their texts,
// taps, the list against the sample portal; then what it shares with every paged list, run over this screen.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "ListScreenFixture.h"
#include "PagedListCases.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/home/CategoryListCell.h"
#include "app/home/CategoryListVC.h"
#include "core/Config.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/ImageView.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/StretchedImageView.h"

using platform::ProgressHud;
using platform::PullToRefresh;
using Reply = FakePortal::Reply;

namespace {

// The key under which the fake portal queues replies for the classifieds list and records its
// requests. The requests themselves are read back from the portal by the same key.
const QString kList = QStringLiteral("/appapi/info_list.php");
// The title of the warning banner. It shows when a further page fails or comes back empty, and it
// stays away when a dropped reply lands.
const QString kWarningTitle = QStringLiteral("友情提示");

// Builds one list record whose title is its id as text, so titlesOf can read ids back from the
// rows. For example, item(7) has the title "7" and a picture path ending in "/info/7.jpg".
QJsonObject item(int id) {
    return QJsonObject{{"title", QString::number(id)},
                       {"poster", QStringLiteral("本城网友%1").arg(id)},
                       {"addtime", "2026-12-10 09:30"},
                       {"img_path", QStringLiteral("http://127.0.0.1:9/info/%1.jpg").arg(id)}};
}

// Wraps the records for `ids` in the shape the list reads, with status 1 and data.infolist. For
// example, items({1, 2}) gives an infolist of two records titled "1" and "2".
Reply items(const QList<int>& ids) {
    QJsonArray list;
    for (int id : ids)
        list.append(item(id));
    return Reply::json(QJsonObject{{"status", 1}, {"data", QJsonObject{{"infolist", list}}}});
}

// The items' titles stand for their ids.
QStringList titlesOf(const QList<ClassifiedItem>& list) {
    // idsOf reads one member from each item. Here that member is the title, which item() sets to
    // the id.
    return ListScreenFixture::idsOf(list, &ClassifiedItem::title);
}

// Builds the screen without pushing it. The default catid "1" is the category the sample portal
// fills in samplePages.
CategoryListVC* makeList(const QString& catid = QStringLiteral("1")) {
    auto* list = new CategoryListVC;
    list->setCatid(catid);
    list->setTitle(QStringLiteral("房屋出租"));
    list->setHidesBottomBarWhenPushed(true);
    return list;
}

// The classifieds list, for the cases every paged list shares: pages, pull-to-refresh, the HUD's text
// after a failed first load, "查看更多" from the start.
class ClassifiedsProbe : public PagedListProbe {
public:
    // The shared cases queue their replies and count their requests under this key.
    QString key() const override { return kList; }
    Reply rows(const QList<int>& ids) const override { return items(ids); }
    // Returns a new screen on each call. list() and ids() cast back to CategoryListVC, which holds
    // only because the screen is made here.
    platform::Screen* create() const override { return makeList(); }
    PagedListCore* list(platform::Screen* screen) const override {
        return static_cast<CategoryListVC*>(screen)->pagedList();
    }
    QStringList ids(platform::Screen* screen) const override {
        return titlesOf(static_cast<CategoryListVC*>(screen)->mainlist());
    }
    FirstLoadFailure firstLoadFailure() const override { return {}; }
    // Tells the shared cases that this list shows its "查看更多" footer from the first load on.
    bool footerFirst() const override { return true; }
    std::function<void(platform::Screen*)> reload() const override {
        // The list's own way to ask for page 1 again, from the first page.
        return [](platform::Screen* screen) { static_cast<CategoryListVC*>(screen)->getList(); };
    }
};

} // namespace

// Each test pushes a new screen onto the fixture's stack. m_vc is a QPointer, so it reads null
// once that screen is deleted.
class TestClassifieds : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    QPointer<CategoryListVC> m_vc;

    // Pushes the list and returns once its first load has ended.
    CategoryListVC* open(const QString& catid = QStringLiteral("1")) {
        // The screen is stored before the push so that the lambda pushes this very screen.
        m_vc = makeList(catid);
        // endLoads runs the push and waits until the paged list's load has ended, so the first
        // page has been applied when open() returns.
        endLoads(m_vc->pagedList(), [this] { m_stack->push(m_vc, false); });
        return m_vc;
    }

    QAbstractButton* moreButton() const { return ListScreenFixture::moreButton(m_vc->ftable()); }

    // If the button is missing, QVERIFY ends only this helper. The failure is recorded, and the
    // calling test goes on to its next line.
    void tapMore() {
        QAbstractButton* more = moreButton();
        QVERIFY(more);
        // The button is captured by pointer, and endLoads waits for the page the click asks for.
        endLoads(m_vc->pagedList(), [more] { more->click(); });
    }

    void pull() {
        // Starting the refresh control's refresh is how a pull is made. endLoads waits until the
        // reload of page 1 has ended.
        endLoads(m_vc->pagedList(), [this] { m_vc->refreshControl()->beginRefreshing(); });
    }

    // Counts the rows the table has in section 0, as against mainlist(), which holds the loaded
    // items.
    int shown() const { return m_vc->ftable()->numberOfRows(0); }

    CategoryListCell* cellAt(int row) const {
        // Returns null when the row has no cell or its cell is not a CategoryListCell.
        return qobject_cast<CategoryListCell*>(m_vc->ftable()->cellForRow({0, row}));
    }

    // The pages asked for so far, in order.
    QStringList pagesAsked() const {
        // Collects the "page" value of each recorded list request in the order they were sent.
        // After the first load and two presses this gives "1", "2", "3".
        QStringList pages;
        for (const FakePortal::Recorded& sent : m_portal->requests(kList))
            pages << sent.query.queryItemValue(QStringLiteral("page"));
        return pages;
    }

private Q_SLOTS:
    void init() {
        setUp();
        // setUp makes a new fake portal for each test, so the list's base URL is pointed at that
        // portal again. The sample tests later point it elsewhere.
        Config::instance().classifiedsBaseUrl = m_portal->baseUrl();
    }
    void cleanup() { tearDown(); }

    // ---- requests

    void requests_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("catid");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("page");
        // `steps` are the presses and pulls made after the first load, and `page` is what the last
        // request must carry. For example, "more after a pull" sends pages 1, 2, 1 and then 2.
        QTest::newRow("first page") << true << "3" << QStringList() << "1";
        QTest::newRow("first more") << true << "3" << QStringList{"more"} << "2";
        QTest::newRow("second more") << true << "3" << QStringList{"more", "more"} << "3";
        QTest::newRow("pull after pages") << true << "3" << QStringList{"more", "more", "pull"} << "1";
        QTest::newRow("more after a pull") << true << "3" << QStringList{"more", "pull", "more"} << "2";
        QTest::newRow("logged out") << false << "3" << QStringList{"more"} << "2";
        // The category goes out escaped: it cannot add pairs of its own.
        QTest::newRow("category escaped") << true << "3&page=9 x" << QStringList() << "1";
    }

    void requests() {
        QFETCH(bool, loggedIn);
        QFETCH(QString, catid);
        QFETCH(QStringList, steps);
        if (loggedIn)
            logInTestMember();
        m_portal->reply(kList, items({1, 2}));
        open(catid);
        for (const QString& step : steps) {
            // Each step gets its own one-item reply. The wait below makes sure one step has fully
            // ended before the next one starts.
            m_portal->reply(kList, items({7}));
            if (step == QLatin1String("more"))
                tapMore();
            else
                pull();
            QTRY_COMPARE(m_vc->refreshControl()->state(), PullToRefresh::State::Normal);
        }
        const FakePortal::Recorded sent = m_portal->last(kList);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, kList);
        QFETCH(QString, page);
        // The whole pair list is compared, so any extra pair would fail. FullyDecoded lets the
        // escaped catid compare in its raw form.
        const QList<QPair<QString, QString>> query = {{QStringLiteral("catid"), catid}, {QStringLiteral("page"), page}};
        QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded), query);
        QStringList expected = {"appkey=" + kAppKey, "nowos=iOS", "nowversion=1.4"};
        if (loggedIn)
            expected << "token=tok+en"
                     << "uid=12"
                     << "username=张 三";
        // The form is sorted before the comparison, so only the set of fields counts, not their
        // order in the body.
        QStringList form = formOf(sent);
        form.sort();
        QCOMPARE(form, expected);
    }

    // ---- paging

    // Two presses after a first page of ten ask for pages 2 and 3 and add their items below, in order.
    void pagesAddUpInOrder() {
        // The pages hold ten, then three, then two items. The list keeps all fifteen in the order
        // they came.
        m_portal->reply(kList, items({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        open();
        m_portal->reply(kList, items({11, 12, 13}));
        tapMore();
        m_portal->reply(kList, items({14, 15}));
        tapMore();
        QCOMPARE(pagesAsked(), (QStringList{"1", "2", "3"}));
        QCOMPARE(titlesOf(m_vc->mainlist()), idRange(1, 15));
        QCOMPARE(shown(), 15);
        // page() is the last page loaded, 3 here after pages 1, 2 and 3.
        QCOMPARE(m_vc->page(), 3);
        QVERIFY(!ProgressHud::isShown());
    }

    // A further page whose reply comes only after a pull has replaced the list is dropped: the rows are the
    // pull's, and the next press asks for page 2.
    void footerReplyAfterAPullIsDropped() {
        m_portal->reply(kList, items({1, 2, 3}));
        open();
        // Two replies are queued in order. The first is held back and goes to the press; the
        // second answers the pull.
        m_portal->reply(kList, {items({4, 5}).held(), items({6})});
        QAbstractButton* more = moreButton();
        QVERIFY(more);
        // The button is clicked directly rather than through tapMore. endLoads would wait for a
        // load that cannot end while its reply is held.
        more->click();
        QTRY_COMPARE(m_portal->heldCount(kList), 1);
        // The further page is still on its way while the pull's reply lands.
        m_vc->refreshControl()->beginRefreshing();
        QTRY_COMPARE(titlesOf(m_vc->mainlist()), QStringList{"6"});
        QTRY_COMPARE(m_vc->refreshControl()->state(), PullToRefresh::State::Normal);
        // The held further page still counts as loading after the pull has ended.
        QVERIFY(m_vc->pagedList()->isLoading());

        // The spy is made before the release so that it cannot miss the end of the dropped load.
        QSignalSpy ended(m_vc->pagedList(), &PagedListCore::loadEnded);
        QVERIFY(m_portal->release(kList));
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(titlesOf(m_vc->mainlist()), QStringList{"6"});
        QCOMPARE(shown(), 1);
        // The page stays 1 from the pull, so the dropped page 2 did not move the count.
        QCOMPARE(m_vc->page(), 1);
        QVERIFY(!bannerTitles().contains(kWarningTitle));

        m_portal->reply(kList, items({7}));
        tapMore();
        QCOMPARE(pagesAsked().last(), QStringLiteral("2"));
        QCOMPARE(titlesOf(m_vc->mainlist()), (QStringList{"6", "7"}));
    }

    // A further page that fails is not skipped: the rows stay, and the next press asks for it again.
    void failedPageIsAskedAgain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A 502 status and an unparseable 200 body both count as a failed page.
        QTest::newRow("server error") << 502 << QByteArray("{}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }

    void failedPageIsAskedAgain() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_portal->reply(kList, items({1, 2, 3}));
        open();
        m_portal->reply(kList, items({4}));
        tapMore();
        // Queues the failing reply for page 3, the second press.
        m_portal->reply(kList, Reply::json(body, status));
        tapMore();
        QCOMPARE(titlesOf(m_vc->mainlist()), idRange(1, 4));
        QVERIFY(!ProgressHud::isShown());
        QVERIFY(bannerTitles().contains(kWarningTitle));
        m_portal->reply(kList, items({5}));
        tapMore();
        // Page 3 is asked for twice: the failed attempt did not move the page count, so the next
        // press repeats it.
        QCOMPARE(pagesAsked(), (QStringList{"1", "2", "3", "3"}));
        QCOMPARE(titlesOf(m_vc->mainlist()), idRange(1, 5));
    }

    // ---- replies and rows

    // The status is not read: whatever items come are shown; a reply of another shape shows none.
    void firstLoadShapes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        // Serializes the object as compact JSON, so each row's body is raw bytes like the
        // server's.
        const auto compact = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
        QTest::newRow("two") << compact(QJsonObject{{"data", QJsonObject{{"infolist", QJsonArray{item(1), item(2)}}}}})
                             << QStringList{"1", "2"};
        // A status of 0 is ignored and its item is still shown.
        QTest::newRow("status 0") << compact(QJsonObject{{"status", 0},
                                                         {"data", QJsonObject{{"infolist", QJsonArray{item(3)}}}}})
                                  << QStringList{"3"};
        // With no array under data.infolist there are no rows, whether infolist is missing, is an
        // object, or data itself is a list.
        QTest::newRow("no infolist") << compact(QJsonObject{{"data", QJsonObject{}}}) << QStringList();
        QTest::newRow("infolist an object")
            << compact(QJsonObject{{"data", QJsonObject{{"infolist", QJsonObject{{"title", "x"}}}}}}) << QStringList();
        QTest::newRow("data a list") << compact(QJsonObject{{"data", QJsonArray{item(4)}}}) << QStringList();
        // Elements that are not objects are skipped, so of the four only item(5) becomes a row.
        QTest::newRow("elements not objects")
            << compact(QJsonObject{{"data", QJsonObject{{"infolist", QJsonArray{1, "x", QJsonValue(), item(5)}}}}})
            << QStringList{"5"};
        QTest::newRow("a JSON list") << QByteArray("[1]") << QStringList();
    }

    void firstLoadShapes() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        m_portal->reply(kList, Reply::json(body));
        open();
        QCOMPARE(titlesOf(m_vc->mainlist()), ids);
        QCOMPARE(shown(), int(ids.size()));
        // The table gets its data source even when the reply gives no rows.
        QVERIFY(m_vc->ftable()->dataSource());
        QVERIFY(!ProgressHud::isShown());
        // None of these shapes raises an alert, a banner or the HUD.
        QVERIFY(!uitest::currentAlert());
        QVERIFY(bannerTitles().isEmpty());
    }

    // A title, a poster or a time longer than the row ends in "…"; nothing of the row is cut or overlaps.
    void longTextsEndInEllipsis() {
        const QJsonObject record{{"title", "本城滨江新区至高铁站每日往返拼车，早七点晚六点准时发车，长期有效"},
                                 {"poster", "滨江新区拼车群管理员老王师傅和他的三位同事轮流值班"},
                                 {"addtime", "2026-12-11 07:30:00 星期四 上午"}};
        m_portal->reply(kList, Reply::json(QJsonObject{{"data", QJsonObject{{"infolist", QJsonArray{record}}}}}));
        open();
        CategoryListCell* cell = cellAt(0);
        QVERIFY(cell);
        // findings lists the layout faults in the cell, and report formats them under the given
        // label for the failure message.
        const QStringList faults = layoutcheck::findings(cell);
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("classified row"), faults)));
        auto* title = qobject_cast<platform::ElidedLabel*>(cell->titlevc());
        QVERIFY(title);
        // text() keeps the full title. shownText() is the cut version, which ends in U+2026.
        QCOMPARE(title->text(), record.value("title").toString());
        QVERIFY(title->shownText().endsWith(QStringLiteral("\u2026")));
    }

    void rowTexts_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("picture");
        QTest::newRow("all fields") << QJsonObject{{"title", "本城东路两室一厅出租"},
                                                   {"poster", "王先生"},
                                                   {"addtime", "2026-12-10 21:00"},
                                                   {"img_path", "http://127.0.0.1:9/info/1.jpg"}}
                                    << QStringList{"本城东路两室一厅出租", "王先生", "2026-12-10 21:00"}
                                    << "http://127.0.0.1:9/info/1.jpg";
        // Numbers are shown as their text. A record without img_path expects QUrl(""), which is an
        // empty address.
        QTest::newRow("numbers") << QJsonObject{{"title", 42}, {"poster", 7}, {"addtime", 1796890500}}
                                 << QStringList{"42", "7", "1796890500"} << "";
        QTest::newRow("missing fields") << QJsonObject{} << QStringList{"", "", ""} << "";
        // An array, an object or a null gives an empty label. An img_path of 5 still becomes the
        // address "5".
        QTest::newRow("fields of wrong kinds") << QJsonObject{{"title", QJsonArray{1}},
                                                              {"poster", QJsonObject{}},
                                                              {"addtime", QJsonValue()},
                                                              {"img_path", 5}}
                                               << QStringList{"", "", ""} << "5";
        // Markup must appear as its literal characters, not as rich text.
        QTest::newRow("markup stays text") << QJsonObject{{"title", "<b>急租</b>"}, {"poster", "<a href=x>李</a>"}}
                                           << QStringList{"<b>急租</b>", "<a href=x>李</a>", ""} << "";
    }

    void rowTexts() {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, texts);
        QFETCH(QString, picture);
        m_portal->reply(kList, Reply::json(QJsonObject{{"data", QJsonObject{{"infolist", QJsonArray{record}}}}}));
        open();
        QCOMPARE(shown(), 1);
        CategoryListCell* cell = cellAt(0);
        QVERIFY(cell);
        // The subtitle label carries the poster, and the time label carries addtime.
        QCOMPARE((QStringList{cell->titlevc()->text(), cell->subtitlevc()->text(), cell->timevc()->text()}), texts);
        QCOMPARE(cell->pic()->imageUrl(), QUrl(picture));
        // The two labels the rows leave alone stay empty.
        QCOMPARE(cell->authorvc()->text(), QString());
        QCOMPARE(cell->pricevc()->text(), QString());
        // Every label visible in the cell uses plain text, so no markup in a record is rendered.
        for (QLabel* label : cell->findChildren<QLabel*>()) {
            if (label->isVisibleTo(cell))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    // The picture shows once loaded; an empty or non-web address keeps the placeholder "noavatar72.png".
    void pictures() {
        // Row 1 points at the fake portal's own server, so its picture can load. Row 2 has an
        // empty address and row 3 a file address.
        m_portal->reply(
            kList,
            Reply::json(QJsonObject{
                {"data",
                 QJsonObject{{"infolist",
                              QJsonArray{QJsonObject{{"title", "1"},
                                                     {"img_path",
                                                      m_portal->baseUrl().resolved(QUrl("/info/1.jpg")).toString()}},
                                         QJsonObject{{"title", "2"}, {"img_path", ""}},
                                         QJsonObject{{"title", "3"}, {"img_path", "file:///etc/hosts"}}}}}}}));
        open();
        QCOMPARE(shown(), 3);
        const QImage placeholder = platform::ImageView::imageNamed(QStringLiteral("noavatar72.png"));
        // The placeholder is checked as non-null so that the comparisons below compare against a
        // real image.
        QVERIFY(!placeholder.isNull());
        CategoryListCell* first = cellAt(0);
        QTRY_VERIFY(!first->pic()->image().isNull());
        for (int row : {1, 2}) {
            CategoryListCell* cell = cellAt(row);
            QVERIFY(cell->pic()->isShowingPlaceholder());
            QCOMPARE(cell->pic()->placeholder(), placeholder);
            // No load is under way for the two rows that keep the placeholder.
            QVERIFY(!cell->pic()->isLoading());
        }
    }

    // Rows 95 points high on the white card, with no selection look; a tap opens nothing.
    void rowsAndTaps() {
        m_portal->reply(kList, items({1, 2, 3}));
        open();
        for (int row = 0; row < 3; ++row)
            QCOMPARE(m_vc->ftable()->rectForRow({0, row}).height(), qreal(95));
        CategoryListCell* cell = cellAt(2);
        QVERIFY(cell);
        QCOMPARE(cell->reuseIdentifier(), QStringLiteral("CategoryListCell"));
        QCOMPARE(cell->selectionStyle(), platform::TableViewCell::SelectionStyle::None);
        auto* card = qobject_cast<platform::StretchedImageView*>(cell->backgroundView());
        QVERIFY(card);
        QCOMPARE(card->imageName(), QStringLiteral("table_bg_w.png"));
        // The card image is stretched with caps of 10 at the top and 3 at the bottom.
        QCOMPARE(card->capInsets(), (platform::EdgeInsets{10, 0, 3, 0}));

        m_vc->ftable()->selectRow({0, 2});
        QCOMPARE(m_stack->topViewController(), m_vc.data());
        QVERIFY(!uitest::currentAlert());
        // settle lets pending work run, so a request that a tap had started late would be counted
        // below.
        QVERIFY(settle());
        // Only the first load's request has been made.
        QCOMPARE(m_portal->count(kList), 1);
    }

    // ---- against the sample portal

    // Category 1 holds 23 items, ten a page: three pages, then a press that finds nothing says so and asks
    // for the same page next time.
    void samplePages() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        const QUrl base = sample.baseUrl();
        // Overrides the base URL that init set, so the list talks to the sample portal rather than
        // the fake one.
        Config::instance().classifiedsBaseUrl = base;
        open(QStringLiteral("1"));
        QCOMPARE(shown(), 10);
        QCOMPARE(cellAt(0)->titlevc()->text(), QStringLiteral("本城东路两室一厅出租，拎包入住"));
        QCOMPARE(cellAt(0)->subtitlevc()->text(), QStringLiteral("王先生"));
        QCOMPARE(cellAt(0)->pic()->imageUrl(), base.resolved(QUrl(QStringLiteral("/data/info/1-01.jpg"))));
        QTRY_VERIFY(!cellAt(0)->pic()->image().isNull());
        tapMore();
        tapMore();
        // The two presses add 10 and 3 items, so 10 + 10 + 3 = 23 rows.
        QCOMPARE(shown(), 23);
        QCOMPARE(m_vc->mainlist().last().title, QStringLiteral("本城东路学区房整租"));
        // The fourth press finds nothing. The rows stay at 23, page() stays 3 and the warning
        // banner shows.
        tapMore();
        QCOMPARE(shown(), 23);
        QCOMPARE(m_vc->page(), 3);
        QVERIFY(bannerTitles().contains(kWarningTitle));
        // The pull reloads page 1, so the list drops back to ten rows and page 1.
        pull();
        QCOMPARE(shown(), 10);
        QCOMPARE(m_vc->page(), 1);
    }

    void sampleUnknownCategoryIsEmpty() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        Config::instance().classifiedsBaseUrl = sample.baseUrl();
        // A category the sample portal does not hold gives an empty list with no HUD left up.
        open(QStringLiteral("99"));
        QCOMPARE(shown(), 0);
        QVERIFY(!ProgressHud::isShown());
    }

    // ---- what every paged list shares, over the classifieds list

    void sharedCases_data() { pagedlistcases::addRows(ClassifiedsProbe()); }
    // Runs the row currently selected from addRows against this fixture's screens and portal.
    void sharedCases() { pagedlistcases::run(ClassifiedsProbe(), *this); }
};

// QTEST_MAIN creates the application and runs every private slot, calling init before each one and
// cleanup after it.
QTEST_MAIN(TestClassifieds)
#include "tst_classifieds.moc"
