/*
 * Shows kPages full-screen welcome pages side by side in a paging scroll view, each a white page
 * with a picture and a button laid over it. Pictures load lazily: loadPicturesInView runs after
 * each scroll and each layout and decodes the picture of every page that overlaps the visible
 * width and has none yet. layoutPages sizes the scroll view and the pages to the screen on each
 * resize. A tap on the last page stores kIsShowPpt as "1", shows the navigation bar again and pops
 * to the root; taps on other pages are only logged.
 */
#include "app/home/HomePPTVC.h"

#include <QPalette>

#include "app/home/HomeViews.h"
#include "core/StoredKeys.h"
#include "platform/screens/NavigationController.h"
#include "platform/services/Log.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/Images.h"
#include "platform/views/PagedScrollView.h"

HomePPTVC::HomePPTVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("HomePPTVC"));
}

void HomePPTVC::viewDidLoad() {
    showPic();
}

void HomePPTVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    // Coming back from a screen pushed over the slides (a launch push's article), the bar goes again.
    if (platform::NavigationController* stack = navigationController())
        stack->setNavigationBarHidden(true);
}

void HomePPTVC::showPic() {
    auto* scroll = new platform::PagedScrollView(this);
    scroll->setObjectName(QStringLiteral("scrollView"));
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setPagingEnabled(true);
    m_scrollView = scroll;

    QWidget* content = scroll->contentView();
    // Each page is a direct child of the scroll view's content and is kept in m_pages in order, so
    // index i is also page i's place in layoutPages.
    for (int i = 0; i < kPages; ++i) {
        auto* page = new QWidget(content);
        page->setObjectName(QStringLiteral("welcome%1").arg(i));
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, Qt::white);
        page->setPalette(palette);
        page->setAutoFillBackground(true);

        // The picture at its own size, at the page's top left, once the page comes into view.
        auto* picture = new platform::ImageView(page);
        picture->setObjectName(QStringLiteral("welcomePicture"));

        auto* button = new homeviews::PictureButton(i, QString(), page);
        button->setObjectName(QStringLiteral("welcomeButton%1").arg(i));
        // i is captured by value, so each button reports its own page index.
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonPicPressed(i); });
        m_pages.append(page);
    }
    connect(scroll, &platform::PagedScrollView::scrolled, this, [this] { loadPicturesInView(); });
    layoutPages();
    scroll->show();
}

void HomePPTVC::loadPicturesInView() {
    if (!m_scrollView)
        return;
    // Kept at least 1 so a screen not yet laid out still counts page 0 as in view: with width 1
    // and offset 0, page 0 passes the test below and page 1 does not.
    const qreal pageWidth = qMax(1, width());
    const qreal left = m_scrollView->contentOffset();
    for (int i = 0; i < m_pages.size(); ++i) {
        // A page counts when it overlaps the visible span: with width 320 and offset 400, page 0
        // (0 to 320) is skipped, pages 1 (320 to 640) and 2 (640 to 960) overlap 400 to 720 and
        // load.
        if (pageWidth * (i + 1) <= left || pageWidth * i >= left + pageWidth)
            continue;
        auto* picture = m_pages.at(i)->findChild<platform::ImageView*>(QStringLiteral("welcomePicture"));
        // A picture that already has an image is not decoded again, so each page decodes only
        // once.
        if (!picture || !picture->image().isNull())
            continue;
        // At its own size in points, decoded once in the pixels of the window's screen.
        const QString name = QStringLiteral("welcom%1.png").arg(i + 1);
        const QSize size = platform::imageSizeNamed(name);
        picture->setImage(platform::imageNamed(name, size, picture->devicePixelRatioF()).toImage());
        picture->setGeometry(QRect(QPoint(0, 0), size));
    }
}

void HomePPTVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    layoutPages();
}

void HomePPTVC::layoutPages() {
    if (!m_scrollView)
        return;
    const int pageWidth = width();
    m_scrollView->setGeometry(0, 0, pageWidth, height());
    for (int i = 0; i < m_pages.size(); ++i) {
        QWidget* page = m_pages.at(i);
        // Page i starts at i times the screen width, the same offset the paging lands on.
        page->setGeometry(pageWidth * i, 0, pageWidth, height());
        // The button covers the whole page, so a tap anywhere on a page counts as pressing it.
        if (auto* button = page->findChild<QAbstractButton*>())
            button->setGeometry(page->rect());
    }
    // The content is exactly kPages screens wide, so paging stops at the last page.
    m_scrollView->setContentWidth(pageWidth * kPages);
    loadPicturesInView();
}

void HomePPTVC::buttonPicPressed(int tag) {
    platform::log::line(QStringLiteral("click:%1").arg(tag));
    // Only the last page ends the slides; taps on earlier pages do nothing more.
    if (tag != kPages - 1)
        return;
    // Stored before popping, so the setting is written even when there is no navigation
    // controller.
    platform::UserDefaults::standard().setString(storedkeys::kIsShowPpt, QStringLiteral("1"));
    if (platform::NavigationController* stack = navigationController()) {
        stack->setNavigationBarHidden(false);
        stack->popToRoot(true);
    }
}
