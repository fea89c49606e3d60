// The home screen: the "homepictext" request, the slideshow it builds, its advance (one chain, also after
// a rebuild), the failure banner and its retry, the picture tap, the channel grid and the launch push.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "FakePortal.h"
#include "ManualClock.h"
#include "UiHelpers.h"
#include "app/forum/ForumVC.h"
#include "app/forum/ThreadListVC.h"
#include "app/groupbuy/TgVC.h"
#include "app/home/HomeInfoVC.h"
#include "app/home/HomePPTVC.h"
#include "app/home/HomeViews.h"
#include "app/home/ViewController.h"
#include "app/news/NewsDetailVC.h"
#include "app/news/NewsVC.h"
#include "common/AppColors.h"
#include "core/Config.h"
#include "core/StoredKeys.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/PagedScrollView.h"

using platform::NotificationBanner;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

namespace {

const QString kSlides = QStringLiteral("plugin:homepictext");

QJsonArray focusItems(const QUrl& base, int count) {
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{{"picurl", base.resolved(QUrl(QStringLiteral("/focus/%1.png").arg(i))).toString()},
                                 {"title", QStringLiteral("焦点新闻%1").arg(i)},
                                 {"id", QString::number(2001 + i)},
                                 {"fid", "5"}});
    }
    return items;
}

QJsonObject slidesReply(const QJsonValue& activities) {
    return QJsonObject{{"status", 1}, {"msg", ""}, {"activities", activities}};
}

QStringList formNames(const FakePortal::Recorded& recorded) {
    QStringList names;
    for (const auto& field : recorded.form)
        names << field.first;
    return names;
}

} // namespace

class TestHome : public QObject {
    Q_OBJECT

private:
    FakePortal* m_portal = nullptr;
    platform::Window* m_window = nullptr;
    platform::NavigationController* m_stack = nullptr;
    QPointer<ViewController> m_home;

    // The home screen at the root of a navigation stack in a shown window. With `slidesSeen` the stored
    // setting says the first-run slides were finished.
    ViewController* show(bool slidesSeen = true, const QVariantMap& push = {}) {
        if (slidesSeen)
            UserDefaults::standard().setString(storedkeys::kIsShowPpt, QStringLiteral("1"));
        m_window = new platform::Window;
        m_home = new ViewController;
        if (push.contains("tid"))
            m_home->setPush_tid(push.value("tid"));
        if (push.contains("fid"))
            m_home->setPush_fid(push.value("fid"));
        if (push.contains("pushtitle"))
            m_home->setPush_title(push.value("pushtitle"));
        m_stack = new platform::NavigationController(m_home);
        m_window->setRootScreen(m_stack);
        m_window->makeKeyAndVisible();
        return m_home;
    }

    // The home screen with its slideshow of `count` pictures built; null when it was not built.
    ViewController* showWithSlides(int count) {
        m_portal->reply(kSlides, Reply::json(slidesReply(focusItems(m_portal->baseUrl(), count))));
        show();
        if (!testwait::until([&] { return m_home->scrollView() != nullptr; }))
            return nullptr;
        return m_home;
    }

    // Lets the home screen be shown again: something is pushed over it and popped.
    void coverAndReveal() {
        m_stack->push(new platform::Screen, false);
        m_stack->pop(false);
    }

    template <typename T> QList<T*> pushedOf() const {
        QList<T*> found;
        for (platform::Screen* screen : m_stack->viewControllers()) {
            if (auto* typed = qobject_cast<T*>(screen))
                found.append(typed);
        }
        return found;
    }

    // Holds back the reply of every request the opened screens send: none comes within a test.
    void parkOtherReplies() {
        for (const QString& key :
             {QStringLiteral("plugin:readpid"), QStringLiteral("plugin:getfid"), QStringLiteral("plugin:readtid"),
              QStringLiteral("plugin:homepictextlist"), QStringLiteral("/api/mobile.php"), QStringLiteral("/"),
              QStringLiteral("/house/"), QStringLiteral("/message/"), QStringLiteral("/wap/")})
            m_portal->reply(key, Reply::json(QJsonObject{{"status", 1}}).held());
    }

private Q_SLOTS:
    void init() {
        UserDefaults::standard().clear();
        platform::Device::setSystemVersion(7.0);
        Config::instance().reset();
        m_portal = new FakePortal;
        Config& config = Config::instance();
        config.forumBaseUrl = m_portal->baseUrl();
        config.groupBuyBaseUrl = m_portal->baseUrl();
        config.classifiedsBaseUrl = m_portal->baseUrl();
        config.siteBaseUrl = m_portal->baseUrl();
        config.appKey = QStringLiteral("testappkey0000000000000000000000"); // a test key
        parkOtherReplies();
    }

    void cleanup() {
        for (NotificationBanner* banner : NotificationBanner::all())
            banner->close();
        platform::ProgressHud::dismiss();
        delete m_window;
        m_window = nullptr;
        delete m_portal;
        m_portal = nullptr;
        Config::instance().reset();
        platform::Device::setSystemVersion(7.0);
    }

    void titleAndTabItem() {
        ViewController home;
        QCOMPARE(home.title(), QStringLiteral("本城在线"));
        QCOMPARE(home.tabBarItem().title, QStringLiteral("首页"));
        QCOMPARE(home.tabBarItem().imageName, QStringLiteral("tabbar_home_g"));
    }

    // One request when the view loads, with the client parameters only (also when a user is logged in),
    // under the HUD until it is answered.
    void slideshowRequest() {
        UserDefaults::standard().setString(storedkeys::kUserId, QStringLiteral("12"));
        UserDefaults::standard().setString(storedkeys::kToken, QStringLiteral("tok"));
        UserDefaults::standard().setString(storedkeys::kUserName, QStringLiteral("zhoulin"));
        m_portal->reply(kSlides, Reply::json(slidesReply(focusItems(m_portal->baseUrl(), 2))).withDelay(300));
        show();
        QVERIFY(platform::ProgressHud::isShown());
        QTRY_COMPARE(m_portal->count(kSlides), 1);
        const FakePortal::Recorded sent = m_portal->last(kSlides);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
        QCOMPARE(sent.query.queryItemValue("id"), QStringLiteral("iphone:user"));
        QCOMPARE(sent.query.queryItemValue("func"), QStringLiteral("homepictext"));
        QCOMPARE(formNames(sent), (QStringList{"appkey", "nowos", "nowversion"}));
        QCOMPARE(sent.formMap.value("nowos"), QStringLiteral("iOS"));
        QCOMPARE(sent.formMap.value("nowversion"), QStringLiteral("1.4"));
        QTRY_VERIFY(m_home->scrollView());
        QVERIFY(!platform::ProgressHud::isShown());

        // Shown again, the screen does not load again.
        coverAndReveal();
        QVERIFY(m_portal->settle());
        QCOMPARE(m_portal->count(kSlides), 1);
    }

    // Each item becomes a page: its picture (the placeholder until it arrives, or for good when its
    // address cannot be loaded), the grey band and the title; values are read in their text form.
    // The slideshow's first load goes out before the window shows; its spinner shows with the window.
    void firstLoadShowsTheSpinner() {
        m_portal->reply(kSlides, Reply::json(slidesReply(focusItems(m_portal->baseUrl(), 2))).held());
        show();
        QTRY_COMPARE(m_portal->heldCount(kSlides), 1);
        auto* hud = m_window->findChild<platform::ProgressHud*>();
        QVERIFY(hud && hud->isVisible());
        QVERIFY(m_window->rect().contains(hud->geometry()));
        QVERIFY(platform::ProgressHud::isShown());
        QVERIFY(m_portal->release(kSlides));
        QTRY_VERIFY(m_home->scrollView() != nullptr);
        QTRY_VERIFY(!hud->isVisible());
    }

    void slideshowFromTheReply() {
        QJsonArray items = focusItems(m_portal->baseUrl(), 2);
        items.append(QJsonObject{{"picurl", "file:///etc/hosts"}, {"id", 2099}, {"fid", 7}});
        m_portal->reply(kSlides, Reply::json(slidesReply(items)));
        show();
        QTRY_VERIFY(m_home->scrollView());

        const QList<FocusItem>& list = m_home->list();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(1).title, QStringLiteral("焦点新闻1"));
        QCOMPARE(list.at(1).id, QStringLiteral("2002"));
        QCOMPARE(list.at(2).id, QStringLiteral("2099"));
        QCOMPARE(list.at(2).fid, QStringLiteral("7"));
        QCOMPARE(list.at(2).title, QString()); // missing: empty, not "(null)"

        platform::PagedScrollView* scroll = m_home->scrollView();
        QCOMPARE(scroll->geometry(), QRect(0, 0, 320, 160));
        QCOMPARE(scroll->parentWidget(), m_home->headerView());
        QCOMPARE(m_home->headerView()->geometry(), QRect(0, 0, 320, 160));
        QCOMPARE(scroll->backgroundColor(), QColor(Qt::black));
        QVERIFY(scroll->isPagingEnabled());
        QVERIFY(!scroll->showsHorizontalScrollIndicator());
        QCOMPARE(scroll->contentWidth(), 960);
        QCOMPARE(m_home->pageControl()->numberOfPages(), 3);
        QCOMPARE(m_home->pageControl()->currentPage(), 0);
        QCOMPARE(m_home->pageControl()->geometry(), QRect(120, 145, 90, 10));

        for (int i = 0; i < 3; ++i) {
            QWidget* page = scroll->contentView()->findChild<QWidget*>(QStringLiteral("slide%1").arg(i));
            QVERIFY(page);
            QCOMPARE(page->geometry(), QRect(320 * i, 0, 320, 160));
            auto* title = page->findChild<homeviews::ShadowedTitle*>(QStringLiteral("slideTitle"));
            QVERIFY(title);
            QCOMPARE(title->text(), list.at(i).title);
            QCOMPARE(title->geometry(), QRect(10, 104, 300, 36));
            QWidget* button = scroll->contentView()->findChild<QWidget*>(QStringLiteral("slideButton%1").arg(i));
            QVERIFY(button);
            QCOMPARE(button->geometry(), QRect(320 * i, 0, 320, 160));
        }
        auto pictureOf = [scroll](int i) {
            return scroll->contentView()
                ->findChild<QWidget*>(QStringLiteral("slide%1").arg(i))
                ->findChild<platform::ImageView*>(QStringLiteral("slidePicture"));
        };
        QTRY_VERIFY(!pictureOf(0)->image().isNull());
        QCOMPARE(pictureOf(0)->imageUrl(), QUrl(list.at(0).picurl));
        QVERIFY(pictureOf(2)->isShowingPlaceholder());
        QCOMPARE(pictureOf(2)->placeholder(), platform::ImageView::imageNamed(QStringLiteral("noavatar72.png")));
    }

    // A reply may list any number of pictures; the slideshow makes pages for the first few dozen only.
    void longListShowsItsFirstPictures() {
        const int shown = int(FocusItem::kMaxItems);
        QVERIFY(showWithSlides(shown * 4));
        QCOMPARE(m_home->list().size(), shown);
        QCOMPARE(m_home->list().last().id, QString::number(2001 + shown - 1));
        QCOMPARE(m_home->pageControl()->numberOfPages(), shown);
        QCOMPARE(m_home->scrollView()->contentWidth(), 320 * shown);
        QWidget* content = m_home->scrollView()->contentView();
        QVERIFY(content->findChild<QWidget*>(QStringLiteral("slide%1").arg(shown - 1)));
        QVERIFY(!content->findChild<QWidget*>(QStringLiteral("slide%1").arg(shown)));
    }

    // A long title is cut at the tail on its one line.
    void longTitleIsCutAtTheTail() {
        QJsonArray items = focusItems(m_portal->baseUrl(), 1);
        QJsonObject item = items.at(0).toObject();
        item.insert("title", QString(QStringLiteral("本城").repeated(40)));
        m_portal->reply(kSlides, Reply::json(slidesReply(QJsonArray{item})));
        show();
        QTRY_VERIFY(m_home->scrollView());
        auto* title = m_home->scrollView()->findChild<homeviews::ShadowedTitle*>(QStringLiteral("slideTitle"));
        QVERIFY(title);
        QVERIFY(title->shownText().endsWith(QChar(0x2026)));
        QVERIFY(title->shownText().size() < title->text().size());
    }

    // A reply without a list shows an empty slideshow; its advance still runs and stays at 0.
    void replyWithoutAList_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("activities an object") << QByteArray(R"({"status":1,"activities":{"picurl":"x"}})");
        QTest::newRow("activities a text") << QByteArray(R"({"status":1,"activities":"none"})");
        QTest::newRow("no activities") << QByteArray(R"({"status":0,"msg":"无数据"})");
        QTest::newRow("empty list") << QByteArray(R"({"status":1,"activities":[]})");
        QTest::newRow("a list of its own") << QByteArray(R"([1,2,3])");
    }

    void replyWithoutAList() {
        QFETCH(QByteArray, body);
        ManualClock clock;
        m_portal->reply(kSlides, Reply::json(body));
        show();
        QTRY_VERIFY(m_home->scrollView());
        QCOMPARE(m_home->list().size(), 0);
        QCOMPARE(m_home->scrollView()->contentWidth(), 0);
        QCOMPARE(m_home->pageControl()->numberOfPages(), 0);
        QVERIFY(m_home->scrollView()->isAdvanceScheduled());
        QCOMPARE(clock.advance(ViewController::kAdvanceMs), 1);
        QCOMPARE(m_home->scrollView()->contentOffset(), 0.0);
        QVERIFY(m_home->scrollView()->isAdvanceScheduled());
        QVERIFY(uitest::currentBanner() == nullptr);
    }

    // The advance: one page every 3.0 seconds, back to the first after the last; with one picture or
    // none it stays put.
    void advance_data() {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QList<qreal>>("offsets"); // after each tick
        QTest::newRow("no pictures") << 0 << QList<qreal>{0, 0, 0};
        QTest::newRow("one picture") << 1 << QList<qreal>{0, 0, 0};
        QTest::newRow("three pictures") << 3 << QList<qreal>{320, 640, 0, 320, 640, 0};
    }

    void advance() {
        QFETCH(int, pictures);
        QFETCH(QList<qreal>, offsets);
        ManualClock clock;
        QVERIFY(showWithSlides(pictures));
        platform::PagedScrollView* scroll = m_home->scrollView();
        QVERIFY(scroll);
        // Nothing moves before the first 3.0 seconds have passed.
        QCOMPARE(clock.advance(ViewController::kAdvanceMs - 1), 0);
        QCOMPARE(scroll->contentOffset(), 0.0);
        QCOMPARE(clock.advance(1), 1);
        for (int tick = 0; tick < offsets.size(); ++tick) {
            if (tick > 0)
                QCOMPARE(clock.advance(ViewController::kAdvanceMs), 1);
            QTRY_VERIFY(!scroll->isAnimating());
            QCOMPARE(scroll->contentOffset(), offsets.at(tick));
            QCOMPARE(m_home->pageControl()->currentPage(), int(offsets.at(tick) / 320));
            QCOMPARE(clock.activeTimers(), 1);
        }
    }

    // Built again (two failure banners tapped, both answered), the slideshow replaces the old one and
    // still moves one page per 3.0 seconds.
    void oneAdvanceChainAfterARebuild() {
        ManualClock clock;
        QVERIFY(showWithSlides(3));
        QCOMPARE(clock.advance(ViewController::kAdvanceMs), 1);
        QTRY_COMPARE(m_home->scrollView()->contentOffset(), 320.0);

        // Both requests are out at once; their replies are let through one by one.
        m_portal->reply(kSlides, Reply::json(slidesReply(focusItems(m_portal->baseUrl(), 3))).held());
        m_home->showerrors();
        m_home->showerrors();
        QTRY_VERIFY(uitest::currentBanner());
        uitest::currentBanner()->tap();
        // The second error banner was queued before the first tap's success banner.
        QTRY_VERIFY(uitest::currentBanner() && uitest::currentBanner()->type() == NotificationBanner::Type::Error);
        uitest::currentBanner()->tap();
        QTRY_COMPARE(m_portal->heldCount(kSlides), 2);
        QCOMPARE(m_portal->count(kSlides), 3);
        for (int reply = 0; reply < 2; ++reply) {
            const QPointer<platform::PagedScrollView> before = m_home->scrollView();
            QVERIFY(before);
            QVERIFY(m_portal->release(kSlides));
            // Applied: a new slideshow stands in place of the one before.
            QTRY_VERIFY(m_home->scrollView() && m_home->scrollView() != before.data());
        }
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QTRY_COMPARE(m_home->headerView()->findChildren<platform::PagedScrollView*>().size(), 1);
        QCOMPARE(m_home->headerView()->findChildren<platform::PageControl*>().size(), 1);

        const QPointer<platform::PagedScrollView> scroll = m_home->scrollView();
        QVERIFY(scroll);
        QCOMPARE(scroll->contentOffset(), 0.0);
        QCOMPARE(clock.activeTimers(), 1);
        for (qreal expected : {320.0, 640.0, 0.0}) {
            QCOMPARE(clock.advance(ViewController::kAdvanceMs), 1);
            QTRY_VERIFY(scroll && !scroll->isAnimating());
            QCOMPARE(scroll->contentOffset(), expected);
        }
    }

    // A swipe moves the page indicator as an advance does.
    void swipeMovesThePageIndicator() {
        QVERIFY(showWithSlides(3));
        platform::PagedScrollView* scroll = m_home->scrollView();
        QWidget* button = scroll->contentView()->findChild<QWidget*>(QStringLiteral("slideButton0"));
        const QPoint start = button->mapToGlobal(QPoint(200, 80));
        QTest::mousePress(button, Qt::LeftButton, {}, button->mapFromGlobal(start));
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(button, button->mapFromGlobal(start - QPoint(12 * i, 0)));
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(start - QPoint(120, 0)));
        QTRY_COMPARE(scroll->contentOffset(), 320.0);
        QCOMPARE(m_home->pageControl()->currentPage(), 1);
        QCOMPARE(m_stack->viewControllers().size(), 1); // a swipe is not a tap
    }

    // The failure banner; its tap says so, shows the HUD and asks again, which builds the slideshow.
    void loadFailureShowsTheBannerAndItsTapRetries() {
        m_portal->reply(kSlides,
                        QList<Reply>{Reply::json(QJsonObject{}, 500),
                                     Reply::json(slidesReply(focusItems(m_portal->baseUrl(), 2))).withDelay(300)});
        show();
        QTRY_VERIFY(uitest::currentBanner());
        QVERIFY(!platform::ProgressHud::isShown());
        NotificationBanner* banner = uitest::currentBanner();
        QCOMPARE(banner->title(), QStringLiteral("哎呀,好象无法获取数据"));
        QCOMPARE(banner->message(), QStringLiteral("请检查网络或重试一下!"));
        QCOMPARE(banner->type(), NotificationBanner::Type::Error);
        QCOMPARE(banner->duration(), 10.0);
        QVERIFY(!m_home->scrollView());

        banner->tap();
        QVERIFY(platform::ProgressHud::isShown());
        QTRY_VERIFY(uitest::currentBanner() && uitest::currentBanner()->type() == NotificationBanner::Type::Success);
        QCOMPARE(uitest::currentBanner()->title(), QStringLiteral("已经重新请求！"));
        QCOMPARE(uitest::currentBanner()->message(), QString());
        QTRY_COMPARE(m_portal->count(kSlides), 2);
        QTRY_VERIFY(m_home->scrollView());
        QCOMPARE(m_home->scrollView()->contentWidth(), 640);
        QVERIFY(!platform::ProgressHud::isShown());
    }

    // On a first launch the welcome slides cover the home screen: a failure that comes while they do shows
    // its banner once they are finished and the home screen is in view, as one that comes after; its tap
    // asks again.
    void loadFailureOnAFirstLaunch_data() {
        QTest::addColumn<bool>("failsUnderTheSlides");
        QTest::newRow("failure while the slides cover home") << true;
        QTest::newRow("failure after the slides") << false;
    }

    void loadFailureOnAFirstLaunch() {
        QFETCH(bool, failsUnderTheSlides);
        m_portal->reply(kSlides, QList<Reply>{Reply::json(QJsonObject{}, 500).held(),
                                              Reply::json(slidesReply(focusItems(m_portal->baseUrl(), 2)))});
        show(false);
        QTRY_COMPARE(m_portal->heldCount(kSlides), 1);
        auto* slides = qobject_cast<HomePPTVC*>(m_stack->topViewController());
        QVERIFY(slides);
        const auto finishSlides = [&] {
            slides->buttonPicPressed(HomePPTVC::kPages - 1);
            QTRY_COMPARE(m_stack->topViewController(), m_home.data());
            QTRY_VERIFY(m_home->isAppearing());
        };
        if (failsUnderTheSlides) {
            QVERIFY(m_portal->release(kSlides));
            QVERIFY(m_portal->settle());
            // Nothing shows over the slides.
            QVERIFY(!uitest::currentBanner());
            finishSlides();
        } else {
            finishSlides();
            QVERIFY(m_portal->release(kSlides));
        }
        QTRY_VERIFY(uitest::currentBanner());
        NotificationBanner* banner = uitest::currentBanner();
        QCOMPARE(banner->title(), QStringLiteral("哎呀,好象无法获取数据"));
        QCOMPARE(banner->owner(), m_home.data());
        QVERIFY(!m_home->scrollView());

        banner->tap();
        QTRY_COMPARE(m_portal->count(kSlides), 2);
        QTRY_VERIFY(m_home->scrollView());
        QCOMPARE(m_home->scrollView()->contentWidth(), 640);
    }

    // A picture tap opens its article in the news reader; below iOS 7 the home screen first sets its
    // back item, titled with its own title, and the bar's tint.
    void pictureTapOpensTheArticle_data() {
        QTest::addColumn<double>("version");
        QTest::addColumn<bool>("backItem");
        QTest::newRow("iOS 6.1") << 6.1 << true;
        QTest::newRow("iOS 7.0") << 7.0 << false;
    }

    void pictureTapOpensTheArticle() {
        QFETCH(double, version);
        QFETCH(bool, backItem);
        platform::Device::setSystemVersion(version);
        QJsonArray items = focusItems(m_portal->baseUrl(), 3);
        items.replace(1, QJsonObject{{"picurl", ""}, {"title", "市民中心周六开放"}, {"id", 3005}, {"fid", 9}});
        m_portal->reply(kSlides, Reply::json(slidesReply(items)));
        show();
        QTRY_VERIFY(m_home->scrollView());
        const QColor tintBefore = m_stack->navigationBar()->tintColor();
        m_home->scrollView()->setContentOffset(320);
        uitest::tap(m_home->scrollView()->contentView()->findChild<QWidget*>(QStringLiteral("slideButton1")));

        QCOMPARE(m_stack->viewControllers().size(), 2);
        auto* reader = qobject_cast<NewsDetailVC*>(m_stack->topViewController());
        QVERIFY(reader);
        QCOMPARE(reader->tid(), QStringLiteral("3005"));
        QCOMPARE(reader->postpid(), QStringLiteral("3005"));
        QCOMPARE(reader->fid(), QStringLiteral("9"));
        QCOMPARE(reader->title(), QStringLiteral("市民中心周六开放"));
        QVERIFY(reader->hidesBottomBarWhenPushed());
        platform::BarButtonItem* back = m_home->navigationItem().backItem();
        QCOMPARE(back != nullptr, backItem);
        if (backItem) {
            QCOMPARE(back->title(), QStringLiteral("本城在线"));
            QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
            QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
            QCOMPARE(m_stack->navigationBar()->tintColor(), appcolors::appOrange());
        } else {
            QCOMPARE(m_stack->navigationBar()->tintColor(), tintBefore);
        }
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:readpid")), 1);
        QCOMPARE(m_portal->last(QStringLiteral("plugin:readpid")).query.queryItemValue("tid"), QStringLiteral("3005"));
    }

    void pictureTagOutsideTheListOpensNothing() {
        QVERIFY(showWithSlides(2));
        m_home->buttonPicPressed(2);
        m_home->buttonPicPressed(-1);
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }

    // The grid: each tag opens its screen with its title and input, hiding the tab bar; 20-22 have no
    // button but open their boards' thread lists; other tags open nothing.
    void channelGrid_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("screen"); // class name, empty for none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("input"); // fid, or the web channel's type
        QTest::addColumn<QRect>("frame");   // of the laid-out button, null for none
        QTest::addColumn<QString>("picture");
        QTest::newRow("10 news") << 10 << "NewsVC"
                                 << "今日推荐"
                                 << "5" << QRect(0, 180, 100, 70) << "icon_btn1a";
        QTest::newRow("11 boards") << 11 << "ForumVC"
                                   << "本城论坛"
                                   << "" << QRect(110, 180, 100, 70) << "icon_btn1b";
        QTest::newRow("12 deals") << 12 << "TgVC"
                                  << "本城团购"
                                  << "" << QRect(220, 180, 100, 70) << "icon_btn1c";
        QTest::newRow("20 houses") << 20 << "ThreadListVC"
                                   << "本城楼市"
                                   << "494" << QRect() << "";
        QTest::newRow("21 cars") << 21 << "ThreadListVC"
                                 << "本城汽车"
                                 << "161" << QRect() << "";
        QTest::newRow("22 rentals") << 22 << "ThreadListVC"
                                    << "房屋租售"
                                    << "495" << QRect() << "";
        QTest::newRow("30 web") << 30 << "HomeInfoVC"
                                << "专业频道"
                                << "1" << QRect(0, 270, 100, 70) << "icon_btn3a";
        QTest::newRow("31 web") << 31 << "HomeInfoVC"
                                << "便民信息"
                                << "2" << QRect(110, 270, 100, 70) << "icon_btn3b";
        QTest::newRow("32 web") << 32 << "HomeInfoVC"
                                << "分类信息"
                                << "3" << QRect(220, 270, 100, 70) << "icon_btn3c";
        QTest::newRow("13 unknown") << 13 << ""
                                    << ""
                                    << "" << QRect() << "";
        QTest::newRow("0 unknown") << 0 << ""
                                   << ""
                                   << "" << QRect() << "";
        QTest::newRow("23 unknown") << 23 << ""
                                    << ""
                                    << "" << QRect() << "";
    }

    void channelGrid() {
        QFETCH(int, tag);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(QString, input);
        QFETCH(QRect, frame);
        QFETCH(QString, picture);
        QVERIFY(showWithSlides(1));
        QAbstractButton* button = m_home->channelButton(tag);
        QCOMPARE(button != nullptr, !frame.isNull());
        if (button) {
            QCOMPARE(button->geometry(), frame);
            auto* pictureButton = static_cast<homeviews::PictureButton*>(button);
            QCOMPARE(pictureButton->imageName(), picture);
            QVERIFY(pictureButton->hasPicture());
            uitest::tap(button);
        } else {
            m_home->buttonPressed(tag);
        }

        QCOMPARE(m_home->title(), QStringLiteral("首页"));
        if (screen.isEmpty()) {
            QCOMPARE(m_stack->viewControllers().size(), 1);
            return;
        }
        QCOMPARE(m_stack->viewControllers().size(), 2);
        platform::Screen* top = m_stack->topViewController();
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), screen);
        QCOMPARE(top->title(), title);
        QVERIFY(top->hidesBottomBarWhenPushed());
        if (auto* news = qobject_cast<NewsVC*>(top))
            QCOMPARE(news->fid(), input);
        else if (auto* threads = qobject_cast<ThreadListVC*>(top)) {
            QCOMPARE(threads->fid(), input);
            QCOMPARE(threads->fup(), QString());
        } else if (auto* boards = qobject_cast<ForumVC*>(top))
            QCOMPARE(boards->postfid(), QString());
        else if (auto* web = qobject_cast<HomeInfoVC*>(top))
            QCOMPARE(QString::number(web->typeId()), input);
    }

    // The first grid tap makes "首页" the home screen's title and so the back title; below iOS 7 the grid
    // sets that back item but leaves the bar's tint.
    void gridBackItem_data() {
        QTest::addColumn<double>("version");
        QTest::addColumn<bool>("backItem");
        QTest::newRow("iOS 6.1") << 6.1 << true;
        QTest::newRow("iOS 7.0") << 7.0 << false;
    }

    void gridBackItem() {
        QFETCH(double, version);
        QFETCH(bool, backItem);
        platform::Device::setSystemVersion(version);
        QVERIFY(showWithSlides(2));
        QCOMPARE(m_home->title(), QStringLiteral("本城在线"));
        const QColor tintBefore = m_stack->navigationBar()->tintColor();
        m_home->buttonPressed(ViewController::TagBoards);
        QCOMPARE(m_home->title(), QStringLiteral("首页"));
        platform::BarButtonItem* back = m_home->navigationItem().backItem();
        QCOMPARE(back != nullptr, backItem);
        if (back) {
            QCOMPARE(back->title(), QStringLiteral("首页"));
            QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
        }
        QCOMPARE(m_stack->navigationBar()->tintColor(), tintBefore);

        // A picture tapped afterwards below iOS 7 is backed by "首页" too.
        m_stack->popToRoot(false);
        QTRY_COMPARE(m_stack->topViewController(), m_home.data());
        m_home->buttonPicPressed(0);
        if (backItem)
            QCOMPARE(m_home->navigationItem().backItem()->title(), QStringLiteral("首页"));
    }

    // The launch push's thread opens in the news reader only for a plain positive integer id.
    void launchPush_data() {
        QTest::addColumn<QVariant>("tid");
        QTest::addColumn<QString>("opened"); // the reader's tid, empty for nothing
        QTest::newRow("5") << QVariant("5") << "5";
        QTest::newRow("a JSON number") << QVariant(7.0) << "7";
        QTest::newRow("an integer") << QVariant(qint64(42)) << "42";
        QTest::newRow("0") << QVariant("0") << "";
        QTest::newRow("-3") << QVariant("-3") << "";
        QTest::newRow("abc") << QVariant("abc") << "";
        QTest::newRow("12&x=1") << QVariant("12&x=1") << "";
        QTest::newRow("leading space") << QVariant(" 12") << "";
        QTest::newRow("a fraction") << QVariant(2.5) << "";
        QTest::newRow("negative number") << QVariant(-4) << "";
        QTest::newRow("empty") << QVariant("") << "";
        QTest::newRow("missing") << QVariant() << "";
    }

    void launchPush() {
        QFETCH(QVariant, tid);
        QFETCH(QString, opened);
        QVariantMap push{{"fid", "5"}, {"pushtitle", "市民活动"}};
        if (tid.isValid())
            push.insert("tid", tid);
        m_portal->reply(kSlides, Reply::json(slidesReply(focusItems(m_portal->baseUrl(), 1))));
        show(true, push);

        const QList<NewsDetailVC*> readers = pushedOf<NewsDetailVC>();
        if (opened.isEmpty()) {
            QVERIFY(readers.isEmpty());
            QCOMPARE(m_stack->viewControllers().size(), 1);
            QTRY_COMPARE(m_portal->count(kSlides), 1);
            QVERIFY(m_portal->settle());
            QCOMPARE(m_portal->count(QStringLiteral("plugin:readpid")), 0);
            return;
        }
        QCOMPARE(readers.size(), 1);
        NewsDetailVC* reader = readers.first();
        QCOMPARE(reader->tid(), opened);
        QCOMPARE(reader->postpid(), opened);
        QCOMPARE(reader->fid(), QStringLiteral("5"));
        QCOMPARE(reader->title(), QStringLiteral("市民活动"));
        QVERIFY(reader->hidesBottomBarWhenPushed());
        // Opened on every system version with the back item and the tint.
        QCOMPARE(m_home->navigationItem().backItem()->title(), QStringLiteral("本城在线"));
        QCOMPARE(m_stack->navigationBar()->tintColor(), appcolors::appOrange());
        QVERIFY(!m_home->push_tid().isValid());
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:readpid")), 1);
        QCOMPARE(m_portal->last(QStringLiteral("plugin:readpid")).query.queryItemValue("tid"), opened);

        // Shown again, the home screen opens nothing more.
        m_stack->popToRoot(false);
        QTRY_COMPARE(m_stack->topViewController(), m_home.data());
        coverAndReveal();
        QTRY_COMPARE(m_stack->topViewController(), m_home.data());
        QCOMPARE(m_stack->viewControllers().size(), 1);
        QVERIFY(m_portal->settle());
        QCOMPARE(m_portal->count(QStringLiteral("plugin:readpid")), 1);
    }

    // A push without board or title still opens its thread, with both empty.
    void launchPushWithoutBoardOrTitle() {
        show(true, {{"tid", "88"}});
        auto* reader = qobject_cast<NewsDetailVC*>(m_stack->topViewController());
        QVERIFY(reader);
        QCOMPARE(reader->tid(), QStringLiteral("88"));
        QCOMPARE(reader->fid(), QString(""));
        QCOMPARE(reader->title(), QString(""));
    }

    // On a first run that a push launched, the slides are pushed and the article on top of them, with
    // its bar; back on the slides the bar goes again.
    void launchPushOnAFirstRun() {
        show(false, {{"tid", "5"}, {"fid", "5"}, {"pushtitle", "市民活动"}});
        const QList<platform::Screen*> stack = m_stack->viewControllers();
        QCOMPARE(stack.size(), 3);
        QVERIFY(qobject_cast<HomePPTVC*>(stack.at(1)));
        QVERIFY(qobject_cast<NewsDetailVC*>(stack.at(2)));
        QVERIFY(!m_stack->isNavigationBarHidden());
        m_stack->pop(false);
        QTRY_VERIFY(qobject_cast<HomePPTVC*>(m_stack->topViewController()));
        QVERIFY(m_stack->isNavigationBarHidden());
    }
};

QTEST_MAIN(TestHome)
#include "tst_home.moc"
