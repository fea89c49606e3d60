#include <QtTest>

#include <QDir>
#include <QJsonObject>

#include "FakePortal.h"
#include "app/AppDelegate.h"
#include "app/account/BaseAccontContainer.h"
#include "app/account/FindPWVC.h"
#include "app/account/LoginInterface.h"
#include "app/account/RegXYVC.h"
#include "app/account/RegistInterface.h"
#include "app/user/MyVC.h"
#include "common/Config.h"
#include "platform/services/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

// Renders the app's screens with sample data to PNG files under the build folder, for a person to
// review. It compares no pixels; it checks only that each picture was written and is not blank.
class ScreenTour : public QObject {
    Q_OBJECT

private:
    QDir m_out;

    void shoot(QWidget* window, const QString& name) {
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        QVERIFY(!image.isNull());
        // Not a blank picture: more than one colour shows.
        const QColor first = image.pixelColor(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7) {
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixelColor(x, y) != first;
        }
        QVERIFY2(varied, qPrintable(name));
        QVERIFY(image.save(m_out.filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    void initTestCase() {
        m_out = QDir(QStringLiteral(TOUR_OUTPUT_DIR));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        platform::UserDefaults::standard().clear();
    }

    void tabFrame() {
        AppDelegate app;
        app.applicationDidFinishLaunchingWithOptions({});
        platform::TabBarController* tabs = app.tabBarController();
        const QStringList names = {"home", "hot", "forum", "my", "more"};
        for (int i = 0; i < names.size(); ++i) {
            tabs->tapTab(i);
            QTRY_COMPARE(tabs->selectedIndex(), i);
            shoot(app.window(), QStringLiteral("frame-%1-%2").arg(i).arg(names.at(i)));
        }
    }

    // The login container as the My tab presents it, then with the question picker open.
    void login() {
        AppDelegate app;
        app.applicationDidFinishLaunchingWithOptions({});
        app.tabBarController()->tapTab(3);
        auto* stack = qobject_cast<platform::NavigationController*>(app.tabBarController()->viewControllers().at(3));
        QVERIFY(stack);
        auto* my = qobject_cast<MyVC*>(stack->rootViewController());
        QVERIFY(my);
        my->showLogin();
        QTRY_VERIFY(my->container());
        BaseAccontContainer* container = my->container();
        QTRY_COMPARE(container->pos(), QPoint(0, 0));
        shoot(app.window(), QStringLiteral("login"));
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
        server.reply(QStringLiteral("plugin:showinfo"),
                     FakePortal::Reply::json(QJsonObject{
                         {"activities",
                          QJsonObject{{"data", "<h3>岚川在线服务条款</h3><p>欢迎注册岚川在线社区。注册即表示您同意遵守"
                                               "以下条款。</p><p>一、会员应遵守国家法律法规，不得发布违法、侵权、"
                                               "虚假或骚扰他人的内容。</p><p>二、请妥善保管帐号和密码。</p>"}}}}));
        Config::instance().forumBaseUrl = server.baseUrl();
        platform::Window window;
        window.setRootScreen(new platform::Screen);
        window.makeKeyAndVisible();
        auto* container = new BaseAccontContainer;
        window.rootScreen()->presentModal(container, false);
        container->showRegistInterface();
        RegistInterface* regist = container->registInterface();
        regist->nickname()->setText(QStringLiteral("岚川新人"));
        regist->password()->setText(QStringLiteral("secret"));
        regist->passwordre()->setText(QStringLiteral("secret"));
        regist->email()->setText(QStringLiteral("new@example.com"));
        shoot(&window, QStringLiteral("register"));

        regist->buttonPressed(RegistInterface::TagViewTerms);
        auto* terms = qobject_cast<RegXYVC*>(window.topModal());
        QVERIFY(terms);
        QTRY_VERIFY(!terms->webinfo().isEmpty());
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QTRY_COMPARE(terms->pos(), QPoint(0, 0));
        shoot(&window, QStringLiteral("register-terms"));
    }

    // The password-recovery screen with a phone number typed.
    void recovery() {
        platform::Window window;
        window.setRootScreen(new platform::Screen);
        window.makeKeyAndVisible();
        auto* screen = new FindPWVC;
        window.rootScreen()->presentModal(screen, false);
        screen->phone()->setText(QStringLiteral("13800000001"));
        shoot(&window, QStringLiteral("recovery"));
    }
};

QTEST_MAIN(ScreenTour)
#include "tst_tour.moc"
