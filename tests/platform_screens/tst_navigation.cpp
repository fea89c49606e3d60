// Window, screens, navigation stacks, bars and image lookup.

#include "LayoutCheck.h"
#include "UiHelpers.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"
#include "platform/views/Images.h"

#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace platform;

namespace {

// Writes every hook it gets into a shared log as "<name>:<hook>".
class RecordingScreen : public Screen {
public:
    RecordingScreen(const QString& name, QStringList* log)
        : m_name(name)
        , m_log(log) {
        setTitle(name);
    }

    void viewDidLoad() override { record(QStringLiteral("load")); }
    void viewWillAppear(bool) override { record(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { record(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { record(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { record(QStringLiteral("didDisappear")); }
    void didReceiveMemoryWarning() override { record(QStringLiteral("memoryWarning")); }

private:
    void record(const QString& hook) {
        if (m_log)
            m_log->append(m_name + QLatin1Char(':') + hook);
    }

    QString m_name;
    QStringList* m_log;
};

QColor pixelAt(QWidget* widget, QPoint pos) {
    return widget->grab().toImage().pixelColor(pos);
}

bool sameRgb(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void viewDidLoadRunsOnceBeforeFirstAppearance();
    void hookOrder_data();
    void hookOrder();
    void pushAndPopKeepTheStackAndDeletePoppedScreens();
    void rootFactoryMakesTheRootOnFirstNeed_data();
    void rootFactoryMakesTheRootOnFirstNeed();
    void animatedPopChangesTheStackAtOnce();
    void backButtonText_data();
    void backButtonText();
    void backButtonFollowsLeftItemAndTapPops();
    void backButtonDrawsTheBackItemImageStretched();
    void barPicturesAreDecodedWhenFirstPainted();
    void barItemsRunTheirContinuations();
    void titleIsPlainTextAndFollowsTheTopScreen();
    void barItemsFollowTheirCurrentText_data();
    void barItemsFollowTheirCurrentText();
    void barItemsShareTheBarWhenTooLong();
    void fixedTitleViewKeepsItsWidth();
    void titleWinsOverALongBackTitle_data();
    void titleWinsOverALongBackTitle();
    void longTitleShrinksThenEndsInAnEllipsis_data();
    void longTitleShrinksThenEndsInAnEllipsis();
    void bottomBarHiddenRule_data();
    void bottomBarHiddenRule();
    void barColours();
    void modalStack();
    void dismissFromInsideAModalAndFromBelow();
    void crossDissolveModalFinishes();
    void visibleToUser();
    void topScreenFollowsVisibleChildren();
    void memoryWarningReachesScreens();
    void imageLookup_data();
    void imageLookup();
    void stretchedDrawingKeepsCaps();
    void stretchedDrawingFitsCapsLargerThanThePicture();

private:
    Window* makeWindow(Screen* root) {
        m_window = new Window;
        m_window->setRootScreen(root);
        m_window->makeKeyAndVisible();
        return m_window;
    }

    QPointer<Window> m_window;
    QStringList m_log;
};

void TestNavigation::rootFactoryMakesTheRootOnFirstNeed_data() {
    QTest::addColumn<QString>("need");
    QTest::newRow("shown") << "shown";
    QTest::newRow("screens asked for") << "screens";
    QTest::newRow("top asked for") << "top";
    QTest::newRow("pushed onto") << "push";
    QTest::newRow("popped to root") << "popToRoot";
}

// Whatever needs the root of a stack made with a root factory finds it, made once; a size or a bar
// colour needs none.
void TestNavigation::rootFactoryMakesTheRootOnFirstNeed() {
    QFETCH(QString, need);
    QStringList log;
    int made = 0;
    QPointer<Screen> root;
    QPointer<NavigationController> nav = new NavigationController(TabBarItem{"img", "根"}, [&] {
        ++made;
        root = new RecordingScreen(QStringLiteral("root"), &log);
        return root.data();
    });
    QCOMPARE(nav->tabBarItem().title, QStringLiteral("根"));
    nav->resize(320, 480);
    nav->navigationBar()->setBackgroundColor(Qt::red);
    QCOMPARE(made, 0);

    Window window;
    Screen* pushed = nullptr;
    if (need == "shown") {
        window.setRootScreen(nav);
        window.makeKeyAndVisible();
        QCOMPARE(log, QStringList({"root:load", "root:willAppear", "root:didAppear"}));
    } else if (need == "screens") {
        QCOMPARE(nav->viewControllers().size(), 1);
    } else if (need == "top") {
        QVERIFY(nav->topViewController());
    } else if (need == "push") {
        pushed = new Screen;
        nav->push(pushed, false);
        QCOMPARE(nav->topViewController(), pushed);
    } else {
        QVERIFY(nav->popToRoot(false).isEmpty());
    }
    QCOMPARE(made, 1);
    QVERIFY(nav->isRootBuilt());
    QVERIFY(root);
    QCOMPARE(nav->rootViewController(), root.data());
    QCOMPARE(root->parentScreen(), nav.data());
    QCOMPARE(nav->viewControllers().size(), pushed ? 2 : 1);
    QCOMPARE(made, 1);
    if (need != "shown")
        delete nav.data();
}

void TestNavigation::cleanup() {
    delete m_window.data();
    m_log.clear();
    NavigationBar::setFillOverride(std::nullopt);
    NavigationBar::appearance() = NavigationBarAppearance{};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestNavigation::viewDidLoadRunsOnceBeforeFirstAppearance() {
    auto* a = new RecordingScreen(QStringLiteral("A"), &m_log);
    m_window = new Window;
    auto* nav = new NavigationController(a, m_window);
    QVERIFY(!a->isViewLoaded());
    m_window->setRootScreen(nav);
    QVERIFY(a->isViewLoaded());
    m_window->makeKeyAndVisible();
    QCOMPARE(m_log, QStringList({"A:load", "A:willAppear", "A:didAppear"}));

    auto* b = new RecordingScreen(QStringLiteral("B"), &m_log);
    nav->push(b, false);
    nav->pop(false);
    nav->push(new RecordingScreen(QStringLiteral("C"), &m_log), false);
    QCOMPARE(m_log.count(QStringLiteral("A:load")), 1);
    QVERIFY(a->isViewLoaded());
    // Pushed screens load at once, before they show.
    QCOMPARE(m_log.indexOf(QStringLiteral("C:load")) < m_log.indexOf(QStringLiteral("C:willAppear")), true);
}

void TestNavigation::hookOrder_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<QStringList>("atOnce");
    QTest::addColumn<QStringList>("atEnd");

    const QStringList push{"B:load", "A:willDisappear", "B:willAppear"};
    const QStringList pushEnd{"A:didDisappear", "B:didAppear"};
    const QStringList pop{"B:willDisappear", "A:willAppear"};
    const QStringList popEnd{"B:didDisappear", "A:didAppear"};
    const QStringList present{"M:load", "A:willDisappear", "M:willAppear"};
    const QStringList presentEnd{"A:didDisappear", "M:didAppear"};
    const QStringList dismiss{"M:willDisappear", "A:willAppear"};
    const QStringList dismissEnd{"M:didDisappear", "A:didAppear"};

    QTest::newRow("push animated") << "push" << true << push << push + pushEnd;
    QTest::newRow("push") << "push" << false << push + pushEnd << push + pushEnd;
    QTest::newRow("pop animated") << "pop" << true << pop << pop + popEnd;
    QTest::newRow("pop") << "pop" << false << pop + popEnd << pop + popEnd;
    QTest::newRow("present animated") << "present" << true << present << present + presentEnd;
    QTest::newRow("present") << "present" << false << present + presentEnd << present + presentEnd;
    QTest::newRow("dismiss animated") << "dismiss" << true << dismiss << dismiss + dismissEnd;
    QTest::newRow("dismiss") << "dismiss" << false << dismiss + dismissEnd << dismiss + dismissEnd;
}

void TestNavigation::hookOrder() {
    QFETCH(QString, operation);
    QFETCH(bool, animated);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, atEnd);

    auto* a = new RecordingScreen(QStringLiteral("A"), &m_log);
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    if (operation == QLatin1String("pop"))
        nav->push(new RecordingScreen(QStringLiteral("B"), &m_log), false);
    QPointer<Screen> modal;
    if (operation == QLatin1String("dismiss")) {
        modal = new RecordingScreen(QStringLiteral("M"), &m_log);
        a->presentModal(modal, false);
    }
    m_log.clear();

    if (operation == QLatin1String("push"))
        nav->push(new RecordingScreen(QStringLiteral("B"), &m_log), animated);
    else if (operation == QLatin1String("pop"))
        nav->pop(animated);
    else if (operation == QLatin1String("present"))
        a->presentModal(new RecordingScreen(QStringLiteral("M"), &m_log), animated);
    else
        a->dismissModal(animated);

    QCOMPARE(m_log, atOnce);
    QTRY_COMPARE(m_log, atEnd);
}

void TestNavigation::pushAndPopKeepTheStackAndDeletePoppedScreens() {
    auto* a = new Screen;
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    QPointer<Screen> b = new Screen;
    QPointer<Screen> c = new Screen;
    QPointer<Screen> d = new Screen;
    nav->push(b, false);
    nav->push(c, false);
    nav->push(d, false);
    QCOMPARE(nav->viewControllers(), QList<Screen*>({a, b, c, d}));
    QCOMPARE(nav->topViewController(), d.data());
    QCOMPARE(nav->rootViewController(), a);
    QCOMPARE(d->navigationController(), nav);
    QCOMPARE(a->navigationController(), nav);

    // A screen already in the stack is not pushed twice.
    QTest::ignoreMessage(QtWarningMsg, "NavigationController::push: null screen or already in the stack");
    nav->push(b, false);
    QCOMPARE(nav->viewControllers().size(), 4);

    QCOMPARE(nav->pop(false), d.data());
    QTRY_VERIFY(d.isNull());
    QCOMPARE(nav->popTo(b, false), QList<Screen*>({c.data()}));
    QTRY_VERIFY(c.isNull());
    QCOMPARE(nav->popToRoot(false), QList<Screen*>({b.data()}));
    QTRY_VERIFY(b.isNull());

    // The root stays.
    QCOMPARE(nav->pop(false), nullptr);
    QVERIFY(nav->popToRoot(false).isEmpty());
    QCOMPARE(nav->viewControllers(), QList<Screen*>({a}));
    QVERIFY(a->isVisible());
}

void TestNavigation::animatedPopChangesTheStackAtOnce() {
    auto* a = new Screen;
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    QPointer<Screen> b = new Screen;
    nav->push(b, true);
    QCOMPARE(nav->topViewController(), b.data());
    // A second change while the first still slides lands on the first's end state.
    QCOMPARE(nav->pop(true), b.data());
    QCOMPARE(nav->topViewController(), a);
    QVERIFY(!nav->navigationBar()->backButton()->isVisibleTo(nav));
    QVERIFY(!b.isNull());
    QTRY_VERIFY(b.isNull());
    QCOMPARE(a->pos(), QPoint(0, 0));
}

void TestNavigation::backButtonText_data() {
    QTest::addColumn<QString>("previousTitle");
    QTest::addColumn<QString>("backItemTitle");
    QTest::addColumn<bool>("withBackItem");
    QTest::addColumn<QString>("expected");

    QTest::newRow("previous title") << "论坛"
                                    << "" << false << "论坛";
    QTest::newRow("back item title") << "论坛"
                                     << "首页" << true << "首页";
    QTest::newRow("back item without title") << "论坛"
                                             << "" << true << "论坛";
    QTest::newRow("nothing to show") << ""
                                     << "" << false << "返回";
}

void TestNavigation::backButtonText() {
    QFETCH(QString, previousTitle);
    QFETCH(QString, backItemTitle);
    QFETCH(bool, withBackItem);
    QFETCH(QString, expected);

    auto* a = new Screen;
    a->setTitle(previousTitle);
    if (withBackItem)
        a->navigationItem().setBackItem(new BarButtonItem(backItemTitle));
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    QVERIFY(!nav->navigationBar()->backButton()->isVisibleTo(nav));
    nav->push(new Screen, false);
    auto* back = qobject_cast<BarButton*>(uitest::findByName(m_window, QStringLiteral("backButton")));
    QVERIFY(back);
    QVERIFY(back->isVisible());
    QCOMPARE(back->text(), expected);
}

void TestNavigation::backButtonFollowsLeftItemAndTapPops() {
    auto* a = new Screen;
    a->setTitle(QStringLiteral("首页"));
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    auto* b = new Screen;
    nav->push(b, false);
    NavigationBar* bar = nav->navigationBar();
    QVERIFY(bar->backButton()->isVisible());

    // A left item takes the back button's place.
    int leftTaps = 0;
    b->navigationItem().setLeftItem(new BarButtonItem(QStringLiteral("关闭"), [&] { ++leftTaps; }));
    QVERIFY(!bar->backButton()->isVisible());
    QVERIFY(bar->leftButton()->isVisible());
    QCOMPARE(bar->leftButton()->text(), QStringLiteral("关闭"));
    uitest::tap(bar->leftButton());
    QCOMPARE(leftTaps, 1);
    QCOMPARE(nav->topViewController(), b);

    b->navigationItem().setLeftItem(nullptr);
    QVERIFY(bar->backButton()->isVisible());
    b->navigationItem().setHidesBackButton(true);
    QVERIFY(!bar->backButton()->isVisible());
    b->navigationItem().setHidesBackButton(false);

    uitest::tap(bar->backButton());
    QCOMPARE(nav->topViewController(), a);
    QVERIFY(!bar->backButton()->isVisible());
}

void TestNavigation::backButtonDrawsTheBackItemImageStretched() {
    auto* a = new Screen;
    a->setTitle(QStringLiteral("论坛"));
    auto* backItem = new BarButtonItem(QStringLiteral("论坛"));
    backItem->setBackgroundImage(QStringLiteral("tst_red.png"), EdgeInsets{0, 18, 0, 8});
    a->navigationItem().setBackItem(backItem);
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    nav->push(new Screen, false);

    BarButton* back = nav->navigationBar()->backButton();
    QCOMPARE(back->backgroundImageName(), QStringLiteral("tst_red.png"));
    QCOMPARE(back->backgroundCapInsets(), (EdgeInsets{0, 18, 0, 8}));
    QVERIFY(back->hasBackgroundImage());
    // The red image fills the whole button, stretched from its 40 x 30 size.
    QCOMPARE(back->height(), 30);
    QVERIFY(back->width() > 40);
    const QImage drawn = back->grab().toImage();
    QVERIFY(sameRgb(drawn.pixelColor(1, 1), Qt::red));
    QVERIFY(sameRgb(drawn.pixelColor(back->width() - 2, back->height() - 2), Qt::red));

    // Without a background image the back button is a chevron and text on the bar.
    auto* c = new Screen;
    nav->push(c, false);
    nav->push(new Screen, false);
    QVERIFY(!back->hasBackgroundImage());
    QVERIFY(back->isBackStyle());
    QVERIFY(!sameRgb(back->grab().toImage().pixelColor(1, 1), Qt::red));
}

// A bar's pictures are named when set and decoded on the first paint that shows them, once, at the size
// and pixel ratio they are painted at; a bar that is not on screen decodes none.
void TestNavigation::barPicturesAreDecodedWhenFirstPainted() {
    QPixmapCache::clear();
    const QString picture = QStringLiteral("tst_red.svg");
    const QString background = QStringLiteral("tst_green.png");
    const int pictureBefore = imageDecodeCount(picture);
    const int backgroundBefore = imageDecodeCount(background);

    auto* a = new Screen;
    auto* item = BarButtonItem::withImage(picture);
    item->setBackgroundImage(background, EdgeInsets{0, 1, 0, 1});
    a->navigationItem().setRightItem(item);
    auto* nav = new NavigationController(a);
    m_window = new Window;
    m_window->setRootScreen(nav);
    BarButton* button = nav->navigationBar()->rightButton();
    QCOMPARE(button->imageName(), picture);
    QVERIFY(button->hasBackgroundImage());
    // Laid out by its picture's size before anything is decoded.
    QCOMPARE(button->sizeHint().width(), 8 + 40 + 8);
    QCOMPARE(imageDecodeCount(picture), pictureBefore);
    QCOMPARE(imageDecodeCount(background), backgroundBefore);
    QVERIFY(button->paintedImage().isNull());

    m_window->makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(!button->paintedImage().isNull());
    QCOMPARE(imageDecodeCount(picture), pictureBefore + 1);
    QCOMPARE(imageDecodeCount(background), backgroundBefore + 1);
    QCOMPARE(button->paintedImage().deviceIndependentSize(), QSizeF(40, 30));
    QCOMPARE(button->paintedImage().size(), QSize(40, 30));
    QCOMPARE(button->paintedBackground().size(), QSize(4, 6));

    // Painted again, nothing is decoded again, even when the cache lost the pictures.
    QPixmapCache::clear();
    button->grab();
    button->repaint();
    QCOMPARE(imageDecodeCount(picture), pictureBefore + 1);
    QCOMPARE(imageDecodeCount(background), backgroundBefore + 1);

    // Painted at twice the pixels, it is decoded at twice the pixels.
    QPixmap sharp(button->size() * 2);
    sharp.setDevicePixelRatio(2);
    sharp.fill(Qt::transparent);
    button->render(&sharp);
    QCOMPARE(imageDecodeCount(picture), pictureBefore + 2);
    QCOMPARE(button->paintedImage().size(), QSize(80, 60));
    QCOMPARE(button->paintedImage().deviceIndependentSize(), QSizeF(40, 30));
    QCOMPARE(button->paintedBackground().size(), QSize(8, 12));

    // A picture named on a bar that is not shown is never decoded.
    const int hiddenBefore = imageDecodeCount(QStringLiteral("tst_green"));
    nav->navigationBar()->hide();
    a->navigationItem().setLeftItem(BarButtonItem::withImage(QStringLiteral("tst_green")));
    QCOMPARE(nav->navigationBar()->leftButton()->imageName(), QStringLiteral("tst_green"));
    m_window->repaint();
    QCOMPARE(imageDecodeCount(QStringLiteral("tst_green")), hiddenBefore);
}

void TestNavigation::barItemsRunTheirContinuations() {
    auto* a = new Screen;
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    NavigationBar* bar = nav->navigationBar();
    QVERIFY(!bar->rightButton()->isVisible());

    int taps = 0;
    auto* item = new BarButtonItem(QStringLiteral("发表"));
    // The continuation replaces its own item: the old one must survive until it returns.
    item->setAction([&] {
        ++taps;
        a->navigationItem().setRightItem(new BarButtonItem(QStringLiteral("完成")));
    });
    a->navigationItem().setRightItem(item);
    QVERIFY(bar->rightButton()->isVisible());
    QCOMPARE(bar->rightButton()->text(), QStringLiteral("发表"));
    uitest::tap(bar->rightButton());
    QCOMPARE(taps, 1);
    QCOMPARE(bar->rightButton()->text(), QStringLiteral("完成"));

    // A disabled item does nothing.
    int disabledTaps = 0;
    auto* disabled = new BarButtonItem(QStringLiteral("发送"), [&] { ++disabledTaps; });
    a->navigationItem().setRightItem(disabled);
    disabled->setEnabled(false);
    QVERIFY(!bar->rightButton()->isEnabled());
    uitest::tap(bar->rightButton());
    disabled->trigger();
    QCOMPARE(disabledTaps, 0);

    // A custom widget stands in for the button and a title view for the title.
    auto* custom = new QLabel(QStringLiteral("custom"));
    custom->setObjectName(QStringLiteral("customItem"));
    a->navigationItem().setRightItem(BarButtonItem::withCustomView(custom));
    QVERIFY(!bar->rightButton()->isVisible());
    QCOMPARE(custom->parentWidget(), bar);
    QVERIFY(custom->isVisible());
    auto* titleView = new QLabel(QStringLiteral("title view"));
    a->navigationItem().setTitleView(titleView);
    QVERIFY(titleView->isVisible());
    QVERIFY(!bar->titleLabel()->isVisible());

    // Another screen on top hides them; popping shows them again.
    nav->push(new Screen, false);
    QVERIFY(!custom->isVisible());
    QVERIFY(!titleView->isVisible());
    nav->pop(false);
    QVERIFY(custom->isVisible());
    QVERIFY(titleView->isVisible());
}

void TestNavigation::titleIsPlainTextAndFollowsTheTopScreen() {
    auto* a = new Screen;
    a->setTitle(QStringLiteral("<b>热贴</b>"));
    auto* nav = new NavigationController(a);
    makeWindow(nav);
    QLabel* title = nav->navigationBar()->titleLabel();
    QCOMPARE(title->objectName(), QStringLiteral("navigationTitle"));
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), QStringLiteral("<b>热贴</b>"));
    // Centred on the bar.
    QVERIFY(std::abs(title->geometry().center().x() - nav->navigationBar()->width() / 2) <= 1);

    auto* b = new Screen;
    nav->push(b, false);
    QCOMPARE(nav->navigationBar()->titleText(), QString());
    b->setTitle(QStringLiteral("查看某人的信息"));
    QCOMPARE(title->text(), QStringLiteral("查看某人的信息"));
    // It stays clear of the back button.
    QVERIFY(title->geometry().left() > nav->navigationBar()->backButton()->geometry().right());
    // Renaming the previous screen renames the back button.
    a->setTitle(QStringLiteral("热贴"));
    QCOMPARE(nav->navigationBar()->backButton()->text(), QStringLiteral("热贴"));
}

namespace {

// Left and right items and the title: all inside the bar, none over another.
void verifyBarItemsApart(NavigationBar* bar) {
    QList<QWidget*> shown;
    for (QWidget* w : {static_cast<QWidget*>(bar->backButton()), static_cast<QWidget*>(bar->leftButton()),
                       static_cast<QWidget*>(bar->rightButton())}) {
        if (w->isVisibleTo(bar))
            shown << w;
    }
    for (QWidget* w : std::as_const(shown))
        QVERIFY2(bar->rect().contains(w->geometry()), qPrintable(w->objectName()));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            QVERIFY(!shown.at(i)->geometry().intersects(shown.at(j)->geometry()));
        if (!bar->titleText().isEmpty())
            QVERIFY2(!shown.at(i)->geometry().intersects(bar->titleLabel()->geometry()),
                     qPrintable(shown.at(i)->objectName()));
    }
}

} // namespace

void TestNavigation::barItemsFollowTheirCurrentText_data() {
    // Texts given in turn to the right item and to the screen below (the back button's text).
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("short, then longer") << QStringList{"区域", "城关区", "所有区域", "请选择区域"};
    QTest::newRow("long, then short") << QStringList{"请选择分类", "返回", "团购"};
    QTest::newRow("latin") << QStringList{"OK", "Categories", "All"};
}

void TestNavigation::barItemsFollowTheirCurrentText() {
    QFETCH(QStringList, texts);
    auto* below = new Screen;
    auto* nav = new NavigationController(below);
    makeWindow(nav);
    auto* top = new Screen;
    top->setTitle(QStringLiteral("团购"));
    nav->push(top, false);
    NavigationBar* bar = nav->navigationBar();
    auto* item = new BarButtonItem(QStringLiteral("x"));
    top->navigationItem().setRightItem(item);

    QList<int> widths;
    for (const QString& text : std::as_const(texts)) {
        item->setTitle(text);
        below->setTitle(text);
        QCOMPARE(bar->rightButton()->text(), text);
        QCOMPARE(bar->backButton()->text(), text);
        // The whole text shows, in a button no wider than its text needs.
        QCOMPARE(bar->rightButton()->shownText(), text);
        QCOMPARE(bar->backButton()->shownText(), text);
        QCOMPARE(bar->rightButton()->width(), bar->rightButton()->sizeHint().width());
        QCOMPARE(bar->backButton()->width(), bar->backButton()->sizeHint().width());
        verifyBarItemsApart(bar);
        widths << bar->rightButton()->width();
    }
    // A longer text than the one before gets a wider button, a shorter one a narrower or equal one.
    const QFontMetrics metrics(bar->rightButton()->font());
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const int grew = metrics.horizontalAdvance(texts.at(i)) - metrics.horizontalAdvance(texts.at(i - 1));
        if (grew > 0)
            QVERIFY(widths.at(i) > widths.at(i - 1));
        else
            QVERIFY(widths.at(i) <= widths.at(i - 1));
    }
}

void TestNavigation::barItemsShareTheBarWhenTooLong() {
    auto* below = new Screen;
    auto* nav = new NavigationController(below);
    makeWindow(nav);
    auto* top = new Screen;
    nav->push(top, false);
    NavigationBar* bar = nav->navigationBar();
    const QString longText = QStringLiteral("本城论坛的一个非常非常长的版块名称");
    below->setTitle(longText);
    auto* item = new BarButtonItem(QStringLiteral("发表"));
    top->navigationItem().setRightItem(item);
    // A short item keeps its whole text; the long one gets the rest of the bar, cut with "…".
    verifyBarItemsApart(bar);
    QCOMPARE(bar->rightButton()->shownText(), QStringLiteral("发表"));
    QVERIFY(bar->backButton()->shownText().endsWith(QChar(0x2026)));
    QVERIFY(longText.startsWith(bar->backButton()->shownText().chopped(1)));

    // Both long: each keeps a share of the bar, both cut.
    item->setTitle(longText);
    verifyBarItemsApart(bar);
    QVERIFY(bar->rightButton()->shownText().endsWith(QChar(0x2026)));
    QVERIFY(bar->backButton()->shownText().endsWith(QChar(0x2026)));
    QVERIFY(bar->rightButton()->width() > bar->width() / 3);
    QVERIFY(bar->backButton()->width() > bar->width() / 3);

    // Short again: whole again.
    item->setTitle(QStringLiteral("完成"));
    below->setTitle(QStringLiteral("论坛"));
    verifyBarItemsApart(bar);
    QCOMPARE(bar->rightButton()->shownText(), QStringLiteral("完成"));
    QCOMPARE(bar->backButton()->shownText(), QStringLiteral("论坛"));
}

void TestNavigation::fixedTitleViewKeepsItsWidth() {
    auto* below = new Screen;
    below->setTitle(QStringLiteral("首页"));
    auto* nav = new NavigationController(below);
    makeWindow(nav);
    auto* top = new Screen;
    nav->push(top, false);
    NavigationBar* bar = nav->navigationBar();
    auto* titleView = new QWidget;
    titleView->setFixedSize(170, NavigationBar::kHeight);
    top->navigationItem().setTitleView(titleView);
    top->navigationItem().setRightItem(new BarButtonItem(QStringLiteral("所有区域")));
    // The right item keeps its whole text; the back button gives way, down to its chevron.
    QCOMPARE(bar->rightButton()->shownText(), QStringLiteral("所有区域"));
    QCOMPARE(titleView->width(), 170);
    QVERIFY(bar->rect().contains(titleView->geometry()));
    verifyBarItemsApart(bar);
    QVERIFY(!titleView->geometry().intersects(bar->backButton()->geometry()));
    QVERIFY(!titleView->geometry().intersects(bar->rightButton()->geometry()));
    QVERIFY(QStringLiteral("首页").startsWith(bar->backButton()->shownText().remove(QChar(0x2026))));
}

void TestNavigation::titleWinsOverALongBackTitle_data() {
    QTest::addColumn<QString>("backTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("rightItem");
    QTest::addColumn<bool>("titleWhole");
    const QString thread = QStringLiteral("周末去滨江公园看银杏，顺便说说停车和交通");
    QTest::newRow("composer") << thread << "回复贴子"
                              << "" << true;
    QTest::newRow("composer with a send item") << thread << "回复贴子"
                                               << "发送" << true;
    QTest::newRow("member page") << thread << "查看摄影爱好者张的信息"
                                 << "" << true;
    // A title too long even beside the chevron alone is cut, and the back button shows no text.
    QTest::newRow("title longer than the bar") << thread << "查看本城老街美食探店达人欧阳明轩和他的朋友们的信息"
                                               << "" << false;
    // Room enough for both: nothing gives way.
    QTest::newRow("short back title") << "论坛"
                                      << "回复贴子"
                                      << "" << true;
}

void TestNavigation::titleWinsOverALongBackTitle() {
    QFETCH(QString, backTitle);
    QFETCH(QString, title);
    QFETCH(QString, rightItem);
    QFETCH(bool, titleWhole);
    auto* below = new Screen;
    below->setTitle(backTitle);
    auto* nav = new NavigationController(below);
    makeWindow(nav);
    auto* top = new Screen;
    top->setTitle(title);
    if (!rightItem.isEmpty())
        top->navigationItem().setRightItem(new BarButtonItem(rightItem));
    nav->push(top, false);
    NavigationBar* bar = nav->navigationBar();
    const QStringList faults = layoutcheck::findings(bar);
    QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("navigation bar"), faults)));
    QCOMPARE(bar->titleLabel()->text(), title);
    QCOMPARE(bar->titleLabel()->showsWholeText(), titleWhole);
    QVERIFY(bar->backButton()->isVisible());
    const QString back = bar->backButton()->shownText();
    if (backTitle.size() < 4)
        QCOMPARE(back, backTitle);
    else if (!back.isEmpty())
        QVERIFY(backTitle.startsWith(back.chopped(1)) && back.endsWith(QChar(0x2026)));
    if (!titleWhole)
        QCOMPARE(back, QString());
    QVERIFY(bar->titleLabel()->rect().contains(bar->titleLabel()->shownTextRect()));
    QVERIFY(bar->titleLabel()->geometry().left() > bar->backButton()->geometry().right());
    if (!rightItem.isEmpty()) {
        QCOMPARE(bar->rightButton()->shownText(), rightItem);
        QVERIFY(bar->titleLabel()->geometry().right() < bar->rightButton()->geometry().left());
    }
}

void TestNavigation::longTitleShrinksThenEndsInAnEllipsis_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("shrinks");
    QTest::addColumn<bool>("whole");
    QTest::newRow("fits") << "发贴" << false << true;
    QTest::newRow("fits in smaller type") << "查看本城老街美食探店达人的信息" << true << true;
    QTest::newRow("too long even then") << "本城茶馆·天南海北无所不谈的综合讨论区，欢迎各位街坊邻居来坐坐" << true
                                        << false;
}

// A title too long for its room is shown in smaller type; one too long even in the smallest ends in "…",
// its start kept.
void TestNavigation::longTitleShrinksThenEndsInAnEllipsis() {
    QFETCH(QString, title);
    QFETCH(bool, shrinks);
    QFETCH(bool, whole);
    auto* below = new Screen;
    below->setTitle(QStringLiteral("论坛"));
    auto* nav = new NavigationController(below);
    makeWindow(nav);
    auto* top = new Screen;
    top->setTitle(title);
    top->navigationItem().setRightItem(new BarButtonItem(QStringLiteral("发贴")));
    nav->push(top, false);
    NavigationBar* bar = nav->navigationBar();
    const auto* label = qobject_cast<const platform::ElidedLabel*>(bar->titleLabel());
    QVERIFY(label);
    QCOMPARE(label->text(), title);
    const int fullWidth = QFontMetrics(label->font()).horizontalAdvance(title);
    QCOMPARE(fullWidth > label->contentsRect().width(), shrinks);
    QCOMPARE(label->shownFont().pixelSize() < label->font().pixelSize(), shrinks);
    QVERIFY(label->shownFont().pixelSize() >= NavigationBar::kSmallestTitleSize);
    QCOMPARE(label->showsWholeText(), whole);
    if (!whole) {
        QVERIFY(label->shownText().endsWith(QChar(0x2026)));
        QVERIFY(title.startsWith(label->shownText().chopped(1)));
    }
    QVERIFY(label->rect().contains(label->shownTextRect()));
    QCOMPARE(bar->rightButton()->shownText(), QStringLiteral("发贴"));
    const QStringList faults = layoutcheck::findings(bar);
    QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("navigation bar"), faults)));
}

void TestNavigation::bottomBarHiddenRule_data() {
    // Flags of the screens in push order, the first being the root.
    QTest::addColumn<QList<bool>>("hides");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("root alone, asking") << QList<bool>{true} << false;
    QTest::newRow("pushed screen asks") << QList<bool>{false, true} << true;
    QTest::newRow("pushed screen does not ask") << QList<bool>{false, false} << false;
    QTest::newRow("asking screen below the top") << QList<bool>{false, true, false} << true;
    QTest::newRow("only the top asks") << QList<bool>{false, false, true} << true;
    QTest::newRow("only the root asks") << QList<bool>{true, false, false} << false;
}

void TestNavigation::bottomBarHiddenRule() {
    QFETCH(QList<bool>, hides);
    QFETCH(bool, hidden);

    auto* root = new Screen;
    root->setHidesBottomBarWhenPushed(hides.first());
    auto* nav = new NavigationController(root);
    makeWindow(nav);
    QSignalSpy spy(nav, &NavigationController::bottomBarHiddenChanged);
    for (qsizetype i = 1; i < hides.size(); ++i) {
        auto* s = new Screen;
        s->setHidesBottomBarWhenPushed(hides.at(i));
        nav->push(s, true);
    }
    QCOMPARE(nav->isBottomBarHidden(), hidden);
    QCOMPARE(spy.size(), hidden ? 1 : 0);
    if (hidden)
        QCOMPARE(spy.first().first().toBool(), true);

    nav->popToRoot(true);
    QCOMPARE(nav->isBottomBarHidden(), false);
    QCOMPARE(spy.size(), hidden ? 2 : 0);
}

void TestNavigation::barColours() {
    const QColor startupTint(255, 214, 0);
    const QColor orange(255, 114, 0);
    const QColor grey(94, 94, 94);

    auto* before = new NavigationBar;
    const QColor defaultFill = before->effectiveFill();
    NavigationBar::appearance().barTintColor = startupTint;
    NavigationBar::appearance().tintColor = Qt::white;

    auto* nav = new NavigationController(new Screen);
    makeWindow(nav);
    before->setParent(m_window);
    NavigationBar* bar = nav->navigationBar();
    // The appearance reaches bars made after it was set.
    QCOMPARE(bar->barTintColor(), startupTint);
    QCOMPARE(bar->tintColor(), QColor(Qt::white));
    QCOMPARE(bar->effectiveFill(), startupTint);
    QCOMPARE(before->barTintColor(), QColor());
    QCOMPARE(before->effectiveFill(), defaultFill);

    // Bar items are drawn in the tint colour.
    nav->topViewController()->navigationItem().setRightItem(new BarButtonItem(QStringLiteral("确定")));
    QCOMPARE(bar->rightButton()->tintColor(), QColor(Qt::white));
    bar->setTintColor(grey);
    QCOMPARE(bar->rightButton()->tintColor(), grey);

    // The one-colour background image wins over the bar tint.
    bar->setBackgroundColor(orange);
    QCOMPARE(bar->effectiveFill(), orange);
    QVERIFY(sameRgb(pixelAt(bar, QPoint(bar->width() / 2, 2)), orange));

    // The fill override paints every bar in its colour and nothing else.
    const QColor override(10, 120, 30);
    NavigationBar::setFillOverride(override);
    QCOMPARE(bar->effectiveFill(), override);
    QCOMPARE(before->effectiveFill(), override);
    QCOMPARE(NavigationBar::fillOverride(), std::optional<QColor>(override));
    const QImage drawn = bar->grab().toImage();
    QVERIFY(sameRgb(drawn.pixelColor(bar->width() / 2, 2), override));
    QVERIFY(sameRgb(drawn.pixelColor(bar->width() / 2, bar->height() - 1), override));

    NavigationBar::setFillOverride(std::nullopt);
    QCOMPARE(bar->effectiveFill(), orange);
    QCOMPARE(before->effectiveFill(), defaultFill);
    bar->setBackgroundColor(QColor());
    QCOMPARE(bar->effectiveFill(), startupTint);
}

void TestNavigation::modalStack() {
    auto* a = new RecordingScreen(QStringLiteral("A"), &m_log);
    auto* nav = new NavigationController(a);
    Window* window = makeWindow(nav);
    QCOMPARE(Window::keyWindow(), window);
    QCOMPARE(window->objectName(), QStringLiteral("window"));
    QCOMPARE(window->size(), QSize(320, 568));

    QPointer<Screen> m1 = new Screen;
    a->presentModal(m1, true);
    // The stack changes at once.
    QCOMPARE(window->topModal(), m1.data());
    QCOMPARE(m1->presentingScreen(), a);
    QCOMPARE(a->presentedScreen(), m1.data());
    QCOMPARE(nav->presentedScreen(), m1.data());
    QCOMPARE(m1->hostWindow(), window);

    // A modal presents another one.
    QPointer<Screen> m2 = new Screen;
    m1->presentModal(m2, true);
    QCOMPARE(window->modalStack(), QList<Screen*>({m1.data(), m2.data()}));
    QCOMPARE(m1->presentedScreen(), m2.data());
    QCOMPARE(m2->presentingScreen(), m1.data());
    QTRY_COMPARE(m2->geometry(), window->contentRect().translated(0, -Window::kStatusBarHeight));
    QTRY_VERIFY(!m1->isVisible());

    window->dismissModal(false);
    QCOMPARE(window->topModal(), m1.data());
    QVERIFY(m1->isVisible());
    QTRY_VERIFY(m2.isNull());
    window->dismissModal(true);
    QCOMPARE(window->topModal(), nullptr);
    QTRY_VERIFY(m1.isNull());
    QVERIFY(nav->isVisible());
    QTRY_COMPARE(m_log.last(), QStringLiteral("A:didAppear"));
}

void TestNavigation::dismissFromInsideAModalAndFromBelow() {
    auto* a = new Screen;
    Window* window = makeWindow(a);
    QPointer<Screen> m1 = new Screen;
    a->presentModal(m1, false);
    // Dismissing from inside the modal (a screen within a navigation stack) dismisses the modal.
    auto* inner = new Screen;
    QPointer<NavigationController> m2 = new NavigationController(inner);
    m1->presentModal(m2, false);
    inner->dismissModal(false);
    QCOMPARE(window->modalStack(), QList<Screen*>({m1.data()}));
    QTRY_VERIFY(m2.isNull());

    // The screen at the bottom dismisses everything above it.
    QPointer<Screen> m3 = new Screen;
    m1->presentModal(m3, false);
    a->dismissModal(true);
    QVERIFY(window->modalStack().isEmpty());
    QVERIFY(a->isVisible());
    QTRY_VERIFY(m1.isNull() && m3.isNull());

    // Nothing to dismiss: nothing happens.
    a->dismissModal(false);
    QCOMPARE(window->rootScreen(), a);
}

void TestNavigation::crossDissolveModalFinishes() {
    auto* a = new RecordingScreen(QStringLiteral("A"), &m_log);
    Window* window = makeWindow(a);
    auto* m = new RecordingScreen(QStringLiteral("M"), &m_log);
    m->setModalTransitionStyle(Window::Transition::CrossDissolve);
    a->presentModal(m, true);
    QVERIFY(m->graphicsEffect());
    QTRY_VERIFY(m_log.contains(QStringLiteral("M:didAppear")));
    QCOMPARE(m->graphicsEffect(), nullptr);
    QCOMPARE(m->pos(), QPoint(0, 0));
    window->dismissModal(true);
    QTRY_VERIFY(m_log.contains(QStringLiteral("M:didDisappear")));
}

void TestNavigation::visibleToUser() {
    auto* a = new Screen;
    auto* nav = new NavigationController(a);
    QVERIFY(!a->isVisibleToUser()); // no window yet
    makeWindow(nav);
    QVERIFY(a->isVisibleToUser());
    QVERIFY(nav->isVisibleToUser());
    auto* b = new Screen;
    nav->push(b, false);
    QVERIFY(!a->isVisibleToUser());
    QVERIFY(b->isVisibleToUser());
    auto* m = new Screen;
    b->presentModal(m, true);
    QVERIFY(!b->isVisibleToUser());
    QVERIFY(m->isVisibleToUser());
}

void TestNavigation::topScreenFollowsVisibleChildren() {
    auto* a = new Screen;
    auto* nav = new NavigationController(a);
    Window* window = makeWindow(nav);
    QCOMPARE(uitest::topScreen(window), a);
    auto* b = new Screen;
    nav->push(b, true);
    QCOMPARE(uitest::topScreen(), b);
    auto* inner = new Screen;
    b->presentModal(new NavigationController(inner), true);
    QCOMPARE(uitest::topScreen(), inner);
}

void TestNavigation::memoryWarningReachesScreens() {
    auto* nav = new NavigationController(new RecordingScreen(QStringLiteral("A"), &m_log));
    Window* window = makeWindow(nav);
    nav->push(new RecordingScreen(QStringLiteral("B"), &m_log), false);
    m_log.clear();
    window->simulateMemoryWarning();
    QVERIFY(m_log.contains(QStringLiteral("A:memoryWarning")));
    QVERIFY(m_log.contains(QStringLiteral("B:memoryWarning")));
}

void TestNavigation::imageLookup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("svg without suffix") << "tst_red" << QSize(40, 30) << QColor(Qt::red);
    QTest::newRow("svg as given") << "tst_red.svg" << QSize(40, 30) << QColor(Qt::red);
    QTest::newRow("png name served by svg") << "tst_red.png" << QSize(40, 30) << QColor(Qt::red);
    QTest::newRow("png without suffix") << "tst_green" << QSize(4, 6) << QColor(0, 200, 0);
    QTest::newRow("png as given") << "tst_green.png" << QSize(4, 6) << QColor(0, 200, 0);
    QTest::newRow("missing") << "no_such_image" << QSize() << QColor();
    QTest::newRow("missing png") << "no_such_image.png" << QSize() << QColor();
    QTest::newRow("empty") << "" << QSize() << QColor();
}

void TestNavigation::imageLookup() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);

    const QPixmap pixmap = imageNamed(name);
    QCOMPARE(pixmap.isNull(), !size.isValid());
    QCOMPARE(iconNamed(name).isNull(), !size.isValid());
    if (!size.isValid())
        return;
    QCOMPARE(pixmap.size(), size);
    QVERIFY(sameRgb(pixmap.toImage().pixelColor(size.width() / 2, size.height() / 2), colour));
}

void TestNavigation::stretchedDrawingKeepsCaps() {
    // Left cap red, middle green, right cap blue.
    QImage source(30, 10, QImage::Format_RGB32);
    QPainter paint(&source);
    paint.fillRect(0, 0, 10, 10, Qt::red);
    paint.fillRect(10, 0, 10, 10, Qt::green);
    paint.fillRect(20, 0, 10, 10, Qt::blue);
    paint.end();

    QImage target(200, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    drawStretched(painter, target.rect(), QPixmap::fromImage(source), EdgeInsets{0, 10, 0, 10});
    painter.end();

    QVERIFY(sameRgb(target.pixelColor(9, 10), Qt::red));
    QVERIFY(sameRgb(target.pixelColor(11, 10), Qt::green));
    QVERIFY(sameRgb(target.pixelColor(188, 10), Qt::green));
    QVERIFY(sameRgb(target.pixelColor(190, 10), Qt::blue));
    QVERIFY(sameRgb(target.pixelColor(199, 19), Qt::blue));
}

void TestNavigation::stretchedDrawingFitsCapsLargerThanThePicture() {
    // A 10-high picture, top half red and bottom half blue, with caps of 20 and 25: no band of the
    // target may stay unpainted.
    QImage source(10, 10, QImage::Format_RGB32);
    QPainter paint(&source);
    paint.fillRect(0, 0, 10, 5, Qt::red);
    paint.fillRect(0, 5, 10, 5, Qt::blue);
    paint.end();

    QImage target(40, 60, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    drawStretched(painter, target.rect(), QPixmap::fromImage(source), EdgeInsets{20, 0, 25, 0});
    painter.end();

    for (int y = 0; y < target.height(); ++y)
        QVERIFY2(!sameRgb(target.pixelColor(20, y), Qt::white), qPrintable(QString::number(y)));
    QVERIFY(sameRgb(target.pixelColor(20, 1), Qt::red));
    QVERIFY(sameRgb(target.pixelColor(20, 58), Qt::blue));
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
