// The tab frame at launch: only the home tab's root is made; the other roots are made when their tab is
// first selected (tapped or by code) or when anyone asks their stack for its screens, and what happened
// before they were made (a login that ended, the forum tab's refresh flag) shows once they are.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

#include "FakePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/AppDelegate.h"
#include "app/forum/ForumVC.h"
#include "app/forum/TextWorkers.h"
#include "app/forum/TopVC.h"
#include "app/more/MoreVC.h"
#include "app/user/MyVC.h"
#include "core/Session.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"

using Reply = FakePortal::Reply;

namespace {

const QString kSlides = QStringLiteral("plugin:homepictext");
const QString kHot = QStringLiteral("mobile:hotthread");
const QString kGetfid = QStringLiteral("plugin:getfid");
const QString kInfo = QStringLiteral("plugin:getuserinfo");
const QString kFlag = QStringLiteral("forum_isref");

Reply emptyActivities() {
    return Reply::json(QJsonObject{{"status", 1}, {"msg", ""}, {"activities", QJsonArray()}});
}

// The class of each tab's root, by index.
const char* const kRootClasses[] = {"ViewController", "TopVC", "ForumVC", "MyVC", "MoreVC"};

} // namespace

class TestTabRoots : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    std::unique_ptr<AppDelegate> m_app;

    AppDelegate* launch() {
        m_app = std::make_unique<AppDelegate>();
        m_app->applicationDidFinishLaunchingWithOptions({});
        return m_app.get();
    }

    platform::NavigationController* stackAt(int index) const {
        return qobject_cast<platform::NavigationController*>(m_app->tabBarController()->viewControllers().at(index));
    }

    // How many screens of that class the window holds.
    int made(const char* className) const {
        int count = 0;
        for (const platform::Screen* screen : m_app->window()->findChildren<platform::Screen*>()) {
            if (qstrcmp(screen->metaObject()->className(), className) == 0)
                ++count;
        }
        return count;
    }

private Q_SLOTS:
    void init() {
        setUpWithoutRoot();
        // The first-run slides have been seen; the home screen shows itself.
        platform::UserDefaults::standard().setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
        m_portal->reply(kSlides, emptyActivities());
        m_portal->reply(kHot, emptyActivities());
        m_portal->reply(kGetfid, emptyActivities());
        m_portal->reply(kInfo, emptyActivities());
    }

    void cleanup() {
        m_app.reset();
        tearDown();
    }

    // The forum's text workers load their fonts once the first frame is on screen, not while the launch
    // builds it. First here: the warm-up happens once per process.
    void textWorkersWarmUpAfterTheFirstFrame() {
        launch();
        QCOMPARE(textworkers::warmedWorkers(), 0);
        // Read as the frame is announced: once the launch has finished, the workers warm at any moment.
        bool finishedAtFrame = true;
        int warmedAtFrame = -1;
        QObject listening;
        connect(m_app->window(), &platform::Window::firstFramePainted, &listening, [&] {
            finishedAtFrame = m_app->isLaunchFinished();
            warmedAtFrame = textworkers::warmedWorkers();
        });
        QSignalSpy frame(m_app->window(), &platform::Window::firstFramePainted);
        QVERIFY(testwait::forSignal(frame));
        // A window that has not painted within the hold's limit finishes the launch without it (slow machine).
        if (!finishedAtFrame)
            QCOMPARE(warmedAtFrame, 0);
        QTRY_VERIFY(m_app->isLaunchFinished());
        QTRY_COMPARE(textworkers::warmedWorkers(), textworkers::pool()->maxThreadCount());
    }

    // The launch makes the home screen and no other root, before its first frame and after; the bar still
    // shows all five tabs with their images and titles, and no other tab asks the servers for anything.
    void onlyTheHomeTabIsMadeAtLaunch() {
        launch();
        QSignalSpy finished(m_app.get(), &AppDelegate::launchFinished);
        QVERIFY(testwait::forSignal(finished));
        QVERIFY(settle());

        QVERIFY(stackAt(0)->isRootBuilt());
        QCOMPARE(made("ViewController"), 1);
        for (int i = 1; i < 5; ++i) {
            QVERIFY2(!stackAt(i)->isRootBuilt(), kRootClasses[i]);
            QCOMPARE(made(kRootClasses[i]), 0);
        }
        const QStringList titles = {"首页", "热贴", "论坛", "我的", "更多"};
        const QStringList images = {"tabbar_home_g", "tabbar_top_g", "tabbar_bbs_g", "tabbar_my_g", "tabbar_more_g"};
        platform::TabBarController* tabs = m_app->tabBarController();
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(tabs->itemAt(i).title, titles.at(i));
            QCOMPARE(tabs->itemAt(i).imageName, images.at(i));
            QVERIFY(tabs->tabButton(i)->isVisible());
        }
        QCOMPARE(m_portal->count(kHot), 0);
        QCOMPARE(m_portal->count(kGetfid), 0);
        QCOMPARE(m_portal->count(kInfo), 0);
        // Asking for the items made nothing either.
        for (int i = 1; i < 5; ++i)
            QVERIFY(!stackAt(i)->isRootBuilt());
    }

    void madeWhenFirstNeeded_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shown");
        for (int index = 1; index < 5; ++index) {
            const QByteArray name = kRootClasses[index];
            QTest::newRow(QByteArray(name + ", tapped").constData()) << index << "tap" << true;
            QTest::newRow(QByteArray(name + ", selected by code").constData()) << index << "select" << true;
            QTest::newRow(QByteArray(name + ", asked for").constData()) << index << "ask" << false;
            QTest::newRow(QByteArray(name + ", pushed onto").constData()) << index << "push" << false;
        }
    }

    void madeWhenFirstNeeded() {
        QFETCH(int, index);
        QFETCH(QString, how);
        QFETCH(bool, shown);
        launch();
        platform::TabBarController* tabs = m_app->tabBarController();
        platform::NavigationController* stack = stackAt(index);
        QVERIFY(!stack->isRootBuilt());

        if (how == "tap")
            tabs->tapTab(index);
        else if (how == "select")
            tabs->setSelectedIndex(index);
        else if (how == "push")
            stack->push(titledScreen(QStringLiteral("上面")), false);

        // Whoever asks finds the root, made once.
        platform::Screen* root = stack->rootViewController();
        QVERIFY(root);
        QCOMPARE(root->metaObject()->className(), kRootClasses[index]);
        QCOMPARE(made(kRootClasses[index]), 1);
        QCOMPARE(stack->viewControllers().first(), root);
        QCOMPARE(stack->viewControllers().size(), how == "push" ? 2 : 1);
        QCOMPARE(tabs->itemAt(index).title, root->tabBarItem().title);
        QCOMPARE(root->isViewLoaded(), shown);
        QCOMPARE(root->isVisibleToUser(), shown);
        QCOMPARE(tabs->selectedIndex(), shown ? index : 0);
        // The other tabs stay as they were.
        for (int i = 1; i < 5; ++i) {
            if (i != index)
                QVERIFY(!stackAt(i)->isRootBuilt());
        }
    }

    // A tab first selected after it was asked for shows the root made then, loaded on selection.
    void askedForThenSelected() {
        launch();
        auto* hot = qobject_cast<TopVC*>(stackAt(1)->rootViewController());
        QVERIFY(hot);
        QVERIFY(!hot->isViewLoaded());
        QCOMPARE(m_portal->count(kHot), 0);
        m_app->tabBarController()->tapTab(1);
        QCOMPARE(stackAt(1)->rootViewController(), hot);
        QVERIFY(hot->isVisibleToUser());
        QTRY_COMPARE(m_portal->count(kHot), 1);
    }

    // The user centre made after a login ended shows what it would have shown had it heard of the end:
    // the login banner and no member's data; while the login holds, the member's own page is asked for.
    void userCentreAfterALoginEnded_data() {
        QTest::addColumn<bool>("loginEnds");
        QTest::newRow("login ended before the tab was made") << true;
        QTest::newRow("login still held") << false;
    }

    void userCentreAfterALoginEnded() {
        QFETCH(bool, loginEnds);
        logInTestMember();
        launch();
        QVERIFY(!stackAt(3)->isRootBuilt());
        if (loginEnds)
            Session::shared().logout();

        m_app->tabBarController()->tapTab(3);
        auto* centre = qobject_cast<MyVC*>(stackAt(3)->rootViewController());
        QVERIFY(centre);
        QVERIFY(centre->isVisibleToUser());
        if (loginEnds) {
            QVERIFY(uitest::currentBanner());
            QCOMPARE(uitest::currentBanner()->message(), QStringLiteral("请登录后访问本页,点击本提示进入登录"));
            QVERIFY(settle());
            for (const FakePortal::Recorded& request : m_portal->requests(kInfo))
                QVERIFY(!formOf(request).contains(QStringLiteral("uid=12")));
        } else {
            QTRY_VERIFY(m_portal->count(kInfo) >= 1);
            QVERIFY(formOf(m_portal->requests(kInfo).first()).contains(QStringLiteral("uid=12")));
        }
    }

    // The forum tab's flag is stored by the tap that makes the board list: the list's first load and the
    // reload the flag asks for both go out, and the flag is read ("0") afterwards.
    void firstTapOnTheForumTabMakesTheBoardsAndReadsTheFlag() {
        launch();
        platform::UserDefaults::standard().removeObject(kFlag);
        QVERIFY(!stackAt(2)->isRootBuilt());
        m_app->tabBarController()->tapTab(2);
        QVERIFY(stackAt(2)->isRootBuilt());
        QTRY_COMPARE(m_portal->count(kGetfid), 2);
        QCOMPARE(platform::UserDefaults::standard().stringForKey(kFlag), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestTabRoots)
#include "tst_tab_roots.moc"
