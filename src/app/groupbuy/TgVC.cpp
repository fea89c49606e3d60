/*
 * Runs the group-buy deal list. A PagedList without pages sends mobile.php with the gid, area and
 * sid filter, and each reply replaces the deals as well as the area and category lists kept for
 * the pickers. The navigation bar is rebuilt on every appearance; its area button, category title
 * and map button push a picker or the map with the data of the last reply. The pickers answer
 * through setSelecArea and setSelecCat, which set the filter, pop back to this screen and reload.
 * A tapped row or its buy button opens the deal's detail.
 */
#include "app/groupbuy/TgVC.h"

#include <QJsonValue>
#include <QLabel>
#include <QPushButton>

#include "app/groupbuy/TgDetailVC.h"
#include "app/groupbuy/TgListCell.h"
#include "app/groupbuy/TgMapVC.h"
#include "app/groupbuy/TgSelectAreaVC.h"
#include "app/groupbuy/TgSelectCatVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/Request.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/services/Json.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/ImageView.h"

namespace json = platform::json;
using Load = PagedListCore::Load;

namespace {

// The category name keeps this far from each side of its label, so the arrow at the label's right end
// (x 96 of 100) stays clear of the text.
constexpr int kCategoryArrowClearance = 6;

// What shows around the deal cards.
const QColor kListBackground(0xeb, 0xeb, 0xeb);

// "%@元": the price as the server sent it; nothing at all when it sent none.
QString priceText(const QString& price) {
    // An empty price gives empty text rather than a lone "元".
    if (price.isEmpty())
        return {};
    return price + QStringLiteral("元");
}

// A flat, transparent, borderless button laid over labels that are already drawn, so only its
// click area counts.
QPushButton* clearButton(QWidget* parent, const QString& name, const QRect& frame) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(frame);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    return button;
}

} // namespace

TgVC::TgVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("TgTable"),
                    .background = kListBackground,
                    .pages = false,
                    .emptiesWhileLoading = true,
                    // A deal tapped stays lit while its detail is open and after.
                    .keepsSelection = true}) {
    setObjectName(QStringLiteral("TgVC"));
    // The page number is ignored: with pages off, each load asks for the whole list of the current
    // filter.
    m_list.setRequest([this](Load load, int) { return request(load); });
    m_list.setRows([this](Load, const QJsonValue& reply) { return takeReply(reply); });
    // A load of the filter that finds no deals says so; a pull that finds none does not.
    m_list.setOnLoaded([this](Load load) {
        // Refresh is the pull, so an empty list after a pull shows no banner, while the first load
        // or a filter change does.
        if (load != Load::Refresh && m_list.rows().isEmpty())
            showerrors();
    });
    m_list
        .setCells<TgListCell>([](TgListCell& cell, const TgDeal& deal, int) {
            cell.title()->setText(deal.title);
            cell.layoutForTitleHeight(TgListCell::titleHeight(deal.title));
            cell.productpic()->setImageWithUrl(QUrl(deal.large_image_url), QStringLiteral("noavatar72.png"));
            cell.setPrices(priceText(deal.team_price), priceText(deal.market_price));
            // The id is stored as its integer value; gotoTgDetail turns that number back into
            // text, so the detail gets QString::number of the value and not the id text the server
            // sent.
            cell.buybtn()->setProperty("tag", json::integerOfText(deal.id));
            cell.end_date()->setText(deal.end_date);
            cell.current_point()->setText(deal.current_point.isEmpty() ? QString()
                                                                       : deal.current_point + QStringLiteral("人购买"));
        })
        .onNewCell([this](TgListCell& cell) {
            QPushButton* buy = cell.buybtn();
            // Connected once per new cell, but the tag is read at click time, so a reused cell
            // opens the deal it shows now.
            connect(buy, &QPushButton::clicked, this, [this, buy] { gotoTgDetail(buy->property("tag").toLongLong()); });
        });
    // The height follows the title, matching the layout the cell gets from titleHeight above.
    m_list.setRowHeight([](const TgDeal& deal, int) { return TgListCell::rowHeight(deal.title); });
    m_list.setOnSelect([this](const TgDeal& deal, int) { openDeal(deal.id); });
}

TgVC::~TgVC() = default;

void TgVC::viewDidLoad() {
    // The first load always runs with every filter at "0", whatever was set before the screen
    // loaded.
    m_gid = m_sid = m_area = QStringLiteral("0");
    m_list.loadFirst();
    showtips();
}

void TgVC::viewWillAppear(bool animated) {
    // Rebuilt on each appearance, so the area name chosen in the picker shows when this screen
    // comes back.
    Screen::viewWillAppear(animated);
    rebuildNavigationBar();
}

void TgVC::rebuildNavigationBar() {
    // The button reads "区域" until an area has been chosen.
    auto* areaButton =
        new platform::BarButtonItem(m_areaname.isEmpty() ? QStringLiteral("区域") : m_areaname, [this] { tgMore(); });
    areaButton->setObjectName(QStringLiteral("editrButton"));
    navigationItem().setRightItem(areaButton);

    auto* titleView = new QWidget;
    titleView->setObjectName(QStringLiteral("dealListTitleView"));
    titleView->setFixedSize(170, 44);
    titleView->setAttribute(Qt::WA_TranslucentBackground);
    // m_t always points to the label of the newest title view; showCategoryName writes only to
    // that one.
    m_t = new platform::ElidedLabel(titleView);
    navigation::titleLabel(titleView, QStringLiteral("t"), 20, QString(), m_t);
    // The category label covers x 0 to 100, the map label 120 to 170; the arrow at x 96 overlaps
    // the label's right edge, which is why the margins keep the text off it.
    m_t->setGeometry(0, 4, 100, 40);
    // A long name ends in "…" before the arrow, and stays centred on the button.
    m_t->setContentsMargins(kCategoryArrowClearance, 0, kCategoryArrowClearance, 0);
    showCategoryName();
    navigation::titleLabel(titleView, QStringLiteral("mapLabel"), 18, QStringLiteral("地图"))
        ->setGeometry(120, 4, 50, 40);
    QPushButton* mapButton = clearButton(titleView, QStringLiteral("mapButton"), QRect(120, 0, 50, 44));
    connect(mapButton, &QPushButton::clicked, this, &TgVC::clickMapButton);
    auto* arrow = new platform::ImageView(titleView);
    arrow->setObjectName(QStringLiteral("categoryArrow"));
    arrow->setPlaceholder(QStringLiteral("icon_btntitlemore.png"));
    arrow->setGeometry(96, 21, 12, 7);
    // Created after the label and the arrow, so as the later sibling it sits above them and takes
    // the taps over the whole category area.
    QPushButton* categoryButton = clearButton(titleView, QStringLiteral("categoryButton"), QRect(0, 4, 100, 40));
    connect(categoryButton, &QPushButton::clicked, this, &TgVC::clickNavTitleButton);
    navigationItem().setTitleView(titleView);
}

void TgVC::showCategoryName() {
    if (m_t)
        m_t->setText(m_catname.isEmpty() ? QStringLiteral("分类") : m_catname);
}

std::optional<portal::Request> TgVC::request(Load load) {
    // A load of the filter starts the pickers' records afresh; a pull keeps them.
    if (load != Load::Refresh) {
        // The pickers' lists are emptied at the start of a filter load, so a picker opened before
        // the reply arrives gets no areas or categories from the old filter.
        m_arealist.clear();
        m_catlist.clear();
    }
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path = portal::endpoint::groupBuy(QStringLiteral("mobile.php"), portal::Query()
                                                                                .add(QStringLiteral("gid"), m_gid)
                                                                                .add(QStringLiteral("area"), m_area)
                                                                                .add(QStringLiteral("sid"), m_sid));
    if (load != Load::Refresh) {
        // Only a load of the filter sends the form; a Refresh request goes out with none.
        request.form = portal::RequestForm().addStoredLoginParams().addClientParams().fields();
    }
    return request;
}

QList<TgDeal> TgVC::takeReply(const QJsonValue& reply) {
    const QJsonValue payload = portal::groupbuy::data(reply);
    // Every reply, a pull included, replaces the pickers' areas and categories with what this
    // filter returned; a missing key gives whatever listFromJson makes of it.
    m_arealist = TgArea::listFromJson(json::member(payload, QLatin1String("areas")));
    m_catlist = TgCategory::listFromJson(json::member(payload, QLatin1String("cats")));
    return TgDeal::listFromJson(json::member(payload, QLatin1String("teams")));
}

void TgVC::showerrors() {
    failures::showErrorBanner(this, failures::ErrorBanner::DealList);
}

void TgVC::showtips() {
    platform::NotificationBanner::show(
        this, QStringLiteral("团购提示"),
        QStringLiteral("请点击导航条上\"分类\"、\"区域\"等选项可以更精确筛选你喜欢的商品"),
        platform::NotificationBanner::Type::Success, 5.0);
}

void TgVC::tgMore() {
    auto* picker = new TgSelectAreaVC;
    picker->setDelegate(this);
    picker->setList(m_arealist);
    picker->setTitle(QStringLiteral("请选择区域"));
    navigation::push(this, picker, navigation::BackItem::None);
}

void TgVC::clickNavTitleButton() {
    auto* picker = new TgSelectCatVC;
    picker->setDelegate(this);
    picker->setList(m_catlist);
    picker->setTitle(QStringLiteral("请选择分类"));
    navigation::push(this, picker, navigation::BackItem::None);
}

void TgVC::clickMapButton() {
    auto* map = new TgMapVC;
    map->setPlist(m_list.rows());
    map->setTitle(QStringLiteral("地图查看"));
    navigation::push(this, map, navigation::BackItem::None);
}

void TgVC::setSelecArea(const TgArea& area) {
    // The filter changes first, so the bar rebuilt as this screen comes back names the new area.
    m_area = area.id;
    m_areaname = area.name;
    // The area picker pops back animated; the category picker below pops without animation.
    if (platform::NavigationController* stack = navigationController())
        stack->popTo(this, true);
    // Area "-1" is named in the bar but loads nothing.
    if (json::integerOfText(m_area) != -1)
        getList();
}

void TgVC::setSelecCat(const TgCategoryChoice& choice) {
    m_gid = choice.category.id;
    m_sid = choice.subCategory.id;
    // The title shows the sub-category's name, not the category's.
    m_catname = choice.subCategory.name;
    // Updated now as well, so the label already shows the new name while the stack pops back.
    showCategoryName();
    if (platform::NavigationController* stack = navigationController())
        stack->popTo(this, false);
    // Unlike an area, every category choice reloads.
    getList();
}

void TgVC::gotoTgDetail(qint64 tag) {
    // The integer from the button's tag becomes the tid as plain decimal text.
    openDeal(QString::number(tag));
}

void TgVC::openDeal(const QString& tid) {
    auto* detail = new TgDetailVC;
    detail->setTitle(QStringLiteral("团购详情"));
    detail->setTid(tid);
    // The detail keeps a back item without tint, unlike the pickers and the map, which get none.
    navigation::push(this, detail, navigation::BackItem::WithoutTint);
}
