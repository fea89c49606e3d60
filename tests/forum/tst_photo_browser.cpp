// The photo browser: paging, its counter, no photos, the data source, dismissal, saving a photo, and what a
// page shows while its photo loads or when it fails.

#include <QtTest>

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <sys/stat.h>

#include "FakePortal.h"
#include "UiHelpers.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhotoBrowser.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ActivityIndicator.h"
#include "platform/views/ImageView.h"

using platform::ActivityIndicator;
using platform::PhotoBrowser;
using Reply = FakePortal::Reply;

namespace {

// Drives a PhotoBrowser inside a real Window, with FakePortal serving the photos. init builds a
// fresh portal, window and titled root screen for each test. present wraps the browser in its own
// NavigationController and shows it modally from the root. Tests then reach the browser's parts by
// object name (photoCounter, previousPhoto, nextPhoto, photoAction) or through its accessors.
// Photo URLs are resolved against the portal's base URL, and held replies let a test pause a load
// to look at the spinner and placeholder. cleanup closes any open action sheet and HUD, deletes
// the window and portal, and removes the saved-photos folder.
QLabel* counterOf(PhotoBrowser* browser) {
    return browser->findChild<QLabel*>(QStringLiteral("photoCounter"));
}

// Searches every descendant for a button with that object name and returns null if none has it.
// Callers dereference the result directly.
QPushButton* buttonOf(PhotoBrowser* browser, const QString& name) {
    return browser->findChild<QPushButton*>(name);
}

// A placeholder no photo of these tests looks like.
QImage placeholderPicture() {
    // This picture is 30x30 while pngOf makes 60x40 pictures, so comparing displayedImage with a
    // fresh copy of this one tells the placeholder apart from a loaded photo.
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(QColor(230, 230, 230));
    return picture;
}

// Gives PNG bytes for a portal reply body. Tests read a pixel of the loaded image back and compare
// it with this colour.
QByteArray pngOf(const QColor& colour) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(colour);
    return FakePortal::pngBytes(picture);
}

// A finger drawn across the photo from `from` to `to`.
void swipe(QWidget* view, QPoint from, QPoint to) {
    // Sends a left-button press, a single move to the midpoint and a release. The horizontal and
    // vertical parts of to minus from are what the swipes rows vary.
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

} // namespace

// init and cleanup run around every test slot, so m_window, m_root and m_portal are rebuilt for
// each test and reset to null after it.
class TestPhotoBrowser : public QObject {
    Q_OBJECT

private:
    platform::Window* m_window = nullptr;
    platform::Screen* m_root = nullptr;
    FakePortal* m_portal = nullptr;

    // The path starts with '/', so QUrl::resolved replaces whatever path the base URL has and
    // keeps only its scheme, host and port.
    QUrl served(const QString& path) const { return m_portal->baseUrl().resolved(QUrl(path)); }

    // Numbers the photos from 1, giving /data/photo1.png up to /data/photoN.png. A count of 0
    // gives an empty list.
    QList<QUrl> photos(int count) const {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls << m_portal->baseUrl().resolved(QUrl(QStringLiteral("/data/photo%1.png").arg(i + 1)));
        return urls;
    }

    // The browser in its own stack, presented from the root like the readers do.
    PhotoBrowser* present(const QList<QUrl>& urls, const QImage& placeholder = {}) {
        // The browser is set up before it is wrapped, with the action button turned on.
        // actionButtonOnlyWhenAsked therefore builds a bare browser to see the button's default
        // state. Tests that need the stack itself get it from m_window->topModal().
        auto* browser = new PhotoBrowser;
        browser->setPhotos(urls);
        browser->setPlaceholder(placeholder);
        browser->setDisplayActionButton(true);
        auto* stack = new platform::NavigationController(browser);
        stack->setModalTransitionStyle(platform::Window::Transition::CrossDissolve);
        m_root->presentModal(stack, true);
        return browser;
    }

private Q_SLOTS:
    void init() {
        m_portal = new FakePortal;
        m_window = new platform::Window;
        m_root = new platform::Screen;
        m_root->setTitle(QStringLiteral("阅读"));
        m_window->setRootScreen(new platform::NavigationController(m_root));
        m_window->makeKeyAndVisible();
    }

    void cleanup() {
        // Cancels every sheet a test left open before the window is deleted. The two save tests
        // leave a sheet or a HUD behind.
        for (platform::ActionSheet* sheet : platform::ActionSheet::visibleSheets())
            sheet->tapButton(QStringLiteral("取消"));
        platform::ProgressHud::dismiss();
        delete m_window;
        m_window = nullptr;
        delete m_portal;
        m_portal = nullptr;
        // The folder is removed after every test, so the file counts in savesTheShownPhoto start
        // from zero. On a folder that does not exist, QDir::removeRecursively just returns true.
        QDir(PhotoBrowser::savedPhotosFolder()).removeRecursively();
    }

    // The counter is 1-based: index 0 shows "1/3". At the first photo only the previous arrow is
    // disabled.
    void opensOnTheFirstOfThreePhotos() {
        const QList<QUrl> urls = photos(3);
        PhotoBrowser* browser = present(urls);
        QCOMPARE(m_window->topModal()->modalTransitionStyle(), platform::Window::Transition::CrossDissolve);
        QCOMPARE(browser->numberOfPhotos(), 3);
        QCOMPARE(browser->currentIndex(), 0);
        QCOMPARE(counterOf(browser)->text(), QStringLiteral("1/3"));
        QCOMPARE(browser->photoView()->imageUrl(), urls.at(0));
        // The image arrives from the portal asynchronously, so the test polls; imageUrl is already
        // set right after present.
        QTRY_VERIFY(!browser->photoView()->image().isNull());
        QVERIFY(!buttonOf(browser, QStringLiteral("previousPhoto"))->isEnabled());
        QVERIFY(buttonOf(browser, QStringLiteral("nextPhoto"))->isEnabled());
    }

    // The edges hold from both sides. At index 2 of 3, showNextPhoto returns false and leaves the
    // index alone. setCurrentIndex refuses 3 (equal to the count) and -1, and the index stays at
    // 1.
    void pagesWithTheArrows() {
        const QList<QUrl> urls = photos(3);
        PhotoBrowser* browser = present(urls);
        QTRY_VERIFY(browser->isVisible());
        uitest::tap(buttonOf(browser, QStringLiteral("nextPhoto")));
        QCOMPARE(browser->currentIndex(), 1);
        QCOMPARE(counterOf(browser)->text(), QStringLiteral("2/3"));
        QCOMPARE(browser->photoView()->imageUrl(), urls.at(1));
        uitest::tap(buttonOf(browser, QStringLiteral("nextPhoto")));
        QCOMPARE(counterOf(browser)->text(), QStringLiteral("3/3"));
        QVERIFY(!buttonOf(browser, QStringLiteral("nextPhoto"))->isEnabled());
        QVERIFY(!browser->showNextPhoto());
        QCOMPARE(browser->currentIndex(), 2);
        uitest::tap(buttonOf(browser, QStringLiteral("previousPhoto")));
        QCOMPARE(browser->currentIndex(), 1);
        QVERIFY(!browser->setCurrentIndex(3));
        QVERIFY(!browser->setCurrentIndex(-1));
        QCOMPARE(browser->currentIndex(), 1);
    }

    // Each row gives a start index, a drag offset from the centre of the photo view, and the index
    // expected afterwards. A 120-point drag pages the photos, a 20-point drag does not, and a drag
    // with more vertical than horizontal travel, such as (-60, 150), does not either.
    void swipes_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("left brings the next") << 0 << QPoint(-120, 10) << 1;
        QTest::newRow("right brings the previous") << 1 << QPoint(120, -5) << 0;
        QTest::newRow("right on the first stays") << 0 << QPoint(120, 0) << 0;
        QTest::newRow("left on the last stays") << 2 << QPoint(-120, 0) << 2;
        QTest::newRow("too short") << 0 << QPoint(-20, 0) << 0;
        QTest::newRow("mostly vertical") << 0 << QPoint(-60, 150) << 0;
    }

    // The counter must follow the index, so "%1/3" is filled with expected + 1.
    void swipes() {
        QFETCH(int, start);
        QFETCH(QPoint, delta);
        QFETCH(int, expected);
        PhotoBrowser* browser = present(photos(3));
        QTRY_VERIFY(browser->isVisible());
        QVERIFY(browser->setCurrentIndex(start));
        QWidget* view = browser->photoView();
        const QPoint centre = view->rect().center();
        swipe(view, centre, centre + delta);
        QCOMPARE(browser->currentIndex(), expected);
        QCOMPARE(counterOf(browser)->text(), QStringLiteral("%1/3").arg(expected + 1));
    }

    // With no photos the index stays 0 rather than going to -1 and the counter is empty. All three
    // buttons are disabled, a 160-point left swipe changes nothing, and saving returns an empty
    // path.
    void copesWithNoPhotos() {
        PhotoBrowser* browser = present({});
        QTRY_VERIFY(browser->isVisible());
        QCOMPARE(browser->numberOfPhotos(), 0);
        QCOMPARE(browser->currentIndex(), 0);
        QVERIFY(!browser->photoAt(0));
        QCOMPARE(counterOf(browser)->text(), QString());
        QVERIFY(browser->photoView()->displayedImage().isNull());
        QVERIFY(!buttonOf(browser, QStringLiteral("previousPhoto"))->isEnabled());
        QVERIFY(!buttonOf(browser, QStringLiteral("nextPhoto"))->isEnabled());
        QVERIFY(!buttonOf(browser, QStringLiteral("photoAction"))->isEnabled());
        QVERIFY(!browser->showNextPhoto());
        swipe(browser->photoView(), QPoint(200, 200), QPoint(40, 200));
        QCOMPARE(browser->currentIndex(), 0);
        QVERIFY(browser->saveCurrentPhoto().isEmpty());
    }

    // The lambdas capture urls and countAsked by reference. Shrinking urls later is therefore seen
    // by the browser, and the browser has to be deleted before these locals go out of scope.
    void asksItsDataSource() {
        QList<QUrl> urls = photos(2);
        int countAsked = 0;
        auto* browser = new PhotoBrowser;
        browser->setDataSource(
            [&] {
                ++countAsked;
                return int(urls.size());
            },
            [&](int index) -> std::optional<QUrl> {
                // A source that answers past its end: the browser does not ask there.
                return index < urls.size() ? urls.at(index) : QUrl(QStringLiteral("http://127.0.0.1:9/none.png"));
            });
        // The count callback has already run by this point, before anything is shown, so
        // setDataSource calls it straight away.
        QVERIFY(countAsked > 0);
        QCOMPARE(browser->numberOfPhotos(), 2);
        // photoAt returns nullopt outside 0 to count-1, even though the index callback would
        // answer for index 2.
        QVERIFY(!browser->photoAt(2));
        QVERIFY(!browser->photoAt(-1));
        QVERIFY(browser->showNextPhoto());
        QCOMPARE(browser->photoView()->imageUrl(), urls.at(1));
        // The list shrinks: a reload starts over at the first photo.
        urls.removeLast();
        // urls now holds one entry. reloadData asks for the count again and resets the index from
        // 1 to 0, so the counter reads "1/1".
        browser->reloadData();
        QCOMPARE(browser->currentIndex(), 0);
        QCOMPARE(browser->counterText(), QStringLiteral("1/1"));
        // A photo the source cannot give shows nothing.
        browser->setDataSource([] { return 1; }, [](int) { return std::optional<QUrl>(); });
        QVERIFY(browser->photoView()->displayedImage().isNull());
        QCOMPARE(browser->counterText(), QStringLiteral("1/1"));
        // The browser was never presented or parented, so the test deletes it itself, while the
        // captured locals are still alive.
        delete browser;
    }

    // The browser lives on the stack and is never shown. resize gives its children real geometry
    // for the counter and button check.
    void actionButtonOnlyWhenAsked() {
        PhotoBrowser browser;
        browser.resize(320, 500);
        browser.setPhotos(photos(1));
        QPushButton* action = buttonOf(&browser, QStringLiteral("photoAction"));
        QVERIFY(!browser.displayActionButton());
        QVERIFY(action->isHidden());
        browser.setDisplayActionButton(true);
        QVERIFY(!action->isHidden());
        QVERIFY(action->isEnabled());
        // The counter keeps clear of the action button.
        QVERIFY(counterOf(&browser)->geometry().right() < action->geometry().left());
    }

    // stack is a QPointer, so it turns null once the presented NavigationController has been
    // destroyed and not merely hidden.
    void doneDismisses() {
        PhotoBrowser* browser = present(photos(2));
        QPointer<platform::Screen> stack = m_window->topModal();
        QVERIFY(stack);
        auto* nav = qobject_cast<platform::NavigationController*>(stack.data());
        QVERIFY(nav);
        QTRY_VERIFY(browser->isVisible());
        platform::BarButtonItem* done = browser->navigationItem().rightItem();
        QVERIFY(done);
        QCOMPARE(done->title(), QStringLiteral("完成"));
        QVERIFY(nav->navigationBar()->rightButton()->isVisible());
        // Tapping the bar's right button is what the right item titled "完成" becomes on screen.
        uitest::tap(nav->navigationBar()->rightButton());
        QTRY_VERIFY(!m_window->topModal());
        QTRY_VERIFY(!stack);
    }

    // Walks the whole save path: the action button opens a sheet with exactly two buttons, tapping
    // save shows the "已保存" HUD, and one PNG lands under platform::dataLocation() with the photo's
    // size and colour.
    void savesTheShownPhoto() {
        ::umask(022); // the usual desktop mask, under which a plain write makes 0644 files
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        m_portal->servePicture(QStringLiteral("/data/red.png"), picture);
        PhotoBrowser* browser = present({m_portal->baseUrl().resolved(QUrl(QStringLiteral("/data/red.png")))});
        QTRY_VERIFY(!browser->photoView()->image().isNull());

        uitest::tap(buttonOf(browser, QStringLiteral("photoAction")));
        QTRY_VERIFY(uitest::currentSheet());
        QCOMPARE(uitest::currentSheet()->buttonTitles(), (QStringList{"保存图片", "取消"}));
        QVERIFY(uitest::tapSheetButton(QStringLiteral("保存图片")));
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("已保存"));

        const QStringList saved = QDir(PhotoBrowser::savedPhotosFolder()).entryList({"*.png"}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QImage back(QDir(PhotoBrowser::savedPhotosFolder()).filePath(saved.first()));
        QCOMPARE(back.size(), picture.size());
        QCOMPARE(back.pixelColor(10, 10), QColor(200, 40, 40));
        QVERIFY(PhotoBrowser::savedPhotosFolder().startsWith(platform::dataLocation()));
        // Only this user can see the saved photos.
        const auto modeOf = [](const QString& path) {
            struct stat st {};
            // stat fails for a missing path, and the lambda then returns -1, so the compare fails
            // instead of reading an unset mode. Masking with 07777 keeps the permission bits plus
            // setuid, setgid and sticky.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // Under the 022 mask, a plain write gives 0644 and mkdir gives 0755. Modes of 0600 for the
        // file and 0700 for the folder therefore have to be set by the browser itself.
        QCOMPARE(modeOf(QDir(PhotoBrowser::savedPhotosFolder()).filePath(saved.first())), 0600);
        QCOMPARE(modeOf(PhotoBrowser::savedPhotosFolder()), 0700);

        // A second save of the same photo keeps the first file.
        QVERIFY(!browser->saveCurrentPhoto().isEmpty());
        // Two files after two saves of the same photo means each save picks a new file name.
        QCOMPARE(QDir(PhotoBrowser::savedPhotosFolder()).entryList({"*.png"}, QDir::Files).size(), 2);
    }

    // While a photo is on its way the spinner turns over the black page, and stops once the photo is in.
    void spinnerWhileAPhotoLoads() {
        // The reply is held by the portal until release, so the photo stays in flight for as long
        // as the test wants.
        m_portal->reply(QStringLiteral("/slow.png"), Reply::text(pngOf(Qt::blue), "image/png").held());
        PhotoBrowser* browser = present({served(QStringLiteral("/slow.png"))}, placeholderPicture());
        QTRY_VERIFY(browser->isVisible());
        // Waiting for one held request makes sure the browser has actually asked for the photo
        // before the spinner is checked.
        QTRY_COMPARE(m_portal->heldCount(QStringLiteral("/slow.png")), 1);
        ActivityIndicator* spinner = browser->spinner();
        QVERIFY(spinner);
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isAnimating());
        // The spinner is centred on the photo view, not on the whole browser.
        QCOMPARE(spinner->geometry().center(), browser->photoView()->geometry().center());
        // Black under the spinner: no placeholder before the photo has failed.
        QVERIFY(browser->photoView()->displayedImage().isNull());

        // release returns false if nothing was held at that path. After release the image arrives,
        // the spinner hides and stops, and the page shows the served blue.
        QVERIFY(m_portal->release(QStringLiteral("/slow.png")));
        QTRY_VERIFY(!browser->photoView()->image().isNull());
        QVERIFY(!spinner->isVisible());
        QVERIFY(!spinner->isAnimating());
        QCOMPARE(browser->photoView()->displayedImage().pixelColor(5, 5), QColor(Qt::blue));
    }

    // Paging back to a photo seen before shows it from the cache, scaled to the page, not the placeholder.
    void photoSeenBeforeComesBackScaled() {
        // Both photos come from the portal. The first image is kept so it can be compared whole
        // after paging back.
        const QList<QUrl> urls = photos(2);
        PhotoBrowser* browser = present(urls, placeholderPicture());
        QTRY_VERIFY(!browser->photoView()->image().isNull());
        const QImage first = browser->photoView()->image();
        uitest::tap(buttonOf(browser, QStringLiteral("nextPhoto")));
        QTRY_VERIFY(!browser->photoView()->image().isNull());
        uitest::tap(buttonOf(browser, QStringLiteral("previousPhoto")));
        QCOMPARE(browser->photoView()->imageUrl(), urls.at(0));
        // The test polls because the cached image may be put back asynchronously. The content mode
        // must go back to AspectFit, not the Center used for the placeholder.
        QTRY_COMPARE(browser->photoView()->image(), first);
        QVERIFY(!browser->photoView()->isShowingPlaceholder());
        QCOMPARE(browser->photoView()->contentMode(), platform::ImageView::ContentMode::AspectFit);
        QVERIFY(!browser->spinner()->isAnimating());
    }

    // A photo that cannot be had shows the placeholder at its own size, once the spinner has stopped; the
    // next page starts over with the spinner.
    void failedPhotoShowsThePlaceholder_data() {
        // address is a portal path, or a full URL when status is 0. A status of 0 marks a row that
        // the portal never serves.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << QStringLiteral("/broken.png") << 500 << pngOf(Qt::red);
        QTest::newRow("not found") << QStringLiteral("/broken.png") << 404 << QByteArray("no such file");
        QTest::newRow("not a picture") << QStringLiteral("/broken.png") << 200 << QByteArray("<html>hello</html>");
        // A file URL is given to the browser as it stands, with no portal reply and no request to
        // hold.
        QTest::newRow("no web address") << QStringLiteral("file:///tmp/photo.png") << 0 << QByteArray();
    }

    void failedPhotoShowsThePlaceholder() {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const bool fetched = status != 0;
        if (fetched)
            m_portal->reply(address, Reply::text(body, "image/png", status).held());
        m_portal->reply(QStringLiteral("/next.png"), Reply::text(pngOf(Qt::green), "image/png").held());
        // Served rows are resolved against the portal; the file row uses its URL unchanged.
        const QUrl first = fetched ? served(address) : QUrl(address);
        PhotoBrowser* browser = present({first, served(QStringLiteral("/next.png"))}, placeholderPicture());
        QTRY_VERIFY(browser->isVisible());
        ActivityIndicator* spinner = browser->spinner();
        // Only a served row can be held, which lets the test see the spinner over an empty page
        // before the failure. The file row goes straight to the placeholder checks.
        if (fetched) {
            QTRY_COMPARE(m_portal->heldCount(address), 1);
            QVERIFY(spinner->isAnimating());
            QVERIFY(browser->photoView()->displayedImage().isNull());
            QVERIFY(m_portal->release(address));
        }
        QTRY_VERIFY(browser->photoView()->isShowingPlaceholder());
        // The placeholder is compared by value with a newly built copy and shown in Center mode,
        // at its own 30x30 size.
        QCOMPARE(browser->photoView()->displayedImage(), placeholderPicture());
        QCOMPARE(browser->photoView()->contentMode(), platform::ImageView::ContentMode::Center);
        QVERIFY(!spinner->isVisible());
        QVERIFY(!spinner->isAnimating());
        // A page showing the placeholder has no photo to save, so the returned path is empty.
        QVERIFY(browser->saveCurrentPhoto().isEmpty());

        // Paging on must clear the placeholder and bring back the visible spinner while /next.png
        // is held, then switch to AspectFit once the green photo is in.
        uitest::tap(buttonOf(browser, QStringLiteral("nextPhoto")));
        QTRY_COMPARE(m_portal->heldCount(QStringLiteral("/next.png")), 1);
        QVERIFY(!browser->photoView()->isShowingPlaceholder());
        QVERIFY(spinner->isVisible());
        QVERIFY(m_portal->release(QStringLiteral("/next.png")));
        QTRY_VERIFY(!browser->photoView()->image().isNull());
        QCOMPARE(browser->photoView()->contentMode(), platform::ImageView::ContentMode::AspectFit);
        QVERIFY(!spinner->isVisible());
    }

    // A tiny 4x4 PNG is held and never released. The save is tapped while the image is still null,
    // it must report "保存失败" and write no file, and cleanup deletes the portal with the reply still
    // held.
    void saveBeforeThePictureArrivesFails() {
        auto reply = FakePortal::Reply::text(FakePortal::pngBytes(QImage(4, 4, QImage::Format_RGB32)), "image/png");
        m_portal->reply(QStringLiteral("/slow.png"), reply.held());
        PhotoBrowser* browser = present({m_portal->baseUrl().resolved(QUrl(QStringLiteral("/slow.png")))});
        QTRY_VERIFY(browser->isVisible());
        QTRY_COMPARE(m_portal->heldCount(QStringLiteral("/slow.png")), 1);
        QVERIFY(browser->photoView()->image().isNull());
        uitest::tap(buttonOf(browser, QStringLiteral("photoAction")));
        QVERIFY(uitest::tapSheetButton(QStringLiteral("保存图片")));
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("保存失败"));
        QVERIFY(QDir(PhotoBrowser::savedPhotosFolder()).entryList({"*.png"}, QDir::Files).isEmpty());
    }
};

// QTEST_MAIN builds the application and runs every private slot. The .moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPhotoBrowser)
#include "tst_photo_browser.moc"
