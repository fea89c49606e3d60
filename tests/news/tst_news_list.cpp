// The news channel's list: its "homepictextlist" requests for the first page, further pages and
// refreshes, rows and cells, the row tap into the news reader and the author's page, the list against
// the sample portal; then what it shares with every paged list, run with its own texts and board id.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <memory>

#include "FakePortal.h"
#include "ListScreenFixture.h"
#include "PagedListCases.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/news/NewsCell.h"
#include "app/news/NewsDetailVC.h"
#include "app/news/NewsVC.h"
#include "app/user/MyVC.h"
#include "common/AppColors.h"
#include "core/Config.h"
#include "core/Request.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/PullToRefresh.h"

using platform::NotificationBanner;
using platform::PullToRefresh;
using Reply = FakePortal::Reply;

namespace {

// The key for the news requests, the channel title the home screen gives, and the banner title
// expected after paging past the last article.
const QString kNews = QStringLiteral("plugin:homepictextlist");
const QString kChannel = QStringLiteral("本城新闻");
const QString kWarningTitle = QStringLiteral("友情提示");

// Returns the tids in row order, as strings.
QStringList tidsOf(const QList<NewsItem>& items) {
    return ListScreenFixture::idsOf(items, &NewsItem::tid);
}

// The query as the server decoded it, in wire order.
QStringList queryOf(const FakePortal::Recorded& recorded) {
    // Values are decoded, so an escaped board id compares as it was typed. Order is kept, so the
    // checks see the wire order.
    QStringList pairs;
    for (const auto& [name, value] : recorded.query.queryItems(QUrl::FullyDecoded))
        pairs << name + QLatin1Char('=') + value;
    return pairs;
}

// The home screen's news channel, for the cases every paged list shares.
class NewsListProbe : public PagedListProbe {
public:
    QString key() const override { return kNews; }
    Reply rows(const QList<int>& ids) const override { return Reply::json(replies::newsList(ids)); }
    platform::Screen* create() const override {
        auto* list = new NewsVC;
        list->setTitle(kChannel);
        list->setFid(QStringLiteral("5"));
        return list;
    }
    PagedListCore* list(platform::Screen* screen) const override { return static_cast<NewsVC*>(screen)->pagedList(); }
    QStringList ids(platform::Screen* screen) const override { return tidsOf(static_cast<NewsVC*>(screen)->list()); }
    // The three texts the shared cases expect on screen when the first load fails.
    FirstLoadFailure firstLoadFailure() const override {
        return {QStringLiteral("哎呀,系统有一些错误"), QStringLiteral("请检查网络或重试一下!"),
                QStringLiteral("谢谢！")};
    }
    // Returns true to tell the shared cases this list takes a board id.
    bool setBoardId(platform::Screen* screen, const QString& fid) const override {
        static_cast<NewsVC*>(screen)->setFid(fid);
        return true;
    }
};

} // namespace

class TestNewsList : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // QPointer becomes null when the stack deletes the screen, so a stale pointer is never used
    // after teardown.
    QPointer<NewsVC> m_vc;

    // The home screen pushes the list with the channel's title and board id.
    NewsVC* open(const QString& fid = QStringLiteral("5")) {
        m_vc = new NewsVC;
        m_vc->setTitle(kChannel);
        m_vc->setFid(fid);
        m_vc->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_vc, false);
        return m_vc;
    }

    // Opens the channel with articles 1 to 3 on its first page.
    NewsVC* openLoaded() {
        // Waits for three rows but only warns on a timeout, so callers that depend on the rows
        // still check them.
        m_portal->enqueue(kNews, Reply::json(replies::newsList({1, 2, 3})));
        open();
        if (!testwait::until([&] { return m_vc->newsTable()->numberOfRows(0) == 3; }))
            qWarning("the first load showed no rows");
        return m_vc;
    }

    // One sender by name; returns once its load has ended.
    void step(const QString& name) {
        // Runs the named sender, then waits through endLoads until that load has ended. Any other
        // name sends nothing.
        endLoads(m_vc->pagedList(), [this, &name] {
            if (name == QLatin1String("more"))
                moreButton()->click();
            else if (name == QLatin1String("refresh"))
                m_vc->pagedList()->refreshControl()->beginRefreshing();
        });
    }

    QAbstractButton* moreButton() const { return ListScreenFixture::moreButton(m_vc->newsTable()); }

    // Returns null while the row has no built cell or the cell is not a NewsCell.
    NewsCell* cellAt(int row) const { return qobject_cast<NewsCell*>(m_vc->newsTable()->cellForRow({0, row})); }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- requests

    void requests_data() {
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("query");

        // The first page sends only id and func. Each "more" adds fid and a page counting up from
        // 2. A refresh goes back to the first-page query, so a "more" after a refresh asks for
        // page 2 again.
        const QStringList front = {"id=iphone:user", "func=homepictextlist"};
        QTest::newRow("first page") << "5" << QStringList() << front;
        QTest::newRow("first more") << "5" << QStringList{"more"} << front + QStringList{"fid=5", "page=2"};
        QTest::newRow("second more") << "5" << QStringList{"more", "more"} << front + QStringList{"fid=5", "page=3"};
        QTest::newRow("refresh after pages") << "5" << QStringList{"more", "more", "refresh"} << front;
        QTest::newRow("more after refresh")
            << "5" << QStringList{"more", "refresh", "more"} << front + QStringList{"fid=5", "page=2"};
        // A board id that reads as a number above 0 goes out as it is, escaped.
        QTest::newRow("board id escaped")
            << "5&page=9 x" << QStringList{"more"} << front + QStringList{"fid=5&page=9 x", "page=2"};
    }

    void requests() {
        QFETCH(QString, fid);
        QFETCH(QStringList, steps);
        // A stored login is present only to show that none of it is sent.
        platform::UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("12"));
        platform::UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("tok"));
        m_portal->reply(kNews, Reply::json(replies::newsList({1, 2, 3})));
        open(fid);
        QTRY_COMPARE(m_vc->newsTable()->numberOfRows(0), 3);
        for (const QString& name : steps) {
            step(name);
            QVERIFY(!platform::ProgressHud::isShown());
            // Each step must end with no HUD and the refresh control back at Normal before the
            // next one starts.
            QTRY_COMPARE(m_vc->pagedList()->refreshControl()->state(), PullToRefresh::State::Normal);
        }

        const FakePortal::Recorded sent = m_portal->last(kNews);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
        QTEST(queryOf(sent), "query");
        // No login or client parameters: the list is the same for everyone.
        QCOMPARE(sent.body, QByteArray());
    }

    // ---- the first load

    // The reply's status is not read: whatever activities come are shown.
    void firstLoadShowsTheActivities_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("tids");
        // Builds the raw body as compact JSON, so rows can also send bodies that are not objects,
        // such as "[1,2]".
        const auto body = [](const QJsonObject& object) {
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("three") << body(replies::newsList({1, 2, 3})) << idRange(1, 3);
        // Status 0 still shows item 7. A missing or non-array activities value, or a top-level
        // array, gives no rows.
        QTest::newRow("status 0") << body(QJsonObject{{"status", 0}, {"activities", QJsonArray{replies::news(7)}}})
                                  << QStringList{"7"};
        QTest::newRow("empty list") << body(replies::newsList({})) << QStringList();
        QTest::newRow("no activities") << body(QJsonObject{{"status", 1}}) << QStringList();
        QTest::newRow("activities an object")
            << body(QJsonObject{{"activities", QJsonObject{{"a", 1}}}}) << QStringList();
        QTest::newRow("a JSON array") << QByteArray("[1,2]") << QStringList();
    }

    void firstLoadShowsTheActivities() {
        QFETCH(QByteArray, body);
        m_portal->reply(kNews, Reply::json(body));
        open();
        QTRY_VERIFY(!m_vc->pagedList()->isLoading());
        QVERIFY(m_vc->newsTable()->dataSource());
        QTEST(tidsOf(m_vc->list()), "tids");
        QCOMPARE(m_vc->newsTable()->numberOfRows(0), int(m_vc->list().size()));
        QVERIFY(!platform::ProgressHud::isShown());
        // The table's delegate is the paged-list core itself, and no banner is shown for any of
        // these bodies.
        QCOMPARE(m_vc->newsTable()->delegate(), static_cast<platform::TableViewDelegate*>(m_vc->pagedList()));
        QVERIFY(bannerTitles().isEmpty());
    }

    void footerAfterTheFirstPage() {
        openLoaded();
        QWidget* footer = m_vc->newsTable()->tableFooterView();
        QVERIFY(footer);
        // A 320 by 100 footer holding a full-width more button. After a refresh that leaves only
        // item 4, the footer is the very same widget.
        QCOMPARE(footer->size(), QSize(320, 100));
        QAbstractButton* more = moreButton();
        QVERIFY(more);
        QCOMPARE(more->text(), QStringLiteral("查看更多"));
        QCOMPARE(more->geometry(), QRect(0, 8, 320, 60));
        // A refresh keeps the one footer.
        m_portal->reply(kNews, Reply::json(replies::newsList({4})));
        step(QStringLiteral("refresh"));
        QCOMPARE(tidsOf(m_vc->list()), QStringList{"4"});
        QCOMPARE(m_vc->newsTable()->tableFooterView(), footer);
    }

    // ---- rows and cells

    void rowsAre96High() {
        // Long text and title do not change the height. Every row, including the empty object, is
        // 96 high and starts at 96 times its index, so row 3 starts at 288.
        QJsonArray list;
        QJsonObject longOne = replies::news(1);
        const QString longText =
            QString(40, QChar(0x957f)) + QStringLiteral("。很长的摘要，") + QString(200, QChar(0x5b57));
        longOne.insert("text", longText);
        longOne.insert("title", QString(60, QChar(0x9898)));
        list << longOne << replies::news(2) << QJsonObject{} << replies::news(4);
        m_portal->reply(kNews, Reply::json(QJsonObject{{"activities", list}}));
        open();
        QTRY_COMPARE(m_vc->newsTable()->numberOfRows(0), 4);
        for (int row = 0; row < 4; ++row) {
            const QRectF rect = m_vc->newsTable()->rectForRow({0, row});
            QCOMPARE(rect.height(), qreal(96));
            QCOMPARE(rect.top(), qreal(96 * row));
        }
    }

    void cellShowsTheItem_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cont");
        QTest::addColumn<QUrl>("picture");

        const QJsonObject plain = replies::news(9);
        QTest::newRow("plain") << plain << QStringLiteral("新闻9") << QStringLiteral("第9条新闻的摘要")
                               << QUrl(QStringLiteral("http://127.0.0.1:9/pic/9.jpg"));
        QJsonObject percent = plain;
        percent.insert("title", QStringLiteral("涨幅 100%25 <b>加粗</b>"));
        percent.insert("text", QStringLiteral("5YyX5Lqs5pe26Ze0 %E4%B8%AD &amp;"));
        // Texts appear exactly as sent: no percent decoding, no entity decoding, no markup, since
        // both labels are plain text.
        QTest::newRow("shown as sent") << percent << QStringLiteral("涨幅 100%25 <b>加粗</b>")
                                       << QStringLiteral("5YyX5Lqs5pe26Ze0 %E4%B8%AD &amp;")
                                       << QUrl(QStringLiteral("http://127.0.0.1:9/pic/9.jpg"));
        QJsonObject missing = plain;
        missing.remove("text");
        missing.remove("title");
        missing.remove("spicurl");
        // Missing keys give empty texts and an empty picture URL.
        QTest::newRow("missing values") << missing << QString() << QString() << QUrl();
        QJsonObject numbers = plain;
        numbers.insert("title", 2014);
        numbers.insert("text", QJsonValue::Null);
        numbers.insert("spicurl", QJsonArray{"http://127.0.0.1:9/a.jpg"});
        // A number title is shown as its decimal text. A null text is empty. An array in place of
        // spicurl gives no URL.
        QTest::newRow("wrong types") << numbers << QStringLiteral("2014") << QString() << QUrl();
    }

    void cellShowsTheItem() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, title);
        QFETCH(QString, cont);
        QFETCH(QUrl, picture);
        m_portal->reply(kNews, Reply::json(QJsonObject{{"activities", QJsonArray{record}}}));
        open();
        QTRY_VERIFY(cellAt(0));
        NewsCell* cell = cellAt(0);
        QCOMPARE(cell->reuseIdentifier(), QStringLiteral("ThreadCell"));
        QCOMPARE(cell->title()->text(), title);
        QCOMPARE(cell->cont()->text(), cont);
        QCOMPARE(cell->title()->textFormat(), Qt::PlainText);
        QCOMPARE(cell->cont()->textFormat(), Qt::PlainText);
        QVERIFY(cell->cont()->wordWrap());
        QVERIFY(cell->cont()->alignment() & Qt::AlignLeft);
        QCOMPARE(cell->cont()->geometry(), QRect(93, 30, 216, 66));
        // Below the 96-point row.
        QCOMPARE(cell->more()->geometry(), QRect(220, 101, 100, 15));
        QCOMPARE(cell->pic()->imageUrl(), picture);
        // Right after the cell is filled, the placeholder shows, and it is not an empty image.
        QVERIFY(cell->pic()->isShowingPlaceholder());
        QVERIFY(!cell->pic()->placeholder().isNull());
        QCOMPARE(cell->selectionStyle(), platform::TableViewCell::SelectionStyle::None);
        QVERIFY(cell->backgroundView());
    }

    // A picture that arrives shows; a cell filled again for a row without one goes back to the placeholder.
    void pictureLoadsAndIsDroppedOnReuse() {
        QImage png(60, 40, QImage::Format_RGB32);
        png.fill(Qt::red);
        // The served picture is solid red, so reading any pixel of the cell's image proves the
        // picture arrived.
        m_portal->servePicture(QStringLiteral("/pic/1.jpg"), png);
        QJsonObject first = replies::news(1);
        first.insert("spicurl", m_portal->baseUrl().resolved(QUrl(QStringLiteral("/pic/1.jpg"))).toString());
        m_portal->reply(kNews, Reply::json(QJsonObject{{"activities", QJsonArray{first}}}));
        open();
        QTRY_VERIFY(cellAt(0));
        QTRY_VERIFY(!cellAt(0)->pic()->image().isNull());
        QCOMPARE(cellAt(0)->pic()->image().pixelColor(5, 5), QColor(Qt::red));

        QJsonObject bare = replies::news(2);
        bare.remove("spicurl");
        // A refresh to a row without spicurl reuses the cell. Its picture goes back to the
        // placeholder and its URL is cleared.
        m_portal->reply(kNews, Reply::json(QJsonObject{{"activities", QJsonArray{bare}}}));
        step(QStringLiteral("refresh"));
        QCOMPARE(tidsOf(m_vc->list()), QStringList{"2"});
        QTRY_VERIFY(cellAt(0));
        QVERIFY(cellAt(0)->pic()->isShowingPlaceholder());
        QCOMPARE(cellAt(0)->pic()->imageUrl(), QUrl());
    }

    // ---- taps

    void rowOpensTheReader_data() {
        QTest::addColumn<double>("systemVersion");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("fid");
        // Versions below 7 get a back item carrying the channel title, its image and insets, and
        // an orange bar tint. Version 7 and above get neither. fid comes from the tapped row's
        // record and is empty when that record has none.
        QTest::newRow("iOS 6, the channel's board") << 6.1 << 0 << "5";
        QTest::newRow("iOS 7, the channel's board") << 7.0 << 0 << "5";
        QTest::newRow("iOS 7, another board") << 7.0 << 1 << "2";
        QTest::newRow("iOS 7, no board") << 7.0 << 2 << "";
    }

    void rowOpensTheReader() {
        QFETCH(double, systemVersion);
        QFETCH(int, row);
        platform::Device::setSystemVersion(systemVersion);
        QJsonObject noBoard = replies::news(13);
        noBoard.remove("fid");
        m_portal->reply(
            kNews, Reply::json(QJsonObject{
                       {"activities", QJsonArray{replies::news(11), replies::news(12).set("fid", "2"), noBoard}}}));
        open();
        QTRY_COMPARE(m_vc->newsTable()->numberOfRows(0), 3);

        m_vc->newsTable()->selectRow({0, row});
        // Three screens: the root, the list and the reader. Titles and tids follow item 11 plus
        // the row.
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        auto* reader = qobject_cast<NewsDetailVC*>(m_stack->topViewController());
        QVERIFY(reader);
        QCOMPARE(reader->title(), QStringLiteral("新闻%1").arg(11 + row));
        QCOMPARE(reader->tid(), QString::number(11 + row));
        QTEST(reader->fid(), "fid");
        QVERIFY(reader->hidesBottomBarWhenPushed());

        const bool old = systemVersion < 7.0;
        platform::BarButtonItem* back = m_vc->navigationItem().backItem();
        QCOMPARE(back != nullptr, old);
        if (back) {
            QCOMPARE(back->title(), kChannel);
            QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
            QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
        }
        QCOMPARE(m_stack->navigationBar()->tintColor() == appcolors::appOrange(), old);
    }

    void authorActionOpensTheAuthor_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("opens");
        QTest::newRow("first") << 0 << true;
        QTest::newRow("last") << 2 << true;
        QTest::newRow("negative") << -1 << false;
        QTest::newRow("past the list") << 3 << false;
    }

    void authorActionOpensTheAuthor() {
        QFETCH(int, tag);
        QFETCH(bool, opens);
        openLoaded();
        // tag indexes the three loaded items, so only 0 to 2 opens a page. -1 and 3 leave the
        // stack at two screens.
        m_vc->gotoUserhome(tag);
        QVERIFY(settle());
        QCOMPARE(m_stack->viewControllers().size(), opens ? 3 : 2);
        if (!opens)
            return;
        auto* page = qobject_cast<MyVC*>(m_stack->topViewController());
        QVERIFY(page);
        // uid 301 plus tag and the author number 1 plus tag come from replies::news data for items
        // 1 to 3.
        QCOMPARE(page->uid(), QString::number(301 + tag));
        QCOMPARE(page->targetusername(), QStringLiteral("记者%1").arg(1 + tag));
        QCOMPARE(page->title(), QStringLiteral("查看记者%1的信息").arg(1 + tag));
        QVERIFY(page->hidesBottomBarWhenPushed());
    }

    // ---- against the sample portal

    // The sample channel pages through its articles and says so past the last one.
    void samplePortalPages() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // Port 0 asks for any free port, and a returned 0 means the start failed.
        const quint16 port = sample.start(0);
        QVERIFY(port != 0);
        // Points the app at the sample, so the list loads real sample pages.
        Config::instance().forumBaseUrl = sample.baseUrl();
        QFile file(QStringLiteral(SAMPLE_PORTAL_DATA_DIR "/plugin/homepictextlist.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
        const int total = int(data.value("news").toArray().size());
        const int pageSize = data.value("pagesize").toInt();
        // More than two pages of articles, so the loop below makes at least two more requests.
        QVERIFY(total > 2 * pageSize);

        open();
        QTRY_COMPARE(m_vc->newsTable()->numberOfRows(0), pageSize);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        const NewsItem first = m_vc->list().constFirst();
        QVERIFY(!first.title.isEmpty());
        QVERIFY(!first.tid.isEmpty());
        // The picture URL carries the sample's own port, so the cell can load it from the running
        // sample.
        QCOMPARE(QUrl(first.spicurl).port(), int(port));
        QTRY_VERIFY(cellAt(0) && !cellAt(0)->pic()->image().isNull());

        // Each more adds up to one page. With 25 articles and a page size of 10, the expected
        // counts are 10, 20 and 25.
        int shown = pageSize;
        while (shown < total) {
            step(QStringLiteral("more"));
            shown = qMin(total, shown + pageSize);
            QCOMPARE(m_vc->newsTable()->numberOfRows(0), shown);
            QVERIFY(!platform::ProgressHud::isShown());
        }
        // One more past the end shows the warning banner, keeps the rows, and leaves the page
        // number where it was.
        const int lastPage = m_vc->pagedList()->page();
        step(QStringLiteral("more"));
        QCOMPARE(bannerTitles(), QStringList{kWarningTitle});
        QCOMPARE(m_vc->newsTable()->numberOfRows(0), total);
        QCOMPARE(m_vc->pagedList()->page(), lastPage);
    }

    // ---- what every paged list does

    void sharedCases_data() { pagedlistcases::addRows(NewsListProbe()); }
    // The same probe type supplies both the data rows and the run, and the fixture is passed as
    // *this.
    void sharedCases() { pagedlistcases::run(NewsListProbe(), *this); }
};

QTEST_MAIN(TestNewsList)
#include "tst_news_list.moc"
