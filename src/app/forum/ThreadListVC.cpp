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
#include "app/user/MyVC.h"
#include "common/AppColors.h"
#include "common/BaseAccount.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "common/Request.h"
#include "platform/services/Device.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/PullToRefresh.h"

namespace json = platform::json;
using platform::IndexPath;
using platform::ProgressHud;
using platform::TableView;

namespace {

const QString kBadFid = QStringLiteral("参数错误");
const QColor kScreenGrey(0xee, 0xee, 0xee);

struct SortEntry {
    int tag;
    const char* text;
    const char* readtype;
};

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

QLabel* whiteLabel(QWidget* parent, const QString& name, int pixelSize, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setText(text);
    return label;
}

} // namespace

ThreadListVC::ThreadListVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("ThreadListVC"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kScreenGrey);
    setPalette(palette);
    m_table = new TableView(TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("threadtable"));
    m_loader = new ThreadListLoader(this);
}

ThreadListVC::~ThreadListVC() {
    // The table goes first: it must not ask a screen that is half gone.
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
    delete m_table;
    m_table = nullptr;
}

void ThreadListVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    m_table->setGeometry(rect());
}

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
    // 5. Pull-to-refresh.
    m_refresh = new platform::PullToRefresh(m_table);
    m_refresh->setObjectName(QStringLiteral("refreshControl"));
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refresh(); });
    // 6.
    // Clear over the screen's grey; the table paints that grey itself, so nothing unpainted shows
    // through the cards' rounded corners.
    m_table->setBackgroundColor(kScreenGrey);
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_page = 1;
    m_list.clear();
    // 7.
    load(Load::First);
}

void ThreadListVC::buildTitleView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("threadListTitleView"));
    view->setFixedSize(220, 44);
    view->setAttribute(Qt::WA_TranslucentBackground);
    m_titlevc = whiteLabel(view, QStringLiteral("titlevc"), 18, title() + QStringLiteral(" ▾"));
    m_titlevc->setGeometry(0, 2, 120, 40);
    auto* button = new ClearButton(view);
    button->setObjectName(QStringLiteral("navTitleButton"));
    button->setGeometry(0, 0, 120, 40);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QAbstractButton::clicked, this, [this] { clickNavTitleButton(); });
    navigationItem().setTitleView(view);
}

void ThreadListVC::buildMenu() {
    m_menucat = new SortMenu(this);
    m_menucat->setObjectName(QStringLiteral("menucat"));
    m_menucat->setGeometry(115, 10, 93, 269);
    m_menucat->setAttribute(Qt::WA_TranslucentBackground);
    int y = 0;
    for (const SortEntry& entry : kSortEntries) {
        const QString text = QString::fromUtf8(entry.text);
        QLabel* label = whiteLabel(m_menucat, QStringLiteral("sortLabel%1").arg(entry.tag), 16, text);
        label->setGeometry(0, y, 82, 37);
        auto* button = new ClearButton(m_menucat);
        button->setObjectName(QStringLiteral("sortButton%1").arg(entry.tag));
        button->setGeometry(label->geometry());
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QAbstractButton::clicked, this, [this, tag = entry.tag] { clickCatButton(tag); });
        y += 37;
    }
    m_menucat->setGraphicsEffect(new QGraphicsOpacityEffect(m_menucat));
    m_menucat->hide();
    m_menucat->raise();
}

bool ThreadListVC::isMenuShown() const {
    return m_menucat && !m_menucat->isHidden();
}

void ThreadListVC::setMenuOpacity(qreal opacity, bool animated) {
    auto* effect = m_menucat ? static_cast<QGraphicsOpacityEffect*>(m_menucat->graphicsEffect()) : nullptr;
    if (!effect)
        return;
    for (QPropertyAnimation* running : effect->findChildren<QPropertyAnimation*>())
        running->stop();
    if (!animated) {
        effect->setOpacity(opacity);
        return;
    }
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kMenuFadeMs);
    fade->setStartValue(effect->opacity());
    fade->setEndValue(opacity);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ThreadListVC::clickNavTitleButton() {
    if (!m_menucat)
        return;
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

void ThreadListVC::clickCatButton(int tag) {
    ProgressHud::dismiss();
    hideMenuNow();
    for (const SortEntry& entry : kSortEntries) {
        if (entry.tag != tag)
            continue;
        if (m_titlevc)
            m_titlevc->setText(QString::fromUtf8(entry.text));
        m_readtype = QString::fromLatin1(entry.readtype);
        m_page = 1;
        getThreadList();
        return;
    }
}

void ThreadListVC::getThreadList() {
    load(Load::Page);
}

void ThreadListVC::updateTableRows() {
    ++m_page;
    getThreadList();
}

void ThreadListVC::refresh() {
    hideMenuNow();
    m_page = 1;
    load(Load::Refresh);
}

bool ThreadListVC::hasUsableFid() const {
    return !m_fid.isNull() && json::integerOfText(m_fid) > 0;
}

void ThreadListVC::load(Load kind) {
    if (!hasUsableFid()) {
        alert(kBadFid);
        // The control comes to rest so the list can be pulled again.
        if (kind == Load::Refresh)
            failures::endRefresh(m_refresh);
        return;
    }

    portal::Query query;
    query.add(QStringLiteral("fid"), m_fid)
        .addOrNull(QStringLiteral("fup"), m_fup)
        .add(QStringLiteral("page"), qint64(m_page))
        .addOrNull(QStringLiteral("type"), m_readtype);
    portal::RequestForm form;
    if (kind != Load::Refresh)
        form.addLoginParams(BaseAccount::getInstance());
    if (kind == Load::Page)
        form.addClientParams();
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("readtid"), query);
    request.form = form.fields();

    if (kind != Load::Page || m_page <= 1)
        ++m_generation;
    const quint64 generation = m_generation;
    const int sentPage = m_page;
    // A reply older than the last load that replaced the list is dropped; the newer load owns the HUD.
    portal::sendWithHud(
        request, this,
        [this, kind, generation](const QJsonValue& reply) {
            if (generation != m_generation) {
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            applyReply(kind, reply, generation);
        },
        [this, kind, generation, sentPage](const portal::Failure& failure) {
            if (generation != m_generation) {
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            applyFailure(kind, sentPage, failure);
        });
}

void ThreadListVC::applyReply(Load kind, const QJsonValue& reply, quint64 generation) {
    const bool refused = portal::plugin::statusValue(reply) < 1;
    // A refresh takes what comes, whatever the status.
    if (refused && kind != Load::Refresh) {
        ProgressHud::dismiss();
        const QString msg = portal::plugin::msg(reply);
        alert(msg.isEmpty() ? failures::kNoData : msg);
        if (kind == Load::Page) {
            m_detached = true;
            m_table->setDataSource(nullptr);
            m_table->setDelegate(nullptr);
        }
        return;
    }
    if (kind == Load::First)
        platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
    m_loader->submit(portal::plugin::activities(reply), ThreadListItem::Source::Thread,
                     [this, kind, generation](const QList<ThreadListItem>& items) {
                         if (generation != m_generation) {
                             if (kind == Load::Refresh)
                                 failures::endRefresh(m_refresh);
                             return;
                         }
                         showItems(kind, items);
                     });
}

void ThreadListVC::showItems(Load kind, const QList<ThreadListItem>& items) {
    switch (kind) {
    case Load::First:
        m_list = items;
        ProgressHud::dismiss();
        attachTable();
        if (!m_footerBuilt) {
            m_footerBuilt = true;
            m_table->setTableFooterView(ThreadListCell::loadMoreFooter(this, [this] { updateTableRows(); }));
        }
        m_table->reloadData();
        return;
    case Load::Page:
        // Past the last page the list comes back empty, and so does the table.
        if (!items.isEmpty() && m_page > 1)
            m_list.append(items);
        else
            m_list = items;
        ProgressHud::dismiss();
        m_table->reloadData();
        return;
    case Load::Refresh:
        m_list = items;
        failures::endRefresh(m_refresh);
        ProgressHud::dismiss();
        m_table->reloadData();
        return;
    }
}

void ThreadListVC::applyFailure(Load kind, int sentPage, const portal::Failure& failure) {
    switch (kind) {
    case Load::First:
        platform::log::line(QStringLiteral("return error: ") + failure.error.message);
        platform::log::line(QStringLiteral("return json: ") + platform::log::describe(failure.json));
        ProgressHud::dismiss();
        showerrors();
        return;
    case Load::Page:
        failures::showLoadMoreWarning(this);
        // The page that failed is asked for again by the next "查看更多".
        if (sentPage > 1 && m_page == sentPage)
            m_page = sentPage - 1;
        return;
    case Load::Refresh:
        failures::showRefreshFailure();
        failures::endRefresh(m_refresh);
        return;
    }
}

void ThreadListVC::attachTable() {
    if (m_detached)
        return;
    m_table->setDataSource(this);
    m_table->setDelegate(this);
}

void ThreadListVC::showerrors() {
    failures::showErrorBanner(this, failures::ErrorBanner::ThreadList);
}

void ThreadListVC::alert(const QString& message) {
    platform::AlertView::alert(message);
}

void ThreadListVC::gotoUserhome(int row) {
    if (row < 0 || row >= m_list.size())
        return;
    const ThreadListItem& item = m_list.at(row);
    auto* page = new MyVC;
    page->setUid(item.authorid);
    page->setTargetusername(item.author);
    page->setTitle(QStringLiteral("查看%1的信息").arg(item.author));
    navigation::push(this, page, navigation::BackItem::None);
}

void ThreadListVC::postThread() {
    // A new thread in this board; whether someone is logged in is the composer's concern.
    auto* composer = new ThreadPostVC;
    composer->setTitle(QStringLiteral("发贴"));
    composer->setFid(fid());
    navigation::push(this, composer, navigation::BackItem::None);
}

int ThreadListVC::numberOfRows(TableView*, int) {
    return int(m_list.size());
}

platform::TableViewCell* ThreadListVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    auto* cell = static_cast<ThreadListCell*>(table->dequeueReusableCell(ThreadListCell::kReuseIdentifier));
    if (!cell) {
        cell = new ThreadListCell;
        // Connected once per cell: a reused cell keeps this one connection.
        connect(cell, &ThreadListCell::showUserinfoTapped, this, &ThreadListVC::gotoUserhome);
    }
    table->setSeparatorColor(Qt::transparent);
    const bool known = indexPath.row >= 0 && indexPath.row < m_list.size();
    cell->fill(known ? m_list.at(indexPath.row) : ThreadListItem(), indexPath.row, ThreadListCellStyle::threadList());
    return cell;
}

qreal ThreadListVC::heightForRow(TableView*, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_list.size())
        return 0;
    return ThreadListCell::rowHeight(m_list.at(indexPath.row), ThreadListCellStyle::threadList());
}

void ThreadListVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_list.size())
        return;
    table->deselectRow(indexPath);
    const ThreadListItem& item = m_list.at(indexPath.row);
    navigation::prepareToPush(this, navigation::BackItem::WithTintBelow7);
    hideMenuNow();
    auto* reader = new ThreadDetailVC;
    reader->setTitle(item.title);
    reader->setTid(item.id);
    reader->setFid(m_fid);
    navigation::push(this, reader, navigation::BackItem::None);
}
