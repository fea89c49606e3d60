// The hot threads tab: its requests to the mobile API, rows filled the hot way and measured with 6 more
// points than a board's thread list, and the reader opened with board "0"; then what it shares with
// every paged list, run with its own texts.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <memory>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "ListScreenFixture.h"
#include "PagedListCases.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListCell.h"
#include "app/forum/TopVC.h"
#include "common/AppColors.h"
#include "core/Config.h"
#include "core/Request.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/Device.h"
#include "platform/services/TextMeasurer.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/Labels.h"
#include "platform/views/PullToRefresh.h"

using platform::NotificationBanner;
using Reply = FakePortal::Reply;
using replies::encoded;

namespace {

// Key under which the fake portal queues, serves and records the hot-list requests; every reply
// set up below and the request read back in requestPerSender use this same key.
const QString kHot = QStringLiteral("mobile:hotthread");

// Builds one hot-list record. A subject or lastpost left Undefined gets a default from the tid,
// while any other value, Null included, is put as given. For tid 2 the derived fields are authorid
// 902, dbdateline "2014-5-3" (2 % 28 + 1), views "1002" and replies 2 (2 % 11), the values
// cellIsFilledTheHotWay expects.
QJsonObject hotThread(int tid, const QJsonValue& subject = QJsonValue::Undefined,
                      const QJsonValue& lastpost = QJsonValue::Undefined) {
    return QJsonObject{
        {"tid", QString::number(tid)},
        {"subject", subject.isUndefined() ? QJsonValue(QStringLiteral("热帖%1").arg(tid)) : subject},
        {"lastpost",
         lastpost.isUndefined() ? QJsonValue(replies::encoded(QStringLiteral("热帖%1的摘要").arg(tid))) : lastpost},
        {"author", QStringLiteral("网友%1").arg(tid)},
        {"authorid", tid + 900},
        {"dbdateline", QStringLiteral("2014-5-%1").arg(tid % 28 + 1)},
        {"views", QString::number(1000 + tid)},
        {"replies", tid % 11},
    };
}

// Wraps the records, in the order of the tids, under Variables.data, the shape of a full hot-list
// reply.
QJsonObject hotReply(const QList<int>& tids) {
    QJsonArray data;
    for (int tid : tids)
        data.append(hotThread(tid));
    return QJsonObject{{"Variables", QJsonObject{{"data", data}}}};
}

// The hot threads, for the cases every paged list shares.
class HotThreadsProbe : public PagedListProbe {
public:
    // The probe hands the shared cases the same key and reply shape that the tests in this class
    // use.
    QString key() const override { return kHot; }
    Reply rows(const QList<int>& ids) const override { return Reply::json(hotReply(ids)); }
    // A new screen each call; the shared cases decide where it lives.
    platform::Screen* create() const override { return new TopVC; }
    // The static casts assume the screen came from create(), so it is a TopVC.
    PagedListCore* list(platform::Screen* screen) const override { return static_cast<TopVC*>(screen)->pagedList(); }
    QStringList ids(platform::Screen* screen) const override {
        return ListScreenFixture::idsOf(static_cast<TopVC*>(screen)->list(), &ThreadListItem::id);
    }
    // The three texts expected when the first load fails.
    FirstLoadFailure firstLoadFailure() const override {
        return {QStringLiteral("哎呀,系统有一些错误"), QStringLiteral("请检查网络或重试一下!"),
                QStringLiteral("谢谢！")};
    }
};

} // namespace

// Each private slot is one test; the portal, navigation stack and load helpers used below come
// from ListScreenFixture.
class TestHotThreads : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so it reads null rather than dangling once the screen is destroyed between
    // tests.
    QPointer<TopVC> m_vc;

    // The tab's root, shown: its first load goes out.
    TopVC* show() {
        // Each call makes a fresh screen. Showing it as root is what starts its first request, so
        // replies must be set for kHot before this.
        m_vc = new TopVC;
        showAsRoot(m_vc);
        return m_vc;
    }

    QStringList ids() const { return idsOf(m_vc->list(), &ThreadListItem::id); }

    // Queues a first page of threads 1 to 3 before showing the screen. A timeout only warns, so a
    // test that goes on fails at its own checks.
    TopVC* showLoaded() {
        m_portal->enqueue(kHot, Reply::json(hotReply({1, 2, 3})));
        show();
        if (!testwait::until([&] { return m_vc->threadtable()->numberOfRows(0) == 3; }))
            qWarning("the first load showed no rows");
        return m_vc;
    }

    // One sender by name; returns once its load has ended.
    void step(const QString& name) {
        // Any name other than "more" or "refresh" triggers nothing, and endLoads still runs with
        // an empty trigger.
        endLoads(m_vc->pagedList(), [this, &name] {
            if (name == QLatin1String("more"))
                m_vc->updateTableRows();
            else if (name == QLatin1String("refresh"))
                m_vc->pagedList()->refreshControl()->beginRefreshing();
        });
    }

    // Null when the row has no cell yet or it is not a ThreadListCell, which is why callers wait
    // with QTRY_VERIFY first.
    ThreadListCell* cellAt(int row) const {
        return qobject_cast<ThreadListCell*>(m_vc->threadtable()->cellForRow({0, row}));
    }

private Q_SLOTS:
    // Each test starts on a fresh fixture and leaves nothing behind for the next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void tabItem() {
        TopVC top;
        QCOMPARE(top.title(), QStringLiteral("热贴"));
        QCOMPARE(top.tabBarItem().title, QStringLiteral("热贴"));
        QCOMPARE(top.tabBarItem().imageName, QStringLiteral("tabbar_top_g"));
    }

    // Page expected in the last request: the first load asks for 1, each "more" adds one, and a
    // refresh goes back to 1.
    void requestPerSender_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("page");
        QTest::newRow("first load") << QStringList() << "1";
        QTest::newRow("load-more") << QStringList{"more"} << "2";
        QTest::newRow("two more pages") << QStringList{"more", "more"} << "3";
        QTest::newRow("refresh after a page") << QStringList{"more", "refresh"} << "1";
    }

    void requestPerSender() {
        QFETCH(QStringList, steps);
        // A signed-in user is set so that the check on query names below also shows that neither
        // value is sent with the request.
        platform::UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("12"));
        platform::UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("t"));
        // One reply is set for the key, and every step's load relies on it being answered.
        m_portal->reply(kHot, Reply::json(hotReply({1, 2, 3})));
        show();
        QTRY_COMPARE(m_vc->threadtable()->numberOfRows(0), 3);
        for (const QString& name : steps)
            step(name);
        // Only the most recent request is checked, so the page compared is the one asked for by
        // the final step.
        const FakePortal::Recorded sent = m_portal->last(kHot);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/api/mobile/index.php"));
        QStringList names;
        // Names are gathered in order, so the comparison needs exactly module then page, with
        // nothing else.
        for (const auto& [name, value] : sent.query.queryItems())
            names << name;
        QCOMPARE(names, (QStringList{"module", "page"}));
        QCOMPARE(sent.query.queryItemValue("module"), QStringLiteral("hotthread"));
        QTEST(sent.query.queryItemValue("page"), "page");
        QCOMPARE(sent.body, QByteArray());
    }

    // ---- rows

    void rowHeights_data() {
        // The summary column is the text the cell should show after the lastpost value is decoded.
        QTest::addColumn<QJsonValue>("subject");
        QTest::addColumn<QJsonValue>("lastpost");
        QTest::addColumn<QString>("summary");
        const QString longSubject =
            QStringLiteral("本城老街改造完成，周末人气爆棚，停车位一位难求，大家还是坐公交去吧");
        const QString longSummary = QStringLiteral(
            "今天下午去了一趟，游客很多，小吃街排队要半个小时，不过新修的河边步道很漂亮，适合傍晚散步。");
        QTest::newRow("short") << QJsonValue("早安") << QJsonValue(encoded("好")) << QStringLiteral("好");
        QTest::newRow("long") << QJsonValue(longSubject) << QJsonValue(encoded(longSummary)) << longSummary;
        // Lastpost that cannot be decoded, or is Null, gives an empty summary; a Null subject
        // gives an empty title.
        QTest::newRow("summary undecodable") << QJsonValue(longSubject) << QJsonValue("%%%") << QString();
        QTest::newRow("summary missing") << QJsonValue("标题") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("subject missing") << QJsonValue(QJsonValue::Null) << QJsonValue(encoded(longSummary))
                                         << longSummary;
    }

    // Title + summary + 136 here, against + 130 for the same thread in a board's list.
    void rowHeights() {
        QFETCH(QJsonValue, subject);
        QFETCH(QJsonValue, lastpost);
        QFETCH(QString, summary);
        // Defaults from hotThread are overwritten; insert puts Null values in explicitly rather
        // than dropping the key.
        QJsonObject record = hotThread(4);
        record.insert("subject", subject);
        record.insert("lastpost", lastpost);
        m_portal->reply(kHot, Reply::json(QJsonObject{{"Variables", QJsonObject{{"data", QJsonArray{record}}}}}));
        show();
        QTRY_COMPARE(m_vc->threadtable()->numberOfRows(0), 1);

        // A subject that is not a string is measured and shown as empty text.
        const QString subjectText = subject.isString() ? subject.toString() : QString();
        // Both texts are measured at width 280, the title in an 18-point system font and the
        // summary in 14 points. With heights T and S the hot row is T + S + 136, while the board
        // style gives T + S + 130 for the same item.
        const int titleHeight = platform::TextMeasurer::heightForText(subjectText, platform::systemFont(18), 280);
        const int summaryHeight = platform::TextMeasurer::heightForText(summary, platform::systemFont(14), 280);
        QCOMPARE(m_vc->threadtable()->rectForRow({0, 0}).height(), qreal(titleHeight + summaryHeight + 136));
        const ThreadListItem& item = m_vc->list().constFirst();
        QCOMPARE(ThreadListCell::rowHeight(item, ThreadListCellStyle::threadList()), titleHeight + summaryHeight + 130);

        QTRY_VERIFY(cellAt(0));
        QCOMPARE(cellAt(0)->title()->text(), subjectText);
        QCOMPARE(cellAt(0)->about()->text(), summary);
        // The title label is 6 points taller than its measured text; the summary label is exactly
        // its measured height.
        QCOMPARE(cellAt(0)->title()->height(), titleHeight + 6);
        QCOMPARE(cellAt(0)->about()->height(), summaryHeight);
    }

    // A subject and a summary of thousands of characters keep their row to a few lines, each text ending
    // in "…"; the reader shows the whole subject.
    void longTextsKeepTheirRowShort() {
        // 150 repeats make each text thousands of characters long.
        const QString subject = QStringLiteral("本城老街改造完成，周末人气爆棚，停车位一位难求。").repeated(150);
        const QString summary = QStringLiteral("今天下午去了一趟，游客很多，小吃街排队要半个小时。").repeated(150);
        m_portal->reply(kHot, Reply::json(QJsonObject{
                                  {"Variables", QJsonObject{{"data", QJsonArray{hotThread(4, subject, encoded(summary)),
                                                                                hotThread(5)}}}}}));
        show();
        QTRY_COMPARE(m_vc->threadtable()->numberOfRows(0), 2);
        // The row and the one after it show on one screen.
        QVERIFY(m_vc->threadtable()->rectForRow({0, 1}).top() < m_vc->threadtable()->height());
        QTRY_VERIFY(cellAt(0));
        ThreadListCell* cell = cellAt(0);
        // Both labels must be elided labels cut short over several lines. The first shown line
        // must begin the full text, and the shown text must end in U+2026.
        for (QLabel* label : {cell->title(), cell->about()}) {
            auto* elided = qobject_cast<platform::ElidedLabel*>(label);
            QVERIFY(elided);
            QVERIFY(!elided->showsWholeText());
            QVERIFY2(elided->shownLines().size() > 1, qPrintable(elided->shownText()));
            QVERIFY(label->text().startsWith(elided->shownLines().constFirst()));
            QVERIFY(elided->shownText().endsWith(QChar(0x2026)));
        }
        // The row must also pass the general layout checks; any findings are printed in the
        // failure message.
        const QStringList faults = layoutcheck::findings(cell);
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("row"), faults)));

        // The reader's title is compared with the full subject, not the elided text.
        m_vc->threadtable()->selectRow({0, 0});
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        QCOMPARE(m_stack->topViewController()->title(), subject);
    }

    void cellIsFilledTheHotWay() {
        // Row 1 is tid 2, so the expected texts and avatar uid 902 follow from hotThread.
        showLoaded();
        QTRY_VERIFY(cellAt(1));
        ThreadListCell* cell = cellAt(1);
        QCOMPARE(cell->title()->text(), QStringLiteral("热帖2"));
        QCOMPARE(cell->about()->text(), QStringLiteral("热帖2的摘要"));
        QCOMPARE(cell->authorname()->text(), QStringLiteral("网友2"));
        QCOMPARE(cell->posttime()->text(), QStringLiteral("发表于2014-5-3"));
        QCOMPARE(cell->viewnum()->text(), QStringLiteral("查看:1002"));
        QCOMPARE(cell->relpaynum()->text(), QStringLiteral("回复:2"));
        QVERIFY(
            cell->avtar()->imageUrl().toString().endsWith(QStringLiteral("/uc_server/avatar.php?uid=902&size=middle")));
    }

    // The avatar is not wired here: a tap on it opens nothing.
    void avatarOpensNothing() {
        showLoaded();
        QTRY_VERIFY(cellAt(0));
        // After the tap the stack still holds only the tab, and the button carries no text.
        uitest::tap(cellAt(0)->showUserinfo());
        QVERIFY(settle());
        QCOMPARE(m_stack->viewControllers().size(), 1);
        QCOMPARE(cellAt(0)->showUserinfo()->text(), QString());
    }

    // One data row per system version; systemVersionOfRow reads the current row's version.
    void rowOpensTheReaderWithBoardZero_data() { addSystemVersions(); }

    void rowOpensTheReaderWithBoardZero() {
        const double systemVersion = systemVersionOfRow();
        showLoaded();
        // Row 2 is tid 3. The reader gets that tid, board "0" and a hidden bottom bar.
        m_vc->threadtable()->selectRow({0, 2});
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        auto* reader = qobject_cast<ThreadDetailVC*>(m_stack->topViewController());
        QVERIFY(reader);
        QCOMPARE(reader->title(), QStringLiteral("热帖3"));
        QCOMPARE(reader->tid(), QStringLiteral("3"));
        QCOMPARE(reader->fid(), QStringLiteral("0"));
        QVERIFY(reader->hidesBottomBarWhenPushed());
        // Below 7.0 a back item is set and the bar is tinted orange; from 7.0 on, neither is.
        QCOMPARE(m_vc->navigationItem().backItem() != nullptr, systemVersion < 7.0);
        QCOMPARE(m_stack->navigationBar()->tintColor() == appcolors::appOrange(), systemVersion < 7.0);
    }

    // ---- paging

    // A further page whose reply holds no list at all keeps the rows and is asked for again.
    void pageWithoutAListKeepsTheRows() {
        showLoaded();
        // A reply whose Variables has no data. The rows and page 1 stay, so the next load-more
        // asks for page 2 again, and one banner titled "友情提示" is shown.
        m_portal->reply(kHot, Reply::json(QJsonObject{{"Variables", QJsonObject{}}}));
        step(QStringLiteral("more"));
        QCOMPARE(ids(), idRange(1, 3));
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), 3);
        QCOMPARE(m_vc->pagedList()->page(), 1);
        QCOMPARE(bannerTitles(), QStringList{QStringLiteral("友情提示")});
    }

    // The sample portal's hot threads: most replies first, 10 a page, summaries readable.
    void samplePortalHotThreads() {
        // Served from the sample data directory; the tab's requests go to it through the forum
        // base URL.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        Config::instance().forumBaseUrl = sample.baseUrl();
        show();
        // The first page brings 10 rows, and a load-more brings the second 10.
        QTRY_COMPARE(m_vc->list().size(), 10);
        m_vc->updateTableRows();
        QTRY_COMPARE(m_vc->list().size(), 20);
        QSet<QString> ids;
        // Across both pages each id is distinct (the set reaches 20), titles are non-empty, and
        // each summary begins with its title. Reply counts never rise, including across the page
        // boundary.
        for (int i = 0; i < m_vc->list().size(); ++i) {
            const ThreadListItem& item = m_vc->list().at(i);
            ids.insert(item.id);
            QVERIFY(!item.title.isEmpty());
            QVERIFY(item.summary.startsWith(item.title));
            if (i > 0)
                QVERIFY(m_vc->list().at(i - 1).replies.toInt() >= item.replies.toInt());
        }
        QCOMPARE(ids.size(), 20);
        m_vc->threadtable()->selectRow({0, 0});
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        // Selecting row 0 opens the reader on the first item's id.
        QCOMPARE(qobject_cast<ThreadDetailVC*>(m_stack->topViewController())->tid(), m_vc->list().constFirst().id);
    }

    // ---- what every paged list does

    void sharedCases_data() { pagedlistcases::addRows(HotThreadsProbe()); }
    // The shared cases run against this fixture through the hot-thread probe, with the rows added
    // by sharedCases_data.
    void sharedCases() { pagedlistcases::run(HotThreadsProbe(), *this); }
};

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestHotThreads)
#include "tst_hot_threads.moc"
