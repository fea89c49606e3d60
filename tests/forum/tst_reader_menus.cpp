// The reader's thread menu and reply menu in both variants: who sees which entry, the composer hand-offs,
// the favourite with its note, the page jump, the moderation requests and the reload after a deleted
// reply; and the sample portal answering them.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include "FakePortal.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadPostVC.h"
#include "app/forum/ThreadReader.h"
#include "app/news/NewsDetailVC.h"
#include "common/FailureDisplay.h"
#include "core/Config.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/Device.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/TableView.h"

using platform::AlertView;
using platform::NotificationBanner;
using platform::UserDefaults;

namespace {

// Keys under which the fake portal files its replies and records its requests. kReadpid covers the
// reader's page loads; kManager covers moderation, favourite and deletion requests. Every reply,
// count and last call below names one of the two.
const QString kReadpid = QStringLiteral("plugin:readpid");
const QString kManager = QStringLiteral("plugin:manager");

// Post `number` of thread 77 in board 2, in thread type 6, its text with an attachment and a smiley;
// its writer's member id (uid, 60 + number) is not its author id (40 + number).
replies::Record makePost(int number) {
    // The tests below expect post n to carry id 500 + n and board 2: post 1 is "501", post 3 is
    // "503", post 33 is "533". The message is sent base64-encoded, and the composer tests expect
    // it back decoded with the attachment tag and smiley code intact.
    return replies::post(number)
        .set("typeid", "6")
        .set("uid", QString::number(60 + number))
        .set("message", replies::base64(QStringLiteral("第%1楼的内容[attach]3[/attach]{:6_350:}").arg(number)));
}

// Posts are numbered from `from` up to from + count - 1, in order. For example, makePosts(4, 31)
// gives posts 31 to 34, and a count of 0 gives an empty array.
QJsonArray makePosts(int count, int from = 1) {
    QJsonArray posts;
    for (int n = from; n < from + count; ++n)
        posts.append(makePost(n));
    return posts;
}

// pagecount is a QJsonValue so that data rows can send a number, a text such as "-2", or Undefined
// for a page that reports no page count at all.
FakePortal::Reply pageReply(const QJsonArray& posts, const QJsonValue& pagecount) {
    return FakePortal::Reply::json(replies::readerPage(posts, pagecount));
}

// The outer status is always 1. The outcome the reader judges sits in activities.status, and that
// key is left out entirely when `status` is Undefined, so the "no status" rows differ from a
// status of 0.
FakePortal::Reply managerReply(const QJsonValue& status, const QString& msg = QString()) {
    QJsonObject activities{{"msg", msg}};
    if (!status.isUndefined())
        activities.insert("status", status);
    return FakePortal::Reply::json(QJsonObject{{"status", 1}, {"msg", ""}, {"activities", activities}});
}

// The banner's fields, copied at the moment it shows, stay readable after the banner itself has
// closed and been deleted.
struct SeenBanner {
    QString title;
    QString message;
    NotificationBanner::Type type;
    double duration;
};

// Every banner that shows, caught as it shows: a one-second banner may be gone before a poll sees it.
class BannerLog : public QObject {
public:
    // Filtering the whole application catches each banner whatever window or parent it shows in.
    // The destructor removes the filter, so a later test's banners never reach a log that has
    // gone.
    BannerLog() { qApp->installEventFilter(this); }
    ~BannerLog() override { qApp->removeEventFilter(this); }
    QList<SeenBanner> seen;

protected:
    // Returns false for every event, so banners show and behave exactly as they would without the
    // log.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* banner = qobject_cast<NotificationBanner*>(watched);
            // The property marks a banner already logged, so a banner shown a second time adds no
            // second entry to `seen`.
            if (banner && !banner->property("seenByTest").toBool()) {
                banner->setProperty("seenByTest", true);
                seen.append({banner->title(), banner->message(), banner->type(), banner->duration()});
            }
        }
        return false;
    }
};

// Who is logged in for a data row. See become for the user id and group each value stands for.
enum class Who { Moderator, Author, Other, LoggedOut };

// The entries every thread menu starts with, in this order. Entry 0 must have the Cancel role and
// entry 1 the Destructive role, whatever entries follow.
const QStringList kBaseThreadMenu{"取消", "回复主题", "收藏主题", "跳转页数"};

} // namespace

Q_DECLARE_METATYPE(Who)
Q_DECLARE_METATYPE(FakePortal::Reply)

class TestReaderMenus : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Made anew in init and dropped in cleanup, so each test starts with an empty list of seen
    // banners.
    std::unique_ptr<BannerLog> m_banners;

    // Group "10" is a plain member (level 1 in moderatorLevel). A null group leaves any stored
    // group untouched. The token is what makes a login count: editNeedsALogin keeps a matching
    // user id but drops the token, and editing is then refused.
    static void logIn(const QString& uid = QStringLiteral("8"), const QString& group = QStringLiteral("10")) {
        UserDefaults::standard().setString(QStringLiteral("userid"), uid);
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("tok8"));
        UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("读者"));
        if (!group.isNull())
            UserDefaults::standard().setString(QStringLiteral("groupid"), group);
    }

    // The logged-in member as the first post's writer (forum: authorid 41, news: uid 61), a moderator, another
    // member, or nobody.
    static void become(Who who, ReaderVariant variant) {
        // Moderator stores group 86, one of the level-2 groups. Author takes the first post's
        // writer id, which the forum thread menu compares with authorid 41 and the news thread
        // menu with uid 61. LoggedOut stores nothing at all.
        switch (who) {
        case Who::Moderator:
            logIn(QStringLiteral("8"), QStringLiteral("86"));
            break;
        case Who::Author:
            logIn(variant == ReaderVariant::Forum ? QStringLiteral("41") : QStringLiteral("61"));
            break;
        case Who::Other:
            logIn(QStringLiteral("8"));
            break;
        case Who::LoggedOut:
            break;
        }
    }

    ThreadReader* open(ReaderVariant variant, const QString& tid = QStringLiteral("77"),
                       const QString& fid = QStringLiteral("9")) {
        // Both variants are used through the ThreadReader interface, so every test below can run
        // the same steps against either one.
        ThreadReader* reader = variant == ReaderVariant::Forum ? static_cast<ThreadReader*>(new ThreadDetailVC)
                                                               : static_cast<ThreadReader*>(new NewsDetailVC);
        // The title set here is what the back item, the reply composer's "[回复]:" title and the
        // edit composer's title are all expected to show.
        reader->setTid(tid);
        reader->setFid(fid);
        reader->setTitle(QStringLiteral("一个主题"));
        m_stack->push(reader, false);
        return reader;
    }

    // A reader on the first page of `posts`, its header built; the recorded requests forgotten.
    ThreadReader* openLoaded(ReaderVariant variant, const QJsonArray& posts = makePosts(5),
                             const QJsonValue& pagecount = 3, const QString& fid = QStringLiteral("9")) {
        // The page reply is filed before the reader opens, since opening starts the first page
        // load.
        m_portal->reply(kReadpid, pageReply(posts, pagecount));
        ThreadReader* reader = open(variant, QStringLiteral("77"), fid);
        // The header appearing is the sign that the first page has been handled. On timeout
        // nullptr is returned and the caller's QVERIFY fails.
        if (!testwait::until([reader] { return reader->header() != nullptr; }))
            return nullptr;
        // Forgetting the first load's request lets later checks count from zero; for example, a
        // single reload after a deletion shows as a count of 1.
        m_portal->clear();
        return reader;
    }

    // A reader whose first load failed: no post is loaded.
    ThreadReader* openEmpty(ReaderVariant variant) {
        // A 500 reply makes the first load fail, leaving the reader with no posts. Waiting for the
        // failure HUD makes sure the reply has been handled before the test goes on.
        m_portal->reply(kReadpid, FakePortal::Reply::json(QJsonObject{}, 500));
        ThreadReader* reader = open(variant);
        if (!uitest::waitForHudText(QStringLiteral("无法获取数据,请检查网络或重试")))
            return nullptr;
        m_portal->clear();
        return reader;
    }

    // Returns nullptr when no alert shows or when its title differs, so one
    // QVERIFY(menuTitled(...)) checks both that a menu is up and which menu it is.
    static AlertView* menuTitled(const QString& title) {
        AlertView* alert = uitest::currentAlert();
        return alert && alert->title() == title ? alert : nullptr;
    }

    // Returns nullptr unless a composer is on top of the navigation stack, so QTRY_VERIFY on it
    // waits for the push.
    ThreadPostVC* pushedComposer() const { return qobject_cast<ThreadPostVC*>(m_stack->topViewController()); }

    // Types `text` into the prompt now showing and taps `button`.
    static bool answerPrompt(const QString& text, const QString& button) {
        // Returns false when no alert shows or when it has no text field, so a plain alert cannot
        // pass for a prompt. Otherwise it returns whatever tapButton reports.
        AlertView* prompt = uitest::currentAlert();
        if (!prompt || !prompt->textField())
            return false;
        prompt->textField()->setText(text);
        return prompt->tapButton(button);
    }

    // Returns the first logged banner with exactly this message, polling the log until one
    // appears; nullptr on timeout. Matching by message lets a test ignore banners from earlier
    // steps.
    const SeenBanner* waitForBanner(const QString& message) {
        const auto find = [this, &message]() -> const SeenBanner* {
            for (const SeenBanner& banner : m_banners->seen) {
                if (banner.message == message)
                    return &banner;
            }
            return nullptr;
        };
        return testwait::until([&find] { return find() != nullptr; }) ? find() : nullptr;
    }

private Q_SLOTS:
    // The banner log is installed before the root screen shows, so no banner is missed. The app
    // key is set here because the forum's moderation and favourite requests carry an appkey field,
    // as moderationRequest and favouriteRequest expect.
    void init() {
        setUpWithoutRoot();
        Config::instance().appKey = QStringLiteral("test-app-key");
        m_banners = std::make_unique<BannerLog>();
        showAsRoot(titledScreen(QStringLiteral("论坛")));
    }

    void cleanup() {
        // The fixture is torn down first. Dropping the log then removes its application-wide
        // filter.
        tearDown();
        m_banners.reset();
    }

    // ---- who moderates

    void moderatorLevel_data() {
        // level is what isPostMG returns: 0 when no usable group is stored, 2 for the moderator
        // groups listed, 1 for any other group.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("level");
        QTest::newRow("nothing stored") << QVariant() << 0;
        QTest::newRow("empty") << QVariant(QString()) << 0;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << 0;
        // Nine groups count as moderating. The rows after them show that the match is exact: "860"
        // and " 86" get no prefix match or trimming, and "0" is a member rather than nobody.
        for (const char* group : {"1", "2", "3", "86", "68", "70", "77", "84", "58"})
            QTest::newRow(group) << QVariant(QString::fromLatin1(group)) << 2;
        // A group stored as a number counts like its text, so qint64 86 still gives level 2.
        QTest::newRow("86 as a number") << QVariant(qint64(86)) << 2;
        QTest::newRow("member group") << QVariant(QStringLiteral("10")) << 1;
        QTest::newRow("near a moderator group") << QVariant(QStringLiteral("860")) << 1;
        QTest::newRow("padded") << QVariant(QStringLiteral(" 86")) << 1;
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 1;
    }

    void moderatorLevel() {
        QFETCH(QVariant, stored);
        QFETCH(int, level);
        // The "nothing stored" row has an invalid QVariant and stores nothing, so isPostMG sees no
        // group at all.
        if (stored.isValid())
            UserDefaults::standard().setObject(QStringLiteral("groupid"), stored);
        QCOMPARE(ThreadReader::isPostMG(), level);
    }

    // ---- the thread menu

    void threadMenuEntries_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<Who>("who");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("buttons");

        const auto forum = ReaderVariant::Forum;
        const auto news = ReaderVariant::News;
        // The extra entries depend on who asks and on the variant. A forum author may only edit, a
        // news author may edit and delete, and a news moderator also gets highlight and stick.
        const QStringList editOnly = kBaseThreadMenu + QStringList{"编辑主题"};
        const QStringList editDelete = kBaseThreadMenu + QStringList{"编辑主题", "删除本贴"};
        const QStringList newsModerator = editDelete + QStringList{"主题高亮", "主题置顶"};
        QTest::newRow("forum moderator") << forum << Who::Moderator << true << editDelete;
        QTest::newRow("forum author") << forum << Who::Author << true << editOnly;
        QTest::newRow("forum other") << forum << Who::Other << true << kBaseThreadMenu;
        QTest::newRow("forum logged out") << forum << Who::LoggedOut << true << kBaseThreadMenu;
        // Without loaded posts a moderator still sees the edit and delete entries, while a member
        // or a guest sees only the base entries.
        QTest::newRow("forum moderator, nothing loaded") << forum << Who::Moderator << false << editDelete;
        QTest::newRow("forum member, nothing loaded") << forum << Who::Other << false << kBaseThreadMenu;
        QTest::newRow("forum logged out, nothing loaded") << forum << Who::LoggedOut << false << kBaseThreadMenu;
        QTest::newRow("news moderator") << news << Who::Moderator << true << newsModerator;
        QTest::newRow("news author") << news << Who::Author << true << editDelete;
        QTest::newRow("news other") << news << Who::Other << true << kBaseThreadMenu;
        QTest::newRow("news logged out") << news << Who::LoggedOut << true << kBaseThreadMenu;
        QTest::newRow("news moderator, nothing loaded") << news << Who::Moderator << false << newsModerator;
        QTest::newRow("news member, nothing loaded") << news << Who::Other << false << kBaseThreadMenu;
    }

    void threadMenuEntries() {
        QFETCH(ReaderVariant, variant);
        QFETCH(Who, who);
        QFETCH(bool, loaded);
        QFETCH(QStringList, buttons);

        become(who, variant);
        ThreadReader* reader = loaded ? openLoaded(variant) : openEmpty(variant);
        QVERIFY(reader);
        // The bar button opens it.
        platform::BarButtonItem* item = reader->navigationItem().rightItem();
        // The right bar item is how a user opens the thread menu. The other tests call mgThread
        // directly instead.
        QVERIFY(item);
        item->trigger();
        AlertView* menu = menuTitled(QStringLiteral("主题管理"));
        QVERIFY(menu);
        QVERIFY(menu->message().isEmpty());
        QCOMPARE(menu->buttonTitles(), buttons);
        // Only the first two roles are fixed. Every later entry, whichever set the row expects,
        // must be Plain.
        QCOMPARE(menu->buttonRole(0), AlertView::Role::Cancel);
        QCOMPARE(menu->buttonRole(1), AlertView::Role::Destructive);
        for (int i = 2; i < buttons.size(); ++i)
            QCOMPARE(menu->buttonRole(i), AlertView::Role::Plain);
        // Cancelling must close the menu without pushing a screen or sending any request.
        QVERIFY(menu->tapButton(QStringLiteral("取消")));
        QVERIFY(!uitest::currentAlert());
        QCOMPARE(m_stack->topViewController(), reader);
        QCOMPARE(m_portal->requests().size(), 0);
    }

    // Matching the writer needs both ids: a guest never owns a post that names no writer.
    void writerMatchNeedsBothIds_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QString>("field");
        QTest::newRow("forum authorid") << ReaderVariant::Forum << "authorid";
        QTest::newRow("news uid") << ReaderVariant::News << "uid";
    }

    void writerMatchNeedsBothIds() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QString, field);
        // Each post gets the variant's writer field and authorid blanked, and the stored user id
        // is empty. A match on empty ids would wrongly make the guest the writer, so the guest
        // must see only the base entries.
        QJsonArray posts = makePosts(3);
        for (int i = 0; i < posts.size(); ++i) {
            QJsonObject post = posts.at(i).toObject();
            post.insert(field, "");
            post.insert("authorid", "");
            posts.replace(i, post);
        }
        UserDefaults::standard().setString(QStringLiteral("userid"), QString());
        ThreadReader* reader = openLoaded(variant, posts);
        QVERIFY(reader);
        reader->mgThread();
        QVERIFY(menuTitled(QStringLiteral("主题管理")));
        QCOMPARE(uitest::currentAlert()->buttonTitles(), kBaseThreadMenu);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));
        // Table row r shows post r + 2, as the menu titles show: row 0 is floor 2, and row 10 is
        // floor 12. With blank ids the reply menu offers only cancel and reply.
        reader->threadtable()->selectRow({0, 0});
        QVERIFY(menuTitled(QStringLiteral("#2楼贴子操作")));
        QCOMPARE(uitest::currentAlert()->buttonTitles(), (QStringList{"取消", "回复"}));
    }

    void threadMenuBackItem_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<double>("system");
        QTest::addColumn<bool>("image");
        QTest::newRow("forum 6.1") << ReaderVariant::Forum << 6.1 << true;
        QTest::newRow("forum 7.0") << ReaderVariant::Forum << 7.0 << false;
        QTest::newRow("news 6.1") << ReaderVariant::News << 6.1 << true;
        QTest::newRow("news 7.0") << ReaderVariant::News << 7.0 << true;
    }

    void threadMenuBackItem() {
        QFETCH(ReaderVariant, variant);
        QFETCH(double, system);
        QFETCH(bool, image);
        // The back item is checked after mgThread has run. The forum on system 7.0 gets no
        // background image; every other row uses btn_navleft.png with caps of 18 on the left and 8
        // on the right.
        platform::Device::setSystemVersion(system);
        ThreadReader* reader = openLoaded(variant);
        QVERIFY(reader);
        reader->mgThread();
        platform::BarButtonItem* back = reader->navigationItem().backItem();
        QVERIFY(back);
        QCOMPARE(back->title(), QStringLiteral("一个主题"));
        QCOMPARE(back->backgroundImageName(), image ? QStringLiteral("btn_navleft.png") : QString());
        if (image) {
            QCOMPARE(back->backgroundCapInsets().left, 18.0);
            QCOMPARE(back->backgroundCapInsets().right, 8.0);
        }
    }

    // ---- composer hand-offs

    void threadMenuComposer_data() {
        // The columns describe how the thread menu hands off to the composer, per variant and
        // entry.
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("isreply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("typeValue");
        QTest::addColumn<bool>("registers");

        // The reader was opened with board 9; its first post says board 2.
        QTest::newRow("forum reply") << ReaderVariant::Forum << "回复主题" << 1 << "回复贴子"
                                     << "2"
                                     << "" << true;
        // The forum editor gets the first post's typeid 6 as its type value, while news passes
        // none. News keeps the reader's board 9 for both entries. Only the forum reader registers
        // for updates after handing off.
        QTest::newRow("forum edit") << ReaderVariant::Forum << "编辑主题" << 2 << "编辑主题"
                                    << "2"
                                    << "6" << true;
        QTest::newRow("news reply") << ReaderVariant::News << "回复主题" << 1 << "回复贴子"
                                    << "9"
                                    << "" << false;
        QTest::newRow("news edit") << ReaderVariant::News << "编辑主题" << 2 << "编辑主题"
                                   << "9"
                                   << "" << false;
    }

    void threadMenuComposer() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QString, entry);
        QFETCH(int, isreply);
        QFETCH(QString, title);
        QFETCH(QString, fid);
        QFETCH(QString, typeValue);
        QFETCH(bool, registers);

        // Group 1 moderates, so the thread menu shows the edit entry even though member 8 did not
        // write the thread.
        logIn(QStringLiteral("8"), QStringLiteral("1"));
        ThreadReader* reader = openLoaded(variant);
        QVERIFY(reader);
        reader->mgThread();
        QVERIFY(uitest::tapAlertButton(entry));
        QTRY_VERIFY(pushedComposer());
        ThreadPostVC* composer = pushedComposer();
        // isreply 1 opens a reply composer and 2 an editor, as the data rows pair them with their
        // entries.
        QCOMPARE(composer->isreply(), isreply);
        QCOMPARE(composer->title(), title);
        QCOMPARE(composer->tid(), QStringLiteral("77"));
        QCOMPARE(composer->fid(), fid);
        QVERIFY(composer->hidesBottomBarWhenPushed());
        if (isreply == 1) {
            QCOMPARE(composer->replytitle(), QStringLiteral("[回复]:一个主题"));
            // A thread-level reply names no post to reply to.
            QVERIFY(composer->replypid().isEmpty());
        } else {
            // The editor edits the first post, id 501, with its text decoded from the base64 that
            // makePost sent.
            QCOMPARE(composer->editpid(), QStringLiteral("501"));
            QCOMPARE(composer->edittitle(), QStringLiteral("一个主题"));
            QCOMPARE(composer->editcont(), QStringLiteral("第1楼的内容[attach]3[/attach]{:6_350:}"));
            QCOMPARE(composer->edittypevalue(), typeValue);
        }
        // Registration shows whether the reader listens for the update notification after handing
        // off to the composer.
        QCOMPARE(reader->isRegisteredForUpdates(), registers);
    }

    void editNeedsALogin_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<bool>("replyMenu");
        QTest::addColumn<QString>("token");
        for (ReaderVariant variant : {ReaderVariant::Forum, ReaderVariant::News}) {
            // Row names are built per variant, so each variant gets all four token cases.
            const QByteArray name = variant == ReaderVariant::Forum ? "forum" : "news";
            QTest::newRow(QByteArray(name + " thread, empty token").constData()) << variant << false << QString("");
            QTest::newRow(QByteArray(name + " thread, no token").constData()) << variant << false << QString();
            QTest::newRow(QByteArray(name + " reply, empty token").constData()) << variant << true << QString("");
            QTest::newRow(QByteArray(name + " reply, no token").constData()) << variant << true << QString();
        }
    }

    // The user id matches the writer, but without a token nobody is logged in.
    void editNeedsALogin() {
        QFETCH(ReaderVariant, variant);
        QFETCH(bool, replyMenu);
        QFETCH(QString, token);
        // Row 0's reply menu shows post 2, written by authorid 42 in both variants. The thread
        // menu's writer is 41 in the forum and 61 in news, so each row stores the id that its menu
        // compares.
        const QString writer = replyMenu                         ? QStringLiteral("42")
                               : variant == ReaderVariant::Forum ? QStringLiteral("41")
                                                                 : QStringLiteral("61");
        UserDefaults::standard().setString(QStringLiteral("userid"), writer);
        // The "no token" row stores an invalid QVariant rather than an empty text, so both a
        // missing and an empty token must read as logged out.
        UserDefaults::standard().setObject(QStringLiteral("token"), token.isNull() ? QVariant() : QVariant(token));
        ThreadReader* reader = openLoaded(variant);
        QVERIFY(reader);
        if (replyMenu)
            reader->threadtable()->selectRow({0, 0});
        else
            reader->mgThread();
        QVERIFY(uitest::tapAlertButton(replyMenu ? QStringLiteral("编辑") : QStringLiteral("编辑主题")));
        AlertView* alert = uitest::currentAlert();
        QVERIFY(alert);
        // Only a plain alert shows: no composer is pushed and the reader does not register for
        // updates.
        QCOMPARE(alert->message(), QStringLiteral("登录后才能编辑贴子"));
        QCOMPARE(alert->buttonTitles(), QStringList{"确定"});
        QCOMPARE(m_stack->topViewController(), reader);
        QVERIFY(!reader->isRegisteredForUpdates());
    }

    // ---- the reply menu

    void replyMenuEntries_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("buttons");
        for (ReaderVariant variant : {ReaderVariant::Forum, ReaderVariant::News}) {
            const QByteArray name = variant == ReaderVariant::Forum ? "forum " : "news ";
            // Row 10 shows post 12 (floor 12, written by member 52).
            QTest::newRow(QByteArray(name + "writer").constData()) << variant << "52"
                                                                   << "10" << QStringList{"取消", "回复", "编辑"};
            // Group 1 moderates, so member 8 gets delete but not edit. Member 52 in group 86 both
            // wrote and moderates, and gets edit and delete.
            QTest::newRow(QByteArray(name + "moderator").constData()) << variant << "8"
                                                                      << "1" << QStringList{"取消", "回复", "删除"};
            QTest::newRow(QByteArray(name + "writing moderator").constData())
                << variant << "52"
                << "86" << QStringList{"取消", "回复", "编辑", "删除"};
            QTest::newRow(QByteArray(name + "other").constData()) << variant << "8"
                                                                  << "10" << QStringList{"取消", "回复"};
            // A null uid leaves nothing stored, since replyMenuEntries calls logIn only when uid
            // is not null.
            QTest::newRow(QByteArray(name + "logged out").constData())
                << variant << QString() << QString() << QStringList{"取消", "回复"};
        }
    }

    void replyMenuEntries() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QString, uid);
        QFETCH(QString, group);
        QFETCH(QStringList, buttons);
        if (!uid.isNull())
            logIn(uid, group);
        ThreadReader* reader = openLoaded(variant, makePosts(12));
        QVERIFY(reader);
        // Row 10 is floor 12, hence the title #12楼贴子操作.
        reader->threadtable()->selectRow({0, 10});
        AlertView* menu = menuTitled(QStringLiteral("#12楼贴子操作"));
        QVERIFY(menu);
        QVERIFY(menu->message().isEmpty());
        QCOMPARE(menu->buttonTitles(), buttons);
        QCOMPARE(menu->buttonRole(0), AlertView::Role::Cancel);
        // Entry 1 has the Destructive role here too, although it is reply.
        QCOMPARE(menu->buttonRole(1), AlertView::Role::Destructive);
        // The reply menu leaves the back item alone.
        QVERIFY(!reader->navigationItem().backItem());
    }

    void replyMenuComposer_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QString>("entry");
        QTest::newRow("forum reply") << ReaderVariant::Forum << "回复";
        QTest::newRow("forum edit") << ReaderVariant::Forum << "编辑";
        QTest::newRow("news reply") << ReaderVariant::News << "回复";
        QTest::newRow("news edit") << ReaderVariant::News << "编辑";
    }

    void replyMenuComposer() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QString, entry);
        // Member 52 wrote post 12, so the reply menu offers edit as well as reply.
        logIn(QStringLiteral("52"));
        ThreadReader* reader = openLoaded(variant, makePosts(12));
        QVERIFY(reader);
        // Called directly, the third argument indexes the post list: 11 is post 12, which table
        // row 10 shows. The first argument becomes the edit id, while a reply uses the post's own
        // id 512 instead.
        reader->mgThreadByRID(QStringLiteral("511"), QStringLiteral("ignored"), 11);
        QVERIFY(menuTitled(QStringLiteral("#12楼贴子操作")));
        QVERIFY(uitest::tapAlertButton(entry));
        QTRY_VERIFY(pushedComposer());
        ThreadPostVC* composer = pushedComposer();
        QCOMPARE(composer->tid(), QStringLiteral("77"));
        // Both variants take the first post's board.
        QCOMPARE(composer->fid(), QStringLiteral("2"));
        if (entry == QStringLiteral("回复")) {
            QCOMPARE(composer->isreply(), 1);
            QCOMPARE(composer->title(), QStringLiteral("回复贴子"));
            QCOMPARE(composer->replypid(), QStringLiteral("512"));
            QCOMPARE(composer->replytitle(), QStringLiteral("[回复]#12楼贴子"));
        } else {
            QCOMPARE(composer->isreply(), 2);
            QCOMPARE(composer->title(), QStringLiteral("编辑回复贴子"));
            // The post id given to the menu, the message decoded with its tags and codes.
            QCOMPARE(composer->editpid(), QStringLiteral("511"));
            QCOMPARE(composer->edittitle(), QStringLiteral("一个主题"));
            QCOMPARE(composer->editcont(), QStringLiteral("第12楼的内容[attach]3[/attach]{:6_350:}"));
            QVERIFY(composer->edittypevalue().isEmpty());
        }
        QVERIFY(reader->isRegisteredForUpdates());
    }

    // The menu acts on the post it was opened for, even when a load replaces the list meanwhile.
    void replyMenuKeepsItsPost_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("reply") << "回复";
        QTest::newRow("delete") << "删除";
    }

    void replyMenuKeepsItsPost() {
        QFETCH(QString, entry);
        // Group 1 moderates, so the reply menu includes delete.
        logIn(QStringLiteral("8"), QStringLiteral("1"));
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, makePosts(4));
        QVERIFY(reader);
        // Row 1 is post 3, id 503.
        reader->threadtable()->selectRow({0, 1}); // post 3
        QVERIFY(menuTitled(QStringLiteral("#3楼贴子操作")));

        // Page 2 comes in while the menu is open: row 1 is now another post.
        m_portal->reply(kReadpid, pageReply(makePosts(4, 31), 3));
        reader->setPage(2);
        reader->getThreadinfo();
        // Index 2 now holds post 33, id 533, proving the list changed before the entry is tapped.
        QTRY_COMPARE(reader->posts().at(2).id, QStringLiteral("533"));

        // Filed before tapping so the delete row's request is answered. A refusal ("0") means no
        // reload follows.
        m_portal->reply(kManager, managerReply("0"));
        QVERIFY(uitest::tapAlertButton(entry));
        if (entry == QStringLiteral("回复")) {
            QTRY_VERIFY(pushedComposer());
            // The composer still gets post 3's id 503, not the id of the post now at that row.
            QCOMPARE(pushedComposer()->replypid(), QStringLiteral("503"));
            QCOMPARE(pushedComposer()->replytitle(), QStringLiteral("[回复]#3楼贴子"));
        } else {
            QTRY_COMPARE(m_portal->count(kManager), 1);
            QCOMPARE(m_portal->last(kManager).query.queryItemValue("pid"), QStringLiteral("503"));
            // replaypid keeps the id the deletion was sent for.
            QCOMPARE(reader->replaypid(), QStringLiteral("503"));
        }
    }

    // Three posts give list indices 0 to 2. -1, 3 and 100 all fall outside, and none of them may
    // open a menu.
    void replyMenuOutsideTheList() {
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, makePosts(3));
        QVERIFY(reader);
        for (int row : {-1, 3, 100})
            reader->mgThreadByRID(QStringLiteral("1"), QStringLiteral("0"), row);
        QVERIFY(!uitest::currentAlert());
    }

    // ---- deleting a reply

    void deleteReply_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<bool>("done");
        for (ReaderVariant variant : {ReaderVariant::Forum, ReaderVariant::News}) {
            const QByteArray name = variant == ReaderVariant::Forum ? "forum " : "news ";
            QTest::newRow(QByteArray(name + "text 1").constData()) << variant << QJsonValue("1") << true;
            QTest::newRow(QByteArray(name + "number 1").constData()) << variant << QJsonValue(1) << true;
            QTest::newRow(QByteArray(name + "refused").constData()) << variant << QJsonValue("0") << false;
        }
    }

    void deleteReply() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QJsonValue, status);
        QFETCH(bool, done);
        // Group 3 moderates, so the reply menu includes delete.
        logIn(QStringLiteral("8"), QStringLiteral("3"));
        ThreadReader* reader = openLoaded(variant, makePosts(4));
        QVERIFY(reader);
        // held() keeps the answer back until release, so the test can inspect the reader while the
        // deletion is in flight.
        m_portal->reply(kManager, managerReply(status).held());
        // The reload reply has three posts, so a reload shows as the post count dropping from 4 to
        // 3.
        m_portal->reply(kReadpid, pageReply(makePosts(3), 3));
        reader->threadtable()->selectRow({0, 2}); // post 4
        QVERIFY(uitest::tapAlertButton(QStringLiteral("删除")));
        // Wait until the delete request has reached the portal and is being held.
        QTRY_COMPARE(m_portal->heldCount(kManager), 1);
        // Listening while the request is under way.
        QVERIFY(reader->isRegisteredForUpdates());
        const FakePortal::Recorded sent = m_portal->last(kManager);
        QCOMPARE(sent.query.queryItemValue("op"), QStringLiteral("del"));
        QCOMPARE(sent.query.queryItemValue("tid"), QStringLiteral("77"));
        // Row 2 is post 4, id 504.
        QCOMPARE(sent.query.queryItemValue("pid"), QStringLiteral("504"));
        QVERIFY(m_portal->release(kManager));

        if (done) {
            const SeenBanner* banner = waitForBanner(QStringLiteral("贴子操作成功!"));
            QVERIFY(banner);
            QCOMPARE(banner->type, NotificationBanner::Type::Success);
            // The reader reloads once and stops listening.
            QTRY_COMPARE(reader->posts().size(), 3);
            // Exactly one page request: the success reloaded once.
            QCOMPARE(m_portal->count(kReadpid), 1);
            QVERIFY(!reader->isRegisteredForUpdates());
        } else {
            QVERIFY(waitForBanner(QStringLiteral("贴子操作失败,请检查权限后重试")));
            // After settle there is still no page request and the four posts remain, so a refused
            // deletion does not reload.
            QVERIFY(m_portal->settle());
            QCOMPARE(m_portal->count(kReadpid), 0);
            QCOMPARE(reader->posts().size(), 4);
        }
    }

    // A deletion that is not sent leaves the reader deaf to "updateinfo".
    void unsentDeletionDoesNotListen_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("alert");
        // An empty token gives the login alert. A token with the fourth post's id emptied gives
        // the parameter alert instead.
        QTest::newRow("no login") << ""
                                  << "504"
                                  << "请登录后操作";
        QTest::newRow("reply without an id") << "tok8"
                                             << ""
                                             << "参数错误";
    }

    void unsentDeletionDoesNotListen() {
        QFETCH(QString, token);
        QFETCH(QString, reply);
        QFETCH(QString, alert);
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("8"));
        UserDefaults::standard().setString(QStringLiteral("token"), token);
        UserDefaults::standard().setString(QStringLiteral("groupid"), QStringLiteral("1"));
        QJsonArray posts = makePosts(4);
        // Only post 4, shown in row 2, has its id replaced; the other posts keep theirs.
        QJsonObject fourth = posts.at(3).toObject();
        fourth.insert("id", reply);
        posts.replace(3, fourth);
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, posts);
        QVERIFY(reader);
        reader->threadtable()->selectRow({0, 2});
        QVERIFY(uitest::tapAlertButton(QStringLiteral("删除")));
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), alert);
        // Neither alert registers the reader, and no moderation request is sent.
        QVERIFY(!reader->isRegisteredForUpdates());
        QVERIFY(m_portal->settle());
        QCOMPARE(m_portal->count(kManager), 0);
    }

    void readerGoneStopsListening() {
        logIn(QStringLiteral("8"), QStringLiteral("1"));
        QPointer<ThreadReader> reader = openLoaded(ReaderVariant::Forum);
        QVERIFY(reader);
        reader->mgThread();
        // Handing off to the composer registers the reader, as threadMenuComposer shows for the
        // forum.
        QVERIFY(uitest::tapAlertButton(QStringLiteral("回复主题")));
        QVERIFY(reader->isRegisteredForUpdates());
        // Dropping the window destroys the reader, and the QPointer turns null once it is gone.
        m_window.reset();
        QTRY_VERIFY(!reader);
        // The notification posted after destruction must reach no reader, so no page request
        // follows.
        platform::NotificationCenter::defaultCenter().post(ThreadReader::kUpdateNotification);
        QCOMPARE(m_portal->count(kReadpid), 0);
    }

    // ---- moderation

    void moderationRequest_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("fields");
        // Expected form field names in sorted key order. The forum adds the client fields appkey,
        // nowos and nowversion; news sends only the login fields.
        const QStringList login{"token", "uid", "username"};
        const QStringList withClient{"appkey", "nowos", "nowversion", "token", "uid", "username"};
        QTest::newRow("forum delete thread") << ReaderVariant::Forum << "删除本贴"
                                             << "del" << withClient;
        QTest::newRow("news delete thread") << ReaderVariant::News << "删除本贴"
                                            << "del" << login;
        QTest::newRow("news highlight") << ReaderVariant::News << "主题高亮"
                                        << "highlight" << login;
        QTest::newRow("news stick") << ReaderVariant::News << "主题置顶"
                                    << "stick" << login;
    }

    void moderationRequest() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QString, entry);
        QFETCH(QString, op);
        QFETCH(QStringList, fields);
        // Group 2 moderates.
        logIn(QStringLiteral("8"), QStringLiteral("2"));
        ThreadReader* reader = openLoaded(variant);
        QVERIFY(reader);
        m_portal->reply(kManager, managerReply("1"));
        reader->mgThread();
        QVERIFY(uitest::tapAlertButton(entry));
        QTRY_COMPARE(m_portal->count(kManager), 1);
        const FakePortal::Recorded sent = m_portal->last(kManager);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
        // The moderation request goes by POST to /plugin.php with id iphone:user in the query. The
        // thread and post ids travel in the query and the login travels in the form.
        QCOMPARE(sent.query.queryItemValue("id"), QStringLiteral("iphone:user"));
        QCOMPARE(sent.query.queryItemValue("op"), op);
        QCOMPARE(sent.query.queryItemValue("tid"), QStringLiteral("77"));
        // A thread-level action names the first post, 501.
        QCOMPARE(sent.query.queryItemValue("pid"), QStringLiteral("501"));
        QCOMPARE(sent.formMap.keys(), fields);
        QCOMPARE(sent.formMap.value("uid"), QStringLiteral("8"));
        QCOMPARE(sent.formMap.value("token"), QStringLiteral("tok8"));
        const SeenBanner* banner = waitForBanner(QStringLiteral("贴子操作成功!"));
        QVERIFY(banner);
        // The success banner's title differs by variant; it shows for one second.
        QCOMPARE(banner->title,
                 variant == ReaderVariant::Forum ? QStringLiteral("操作提示") : QStringLiteral("Success"));
        QCOMPARE(banner->duration, 1.0);
        // Only a deleted reply reloads the reader.
        QVERIFY(m_portal->settle());
        QCOMPARE(m_portal->count(kReadpid), 0);
        // Thread actions leave the reader unregistered, and the pushed screen is still the reader.
        QVERIFY(!reader->isRegisteredForUpdates());
        QCOMPARE(m_stack->topViewController(), reader);
    }

    void moderationOutcome_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<FakePortal::Reply>("reply");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hud");
        const QString refused = QStringLiteral("贴子操作失败,请检查权限后重试");
        const QString network = QStringLiteral("操作失败,检查网络或重试");
        for (ReaderVariant variant : {ReaderVariant::Forum, ReaderVariant::News}) {
            const QByteArray name = variant == ReaderVariant::Forum ? "forum " : "news ";
            const QString done =
                variant == ReaderVariant::Forum ? QStringLiteral("操作提示") : QStringLiteral("Success");
            // Success needs a status of exactly "1" or the number 1.
            QTest::newRow(QByteArray(name + "text 1").constData())
                << variant << managerReply("1") << "贴子操作成功!" << done << "";
            QTest::newRow(QByteArray(name + "number 1").constData())
                << variant << managerReply(1) << "贴子操作成功!" << done << "";
            // A refusal is no success in either variant.
            QTest::newRow(QByteArray(name + "0").constData()) << variant << managerReply("0") << refused << "操作提示"
                                                              << "";
            QTest::newRow(QByteArray(name + "text 1.0").constData())
                << variant << managerReply("1.0") << refused << "操作提示"
                << "";
            QTest::newRow(QByteArray(name + "no status").constData())
                << variant << managerReply(QJsonValue::Undefined) << refused << "操作提示"
                << "";
            // A reply that is not JSON, or a 502 status, shows the network HUD with the Error look
            // and no banner at all.
            QTest::newRow(QByteArray(name + "not JSON").constData())
                << variant << FakePortal::Reply::json(QByteArray("oops")) << ""
                << "" << network;
            QTest::newRow(QByteArray(name + "server error").constData())
                << variant << FakePortal::Reply::json(QJsonObject{}, 502) << ""
                << "" << network;
        }
    }

    void moderationOutcome() {
        QFETCH(ReaderVariant, variant);
        QFETCH(FakePortal::Reply, reply);
        QFETCH(QString, banner);
        QFETCH(QString, title);
        QFETCH(QString, hud);
        logIn(QStringLiteral("8"), QStringLiteral("2"));
        ThreadReader* reader = openLoaded(variant);
        QVERIFY(reader);
        m_portal->reply(kManager, reply);
        // makeThread returns true when the request is sent. Code 2 is one that moderationChecks
        // does not reject.
        QVERIFY(reader->makeThread(2));
        if (!hud.isEmpty()) {
            QVERIFY(uitest::waitForHudText(hud));
            QCOMPARE(platform::ProgressHud::look(), platform::ProgressHud::Look::Error);
            QVERIFY(m_banners->seen.isEmpty());
            return;
        }
        const SeenBanner* seen = waitForBanner(banner);
        QVERIFY(seen);
        QCOMPARE(seen->title, title);
        QCOMPARE(seen->duration, 1.0);
        // The banner type is Success only for the success message, and Error for the refusal.
        QCOMPARE(seen->type, banner == QStringLiteral("贴子操作成功!") ? NotificationBanner::Type::Success
                                                                       : NotificationBanner::Type::Error);
        // No progress HUD may remain once the banner has shown.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
    }

    void moderationChecks_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("firstFid");
        QTest::addColumn<QString>("alert");
        const auto forum = ReaderVariant::Forum;
        const auto news = ReaderVariant::News;
        // Codes 0, 1, 6 and -3 give the no-operation alert even though the user is logged in and
        // posts are loaded. Codes 2, 3 and 4 reach the later checks.
        QTest::newRow("code 0") << forum << 0 << true << true << "2"
                                << "没有指定操作类型";
        QTest::newRow("code -3") << news << -3 << true << true << "2"
                                 << "没有指定操作类型";
        QTest::newRow("code 1") << forum << 1 << true << true << "2"
                                << "没有指定操作类型";
        QTest::newRow("code 6") << forum << 6 << true << true << "2"
                                << "没有指定操作类型";
        QTest::newRow("no login") << forum << 2 << false << true << "2"
                                  << "请登录后操作";
        // The forum needs a loaded first post with a board other than "0", and a missing fid
        // counts the same as "0". News needs loaded posts too.
        QTest::newRow("forum, nothing loaded") << forum << 2 << true << false << "2"
                                               << "参数错误";
        QTest::newRow("forum, first post board 0") << forum << 3 << true << true << "0"
                                                   << "参数错误";
        QTest::newRow("forum, first post without board") << forum << 2 << true << true << ""
                                                         << "参数错误";
        QTest::newRow("news, nothing loaded") << news << 4 << true << false << "2"
                                              << "参数错误";
    }

    void moderationChecks() {
        QFETCH(ReaderVariant, variant);
        QFETCH(int, code);
        QFETCH(bool, loggedIn);
        QFETCH(bool, loaded);
        QFETCH(QString, firstFid);
        QFETCH(QString, alert);
        if (loggedIn)
            logIn(QStringLiteral("8"), QStringLiteral("1"));
        QJsonArray posts = makePosts(3);
        QJsonObject first = posts.at(0).toObject();
        // An empty firstFid removes the key rather than storing an empty text.
        if (firstFid.isEmpty())
            first.remove("fid");
        else
            first.insert("fid", firstFid);
        posts.replace(0, first);
        ThreadReader* reader = loaded ? openLoaded(variant, posts) : openEmpty(variant);
        QVERIFY(reader);
        // Every row fails before sending: makeThread returns false, an alert shows, and no
        // moderation request is recorded.
        QVERIFY(!reader->makeThread(code));
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), alert);
        QVERIFY(m_portal->settle());
        QCOMPARE(m_portal->count(kManager), 0);
    }

    // The forum thread moderates in its first post's board, and the reply bar replies there from then on.
    void forumModerationTakesTheFirstPostsBoard() {
        logIn(QStringLiteral("8"), QStringLiteral("1"));
        // The reader opens with board 0. makeThread replaces that with the first post's board 2,
        // which later requests then use.
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, makePosts(3), 3, QStringLiteral("0"));
        QVERIFY(reader);
        QCOMPARE(reader->fid(), QStringLiteral("0"));
        m_portal->reply(kManager, managerReply("1"));
        QVERIFY(reader->makeThread(2));
        QCOMPARE(reader->fid(), QStringLiteral("2"));
        QTRY_COMPARE(m_portal->count(kManager), 1);

        // A news reader opened with board 7 keeps that board after moderating.
        ThreadReader* news = openLoaded(ReaderVariant::News, makePosts(3), 3, QStringLiteral("7"));
        QVERIFY(news);
        m_portal->reply(kManager, managerReply("1"));
        QVERIFY(news->makeThread(3));
        QCOMPARE(news->fid(), QStringLiteral("7"));
    }

    // ---- favourites

    void favouritePrompt() {
        // The default login, member 8 in group 10, shows that a plain member gets the favourite
        // entry.
        logIn();
        ThreadReader* reader = openLoaded(ReaderVariant::Forum);
        QVERIFY(reader);
        reader->mgThread();
        QVERIFY(uitest::tapAlertButton(QStringLiteral("收藏主题")));
        AlertView* prompt = menuTitled(QStringLiteral("收藏说明"));
        QVERIFY(prompt);
        QCOMPARE(prompt->message(), QStringLiteral("请输入收藏说明"));
        QCOMPARE(prompt->buttonTitles(), (QStringList{"取消", "收藏"}));
        QVERIFY(prompt->textField());
        // No validator is set, so any text may be typed as the note.
        QVERIFY(!prompt->textField()->validator());
        // An empty note sends nothing.
        QVERIFY(answerPrompt(QString(), QStringLiteral("收藏")));
        // The HUD repeats the prompt's own message.
        QVERIFY(uitest::waitForHudText(QStringLiteral("请输入收藏说明")));
        QVERIFY(m_portal->settle());
        QCOMPARE(m_portal->count(kManager), 0);
    }

    void favouriteRequest_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("fields");
        // The three field groups a favourite request may carry. Each expected list is sorted to
        // match the key order the recorded form reports.
        const QStringList client{"appkey", "nowos", "nowversion"};
        const QStringList login{"token", "uid", "username"};
        const QStringList own{"des", "pid", "tid"};
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        QTest::newRow("forum") << ReaderVariant::Forum << true << sorted(own + login + client);
        QTest::newRow("forum, logged out") << ReaderVariant::Forum << false << sorted(own + client);
        QTest::newRow("news") << ReaderVariant::News << true << sorted(own + login);
        // `own` is already in order, so it needs no sort.
        QTest::newRow("news, logged out") << ReaderVariant::News << false << own;
    }

    void favouriteRequest() {
        QFETCH(ReaderVariant, variant);
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, fields);
        if (loggedIn)
            logIn();
        ThreadReader* reader = openLoaded(variant);
        QVERIFY(reader);
        m_portal->reply(kManager, managerReply(1));
        reader->showFavView();
        // The note contains & and =, so it must reach the form intact rather than being split into
        // extra fields.
        QVERIFY(answerPrompt(QStringLiteral("好帖 & 收藏=1"), QStringLiteral("收藏")));
        QTRY_COMPARE(m_portal->count(kManager), 1);
        const FakePortal::Recorded sent = m_portal->last(kManager);
        QCOMPARE(sent.query.queryItemValue("op"), QStringLiteral("fav"));
        // Unlike moderation, the favourite request carries tid in the form and not in the query.
        QVERIFY(!sent.query.hasQueryItem("tid"));
        QCOMPARE(sent.formMap.keys(), fields);
        QCOMPARE(sent.formMap.value("des"), QStringLiteral("好帖 & 收藏=1"));
        QCOMPARE(sent.formMap.value("tid"), QStringLiteral("77"));
        // The favourite names the first post, 501.
        QCOMPARE(sent.formMap.value("pid"), QStringLiteral("501"));
        QVERIFY(uitest::waitForHudText(QStringLiteral("收藏成功")));
    }

    void favouriteOutcome_data() {
        QTest::addColumn<FakePortal::Reply>("reply");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("banner");
        // A status of 1 or "1" succeeds, -1 asks for a login, and any other status with a msg
        // shows that msg.
        QTest::newRow("1") << managerReply(1) << "收藏成功"
                           << "";
        QTest::newRow("text 1") << managerReply("1") << "收藏成功"
                                << "";
        QTest::newRow("-1") << managerReply(-1) << "请登录后收藏"
                            << "";
        QTest::newRow("other with msg") << managerReply(2, QStringLiteral("您已经收藏过这个主题"))
                                        << "您已经收藏过这个主题"
                                        << "";
        // A network failure shows a warning banner instead of a HUD.
        QTest::newRow("network") << FakePortal::Reply::json(QJsonObject{}, 500) << ""
                                 << "网络无法连接,请关闭或重新收藏";
    }

    void favouriteOutcome() {
        QFETCH(FakePortal::Reply, reply);
        QFETCH(QString, hud);
        QFETCH(QString, banner);
        ThreadReader* reader = openLoaded(ReaderVariant::News);
        QVERIFY(reader);
        m_portal->reply(kManager, reply);
        reader->favThread(QStringLiteral("好帖"));
        if (!hud.isEmpty()) {
            platform::ProgressHud::Look look;
            QVERIFY(uitest::waitForHudText(hud, &look));
            // Every HUD row, refusals included, is expected with the Success look.
            QCOMPARE(look, platform::ProgressHud::Look::Success);
            return;
        }
        const SeenBanner* seen = waitForBanner(banner);
        QVERIFY(seen);
        QCOMPARE(seen->title, QStringLiteral("友情提示"));
        QCOMPARE(seen->type, NotificationBanner::Type::Warning);
        // This warning stays for 8 seconds, unlike the 1-second moderation banners.
        QCOMPARE(seen->duration, 8.0);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
    }

    // A refusal that gives no reason shows the reader's failure text, never an empty box.
    void favouriteRefusedWithoutText() {
        ThreadReader* reader = openLoaded(ReaderVariant::News);
        QVERIFY(reader);
        // A msg of one space counts as no reason, so the reader's own failure text shows with the
        // Error look.
        m_portal->reply(kManager, managerReply(2, QStringLiteral(" ")));
        reader->favThread(QStringLiteral("好帖"));
        platform::ProgressHud::Look look;
        QVERIFY(uitest::waitForHudText(failures::kNoData, &look));
        QCOMPARE(look, platform::ProgressHud::Look::Error);
    }

    void favouriteNeedsAThread() {
        ThreadReader* reader = openLoaded(ReaderVariant::Forum);
        QVERIFY(reader);
        // tid "0" counts as no thread: an alert shows and no request is sent.
        reader->setTid(QStringLiteral("0"));
        reader->favThread(QStringLiteral("好帖"));
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("参数错误"));
        QVERIFY(m_portal->settle());
        QCOMPARE(m_portal->count(kManager), 0);
    }

    // ---- page jump

    void pageJump_data() {
        QTest::addColumn<QJsonValue>("pagecount");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");    // the page loaded, 0 for none
        QTest::addColumn<QString>("hud"); // the HUD's error, when any
        const QString range = QStringLiteral("页数超出当前页数范围，请重新输入");
        const QString onePage = QStringLiteral("当前只有1页,不能跳转");
        // A page count below 1, a missing one, or a negative text all show onePage, and no prompt
        // opens.
        QTest::newRow("c 0") << QJsonValue(0) << "" << 0 << onePage;
        QTest::newRow("no page info") << QJsonValue(QJsonValue::Undefined) << "" << 0 << onePage;
        QTest::newRow("c -2") << QJsonValue("-2") << "" << 0 << onePage;
        // With one page, only 1 is in range; both 0 and 2 are refused.
        QTest::newRow("c 1, 1") << QJsonValue(1) << "1" << 1 << "";
        QTest::newRow("c 1, 2") << QJsonValue(1) << "2" << 0 << range;
        QTest::newRow("c 1, 0") << QJsonValue(1) << "0" << 0 << range;
        QTest::newRow("c 3, 2") << QJsonValue(3) << "2" << 2 << "";
        QTest::newRow("c 3, 3") << QJsonValue("3") << "3" << 3 << "";
        QTest::newRow("c 3, 0") << QJsonValue(3) << "0" << 0 << range;
        QTest::newRow("c 3, 4") << QJsonValue(3) << "4" << 0 << range;
        // An empty entry is out of range once there is at least one page.
        QTest::newRow("c 3, nothing") << QJsonValue(3) << "" << 0 << range;
        // A leading zero still reads as page 2.
        QTest::newRow("c 3, leading digits") << QJsonValue(3) << "02" << 2 << "";
        // 2^64 + 2 must not wrap round into the range.
        QTest::newRow("c 3, huge") << QJsonValue(3) << "18446744073709551618" << 0 << range;
        // A page count beyond 32 bits still bounds the jump. 4294967298 is 2^32 + 2, which must
        // not wrap round to page 2 either.
        QTest::newRow("huge c, beyond an int") << QJsonValue("99999999999") << "4294967298" << 0 << range;
    }

    void pageJump() {
        QFETCH(QJsonValue, pagecount);
        QFETCH(QString, typed);
        QFETCH(int, page);
        QFETCH(QString, hud);
        // The first page and the jump reply carry the same page count.
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, makePosts(5), pagecount);
        QVERIFY(reader);
        // The jump reply holds posts 21 to 23, so a jump shows as the post count going from 5 to
        // 3.
        m_portal->reply(kReadpid, pageReply(makePosts(3, 21), pagecount));
        reader->mgThread();
        QVERIFY(uitest::tapAlertButton(QStringLiteral("跳转页数")));
        // This matches the one-page rows: Undefined converts to 0 and "-2" to -2, both below 1.
        if (pagecount.isUndefined() || pagecount.toVariant().toLongLong() < 1) {
            QVERIFY(!uitest::currentAlert());
            QVERIFY(uitest::waitForHudText(hud));
            return;
        }
        AlertView* prompt = menuTitled(QStringLiteral("跳转到指定页数"));
        QVERIFY(prompt);
        // The count appears in the message as text; for example, 3 gives "请输入 1 至 3 之间的页数".
        QCOMPARE(prompt->message(), QStringLiteral("请输入 1 至 %1 之间的页数").arg(pagecount.toVariant().toString()));
        QCOMPARE(prompt->buttonTitles(), (QStringList{"取消", "跳转"}));
        QVERIFY(prompt->textField()->inputMethodHints() & Qt::ImhDigitsOnly);
        QVERIFY(answerPrompt(typed, QStringLiteral("跳转")));
        if (page == 0) {
            QVERIFY(uitest::waitForHudText(hud));
            QVERIFY(m_portal->settle());
            QCOMPARE(m_portal->count(kReadpid), 0);
            // A refused jump keeps page 1 and sends nothing.
            QCOMPARE(reader->page(), 1);
            return;
        }
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QString::number(page));
        // The jump asks for the page directly, never with the nextpage parameter.
        QVERIFY(!m_portal->last(kReadpid).query.hasQueryItem("nextpage"));
        QCOMPARE(reader->page(), page);
        QTRY_COMPARE(reader->posts().size(), 3);
    }

    // A prompt with a field answers its keys as its buttons: Return does what the default button does,
    // Esc cancels. The keys come as a keyboard sends them, to the window's focus.
    void promptKeys_data() {
        QTest::addColumn<QString>("item"); // the thread menu's item that opens the prompt
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("sent"); // the request it sends, if any
        QTest::newRow("page jump, Return") << "跳转页数"
                                           << "2" << int(Qt::Key_Return) << kReadpid;
        QTest::newRow("page jump, Enter") << "跳转页数"
                                          << "2" << int(Qt::Key_Enter) << kReadpid;
        QTest::newRow("page jump, Esc") << "跳转页数"
                                        << "2" << int(Qt::Key_Escape) << "";
        QTest::newRow("favourite note, Return") << "收藏主题"
                                                << "hao" << int(Qt::Key_Return) << kManager;
        QTest::newRow("favourite note, Esc") << "收藏主题"
                                             << "hao" << int(Qt::Key_Escape) << "";
    }

    void promptKeys() {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, sent);
        logIn();
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, makePosts(5), 3);
        QVERIFY(reader);
        // The keys go to the window's focus, so the window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Replies are filed for both prompts; the count check below makes sure only the expected
        // one is used.
        m_portal->reply(kReadpid, pageReply(makePosts(3, 21), 3));
        m_portal->reply(kManager, managerReply("1"));
        reader->mgThread();
        QVERIFY(uitest::tapAlertButton(item));
        QPointer<AlertView> prompt = uitest::currentAlert();
        QVERIFY(prompt && prompt->textField());
        // toLatin1 fits the typed texts, which are all ASCII.
        for (const QChar c : typed)
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
        QCOMPARE(prompt->textField()->text(), typed);
        QTest::keyClick(window()->windowHandle(), Qt::Key(key));
        // The alert stops being current right after the key, while its object may be deleted
        // later, hence QTRY on the pointer.
        QCOMPARE(uitest::currentAlert(), nullptr);
        QTRY_VERIFY(prompt.isNull());
        if (sent.isEmpty()) {
            QVERIFY(m_portal->settle());
            QCOMPARE(m_portal->count(kReadpid) + m_portal->count(kManager), 0);
            return;
        }
        QTRY_COMPARE(m_portal->count(sent), 1);
        // The sum over both keys shows that the key sent only this one request.
        QCOMPARE(m_portal->count(kReadpid) + m_portal->count(kManager), 1);
        if (sent == kReadpid) {
            QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), typed);
            QCOMPARE(reader->page(), 2);
        } else {
            QCOMPARE(m_portal->last(kManager).formMap.value("des"), typed);
        }
    }

    // A jump shows the page from its top, the page shown too.
    void pageJumpShowsThePageTop_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("another page") << 2;
        QTest::newRow("the page shown") << 1;
    }

    void pageJumpShowsThePageTop() {
        QFETCH(int, page);
        // Thirty posts make the table tall enough to scroll past 400.
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, makePosts(30), 3);
        QVERIFY(reader);
        platform::TableView* table = reader->threadtable();
        QTRY_VERIFY(table->maximumContentOffset() > 400);
        table->setContentOffset(400);
        QCOMPARE(table->contentOffset(), 400);
        // A jump to page 1 reloads posts 1 to 30; a jump to page 2 gets posts 31 to 60.
        m_portal->reply(kReadpid, pageReply(makePosts(30, page == 1 ? 1 : 31), 3));
        // showTextPrompt opens the jump prompt directly, without the menu.
        reader->showTextPrompt();
        QVERIFY(answerPrompt(QString::number(page), QStringLiteral("跳转")));
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        QVERIFY(m_portal->settle());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QCOMPARE(reader->page(), page);
        // The table is back at its minimum offset, even when the jump reloads the page already
        // shown.
        QCOMPARE(table->contentOffset(), table->minimumContentOffset());
    }

    // Letters cannot be typed into the number pad; typed anyway (pasted), they are no page.
    void pageJumpWithLetters() {
        ThreadReader* reader = openLoaded(ReaderVariant::News, makePosts(5), 3);
        QVERIFY(reader);
        reader->showTextPrompt();
        AlertView* prompt = menuTitled(QStringLiteral("跳转到指定页数"));
        QVERIFY(prompt);
        // Typed letters are rejected by the field, leaving it empty.
        QTest::keyClicks(prompt->textField(), QStringLiteral("ab"));
        QCOMPARE(prompt->textField()->text(), QString());
        // setText bypasses the input restriction, as a paste would.
        prompt->textField()->setText(QStringLiteral("ab"));
        QVERIFY(prompt->tapButton(QStringLiteral("跳转")));
        QVERIFY(uitest::waitForHudText(QStringLiteral("页数超出当前页数范围，请重新输入")));
        QCOMPARE(reader->page(), 1);
    }

    // ---- the sample portal

    void samplePortalModeration() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // start returns false when the sample portal cannot be started.
        QVERIFY(sample.start(0));
        // From here on, requests go to the sample portal rather than the fake one.
        Config::instance().forumBaseUrl = sample.baseUrl();
        // The sample moderator.
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("1"));
        UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("admin"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        UserDefaults::standard().setString(QStringLiteral("groupid"), QStringLiteral("1"));

        // The reader opens with board 0; after the reload the first post's board takes over.
        ThreadReader* reader = open(ReaderVariant::Forum, QStringLiteral("1002"), QStringLiteral("0"));
        QTRY_VERIFY(reader->header());
        const qsizetype before = reader->posts().size();
        // More than two posts are needed, so that one reply can be deleted while others remain to
        // compare.
        QVERIFY(before > 2);
        // posts().at(1) is the reply that table row 0 shows.
        const QString deleted = reader->posts().at(1).id;

        // Deleting the first reply: done, and the reload no longer shows it.
        reader->threadtable()->selectRow({0, 0});
        QVERIFY(uitest::tapAlertButton(QStringLiteral("删除")));
        QVERIFY(waitForBanner(QStringLiteral("贴子操作成功!")));
        QTRY_COMPARE(reader->posts().size(), before - 1);
        for (const Post& post : reader->posts())
            QVERIFY(post.id != deleted);
        // After the reload the reader's board is the first post's board.
        QCOMPARE(reader->fid(), reader->posts().at(0).fid);

        // Sticking the thread, then a favourite.
        QVERIFY(reader->makeThread(4));
        // The second logged banner comes from sticking, after the deletion's banner.
        QTRY_COMPARE(m_banners->seen.size(), 2);
        reader->favThread(QStringLiteral("好帖"));
        QVERIFY(uitest::waitForHudText(QStringLiteral("收藏成功")));
        // Favouriting the same thread twice: the portal answers the second attempt with its own
        // message, shown in a HUD.
        reader->favThread(QStringLiteral("好帖"));
        QVERIFY(uitest::waitForHudText(QStringLiteral("您已经收藏过这个主题")));

        // A member who does not moderate is refused.
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("10086"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
        QVERIFY(reader->makeThread(2));
        QVERIFY(waitForBanner(QStringLiteral("贴子操作失败,请检查权限后重试")));

        // The moderator deletes the thread: it is gone for the next reader.
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("1"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        // Clearing the log makes sure the next success banner must come from this thread deletion.
        m_banners->seen.clear();
        QVERIFY(reader->makeThread(2));
        QVERIFY(waitForBanner(QStringLiteral("贴子操作成功!")));
        // A new reader of the same thread finds it gone: the load fails with the portal's message
        // and no header is built.
        ThreadReader* again = open(ReaderVariant::Forum, QStringLiteral("1002"));
        QVERIFY(uitest::waitForHudText(QStringLiteral("主题不存在或已被删除")));
        QVERIFY(!again->header());
    }
};

// QTEST_MAIN builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestReaderMenus)
#include "tst_reader_menus.moc"
