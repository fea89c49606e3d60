// The openers through which an area opens another's screens: what the app's start-up sets them to, and
// that each gives the screen its arguments. The screens' own tests tap through them from every way in.

#include <QtTest>

#include <memory>

#include "app/AppDelegate.h"
#include "app/ScreenOpeners.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/user/MyVC.h"
#include "common/Navigation.h"

class TestScreenOpeners : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { registerScreenOpeners(); }

    void memberPageIsThatMembersUserCentre() {
        std::unique_ptr<platform::Screen> screen(navigation::memberPage(QStringLiteral("41"), QStringLiteral("阿青")));
        auto* page = qobject_cast<MyVC*>(screen.get());
        QVERIFY(page);
        QCOMPARE(page->uid(), QStringLiteral("41"));
        QCOMPARE(page->targetusername(), QStringLiteral("阿青"));
        QCOMPARE(page->title(), QStringLiteral("查看阿青的信息"));
    }

    void threadReaderReadsThatThread_data() {
        QTest::addColumn<QString>("fid");
        QTest::newRow("in a board") << QStringLiteral("12");
        QTest::newRow("no board told") << QString();
    }

    void threadReaderReadsThatThread() {
        QFETCH(QString, fid);
        std::unique_ptr<platform::Screen> screen(
            fid.isNull() ? navigation::threadReader(QStringLiteral("905"), QStringLiteral("江边的银杏黄了"))
                         : navigation::threadReader(QStringLiteral("905"), QStringLiteral("江边的银杏黄了"), fid));
        auto* reader = qobject_cast<ThreadDetailVC*>(screen.get());
        QVERIFY(reader);
        QCOMPARE(reader->tid(), QStringLiteral("905"));
        QCOMPARE(reader->title(), QStringLiteral("江边的银杏黄了"));
        QCOMPARE(reader->fid(), fid);
        QCOMPARE(reader->fid().isNull(), fid.isNull());
    }

    // The app's start-up sets them, with no test fixture around.
    void theAppSetsThem() {
        navigation::setMemberPageOpener({});
        navigation::setThreadReaderOpener({});
        AppDelegate app;
        std::unique_ptr<platform::Screen> page(navigation::memberPage(QStringLiteral("7"), QStringLiteral("zhoulin")));
        QVERIFY(qobject_cast<MyVC*>(page.get()));
        std::unique_ptr<platform::Screen> reader(
            navigation::threadReader(QStringLiteral("3"), QStringLiteral("主题3")));
        QVERIFY(qobject_cast<ThreadDetailVC*>(reader.get()));
    }
};

QTEST_MAIN(TestScreenOpeners)
#include "tst_screen_openers.moc"
