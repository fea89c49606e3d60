/*
 * Runs the home screen. viewDidLoad places a 320×160 header and the six-button grid, then sends
 * the "homepictext" request. Its reply goes to showPic, which replaces any earlier slideshow,
 * builds one page and one tap button per focus item, and starts a 3-second self-rescheduling
 * advance. switchFocusImageItems cancels and reschedules that advance, and moveToTargetPosition
 * wraps the pages. Grid taps go through buttonPressed, slide taps through buttonPicPressed. On
 * each appearance, viewDidAppear covers the screen with the first-run slides while they are
 * unfinished. It also opens a launch push's thread once, by clearing m_pushTid after use.
 */
#include "app/home/ViewController.h"

#include <QJsonValue>
#include <QPalette>
#include <cmath>

#include "app/forum/ForumVC.h"
#include "app/forum/ThreadListVC.h"
#include "app/groupbuy/TgVC.h"
#include "app/home/HomeInfoVC.h"
#include "app/home/HomePPTVC.h"
#include "app/home/HomeViews.h"
#include "app/news/NewsDetailVC.h"
#include "app/news/NewsVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/Request.h"
#include "core/StoredKeys.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Device.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/PagedScrollView.h"

namespace json = platform::json;
using homeviews::PictureButton;

namespace {

// 50 % and two-thirds white.
const QColor kHeaderGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor kPageGrey = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);

// One grid entry: the tag passed to buttonPressed, its left edge in points, its row (0 or 1) and
// its picture resource name.
struct Channel {
    int tag;
    int x;
    int row;
    const char* picture;
};

// The six buttons of the grid; rows 0 and 1 lie 20 points under the header and under each other.
constexpr Channel kGrid[] = {
    {ViewController::TagNews, 0, 0, "icon_btn1a"},        {ViewController::TagBoards, 110, 0, "icon_btn1b"},
    {ViewController::TagDeals, 220, 0, "icon_btn1c"},     {ViewController::TagProfessional, 0, 1, "icon_btn3a"},
    {ViewController::TagLocalInfo, 110, 1, "icon_btn3b"}, {ViewController::TagClassifieds, 220, 1, "icon_btn3c"},
};
// With x at 0, 110 and 220, the 100-point buttons leave 10 points between columns.
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 70;
constexpr int kGridGap = 20;

// A value handed on from a reply or a push, as text; empty when missing.
QString textOf(const QVariant& value) {
    return json::textOrEmpty(QJsonValue::fromVariant(value));
}

// Background fill is turned on, so the palette's Window colour is what paints the widget.
void fill(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

ViewController::ViewController(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("ViewController"));
    setTitle(QStringLiteral("本城在线"));
    tabBarItem() = {QStringLiteral("tabbar_home_g"), QStringLiteral("首页")};
}

ViewController::~ViewController() = default;

bool ViewController::isShowPPT() {
    // Any stored value other than exactly "1" keeps the slides showing.
    return platform::UserDefaults::standard().stringForKey(storedkeys::kIsShowPpt) != QLatin1String("1");
}

QString ViewController::pushThreadId(const QVariant& tid) {
    if (!tid.isValid() || tid.isNull())
        return {};
    // Only integer, double, string and byte-array variants can yield an id; bools, lists and every
    // other type give empty.
    switch (tid.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong value = tid.toLongLong(&ok);
        // For example, 42 gives "42", while 0 or -5 give empty.
        return ok && value > 0 ? QString::number(value) : QString();
    }
    case QMetaType::Double: {
        // A JSON payload brings numbers as doubles: only a whole one counts.
        const double value = tid.toDouble();
        // For example, 42.0 gives "42", while 42.5, NaN, 0.5 or anything above 9.0e15 give empty.
        if (!std::isfinite(value) || value < 1 || value > 9.0e15 || std::floor(value) != value)
            return {};
        return QString::number(qlonglong(value));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = tid.toString();
        // At most 18 characters, so the digits-only text below always fits in a qlonglong and
        // toLongLong cannot overflow.
        if (text.isEmpty() || text.size() > 18)
            return {};
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
        }
        const qlonglong value = text.toLongLong();
        // The round trip through a number normalises the text: "007" gives "7", and "000" gives
        // empty.
        return value > 0 ? QString::number(value) : QString();
    }
    default:
        return {};
    }
}

void ViewController::viewDidLoad() {
    // The logo replaces the title text in the bar; the title stays the back title of pushed screens.
    auto* logo = new platform::ImageView;
    logo->setObjectName(QStringLiteral("titleLogo"));
    logo->setFixedSize(94, 35);
    // Drawn when the bar first shows it: over the first-run slides the bar is hidden.
    logo->setImageNamed(QStringLiteral("icon_titlelogo.png"));
    navigationItem().setTitleView(logo);

    m_headerView = new QWidget(this);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    // The header takes the top 320×160 points; buildGrid measures its rows from it, so it must
    // exist before buildGrid runs.
    m_headerView->setGeometry(0, 0, kSlideWidth, kSlideHeight);

    loadSlides();
    buildGrid();
}

void ViewController::buildGrid() {
    // The header's y of 0 and height of 160 put the first row at 180 and the second at 180 + 70 +
    // 20 = 270.
    const int firstRow = m_headerView->y() + m_headerView->height() + kGridGap;
    const int secondRow = firstRow + kButtonHeight + kGridGap;
    for (const Channel& channel : kGrid) {
        auto* button = new PictureButton(channel.tag, QString::fromLatin1(channel.picture), this);
        button->setObjectName(QStringLiteral("channel%1").arg(channel.tag));
        button->setGeometry(channel.x, channel.row == 0 ? firstRow : secondRow, kButtonWidth, kButtonHeight);
        // The tag is captured by value, so each button reports its own channel, whatever happens
        // to the table later.
        connect(button, &QAbstractButton::clicked, this, [this, tag = channel.tag] { buttonPressed(tag); });
        m_channelButtons.append(button);
    }
}

QAbstractButton* ViewController::channelButton(int tag) const {
    for (QAbstractButton* button : m_channelButtons) {
        // The cast relies on buildGrid appending only PictureButtons to m_channelButtons.
        if (static_cast<PictureButton*>(button)->tag() == tag)
            return button;
    }
    return nullptr;
}

void ViewController::loadSlides() {
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("homepictext"));
    request.form = portal::RequestForm().addClientParams().fields();
    portal::sendWithHud(
        request, this,
        [this](const QJsonValue& reply) {
            platform::ProgressHud::dismiss();
            // The status is not read: whatever list came is shown.
            showPic(json::list(portal::plugin::activities(reply)));
        },
        [this](const portal::Failure& failure) {
            platform::log::line(QStringLiteral("return error: %1").arg(failure.error.message));
            platform::ProgressHud::dismiss();
            showerrors();
        });
}

void ViewController::showPic(const QJsonArray& list) {
    // m_list is replaced before the pages are built, so slide indices and buttonPicPressed both
    // read the new list.
    m_list = FocusItem::listFromJson(list);

    // A rebuilt slideshow replaces the old one, with its pending advance.
    if (m_scrollView) {
        // Cancelling and disconnecting first keeps the old view's pending advance and scroll
        // signals from reaching this screen before deleteLater destroys it; the QPointer members
        // then read null.
        m_scrollView->cancelAdvance();
        m_scrollView->disconnect(this);
        m_scrollView->hide();
        m_scrollView->deleteLater();
    }
    if (m_pageControl) {
        m_pageControl->hide();
        m_pageControl->deleteLater();
    }

    auto* scroll = new platform::PagedScrollView(m_headerView);
    scroll->setObjectName(QStringLiteral("scrollView"));
    scroll->setGeometry(0, 0, kSlideWidth, kSlideHeight);
    scroll->setBackgroundColor(Qt::black);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setPagingEnabled(true);
    // The header turns grey only once a reply has arrived, and behind it the scroll view paints
    // black.
    fill(m_headerView, kHeaderGrey);

    QWidget* content = scroll->contentView();
    for (int i = 0; i < m_list.size(); ++i) {
        const FocusItem& item = m_list.at(i);
        // Pages lie side by side: item i starts at 320·i, so three items span x 0 to 960.
        const int x = kSlideWidth * i;
        auto* page = new QWidget(content);
        page->setObjectName(QStringLiteral("slide%1").arg(i));
        page->setGeometry(x, 0, kSlideWidth, kSlideHeight);
        fill(page, kPageGrey);

        auto* picture = new platform::ImageView(page);
        picture->setObjectName(QStringLiteral("slidePicture"));
        picture->setGeometry(0, 0, kSlideWidth, kSlideHeight);
        picture->setImageWithUrl(QUrl(item.picurl), QStringLiteral("noavatar72.png"));

        auto* band = new QWidget(page);
        band->setObjectName(QStringLiteral("slideBand"));
        // The band covers the slide's bottom 36 points, from y 104 to 140, at 60% opacity, and the
        // title sits over it, inset 10 points.
        band->setGeometry(0, 104, kSlideWidth, 36);
        QColor bandColor = kHeaderGrey;
        bandColor.setAlphaF(0.6f);
        fill(band, bandColor);

        auto* title = new homeviews::ShadowedTitle(item.title, page);
        title->setObjectName(QStringLiteral("slideTitle"));
        title->setGeometry(10, 104, 300, 36);

        // Each slide's tap button is a child of the content view and is created after its page, so
        // it lies above the picture and title; having no image name, it gives the tap area and the
        // pressed darkening.
        auto* button = new PictureButton(i, QString(), content);
        button->setObjectName(QStringLiteral("slideButton%1").arg(i));
        button->setGeometry(x, 0, kSlideWidth, kSlideHeight);
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonPicPressed(i); });
    }
    // With an empty list the content width is 0 and no pages exist; the page control then has zero
    // pages.
    scroll->setContentWidth(kSlideWidth * int(m_list.size()));

    auto* pages = new platform::PageControl(m_headerView);
    pages->setObjectName(QStringLiteral("pageControl"));
    pages->setGeometry(120, 145, 90, 10);
    pages->setNumberOfPages(int(m_list.size()));
    pages->setCurrentPage(0);

    m_scrollView = scroll;
    m_pageControl = pages;
    // The scroll view's own signals keep the dots in step with manual swipes, and advanceDue
    // drives the automatic steps.
    connect(scroll, &platform::PagedScrollView::scrolled, this, &ViewController::updatePageControl);
    connect(scroll, &platform::PagedScrollView::advanceDue, this, &ViewController::switchFocusImageItems);
    scroll->show();
    pages->show();
    pages->raise();

    // The first step comes one interval after the build; every step after it is scheduled by
    // switchFocusImageItems.
    scroll->scheduleAdvance(kAdvanceMs);
}

void ViewController::updatePageControl() {
    // Both views may be absent before the first reply, or between deleteLater and a rebuild.
    if (!m_scrollView || !m_pageControl)
        return;
    m_pageControl->setCurrentPage(m_scrollView->currentPage());
}

void ViewController::switchFocusImageItems() {
    if (!m_scrollView)
        return;
    // Exactly one chain: whatever was pending goes before the next step is scheduled.
    m_scrollView->cancelAdvance();
    // One page width past the present offset: with three pages, 640 + 320 = 960 reaches the
    // content width and wraps to 0.
    moveToTargetPosition(m_scrollView->contentOffset() + m_scrollView->width());
    m_scrollView->scheduleAdvance(kAdvanceMs);
}

void ViewController::moveToTargetPosition(qreal x) {
    if (!m_scrollView)
        return;
    // Any target at or beyond the content width returns to the first page; with zero pages, every
    // step targets 0.
    const qreal target = x >= m_scrollView->contentWidth() ? 0 : x;
    m_scrollView->setContentOffset(target, true);
    updatePageControl();
}

void ViewController::buttonPicPressed(int tag) {
    // A stale index from a list that has since shrunk opens nothing.
    if (tag < 0 || tag >= m_list.size())
        return;
    // The item is copied, so the reader gets its values even if a new reply replaces m_list
    // meanwhile.
    const FocusItem item = m_list.at(tag);
    auto* reader = new NewsDetailVC;
    reader->setPostpid(item.id);
    reader->setTitle(item.title);
    reader->setFid(item.fid);
    reader->setTid(item.id);
    navigation::push(this, reader, navigation::BackItem::WithTintBelow7);
}

void ViewController::pushInfoBy(const QString& tid, const QString& fid, const QString& title) {
    auto* reader = new NewsDetailVC;
    reader->setPostpid(tid);
    reader->setTitle(title);
    reader->setFid(fid);
    reader->setTid(tid);
    // Over the first-run slides the bar is hidden; the article needs it to lead back.
    if (platform::NavigationController* stack = navigationController())
        stack->setNavigationBarHidden(false);
    navigation::push(this, reader, navigation::BackItem::WithTint);
}

void ViewController::buttonPressed(int tag) {
    // From the first grid tap on, "首页" is the back title of every screen pushed from here.
    setTitle(QStringLiteral("首页"));
    // Only on system versions below 7.0 is the back item prepared before the switch picks the next
    // screen.
    if (platform::Device::isBelowSystemVersion(7.0))
        navigation::prepareToPush(this, navigation::BackItem::WithoutTint);

    platform::Screen* next = nullptr;
    // The three thread-list channels share this builder and differ only in title and board id; the
    // three web channels below differ only in type id.
    const auto threadList = [](const char* title, const char* fid) {
        auto* list = new ThreadListVC;
        list->setTitle(QString::fromUtf8(title));
        list->setFid(QString::fromLatin1(fid));
        return list;
    };
    const auto webChannel = [](const char* title, int typeId) {
        auto* channel = new HomeInfoVC;
        channel->setTitle(QString::fromUtf8(title));
        channel->setTypeid(typeId);
        return channel;
    };
    switch (tag) {
    case TagNews: {
        auto* news = new NewsVC;
        news->setTitle(QStringLiteral("今日推荐"));
        news->setFid(QStringLiteral("5"));
        next = news;
        break;
    }
    case TagBoards:
        next = new ForumVC;
        next->setTitle(QStringLiteral("本城论坛"));
        break;
    case TagDeals:
        next = new TgVC;
        next->setTitle(QStringLiteral("本城团购"));
        break;
    case TagHouses:
        next = threadList("本城楼市", "494");
        break;
    case TagCars:
        next = threadList("本城汽车", "161");
        break;
    case TagRentals:
        next = threadList("房屋租售", "495");
        break;
    case TagProfessional:
        next = webChannel("专业频道", 1);
        break;
    case TagLocalInfo:
        next = webChannel("便民信息", 2);
        break;
    case TagClassifieds:
        next = webChannel("分类信息", 3);
        break;
    default:
        // An unknown tag returns before anything is pushed, but the title change above has already
        // happened.
        return;
    }
    navigation::push(this, next, navigation::BackItem::None);
}

void ViewController::showerrors() {
    // The banner's retry holds only a guarded pointer, so a tap after this screen is gone sends no
    // request.
    QPointer<ViewController> self(this);
    failures::showErrorBanner(this, failures::ErrorBanner::Home, [self] {
        if (self)
            self->loadSlides();
    });
}

void ViewController::viewDidAppear(bool animated) {
    Screen::viewDidAppear(animated);
    platform::NavigationController* stack = navigationController();
    // The slides are pushed without animation and with the bar hidden; they are pushed again on
    // each appearance until the stored flag reads "1".
    if (isShowPPT() && stack) {
        auto* slides = new HomePPTVC;
        slides->setHidesBottomBarWhenPushed(true);
        stack->setNavigationBarHidden(true);
        stack->push(slides, false);
    }
    // Invalid, null or malformed push ids give empty here, and then no thread opens and m_pushTid
    // keeps its value.
    const QString tid = pushThreadId(m_pushTid);
    if (!tid.isEmpty()) {
        // Once only: the thread does not open again when the home screen shows again.
        m_pushTid = QVariant();
        pushInfoBy(tid, textOf(m_pushFid), textOf(m_pushTitle));
    }
}
