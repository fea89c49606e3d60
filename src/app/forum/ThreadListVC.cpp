/*
 * Runs a board's thread-list screen. Its core is a paged list whose request, refusal test, row
 * building, cells, row heights and selection are all set in the constructor. The title opens a
 * sort menu, and a bar button opens a composer for a new thread. Replies become items through a
 * ThreadListLoader, which hands them back to the list in submission order. Picking a sort stores
 * its readtype and reloads the list, so every later request sends it as type. Without a positive
 * integer fid no request is made.
 */
#include "app/forum/ThreadListVC.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListCell.h"
#include "app/forum/ThreadPostVC.h"
#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Device.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/views/Images.h"
#include "platform/views/PullToRefresh.h"

namespace json = platform::json;
using platform::ProgressHud;
using Load = PagedListCore::Load;

namespace {

// Shown when the fid is missing or is not a positive integer.
const QString kBadFid = QStringLiteral("参数错误");
// Ends the board's name in the title: the title opens the sort menu.
const QString kMenuMarker = QStringLiteral(" ▾");

struct SortEntry {
    int tag;
    const char* text;
    const char* readtype;
};

// tag names the menu button, text is shown in the menu and in the title, and readtype is sent as
// type.
const SortEntry kSortEntries[] = {
    {ThreadListVC::kSortNewestReply, "最新回复", "0"},
    {ThreadListVC::kSortNewestThread, "最新发表", "1"},
    {ThreadListVC::kSortSticky, "置顶贴子", "2"},
};

// A button that draws nothing: the label under it shows what it is.
class ClearButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The sort menu: its picture behind three entries. Every press on it, also below the entries where it
// is transparent, stays with the menu.
class SortMenu : public QWidget {
public:
    explicit SortMenu(QWidget* parent)
        : QWidget(parent)
        , m_picture(platform::imageNamed(QStringLiteral("bg_menu_cat"))) {}

protected:
    // The picture covers only the top 120 of the 269-tall menu, at 0.9 opacity. Without it, a dark
    // rounded box of 82 by 111 is drawn instead, exactly the size of the three 37-tall entries.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(0.9);
        const QRect box(0, 0, 93, 120);
        if (!m_picture.isNull()) {
            platform::drawStretched(painter, box, m_picture, {10, 0, 10, 0});
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x33, 0x33, 0x33));
        painter.drawRoundedRect(QRectF(box).adjusted(0, 0, -11, -9), 5, 5);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    QPixmap m_picture;
};

} // namespace

ThreadListVC::ThreadListVC(QWidget* parent)
    : Screen(parent)
    , m_loader(new ThreadListLoader(this))
    , m_list(this, {.tableName = QStringLiteral("threadtable"),
                    .background = appcolors::listGrey(),
                    .firstLoadBanner = failures::ErrorBanner::ThreadList,
                    .reloadFailsLikeFirstLoad = false}) {
    setObjectName(QStringLiteral("ThreadListVC"));
    // The list asks request() for each kind of load and each page.
    m_list.setRequest([this](Load load, int page) { return request(load, page); });
    // A refresh takes what comes, whatever the status.
    m_list.setRefusal([](Load load, const QJsonValue& reply) -> std::optional<QString> {
        if (load == Load::Refresh || portal::plugin::statusValue(reply) >= 1)
            return std::nullopt;
        return portal::plugin::msg(reply);
    });
    // The activities list goes to the loader, and deliver runs once its items come back. Because
    // the loader keeps submission order, pages arrive in order. Only the first load's reply is
    // logged.
    m_list.setRowsLater([this](Load load, const QJsonValue& reply, const PagedList<ThreadListItem>::Deliver& deliver) {
        if (load == Load::First)
            platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
        m_loader->submit(portal::plugin::activities(reply), ThreadListItem::Source::Thread, deliver);
    });
    m_list
        .setCells<ThreadListCell>([](ThreadListCell& cell, const ThreadListItem& item, int index) {
            cell.fill(item, index, ThreadListCellStyle::threadList());
        })
        // Connected once per cell: a reused cell keeps this one connection.
        .onNewCell([this](ThreadListCell& cell) {
            connect(&cell, &ThreadListCell::showUserinfoTapped, this, &ThreadListVC::gotoUserhome);
        });
    m_list.setRowHeight([](const ThreadListItem& item, int) {
        return ThreadListCell::rowHeight(item, ThreadListCellStyle::threadList());
    });
    // The menu is hidden before the push, and the reader gets this board's fid.
    m_list.setOnSelect([this](const ThreadListItem& item, int) {
        navigation::prepareToPush(this, navigation::BackItem::WithTintBelow7);
        hideMenuNow();
        navigation::push(this, ThreadDetailVC::forThread(item.id, item.title, m_fid), navigation::BackItem::None);
    });
}

ThreadListVC::~ThreadListVC() = default;

void ThreadListVC::viewDidLoad() {
    Screen::viewDidLoad();
    // 1. Screens pushed from here go back with this board's name.
    auto* back = new platform::BarButtonItem(title());
    if (platform::Device::isBelowSystemVersion(7.0))
        back->setBackgroundImage(QStringLiteral("btn_navleft.png"), platform::EdgeInsets{0, 18, 0, 8});
    navigationItem().setBackItem(back);
    // 2. "发贴".
    auto* post = new platform::BarButtonItem(QStringLiteral("发贴"), [this] { postThread(); });
    post->setObjectName(QStringLiteral("postThreadItem"));
    navigationItem().setRightItem(post);
    // 3, 4. The title with its menu.
    buildTitleView();
    buildMenu();
    // 5 to 7: the list's pull-to-refresh, page 1 and the first load.
    m_list.loadFirst();
}

// A transparent title view of 220 by 44. The board name label and the clear button over it share
// the left 120 by 40.
void ThreadListVC::buildTitleView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("threadListTitleView"));
    view->setFixedSize(220, 44);
    view->setAttribute(Qt::WA_TranslucentBackground);
    platform::ElidedLabel* label = navigation::titleLabel(view, QStringLiteral("titlevc"), 18, title() + kMenuMarker);
    // A long board name ends in "…" before the marker.
    label->setKeptEnding(kMenuMarker);
    label->setGeometry(0, 2, 120, 40);
    m_titlevc = label;
    auto* button = new ClearButton(view);
    button->setObjectName(QStringLiteral("navTitleButton"));
    button->setGeometry(0, 0, 120, 40);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QAbstractButton::clicked, this, [this] { clickNavTitleButton(); });
    navigationItem().setTitleView(view);
}

void ThreadListVC::buildMenu() {
    // The menu sits at (115, 10) over this screen, 93 wide. Each of the three entries is 37 tall,
    // counted from the top, and is a label with a clear button of the same frame above it.
    m_menucat = new SortMenu(this);
    m_menucat->setObjectName(QStringLiteral("menucat"));
    m_menucat->setGeometry(115, 10, 93, 269);
    m_menucat->setAttribute(Qt::WA_TranslucentBackground);
    int y = 0;
    for (const SortEntry& entry : kSortEntries) {
        const QString text = QString::fromUtf8(entry.text);
        QLabel* label = navigation::titleLabel(m_menucat, QStringLiteral("sortLabel%1").arg(entry.tag), 16, text);
        label->setGeometry(0, y, 82, 37);
        auto* button = new ClearButton(m_menucat);
        button->setObjectName(QStringLiteral("sortButton%1").arg(entry.tag));
        button->setGeometry(label->geometry());
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QAbstractButton::clicked, this, [this, tag = entry.tag] { clickCatButton(tag); });
        y += 37;
    }
    // setMenuOpacity animates this opacity effect. The menu starts hidden and raised above its
    // siblings.
    m_menucat->setGraphicsEffect(new QGraphicsOpacityEffect(m_menucat));
    m_menucat->hide();
    m_menucat->raise();
}

bool ThreadListVC::isMenuShown() const {
    return m_menucat && !m_menucat->isHidden();
}

void ThreadListVC::setMenuOpacity(qreal opacity, bool animated) {
    // Any running fade is a child of the effect and is stopped first, so a new fade starts from
    // the current opacity and does not run against the old one.
    auto* effect = m_menucat ? static_cast<QGraphicsOpacityEffect*>(m_menucat->graphicsEffect()) : nullptr;
    if (!effect)
        return;
    for (QPropertyAnimation* running : effect->findChildren<QPropertyAnimation*>())
        running->stop();
    if (!animated) {
        effect->setOpacity(opacity);
        return;
    }
    // The fade is parented to the effect, which lets the findChildren call above find it, and it
    // deletes itself when it stops.
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kMenuFadeMs);
    fade->setStartValue(effect->opacity());
    fade->setEndValue(opacity);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ThreadListVC::clickNavTitleButton() {
    if (!m_menucat)
        return;
    // Showing raises the menu again and fades it to full opacity from wherever the effect stands.
    // A menu hidden by hideMenuNow keeps its last opacity.
    if (m_menucat->isHidden()) {
        m_menucat->show();
        m_menucat->raise();
        setMenuOpacity(1.0, true);
        return;
    }
    // Fading out while hidden shows nothing: the menu is gone at once and fades in from clear next time.
    setMenuOpacity(0.0, false);
    m_menucat->hide();
}

void ThreadListVC::hideMenuNow() {
    if (m_menucat)
        m_menucat->hide();
}

// An unknown tag only dismisses the HUD and hides the menu.
void ThreadListVC::clickCatButton(int tag) {
    ProgressHud::dismiss();
    hideMenuNow();
    for (const SortEntry& entry : kSortEntries) {
        if (entry.tag != tag)
            continue;
        // The title label then shows the sort's name in place of the board name.
        if (m_titlevc)
            m_titlevc->setText(QString::fromUtf8(entry.text));
        m_readtype = QString::fromLatin1(entry.readtype);
        m_list.reload();
        return;
    }
}

bool ThreadListVC::hasUsableFid() const {
    return !m_fid.isNull() && json::integerOfText(m_fid) > 0;
}

std::optional<portal::Request> ThreadListVC::request(Load load, int page) {
    // A pull also closes the sort menu.
    if (load == Load::Refresh)
        hideMenuNow();
    // Without a usable fid the user is alerted and no request is returned for this load.
    if (!hasUsableFid()) {
        alert(kBadFid);
        return std::nullopt;
    }
    portal::Query query;
    // fid and page are always added. fup and type go through addOrNull, and type holds the
    // readtype of the last sort picked.
    query.add(QStringLiteral("fid"), m_fid)
        .addOrNull(QStringLiteral("fup"), m_fup)
        .add(QStringLiteral("page"), qint64(page))
        .addOrNull(QStringLiteral("type"), m_readtype);
    // The first load sends the login, the sort and "查看更多" the login and the client, a pull nothing.
    portal::RequestForm form;
    if (load != Load::Refresh)
        form.addLoginParams(BaseAccount::getInstance());
    if (load == Load::Reload || load == Load::More)
        form.addClientParams();
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("readtid"), query);
    request.form = form.fields();
    return request;
}

void ThreadListVC::alert(const QString& message) {
    failures::showAlert(message);
}

void ThreadListVC::gotoUserhome(int row) {
    // row is the tag the cell set in fill. A null item drops the tap.
    const ThreadListItem* item = m_list.at(row);
    if (!item)
        return;
    // The member page gets the item's authorid and author.
    navigation::push(this, navigation::memberPage(item->authorid, item->author), navigation::BackItem::None);
}

void ThreadListVC::postThread() {
    // A new thread in this board; whether someone is logged in is the composer's concern.
    auto* composer = new ThreadPostVC;
    composer->setTitle(QStringLiteral("发贴"));
    composer->setFid(fid());
    navigation::push(this, composer, navigation::BackItem::None);
}
