/*
 * Drives the app through its screens under Qt Test and saves one PNG per step for a person to look
 * over. Each test slot gives canned JSON, pictures and pages to a FakePortal of its own, or starts
 * a SamplePortal. It launches an AppDelegate whose home screen loads from the shared m_homePortal,
 * points Config at the slot's server, and taps or pushes its way to the screen it wants. It then
 * waits with QTRY_ for loads, HUDs and animations to settle before calling shoot. Config is reset
 * by init before each slot, but UserDefaults carries over, so slots that store a login remove
 * those keys or call resetSettings before they end.
 */
#include <QtTest>

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "app/AppDelegate.h"
#include "app/account/BaseAccontContainer.h"
#include "app/account/FindPWVC.h"
#include "app/account/LoginInterface.h"
#include "app/account/RegXYVC.h"
#include "app/account/RegistInterface.h"
#include "app/forum/ForumVC.h"
#include "app/forum/ReplyBar.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListVC.h"
#include "app/forum/ThreadPostVC.h"
#include "app/forum/TopVC.h"
#include "app/groupbuy/MoreBindTgVC.h"
#include "app/groupbuy/TgAnnotation.h"
#include "app/groupbuy/TgBuyVC.h"
#include "app/groupbuy/TgDetailVC.h"
#include "app/groupbuy/TgListCell.h"
#include "app/groupbuy/TgMapVC.h"
#include "app/groupbuy/TgMyCouponVC.h"
#include "app/groupbuy/TgPayVC.h"
#include "app/groupbuy/TgSelectCatVC.h"
#include "app/groupbuy/TgVC.h"
#include "app/home/CategoryListCell.h"
#include "app/home/CategoryListVC.h"
#include "app/home/HomeInfoVC.h"
#include "app/home/HomePPTVC.h"
#include "app/home/ViewController.h"
#include "app/more/MoreEditUserVC.h"
#include "app/more/MoreSettingVC.h"
#include "app/more/MoreShowInfoVC.h"
#include "app/more/MoreVC.h"
#include "app/news/NewsCell.h"
#include "app/news/NewsDetailVC.h"
#include "app/news/NewsVC.h"
#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyMsgListVC.h"
#include "app/user/MyVC.h"
#include "core/Config.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/ImagePicker.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/PickerView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/TextField.h"
#include "platform/screens/WebView.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/PagedScrollView.h"
#include "platform/views/TableView.h"

// Renders the app's screens with sample data to PNG files under the build folder, for a person to
// review. It compares no pixels; it checks that each picture was written and is not blank, and that
// the layout check finds nothing on the screen shown.
class ScreenTour : public QObject {
    Q_OBJECT

private:
    // Folder for the pictures, set and created in initTestCase. Each picture is named after its
    // step plus .png, so a step name used twice would overwrite the earlier picture.
    QDir m_out;
    // Answers the home screen of every launch: its focus pictures and a web channel's page.
    FakePortal* m_homePortal = nullptr;

    // Pending events are processed first so that layouts and paints queued by the last step show
    // in the grab. A QVERIFY in this helper returns from the helper only: the calling slot goes on
    // to its next step, and Qt Test still records the failure.
    void shoot(QWidget* window, const QString& name) {
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        QVERIFY(!image.isNull());
        // Not a blank picture: more than one colour shows.
        const QColor first = image.pixelColor(0, 0);
        // Samples a grid of every seventh pixel in each direction instead of every pixel. A 320 by
        // 480 picture gives 46 by 69 points, and a picture that differs from its top-left pixel
        // only between grid points counts as blank.
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7) {
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixelColor(x, y) != first;
        }
        // The step name is the failure message, so a blank picture can be traced to the step that
        // made it.
        QVERIFY2(varied, qPrintable(name));
        // QImage::save picks the format from the .png suffix and replaces any file of the same
        // name, so each run overwrites the pictures of the run before.
        QVERIFY(image.save(m_out.filePath(name + QStringLiteral(".png"))));
        // Every text of the shown screen fits, with the tour's long names, titles, codes and counts.
        const QStringList faults = layoutcheck::findings(window);
        // report turns the step name and its findings into the failure message.
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(name, faults)));
    }

    // The sample member as the stored login (the sample portal checks the token; the tour's own portal
    // does not).
    static void storeSampleMember() {
        // UserDefaults::standard is shared by every slot of the run, so a slot that calls this
        // removes the three keys or calls resetSettings before it ends.
        auto& store = platform::UserDefaults::standard();
        store.setString(QStringLiteral("userid"), QStringLiteral("10086"));
        store.setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
        store.setString(QStringLiteral("token"), QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
    }

    // The navigation stack of a tab of the app.
    static platform::NavigationController* tabStack(AppDelegate& app, int tab) {
        // The index follows the tab bar's order of view controllers, which tabFrame names home,
        // hot, forum, my and more for 0 to 4. qobject_cast gives null when that tab's controller
        // is not a NavigationController.
        return qobject_cast<platform::NavigationController*>(app.tabBarController()->viewControllers().at(tab));
    }

    // Pushes a screen that covers the tab bar, as the app's rows and buttons open them.
    static void pushFullScreen(platform::NavigationController* stack, platform::Screen* screen) {
        // The flag is set before the push, so the screen goes onto the stack already marked to
        // cover the tab bar.
        screen->setHidesBottomBarWhenPushed(true);
        stack->push(screen, false);
    }

    // Shows tab `tab` of the app: its navigation stack. A tap on the tab shown would take its stack back
    // to its root.
    static platform::NavigationController* showTab(AppDelegate& app, int tab) {
        // Tapping only when another tab is selected keeps any screens already pushed on the wanted
        // tab's stack.
        if (app.tabBarController()->selectedIndex() != tab)
            app.tabBarController()->tapTab(tab);
        return tabStack(app, tab);
    }

    // The servers a step's screens load from, once the home screen of the launch has loaded from the
    // tour's portal; an empty one stays as it was.
    struct Servers {
        QUrl forum;
        QUrl groupBuy;
        QUrl classifieds;
    };
    // forumAt and groupBuyAt each fill one field, and allAt fills all three. For example,
    // forumAt(server.baseUrl()) leaves groupBuy and classifieds empty, so launch moves only
    // forumBaseUrl off the URLs init set.
    static Servers forumAt(const QUrl& url) {
        Servers servers;
        servers.forum = url;
        return servers;
    }
    static Servers groupBuyAt(const QUrl& url) {
        Servers servers;
        servers.groupBuy = url;
        return servers;
    }
    static Servers allAt(const QUrl& url) { return Servers{url, url, url}; }

    // Launches the app, points its requests at `servers` and shows tab `tab`: that tab's stack.
    static platform::NavigationController* launch(AppDelegate& app, int tab = 0, const Servers& servers = {}) {
        // Launching comes first, while Config still holds init's URLs, so requests the launch
        // starts for the home screen go to m_homePortal. The overrides below reach only requests
        // made afterwards.
        app.applicationDidFinishLaunchingWithOptions({});
        Config& config = Config::instance();
        if (!servers.forum.isEmpty())
            config.forumBaseUrl = servers.forum;
        if (!servers.groupBuy.isEmpty())
            config.groupBuyBaseUrl = servers.groupBuy;
        if (!servers.classifieds.isEmpty())
            config.classifiedsBaseUrl = servers.classifieds;
        // Done after the overrides, so a tab whose screen loads when first shown asks the slot's
        // server.
        return showTab(app, tab);
    }

    // Launches the app for the stored sample member with every portal server at the sample portal, and
    // opens the My tab; null when the member's header does not come.
    static platform::NavigationController* launchOnMyTab(AppDelegate& app, SamplePortal& sample) {
        // Stored before launch so the app starts with the sample member as the logged-in user.
        storeSampleMember();
        // Tab 3 is the My tab; every Config URL points at the sample portal, which checks the
        // stored token.
        auto* stack = launch(app, 3, allAt(sample.baseUrl()));
        // The header's myuser label showing the sample member's name shows that the portal
        // answered for the stored login. If testwait::until gives up first, the method returns
        // null and the caller's QVERIFY(stack) fails.
        auto* my = stack ? qobject_cast<MyVC*>(stack->rootViewController()) : nullptr;
        if (!my || !testwait::until([my] {
                return my->header()->label(QStringLiteral("myuser"))->text() == QStringLiteral("欧阳小明");
            }))
            return nullptr;
        return stack;
    }

    // Shoots the window once the screen shown is at rest: no HUD, and `screen` slid fully in.
    void shootAtRest(QWidget* window, QWidget* screen, const QString& name) {
        // QTRY_VERIFY and QTRY_COMPARE poll while processing events, up to Qt Test's default
        // timeout of five seconds.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // A pushed screen is at (0, 0) once its slide-in has ended; before that its x is still off
        // to one side.
        QTRY_COMPARE(screen->pos(), QPoint(0, 0));
        shoot(window, name);
    }

    // Shoots the window without the banners of the screens under the one shown (a home screen that had
    // nothing to load): they are not this screen's.
    void shootWithoutBanners(QWidget* window, const QString& name) {
        // The banners are closed first, then the wait lasts until none is left among the window's
        // children, since a close can take effect only on a later event.
        for (platform::NotificationBanner* banner : platform::NotificationBanner::all())
            banner->close();
        QTRY_VERIFY(window->findChildren<platform::NotificationBanner*>().isEmpty());
        shoot(window, name);
    }

    // Settings as a returning user's: nothing stored but the first-run slides seen.
    static void resetSettings() {
        // clear drops any login or binding a slot left behind, and isshowppt set to "1" makes the
        // next launch skip the first-run slides.
        auto& store = platform::UserDefaults::standard();
        store.clear();
        store.setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
    }

private Q_SLOTS:
    void initTestCase() {
        // TOUR_OUTPUT_DIR comes from the build as a string literal.
        m_out = QDir(QStringLiteral(TOUR_OUTPUT_DIR));
        // mkpath(".") creates the folder and any missing parents. If it fails, initTestCase fails
        // and Qt Test runs none of the slots.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        // The first-run slides were seen; home() shows them on their own.
        resetSettings();
        // Lives for the whole run and is deleted in cleanupTestCase; init points Config at it
        // before each slot.
        m_homePortal = new FakePortal;
        FakePortal& server = *m_homePortal;
        const QStringList titles = {"城区新增三条公交线路，下月起试运行", "滨江公园银杏进入最佳观赏期",
                                    "老城区早餐店改造完成，二十家老字号回归"};
        QJsonArray focus;
        // Three focus slides, each with its own picture in hues 25, 115 and 205, so the
        // slideshow's pages differ in the shots. picurl is an absolute URL on this server, and the
        // ids run from 2001 to 2003.
        for (int i = 0; i < titles.size(); ++i) {
            const QString path = QStringLiteral("/data/attachment/portal/focus-%1.jpg").arg(i);
            QImage picture(320, 160, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(25 + i * 90, 120, 225));
            server.servePicture(path, picture);
            focus.append(QJsonObject{{"picurl", server.baseUrl().resolved(QUrl(path)).toString()},
                                     {"title", titles.at(i)},
                                     {"id", QString::number(2001 + i)},
                                     {"fid", "5"}});
        }
        // The reply is a status of 1 with the slides under activities.
        server.reply(QStringLiteral("plugin:homepictext"),
                     FakePortal::Reply::json(QJsonObject{{"status", 1}, {"activities", focus}}));
        // The page that the professional channel opened in home() shows; home() waits for its text
        // before shooting.
        server.reply(
            QStringLiteral("/house/"),
            FakePortal::Reply::text(QStringLiteral("<html><body><h3>专业频道 · 本城楼市</h3><p><b>滨江新区两个楼盘"
                                                   "本月开盘</b><br/>两个项目均位于地铁2号线沿线。</p><p><a "
                                                   "href=\"/\">返回首页</a></p></body></html>")
                                        .toUtf8(),
                                    "text/html; charset=utf-8"));
    }

    // Each launch's home screen loads from the tour's portal; a test points the other requests elsewhere.
    void init() {
        // Config is one object for the whole process, so without the reset a URL set by a previous
        // slot, through launch or by direct assignment as in registration, would carry over into
        // this one.
        Config::instance().reset();
        Config::instance().forumBaseUrl = m_homePortal->baseUrl();
        Config::instance().siteBaseUrl = m_homePortal->baseUrl();
    }

    void cleanupTestCase() {
        // Deleted here and not in cleanup, because init gives its URL to each slot.
        delete m_homePortal;
        m_homePortal = nullptr;
        // Leaves Config at its defaults once the run is over.
        Config::instance().reset();
    }

    // The home screen with its slideshow and channel grid, a web channel, then the first-run slides.
    void home() {
        AppDelegate app;
        // Default tab 0 with no servers, so every request of the home screen goes to m_homePortal.
        auto* stack = launch(app);
        QVERIFY(stack);
        auto* home = qobject_cast<ViewController*>(stack->rootViewController());
        QVERIFY(home);
        // The slideshow's scroll view appears only after the focus reply has come in, hence the
        // wait.
        QTRY_VERIFY(home->scrollView());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // Waits for each picture in the slideshow, not just the first, so that no page is shot
        // empty.
        for (platform::ImageView* picture : home->scrollView()->findChildren<platform::ImageView*>())
            QTRY_VERIFY(!picture->image().isNull());
        shoot(app.window(), QStringLiteral("home"));

        // The professional button pushes a HomeInfoVC onto the home stack; the cast checks that
        // the push happened.
        home->buttonPressed(ViewController::TagProfessional);
        auto* channel = qobject_cast<HomeInfoVC*>(stack->topViewController());
        QVERIFY(channel);
        // Plain text in the web view shows that the /house/ page has loaded.
        QTRY_VERIFY(!channel->mywebview()->plainText().isEmpty());
        shootAtRest(app.window(), channel, QStringLiteral("home-web-channel"));
        // Clears the stack before the second launch of this slot.
        stack->popToRoot(false);

        // Without isshowppt the next launch counts as a first run.
        platform::UserDefaults::standard().removeObject(QStringLiteral("isshowppt"));
        // A second AppDelegate, alive next to the first until the slot ends; its window is shot on
        // its own.
        AppDelegate firstRun;
        auto* firstStack = launch(firstRun);
        // On a first run the slides are pushed on top of the home stack.
        QVERIFY(qobject_cast<HomePPTVC*>(firstStack->topViewController()));
        shoot(firstRun.window(), QStringLiteral("home-first-run"));
        // Put back so that later slots launch straight to the home screen.
        platform::UserDefaults::standard().setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
    }

    // Taps the five tabs in order and shoots each bare frame, for example frame-3-my. The slot
    // sets no servers, so any requests these screens make go to the URLs init set.
    void tabFrame() {
        AppDelegate app;
        launch(app);
        platform::TabBarController* tabs = app.tabBarController();
        const QStringList names = {"home", "hot", "forum", "my", "more"};
        for (int i = 0; i < names.size(); ++i) {
            tabs->tapTab(i);
            QTRY_COMPARE(tabs->selectedIndex(), i);
            shoot(app.window(), QStringLiteral("frame-%1-%2").arg(i).arg(names.at(i)));
        }
    }

    // The More tab logged out and logged in, its logout sheet, and the pages it opens.
    void more() {
        // Local to the slot, so it is destroyed when the slot returns and its URL is used only
        // within it.
        FakePortal server;
        // A page longer than the screen.
        const QString page = QStringLiteral("<h3>客服热线</h3><p>本城在线客服电话:0000-12345678(每天 9:00-21:00)</p>"
                                            "<p>团购订单、退款和帐号问题,请在工作时间来电。</p>") +
                             QStringLiteral("<p>常见问题:团购券过期未使用怎么办?未消费的团购券在到期后七天内可申请"
                                            "退款,款项原路退回。</p>")
                                 .repeated(8);
        // showinfo here is answered with the page directly under data; registration answers the
        // same key with data nested in activities.
        server.reply(QStringLiteral("plugin:showinfo"), FakePortal::Reply::json(QJsonObject{{"data", page}}));
        AppDelegate app;
        // Tab 4 is More, and only the forum URL moves to this server.
        auto* stack = launch(app, 4, forumAt(server.baseUrl()));
        QVERIFY(stack);
        auto* menu = qobject_cast<MoreVC*>(stack->rootViewController());
        QVERIFY(menu);
        // The menu's table is made after the screen loads, so the first shot waits for it.
        QTRY_VERIFY(menu->tableView());
        shoot(app.window(), QStringLiteral("more"));

        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        // A login plus a group-buy binding, then viewWillAppear is called directly so the menu
        // reads the new settings without leaving and coming back to it.
        storeSampleMember();
        defaults.setString(QStringLiteral("tg_bind_userid"), QStringLiteral("2001"));
        menu->viewWillAppear(false);
        shoot(app.window(), QStringLiteral("more-logged-in"));
        // Row 1 of section 0 in the logged-in menu opens the logout sheet.
        menu->tableView()->selectRow({0, 1});
        QTRY_VERIFY(!platform::ActionSheet::visibleSheets().isEmpty());
        // The sheet has risen once its animation is gone.
        QTRY_VERIFY(!platform::ActionSheet::visibleSheets().constFirst()->findChild<QVariantAnimation*>());
        shoot(app.window(), QStringLiteral("more-logout-sheet"));
        // Cancel dismisses the sheet without logging out, so the login stays in place for the rows
        // opened next.
        platform::ActionSheet::visibleSheets().constFirst()->tapButton(QStringLiteral("取消"));

        // Row 0 of section 0 pushes the password editor.
        menu->tableView()->selectRow({0, 0});
        auto* edit = qobject_cast<MoreEditUserVC*>(stack->topViewController());
        QVERIFY(edit);
        // A typed old password makes the shot show a filled field.
        edit->oldpassword()->setText(QStringLiteral("secret"));
        shootAtRest(app.window(), edit, QStringLiteral("more-password"));
        stack->popToRoot(false);

        // Row 4 of section 0 pushes the cache settings screen.
        menu->tableView()->selectRow({0, 4});
        QVERIFY(qobject_cast<MoreSettingVC*>(stack->topViewController()));
        shootAtRest(app.window(), stack->topViewController(), QStringLiteral("more-cache"));
        stack->popToRoot(false);

        // Row 0 of section 1 pushes the info page, which loads the long showinfo page from this
        // server.
        menu->tableView()->selectRow({1, 0});
        auto* info = qobject_cast<MoreShowInfoVC*>(stack->topViewController());
        QVERIFY(info);
        QTRY_VERIFY(!info->mywebview()->plainText().isEmpty());
        shootAtRest(app.window(), info, QStringLiteral("more-info"));
        stack->popToRoot(false);
        // Removes the login and binding stored above, so that later slots launch logged out.
        for (const char* key : {"userid", "username", "token", "tg_bind_userid"})
            defaults.removeObject(QString::fromLatin1(key));
    }

    // The login container as the My tab presents it, then with the question picker open.
    void login() {
        AppDelegate app;
        // Tab 3 with no stored login, so the My screen can present the login container.
        auto* stack = launch(app, 3);
        QVERIFY(stack);
        auto* my = qobject_cast<MyVC*>(stack->rootViewController());
        QVERIFY(my);
        my->showLogin();
        // The container is created by showLogin but polled for, in case it appears only after a
        // later event.
        QTRY_VERIFY(my->container());
        BaseAccontContainer* container = my->container();
        shootAtRest(app.window(), container, QStringLiteral("login"));
        // The question button opens the picker, and tapRow(3) selects its fourth row.
        container->loginInterface()->buttonPressed(LoginInterface::TagQuestion);
        platform::PickerView* picker = container->loginInterface()->picker();
        picker->tapRow(3);
        // The wheel comes to rest on the row.
        QTRY_VERIFY(!picker->findChild<QVariantAnimation*>() ||
                    picker->findChild<QVariantAnimation*>()->state() == QAbstractAnimation::Stopped);
        shoot(app.window(), QStringLiteral("login-question"));
    }

    // The registration screen over the login screen, filled in, then the terms page it presents.
    void registration() {
        FakePortal server;
        // Here the terms page sits under activities.data.
        server.reply(QStringLiteral("plugin:showinfo"),
                     FakePortal::Reply::json(QJsonObject{
                         {"activities",
                          QJsonObject{{"data", "<h3>本城在线服务条款</h3><p>欢迎注册本城在线社区。注册即表示您同意遵守"
                                               "以下条款。</p><p>一、会员应遵守国家法律法规，不得发布违法、侵权、"
                                               "虚假或骚扰他人的内容。</p><p>二、请妥善保管帐号和密码。</p>"}}}}));
        // Set directly, since no AppDelegate is launched; init resets it before the next slot.
        Config::instance().forumBaseUrl = server.baseUrl();
        // A bare window with an empty root screen, so the account screens are shown without the
        // app's tab bar.
        platform::Window window;
        window.setRootScreen(new platform::Screen);
        window.makeKeyAndVisible();
        auto* container = new BaseAccontContainer;
        window.rootScreen()->presentModal(container, false);
        // Switches the container from its login screen to the registration screen before the
        // fields are filled.
        container->showRegistInterface();
        RegistInterface* regist = container->registInterface();
        regist->nickname()->setText(QStringLiteral("司马小新"));
        regist->password()->setText(QStringLiteral("secret"));
        regist->passwordre()->setText(QStringLiteral("secret"));
        regist->email()->setText(QStringLiteral("new@example.com"));
        shoot(&window, QStringLiteral("register"));

        // The terms button presents a RegXYVC as the window's top modal.
        regist->buttonPressed(RegistInterface::TagViewTerms);
        auto* terms = qobject_cast<RegXYVC*>(window.topModal());
        QVERIFY(terms);
        // webinfo fills once the showinfo reply has arrived.
        QTRY_VERIFY(!terms->webinfo().isEmpty());
        shootAtRest(&window, terms, QStringLiteral("register-terms"));
    }

    // The password-recovery screen with a phone number typed.
    void recovery() {
        // Same bare window as in registration, with the recovery screen presented modally on it.
        platform::Window window;
        window.setRootScreen(new platform::Screen);
        window.makeKeyAndVisible();
        auto* screen = new FindPWVC;
        window.rootScreen()->presentModal(screen, false);
        screen->phone()->setText(QStringLiteral("13800000001"));
        shoot(&window, QStringLiteral("recovery"));
    }

    // The deal list in the home tab's stack, with its tips banner, then without it, then its category picker.
    void dealList() {
        // Pictures and replies are on this server; group-buy requests are pointed at it at launch.
        FakePortal server;
        // The first title is longer than a row keeps.
        const QStringList titles = {"仅售58元！价值128元的本城老街火锅双人套餐，含锅底、肥牛、毛肚等12道菜品，"
                                    "周末节假日通用，无需预约，每桌限用一张，包间另收服务费，停车免费两小时，"
                                    "详情请见团购须知",
                                    "仅售19.9元！原价45元的手工现烤芝士蛋糕一个（6寸）",
                                    "本城影城2D电影票一张，全天通用"};
        // Team prices in the same order as the titles.
        const QStringList prices = {"58", "19.9", "25.5"};
        QJsonArray teams;
        for (int i = 0; i < titles.size(); ++i) {
            // Pictures at /static/team/1.jpg to 3.jpg, in hues 30, 130 and 230.
            const QString path = QStringLiteral("/static/team/%1.jpg").arg(i + 1);
            QImage picture(560, 320, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(30 + i * 100, 120, 230));
            server.servePicture(path, picture);
            teams.append(
                QJsonObject{{"id", QString::number(i + 1)},
                            {"title", replies::encoded(titles.at(i))},
                            {"large_image_url", QString(server.baseUrl().toString(QUrl::StripTrailingSlash) + path)},
                            {"team_price", prices.at(i)},
                            {"market_price", "128"},
                            {"end_date", "2013-07-31 23:59"},
                            {"current_point", QString::number(326 + i * 40)}});
        }
        // Two categories; the picker opened later is expected to hold three rows, one more than
        // these.
        const QJsonArray cats = {QJsonObject{{"id", "1"}, {"name", "美食"}},
                                 QJsonObject{{"id", "2"}, {"name", "休闲娱乐"}}};
        server.reply(
            QStringLiteral("/api/mobile.php"),
            FakePortal::Reply::json(QJsonObject{
                {"error", "0"}, {"data", QJsonObject{{"teams", teams}, {"areas", QJsonArray()}, {"cats", cats}}}}));

        AppDelegate app;
        // The deal list is pushed by the test onto the home stack, with group-buy requests going
        // to this server.
        auto* home = launch(app, 0, groupBuyAt(server.baseUrl()));
        QVERIFY(home);
        auto* list = new TgVC;
        list->setTitle(QStringLiteral("本城团购"));
        pushFullScreen(home, list);
        // One row for each of the three teams in the reply.
        QTRY_COMPARE(list->tableView()->numberOfRows(0), 3);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QTRY_VERIFY(!list->tableView()->visibleCells().isEmpty());
        // The first row holds the long title that the layout check has to find fitting.
        auto* first = qobject_cast<TgListCell*>(list->tableView()->cellForRow({0, 0}));
        QVERIFY(first);
        QTRY_VERIFY(!first->productpic()->image().isNull());
        // The tips banner shows for five seconds from the list's first showing; on a slow run it has gone.
        if (!platform::NotificationBanner::current())
            list->showtips();
        // It comes to rest under the list's navigation bar.
        const platform::NavigationBar* bar = home->navigationBar();
        // Maps the bar's bottom-left corner into window coordinates. A bar at y 20 with a height
        // of 44 gives 64, the y the banner should settle at.
        const int underBar = bar->mapTo(app.window(), QPoint(0, bar->height())).y();
        QTRY_VERIFY(platform::NotificationBanner::current() &&
                    platform::NotificationBanner::current()->y() == underBar);
        // Shot once with the banner, then again after shootWithoutBanners closes it.
        shoot(app.window(), QStringLiteral("deal-list-tips"));
        shootWithoutBanners(app.window(), QStringLiteral("deal-list"));

        // The title button pushes the category picker onto the same stack.
        list->clickNavTitleButton();
        auto* picker = qobject_cast<TgSelectCatVC*>(home->topViewController());
        QVERIFY(picker);
        QTRY_COMPARE(picker->tableView()->numberOfRows(0), 3);
        QTRY_VERIFY(!list->isVisible()); // the slide has ended
        shoot(app.window(), QStringLiteral("deal-categories"));
    }

    // A deal's detail in the home tab's stack, then its order form with a quantity of two.
    void dealDetailAndOrder() {
        FakePortal server;
        QImage picture(560, 320, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(30, 120, 230));
        // The reply names the picture by a relative path without /static/; the detail screen's
        // picture loads only from where it is served here.
        server.servePicture(QStringLiteral("/static/team/2013/0601/hotpot.jpg"), picture);
        const QJsonObject deal{
            {"title", "仅售58元！价值128元的本城老街火锅双人套餐，含锅底、肥牛、毛肚等12道菜品，周末节假日通用，"
                      "无需预约，每桌限用一张，包间另收服务费，停车免费两小时，详情请见团购须知"},
            {"image", "team/2013/0601/hotpot.jpg"},
            {"team_price", "58"},
            {"market_price", "128"},
            {"end_date", "2013-07-31 23:59"},
            {"now_number", "326"},
            {"notice", "有效期至2013年8月31日；每张团购券限2人使用；营业时间10:00-22:00；请提前一天电话预约。"},
            {"detail", "<p>鸳鸯锅底、精品肥牛、鲜毛肚</p>"},
            {"max_number", "10"},
            {"min_number", "1"}};
        // One team.php reply answers the detail screen's request.
        server.reply(QStringLiteral("/api/team.php"),
                     FakePortal::Reply::json(QJsonObject{{"error", "0"}, {"data", deal}}));

        AppDelegate app;
        auto* home = launch(app, 0, groupBuyAt(server.baseUrl()));
        QVERIFY(home);
        auto* detail = new TgDetailVC;
        // Tid 1 is the id the detail screen asks team.php for.
        detail->setTid(QStringLiteral("1"));
        detail->setTitle(QStringLiteral("团购详情"));
        pushFullScreen(home, detail);
        // Three rows are expected for the detail table once the deal has loaded.
        QTRY_COMPARE(detail->table()->numberOfRows(0), 3);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // Found by its object name, since the detail screen does not expose its picture.
        auto* dealPicture = detail->findChild<platform::ImageView*>(QStringLiteral("dealPicture"));
        QVERIFY(dealPicture);
        QTRY_VERIFY(!dealPicture->image().isNull());
        shoot(app.window(), QStringLiteral("deal-detail"));

        // The buy button pushes the order form onto the home stack.
        detail->clickBuyBtn();
        auto* form = qobject_cast<TgBuyVC*>(home->topViewController());
        QVERIFY(form);
        // A single press of the plus button gives the quantity of two that the shot is meant to
        // show.
        form->clickBuyNumBtn(TgBuyVC::kPlusTag);
        shootAtRest(app.window(), form, QStringLiteral("order-form"));
    }

    // The payment screen with the server's summary, the binding screen, and the deal map with a bubble.
    void paymentBindingAndMap() {
        FakePortal server;
        // The summary's numbers agree: 58.00 × 2 = 116.00 origin, and 116.00 less the 20.00
        // balance gives 96.00 to pay.
        server.reply(QStringLiteral("/api/app_check.php"),
                     FakePortal::Reply::json(QJsonObject{
                         {"error", "0"},
                         {"data", QJsonObject{{"price", "58.00"},
                                              {"quantity", "2"},
                                              {"origin", "116.00"},
                                              {"mobile", "13800000001"},
                                              {"remark", "周六晚上六点到店，四位成人一位儿童，请预留靠窗的包间"},
                                              {"usermoney", "20.00"},
                                              {"newpaymoney", "96.00"},
                                              {"credityes", "0"}}}}));
        AppDelegate app;
        auto* home = launch(app, 0, groupBuyAt(server.baseUrl()));
        QVERIFY(home);

        // Set before the push, so the screen has its check id and deal when it sends its request.
        auto* pay = new TgPayVC;
        pay->setCheck_id(QStringLiteral("30001"));
        pay->setTid(QStringLiteral("1"));
        pay->setProtitle(QStringLiteral("仅售58元！价值128元的本城老街火锅双人套餐，含锅底、肥牛、毛肚等12道菜品，"
                                        "周末节假日通用，无需预约，每桌限用一张，包间另收服务费"));
        pay->setPrice(QStringLiteral("58.00"));
        pay->setNum(QStringLiteral("2"));
        pay->setAllprice(QStringLiteral("116.00"));
        home->push(pay, false);
        // Exactly one app_check request, so the screen has not asked twice.
        QTRY_COMPARE(server.count(QStringLiteral("/api/app_check.php")), 1);
        // The label shows newpaymoney from the reply, which shows the summary was applied and not
        // only requested.
        QTRY_COMPARE(pay->findChild<QLabel*>(QStringLiteral("payprice"))->text(), QStringLiteral("本次充值:96.00元"));
        shoot(app.window(), QStringLiteral("payment"));

        // Pushed over the payment screen on the same stack.
        auto* bind = new MoreBindTgVC;
        bind->setTitle(QStringLiteral("绑定团购帐号"));
        pushFullScreen(home, bind);
        bind->username()->setText(QStringLiteral("欧阳小明"));
        bind->password()->setText(QStringLiteral("123456"));
        shoot(app.window(), QStringLiteral("binding"));

        // Builds a map deal with a fixed market price of 128 and the given coordinate strings.
        const auto deal = [](const char* id, const char* title, const char* price, const char* lat, const char* lon) {
            TgDeal d;
            d.id = QString::fromLatin1(id);
            d.title = QString::fromUtf8(title);
            d.team_price = QString::fromLatin1(price);
            d.market_price = QStringLiteral("128");
            d.shop_long = QString::fromLatin1(lat);
            d.shop_lat = QString::fromLatin1(lon);
            return d;
        };
        auto* map = new TgMapVC;
        // Four deals, each expected to give one annotation.
        map->setPlist(
            {deal("1", "仅售58元！价值128元的本城老街火锅双人套餐，含锅底、肥牛、毛肚等12道菜品，周末节假日通用", "58",
                  "36.0611", "103.8343"),
             deal("2", "手工现烤芝士蛋糕", "19.9", "36.0702", "103.8251"),
             deal("3", "本城影城2D电影票", "25.5", "36.0560", "103.8420"),
             deal("4", "城西足疗", "68", "36.0633", "103.8180")});
        map->setTitle(QStringLiteral("地图查看"));
        pushFullScreen(home, map);
        QCOMPARE(map->mapAnnotations().size(), 4);
        // Selecting the first annotation opens its bubble, which has the long title.
        map->mapView()->selectAnnotation(map->mapAnnotations().first());
        // The pins have dropped in.
        QTRY_VERIFY(map->findChildren<QPropertyAnimation*>(QStringLiteral("pinDrop")).isEmpty());
        shoot(app.window(), QStringLiteral("deal-map"));
    }

    // A forum thread in the forum tab's stack (its header, then its replies), then a news article.
    void threadReader() {
        FakePortal server;
        // Served for the first and fourth posts, which both name this picture.
        QImage picture(560, 400, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(42, 120, 225));
        server.servePicture(QStringLiteral("/data/attachment/forum/ginkgo.jpg"), picture);
        // Builds one post record: id 5000 plus floor, author id 10 plus floor, and the message
        // base64-encoded. images is "0" when img is "0", or else an array with that one picture.
        const auto post = [](int floor, const QString& author, const QString& text, const QString& img) {
            return QJsonObject{{"id", QString::number(5000 + floor)},
                               {"fid", "2"},
                               {"author", author},
                               {"authorid", QString::number(10 + floor)},
                               {"createdAt", "2026-12-01 09:30"},
                               {"message", replies::base64(text)},
                               {"img", img},
                               {"images", img == QLatin1String("0") ? QJsonValue("0") : QJsonValue(QJsonArray{img})},
                               {"views", "28461"},
                               {"replies", "1367"},
                               {"number", QString::number(floor)}};
        };
        // Relative, as posts name their pictures; the app turns it into a URL on the forum server.
        const QString ginkgo = QStringLiteral("data/attachment/forum/ginkgo.jpg");
        QJsonObject first =
            post(1, QStringLiteral("zhoulin"),
                 QStringLiteral("滨江公园的银杏这两周正是最好看的时候{:6_341:}\n地铁2号线滨江站下车，出站步行"
                                "五分钟。[attach]12[/attach]"),
                 ginkgo);
        first.insert("title", QStringLiteral("周末去滨江公园看银杏，顺便说说停车和交通"));
        // Five posts, and a pagecount of 3 tells the reader that more pages follow.
        const QJsonArray thread{
            first, post(2, QStringLiteral("小雨点"), QStringLiteral("楼主拍得真好{:6_365:}{:6_368:}"), "0"),
            post(3, QStringLiteral("老街坊"), QStringLiteral("请问停车方便吗？周边有没有公共停车场？"), "0"),
            post(4, QStringLiteral("骑行达人"), QStringLiteral("补一张现场的照片。[attach]31[/attach]"), ginkgo),
            post(5, QStringLiteral("江边散步"), QStringLiteral("{:12_690:}去晚了没排上"), "0")};
        server.reply(QStringLiteral("plugin:readpid"),
                     FakePortal::Reply::json(QJsonObject{
                         {"status", 1}, {"msg", ""}, {"page", QJsonObject{{"pagecount", 3}}}, {"activities", thread}}));

        AppDelegate app;
        auto* forum = launch(app, 2, forumAt(server.baseUrl()));
        QVERIFY(forum);
        // The tid is set before the push, so the reader requests the thread when it appears.
        auto* reader = new ThreadDetailVC;
        reader->setTid(QStringLiteral("1001"));
        reader->setTitle(QStringLiteral("周末去滨江公园看银杏，顺便说说停车和交通，附东门停车场开放时间"));
        pushFullScreen(forum, reader);
        QTRY_VERIFY(reader->header());
        // Four rows from five posts, with the first post shown as the header.
        QTRY_COMPARE(reader->threadtable()->numberOfRows(0), 4);
        QTRY_VERIFY(!reader->header()->homepic()->image().isNull());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shoot(app.window(), QStringLiteral("thread-reader"));
        // Scrolls to the header's height less 60, so the last 60 pixels of the header stay in view
        // above the replies.
        reader->threadtable()->setContentOffset(reader->header()->height() - 60);
        QTRY_VERIFY(!reader->threadtable()->visibleCells().isEmpty());
        shoot(app.window(), QStringLiteral("thread-reader-replies"));

        // The article reuses post() and then overrides title and createdAt.
        QJsonObject article = post(1, QStringLiteral("本城在线"),
                                   QStringLiteral("记者从市交通运输局获悉，城区将新增三条公交线路，下月一日起试运行。"
                                                  "\n新线路连接高铁站、市民中心和滨江新区，早晚高峰发车间隔约八分钟。"),
                                   "0");
        article.insert("title", QStringLiteral("城区新增三条公交线路，下月起试运行"));
        article.insert("createdAt", QStringLiteral("2026-12-02 08:00:00"));
        // Set again under the same key; the article reader's request now gets the article and one
        // reply, which is why one row is expected below.
        server.reply(QStringLiteral("plugin:readpid"),
                     FakePortal::Reply::json(QJsonObject{{"status", 1},
                                                         {"page", QJsonObject{{"pagecount", 1}}},
                                                         {"activities", QJsonArray{article, thread.at(2)}}}));
        // The forum stack keeps the thread reader while the home tab is shown.
        auto* home = showTab(app, 0);
        QVERIFY(home);
        auto* news = new NewsDetailVC;
        news->setTid(QStringLiteral("2001"));
        news->setTitle(QStringLiteral("新闻"));
        pushFullScreen(home, news);
        QTRY_VERIFY(news->header());
        QTRY_COMPARE(news->threadtable()->numberOfRows(0), 1);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shoot(app.window(), QStringLiteral("news-reader"));
    }

    // The news channel as the home screen opens it: article pictures, titles and summaries.
    void newsList() {
        FakePortal server;
        const QStringList titles = {"城区新增三条公交线路，下月起试运行", "滨江公园银杏进入最佳观赏期",
                                    "老城区早餐店改造完成，二十家老字号回归", "市图书馆延长开放时间至晚上九点",
                                    "今冬首场寒潮来袭，最低气温将降至零下"};
        const QStringList texts = {"新线路连接高铁站、市民中心和滨江新区，早晚高峰发车间隔约八分钟。",
                                   "近日气温走低，滨江公园两百余株银杏叶色金黄，园方提醒周末游客较多，建议错峰出行。",
                                   "历时三个月的老街改造工程收尾，豆浆油条、生煎包和牛肉粉等老字号陆续回到原址营业。",
                                   "自本月起，市图书馆周一至周五开放时间延长至21:00，自习区新增座位120个。",
                                   "气象台预计本周四起受强冷空气影响，全市有大风降温天气，请市民注意添衣保暖。"};
        // Five news items with pictures in hues 40 to 240 and tids 2001 to 2005.
        QJsonArray news;
        for (int i = 0; i < titles.size(); ++i) {
            const QString path = QStringLiteral("/data/attachment/portal/news-%1.jpg").arg(i);
            QImage picture(144, 144, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(40 + i * 50, 110, 220));
            server.servePicture(path, picture);
            news.append(QJsonObject{{"tid", QString::number(2001 + i)},
                                    {"fid", "5"},
                                    {"title", titles.at(i)},
                                    {"text", texts.at(i)},
                                    {"spicurl", server.baseUrl().resolved(QUrl(path)).toString()},
                                    {"author", "本城日报"},
                                    {"authorid", "18"}});
        }
        server.reply(QStringLiteral("plugin:homepictextlist"),
                     FakePortal::Reply::json(QJsonObject{{"status", 1}, {"activities", news}}));

        AppDelegate app;
        auto* home = launch(app, 0, forumAt(server.baseUrl()));
        QVERIFY(home);
        auto* list = new NewsVC;
        list->setTitle(QStringLiteral("本城新闻"));
        // The fid matches the items' fid of 5.
        list->setFid(QStringLiteral("5"));
        pushFullScreen(home, list);
        QTRY_COMPARE(list->newsTable()->numberOfRows(0), titles.size());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QTRY_VERIFY(!list->newsTable()->visibleCells().isEmpty());
        // The cast assumes each visible cell of the news table is a NewsCell.
        for (platform::TableViewCell* cell : list->newsTable()->visibleCells())
            QTRY_VERIFY(!static_cast<NewsCell*>(cell)->pic()->image().isNull());
        shootWithoutBanners(app.window(), QStringLiteral("news-list"));
    }

    // The hot threads tab, the board list tab, a board's thread list and its sort menu.
    void forum() {
        FakePortal server;
        // A title and a summary longer than a row keeps, and a board name longer than the bar's title.
        const QString longTitle = QStringLiteral("【整理】本城老街改造后的吃喝玩乐全攻略：从北门早餐铺到东门夜市，"
                                                 "二十家老字号的地址、营业时间、招牌菜和人均价格，附停车场和公交线路，"
                                                 "持续更新中，欢迎大家补充");
        const QString longText = QStringLiteral("改造完成后老街一共开了六十多家店，我花了三个周末一家一家吃过来。") +
                                 QStringLiteral("先说早餐：北门的豆浆油条七点开门，生煎包要排队。").repeated(6);
        const QString longBoard = QStringLiteral("本城茶馆·天南海北无所不谈的综合讨论区");
        const QStringList titles = {longTitle, "周末去滨江公园看银杏，顺便说说停车和交通", "求推荐老城区好吃的早餐店",
                                    "城区新增三条公交线路，下月起试运行", "晒晒我家阳台种的多肉"};
        const QStringList texts = {longText, "银杏已经黄了大半，周六上午人不多，停车场在东门，建议坐公交。",
                                   "如题，先谢谢各位了。", "三条线路分别经过火车站、老街和新区，首末班时间见公告。",
                                   "养了两年，分享一下浇水的心得。"};
        QJsonArray hot;
        QJsonArray threads;
        // The same five threads in two record shapes: hot uses subject, lastpost and dbdateline,
        // and threads uses title, text and createdAt. Hot views run 1532, 1321, 1110, 899 and 688,
        // and replies 24, 19, 14, 9 and 4.
        for (int i = 0; i < titles.size(); ++i) {
            const QString id = QString::number(1001 + i);
            const QString author = QStringLiteral("网友%1").arg(i + 1);
            hot.append(QJsonObject{{"tid", id},
                                   {"subject", titles.at(i)},
                                   {"lastpost", replies::encoded(texts.at(i))},
                                   {"author", author},
                                   {"authorid", QString::number(3 + i)},
                                   {"dbdateline", "2026-12-01 09:30"},
                                   {"views", QString::number(1532 - i * 211)},
                                   {"replies", QString::number(24 - i * 5)}});
            threads.append(QJsonObject{{"id", id},
                                       {"title", titles.at(i)},
                                       {"text", replies::encoded(texts.at(i))},
                                       {"author", author},
                                       {"authorid", QString::number(3 + i)},
                                       {"createdAt", "2026-11-28 08:00"},
                                       {"views", QString::number(318 + i * 40)},
                                       {"replies", QString::number(6 + i)}});
        }
        // A board record, with parent 1 and the given fid, style id and count of posts today.
        const auto boardRecord = [](const QString& name, const char* fid, const char* styleid, const char* today) {
            return QJsonObject{{"name", name}, {"fid", fid}, {"fup", "1"}, {"styleid", styleid}, {"todayposts", today}};
        };
        // Two sections of four and two boards. The long board is first, so row {0, 0} opens it.
        const QJsonArray sections = {
            QJsonObject{{"name", "本城生活"},
                        {"forum", QJsonArray{boardRecord(longBoard, "2", "0", "36"),
                                             boardRecord(QStringLiteral("本城新闻"), "5", "0", "12"),
                                             boardRecord(QStringLiteral("美食天地"), "8", "1", "20"),
                                             boardRecord(QStringLiteral("二手市场"), "11", "0", "48")}}},
            QJsonObject{{"name", "兴趣爱好"},
                        {"forum", QJsonArray{boardRecord(QStringLiteral("摄影天地"), "21", "0", "7"),
                                             boardRecord(QStringLiteral("户外运动"), "22", "1", "15")}}}};
        server.reply(QStringLiteral("mobile:hotthread"),
                     FakePortal::Reply::json(QJsonObject{{"Variables", QJsonObject{{"data", hot}}}}));
        server.reply(QStringLiteral("plugin:getfid"),
                     FakePortal::Reply::json(QJsonObject{{"status", 1}, {"activities", sections}}));
        server.reply(QStringLiteral("plugin:readtid"),
                     FakePortal::Reply::json(QJsonObject{{"status", 1}, {"activities", threads}}));

        AppDelegate app;
        // Tab 1 is the hot threads tab; its table gets one row for each hot record.
        auto* hotStack = launch(app, 1, forumAt(server.baseUrl()));
        auto* top = qobject_cast<TopVC*>(hotStack->rootViewController());
        QVERIFY(top);
        QTRY_COMPARE(top->threadtable()->numberOfRows(0), titles.size());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shoot(app.window(), QStringLiteral("forum-hot-threads"));

        // Tab 2 is the boards tab; the sections are expected as two table sections.
        auto* boardStack = showTab(app, 2);
        auto* boards = qobject_cast<ForumVC*>(boardStack->rootViewController());
        QVERIFY(boards);
        QTRY_COMPARE(boards->theadtable()->numberOfSections(), 2);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shoot(app.window(), QStringLiteral("forum-boards"));

        // Opens the long-named board, whose thread list gets the readtid reply.
        boards->theadtable()->selectRow({0, 0});
        auto* list = qobject_cast<ThreadListVC*>(boardStack->topViewController());
        QVERIFY(list);
        QTRY_COMPARE(list->threadtable()->numberOfRows(0), titles.size());
        shootAtRest(app.window(), list, QStringLiteral("forum-thread-list"));
        // The title button toggles the sort menu. An opacity of 1.0 means its fade-in is done, and
        // a second press closes it.
        list->clickNavTitleButton();
        QTRY_COMPARE(static_cast<QGraphicsOpacityEffect*>(list->menucat()->graphicsEffect())->opacity(), 1.0);
        shoot(app.window(), QStringLiteral("forum-thread-list-sort"));
        list->clickNavTitleButton();
        QTRY_VERIFY(!list->isMenuShown());

        // The long thread, read from the long board: its title in the bar, the board's on the back button.
        QJsonObject first{{"id", "5001"},
                          {"fid", "2"},
                          {"title", longTitle},
                          {"author", "网友1"},
                          {"authorid", "3"},
                          {"createdAt", "2026-11-28 08:00"},
                          {"message", replies::base64(longText)},
                          {"img", "0"},
                          {"images", "0"},
                          {"views", "318"},
                          {"replies", "6"},
                          {"number", "1"}};
        server.reply(QStringLiteral("plugin:readpid"),
                     FakePortal::Reply::json(QJsonObject{
                         {"status", 1}, {"page", QJsonObject{{"pagecount", 1}}}, {"activities", QJsonArray{first}}}));
        // The first row opens the long thread on the boards stack.
        list->threadtable()->selectRow({0, 0});
        auto* reader = qobject_cast<ThreadDetailVC*>(boardStack->topViewController());
        QVERIFY(reader);
        QTRY_VERIFY(reader->header());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shootAtRest(app.window(), reader, QStringLiteral("forum-long-thread"));
    }

    // The reader's reply bar with a text and two photos picked, and the composer in each of its modes.
    void replyBarAndComposer() {
        FakePortal server;
        // Builds a post with id 6000 plus floor and no pictures.
        const auto post = [](int floor, const QString& author, const QString& text) {
            return QJsonObject{{"id", QString::number(6000 + floor)},
                               {"fid", "2"},
                               {"author", author},
                               {"authorid", QString::number(20 + floor)},
                               {"createdAt", "2026-12-13 18:20"},
                               {"message", replies::base64(text)},
                               {"img", "0"},
                               {"images", "0"},
                               {"views", "86"},
                               {"replies", "3"},
                               {"number", QString::number(floor)}};
        };
        QJsonObject first = post(1, QStringLiteral("骑行达人"),
                                 QStringLiteral("滨江的自行车道周末开放了，有没有一起去骑一圈的？{:6_350:}"));
        first.insert("title", QStringLiteral("周日上午滨江骑行，约吗"));
        server.reply(
            QStringLiteral("plugin:readpid"),
            FakePortal::Reply::json(QJsonObject{
                {"status", 1},
                {"page", QJsonObject{{"pagecount", 1}}},
                {"activities", QJsonArray{first, post(2, QStringLiteral("小雨点"), QStringLiteral("算我一个！")),
                                          post(3, QStringLiteral("老街坊"), QStringLiteral("几点集合？"))}}}));
        // Five thread types with ids 11 to 15; the composers expect one catlist entry each.
        QJsonArray types;
        const QStringList names{"游玩", "交通", "美食", "求助", "闲聊"};
        for (int i = 0; i < names.size(); ++i)
            types.append(QJsonObject{{"id", QString::number(11 + i)}, {"name", names.at(i)}});
        server.reply(QStringLiteral("plugin:getfidtypes"),
                     FakePortal::Reply::json(QJsonObject{{"status", 1}, {"activities", types}}));
        auto& defaults = platform::UserDefaults::standard();
        // The reader and composers run as the sample member, whose keys are removed at the end of
        // the slot.
        storeSampleMember();
        // Photos as a camera would give them: sky over a river bank.
        const auto photo = [](int hue) {
            QImage image(480, 360, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient sky(0, 0, 0, 360);
            sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
            sky.setColorAt(1, QColor::fromHsv(hue, 160, 170));
            painter.fillRect(image.rect(), sky);
            painter.setBrush(QColor(70, 130, 60));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRect(-80, 230, 640, 260));
            return image;
        };
        // Gives the app's library picks the images passed to pickImage, so picking needs no
        // dialog.
        platform::ScriptedImagePicker script;

        AppDelegate app;
        auto* forum = launch(app, 2, forumAt(server.baseUrl()));
        QVERIFY(forum);
        auto* reader = new ThreadDetailVC;
        reader->setTid(QStringLiteral("3001"));
        reader->setFid(QStringLiteral("2"));
        reader->setTitle(QStringLiteral("周日上午滨江骑行，东门集合，沿江骑到银杏林"));
        pushFullScreen(forum, reader);
        QTRY_VERIFY(reader->header());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        ReplyBar* bar = reader->replyBar();
        // Two photos in hues 200 and 30. Each goes through the bar's add button, the one sheet it
        // shows, and that sheet's library button, then the wait for the list to grow by one.
        for (int hue : {200, 30}) {
            const qsizetype before = bar->photos().postPhotolist().size();
            script.pickImage(photo(hue), photo(hue));
            bar->addPhoto();
            QVERIFY(platform::ActionSheet::visibleSheets().size() == 1);
            QVERIFY(platform::ActionSheet::visibleSheets().first()->tapButton(QStringLiteral("相册照片")));
            QTRY_COMPARE(bar->photos().postPhotolist().size(), before + 1);
        }
        // Waits for the sheet to be gone before the text is set and the shot taken.
        QTRY_VERIFY(platform::ActionSheet::visibleSheets().isEmpty());
        bar->textView()->setText(QStringLiteral("算上我，我带了两张上周拍的照片。\n九点在东门集合？"));
        shootWithoutBanners(app.window(), QStringLiteral("reply-bar"));

        // Mode 0 writes a new thread, 1 a reply and 2 an edit; the fid and tid are the thread open
        // in the reader.
        const auto openComposer = [&](int mode, const QString& title) {
            auto* composer = new ThreadPostVC;
            composer->setIsreply(mode);
            composer->setFid(QStringLiteral("2"));
            composer->setTid(QStringLiteral("3001"));
            composer->setTitle(title);
            return composer;
        };
        auto* fresh = openComposer(0, QStringLiteral("发贴"));
        forum->push(fresh, false);
        // catlist fills from the getfidtypes reply, five types.
        QTRY_COMPARE(fresh->catlist().size(), names.size());
        fresh->clickOptionButton(0);
        fresh->posttitle()->setText(QStringLiteral("滨江自行车道骑行攻略"));
        fresh->postcont()->setPlainText(QStringLiteral("从东门进，沿江骑到银杏林大约四十分钟，沿途有三个补给点。"));
        script.pickImage(photo(120), photo(120));
        // The library tool takes the next scripted pick, so the composer holds one photo.
        fresh->clickTool(ThreadPostVC::kLibraryTag);
        QTRY_COMPARE(fresh->photos().postPhotolist().size(), 1);
        // Dropping the focus lets the toolbar settle at its resting top before the shot.
        fresh->posttitle()->resignFirstResponder();
        QTRY_COMPARE(fresh->toolbar()->y(), ThreadPostVC::kToolbarRestingTop);
        shootWithoutBanners(app.window(), QStringLiteral("composer-new-thread"));
        // Opens the type list of the new-thread composer for a second shot.
        fresh->clickTypeOption();
        shootWithoutBanners(app.window(), QStringLiteral("composer-new-thread-types"));
        forum->pop(false);

        auto* reply = openComposer(1, QStringLiteral("回复贴子"));
        reply->setReplytitle(QStringLiteral("[回复]#2楼贴子"));
        forum->push(reply, false);
        reply->postcont()->setPlainText(QStringLiteral("好呀，九点东门见！"));
        // Like resignFirstResponder above, it drops focus so the toolbar can come to rest.
        reply->postcont()->clearFocus();
        QTRY_COMPARE(reply->toolbar()->y(), ThreadPostVC::kToolbarRestingTop);
        shootWithoutBanners(app.window(), QStringLiteral("composer-reply"));
        forum->pop(false);

        auto* edit = openComposer(2, QStringLiteral("编辑主题"));
        // The edit composer gets the post id, title, text and type 11, the first type in the list.
        edit->setEditpid(QStringLiteral("6001"));
        edit->setEdittitle(QStringLiteral("周日上午滨江骑行，约吗"));
        edit->setEditcont(QStringLiteral("滨江的自行车道周末开放了，有没有一起去骑一圈的？\n[attach]31[/attach]"));
        edit->setEdittypevalue(QStringLiteral("11"));
        forum->push(edit, false);
        QTRY_COMPARE(edit->catlist().size(), names.size());
        shootWithoutBanners(app.window(), QStringLiteral("composer-edit"));
        forum->pop(false);
        // Removes the login stored above.
        for (const char* key : {"userid", "username", "token"})
            defaults.removeObject(QString::fromLatin1(key));
    }

    // The My tab of a logged-in member, another member's page, the conversation list and a conversation,
    // from the sample portal.
    void userCentre() {
        // The sample portal serves its data folder; its URL goes to every Config field in
        // launchOnMyTab.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        AppDelegate app;
        platform::NavigationController* stack = launchOnMyTab(app, sample);
        QVERIFY(stack);
        auto* my = qobject_cast<MyVC*>(stack->rootViewController());
        QVERIFY(my);
        // The avatar and header come from the sample portal for the stored member.
        QTRY_VERIFY(!my->header()->avatar()->image().isNull());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shootWithoutBanners(app.window(), QStringLiteral("user-my"));

        // A MyVC with another member's uid shows that member's page instead of the stored
        // member's.
        auto* member = new MyVC;
        member->setUid(QStringLiteral("4022"));
        member->setTargetusername(QStringLiteral("摄影爱好者张"));
        member->setTitle(QStringLiteral("查看摄影爱好者张的信息"));
        pushFullScreen(stack, member);
        QTRY_COMPARE(member->header()->label(QStringLiteral("myuser"))->text(), QStringLiteral("摄影爱好者张"));
        QTRY_VERIFY(!member->header()->avatar()->image().isNull());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shoot(app.window(), QStringLiteral("user-member"));
        stack->pop(false);

        // A member with a long name, group title and credits.
        const QString longName = QStringLiteral("本城老街美食探店达人欧阳明轩");
        // Member 4088 has a long name, group title and credits, for the layout check.
        auto* longMember = new MyVC;
        longMember->setUid(QStringLiteral("4088"));
        longMember->setTargetusername(longName);
        longMember->setTitle(QStringLiteral("查看%1的信息").arg(longName));
        pushFullScreen(stack, longMember);
        QTRY_COMPARE(longMember->header()->label(QStringLiteral("myuser"))->text(), longName);
        QTRY_VERIFY(!longMember->header()->avatar()->image().isNull());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        shoot(app.window(), QStringLiteral("user-member-long-name"));

        // Back to the member's own My screen before opening messages.
        stack->pop(false);
        QTRY_COMPARE(stack->topViewController(), my);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // The messages button pushes the conversation list, which is expected to hold three rows.
        my->buttonPressed(MyVC::TagMessages);
        auto* messages = qobject_cast<MyMsgListVC*>(stack->topViewController());
        QVERIFY(messages);
        QTRY_COMPARE(messages->msgtable()->numberOfRows(0), 3);
        shootAtRest(app.window(), messages, QStringLiteral("user-message-list"));

        // The first conversation is expected to give five bubbles.
        messages->msgtable()->selectRow({0, 0});
        auto* conversation = qobject_cast<MyMsgDetailVC*>(stack->topViewController());
        QVERIFY(conversation);
        QTRY_COMPARE(conversation->bubbleData().size(), 5);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        conversation->textView()->setText(QStringLiteral("好的，九点北门见！"));
        shoot(app.window(), QStringLiteral("user-conversation"));
        // Clears the sample login, and everything else stored, for later slots.
        resetSettings();
    }

    // The member's coupons, opened from the My tab, and a category of the classifieds, from the sample portal.
    void couponsAndClassifieds() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        AppDelegate app;
        platform::NavigationController* stack = launchOnMyTab(app, sample);
        QVERIFY(stack);
        auto* my = qobject_cast<MyVC*>(stack->rootViewController());
        QVERIFY(my);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // The coupons button pushes the member's coupon list, expected to hold four rows.
        my->buttonPressed(MyVC::TagCoupons);
        auto* coupons = qobject_cast<TgMyCouponVC*>(stack->topViewController());
        QVERIFY(coupons);
        QTRY_COMPARE(coupons->msgtable()->numberOfRows(0), 4);
        shootAtRest(app.window(), coupons, QStringLiteral("user-coupons"));

        // The My stack keeps the coupons screen while home is shown.
        auto* home = showTab(app, 0);
        QVERIFY(home);
        auto* classifieds = new CategoryListVC;
        // Category 4 of the classifieds, expected to hold four rows.
        classifieds->setCatid(QStringLiteral("4"));
        classifieds->setTitle(QStringLiteral("便民服务"));
        pushFullScreen(home, classifieds);
        QTRY_COMPARE(classifieds->ftable()->numberOfRows(0), 4);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QTRY_VERIFY(!classifieds->ftable()->visibleCells().isEmpty());
        // The cast assumes each visible cell of the classifieds table is a CategoryListCell.
        for (platform::TableViewCell* cell : classifieds->ftable()->visibleCells())
            QTRY_VERIFY(!static_cast<CategoryListCell*>(cell)->pic()->image().isNull());
        shootWithoutBanners(app.window(), QStringLiteral("classifieds-list"));
        // Clears the sample login left by launchOnMyTab.
        resetSettings();
    }
};

// Creates the application object and runs the slots in the order they are declared: initTestCase,
// then init before each test slot, then cleanupTestCase.
QTEST_MAIN(ScreenTour)
#include "tst_tour.moc"
