#include "app/groupbuy/TgVC.h"

#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/groupbuy/TgDetailVC.h"
#include "app/groupbuy/TgListCell.h"
#include "app/groupbuy/TgMapVC.h"
#include "app/groupbuy/TgSelectAreaVC.h"
#include "app/groupbuy/TgSelectCatVC.h"
#include "common/AppColors.h"
#include "common/BaseAccount.h"
#include "common/FailureDisplay.h"
#include "common/Money.h"
#include "common/Navigation.h"
#include "common/Request.h"
#include "common/sysconfig.h"
#include "platform/services/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/PullToRefresh.h"

namespace json = platform::json;
using platform::IndexPath;
using platform::TableView;

namespace {

// What shows around the deal cards.
const QColor kListBackground(0xeb, 0xeb, 0xeb);

// "12.50元"; nothing at all when the server sent no price.
QString priceText(const QString& price) {
    if (price.isEmpty())
        return {};
    return money::formatText(price) + QStringLiteral("元");
}

QLabel* titleViewLabel(QWidget* parent, const QString& name, const QRect& frame, int pixelSize, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setText(text);
    return label;
}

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
    : Screen(parent) {
    setObjectName(QStringLiteral("TgVC"));
    m_table = new TableView(TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("TgTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

TgVC::~TgVC() {
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

void TgVC::viewDidLoad() {
    m_refresh = new platform::PullToRefresh(m_table);
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refresh(); });
    // The table paints opaquely, so it takes the screen's own background where a clear one would show it.
    m_table->setBackgroundColor(kListBackground);
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setSeparatorColor(Qt::transparent);

    m_gid = m_sid = m_area = QStringLiteral("0");
    getList();
    showtips();
}

void TgVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    rebuildNavigationBar();
}

void TgVC::rebuildNavigationBar() {
    auto* areaButton =
        new platform::BarButtonItem(m_areaname.isEmpty() ? QStringLiteral("区域") : m_areaname, [this] { tgMore(); });
    areaButton->setObjectName(QStringLiteral("editrButton"));
    navigationItem().setRightItem(areaButton);

    auto* titleView = new QWidget;
    titleView->setObjectName(QStringLiteral("dealListTitleView"));
    titleView->setFixedSize(170, 44);
    titleView->setAttribute(Qt::WA_TranslucentBackground);
    m_t = titleViewLabel(titleView, QStringLiteral("t"), QRect(0, 4, 100, 40), 20, QString());
    showCategoryName();
    titleViewLabel(titleView, QStringLiteral("mapLabel"), QRect(120, 4, 50, 40), 18, QStringLiteral("地图"));
    QPushButton* mapButton = clearButton(titleView, QStringLiteral("mapButton"), QRect(120, 0, 50, 44));
    connect(mapButton, &QPushButton::clicked, this, &TgVC::clickMapButton);
    auto* arrow = new platform::ImageView(titleView);
    arrow->setObjectName(QStringLiteral("categoryArrow"));
    arrow->setPlaceholder(QStringLiteral("icon_btntitlemore.png"));
    arrow->setGeometry(96, 21, 12, 7);
    QPushButton* categoryButton = clearButton(titleView, QStringLiteral("categoryButton"), QRect(0, 4, 100, 40));
    connect(categoryButton, &QPushButton::clicked, this, &TgVC::clickNavTitleButton);
    navigationItem().setTitleView(titleView);
}

void TgVC::showCategoryName() {
    if (m_t)
        m_t->setText(m_catname.isEmpty() ? QStringLiteral("分类") : m_catname);
}

void TgVC::getList() {
    load(Load::First);
}

void TgVC::refresh() {
    load(Load::Refresh);
}

void TgVC::load(Load kind) {
    const quint64 generation = ++m_generation;
    m_list.clear();
    if (kind == Load::First) {
        m_arealist.clear();
        m_catlist.clear();
    }
    m_table->reloadData();

    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path = portal::endpoint::groupBuy(QStringLiteral("mobile.php"), portal::Query()
                                                                                .add(QStringLiteral("gid"), m_gid)
                                                                                .add(QStringLiteral("area"), m_area)
                                                                                .add(QStringLiteral("sid"), m_sid));
    if (kind == Load::First) {
        portal::RequestForm form;
        form.set(QStringLiteral("uid"), sysconfig::getUserId());
        form.set(QStringLiteral("username"), sysconfig::getUserName());
        form.set(QStringLiteral("token"), BaseAccount::getInstance().usertoken());
        form.addClientParams();
        request.form = form.fields();
    }

    portal::sendWithHud(
        request, this,
        [this, kind, generation](const QJsonValue& reply) {
            if (generation != m_generation) {
                // A newer load owns the list and the HUD; a pull still comes to rest.
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            takeReply(reply);
            if (kind == Load::Refresh)
                failures::endRefresh(m_refresh);
            platform::ProgressHud::dismiss();
            if (kind == Load::First && m_list.isEmpty())
                showerrors();
            m_table->setDataSource(this);
            m_table->setDelegate(this);
            m_table->reloadData();
        },
        [this, kind, generation](const portal::Failure&) {
            if (generation != m_generation) {
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            if (kind == Load::First) {
                platform::ProgressHud::dismiss();
                return;
            }
            failures::showRefreshFailure();
            // The control comes to rest so the user can pull again.
            failures::endRefresh(m_refresh);
        });
}

void TgVC::takeReply(const QJsonValue& reply) {
    const QJsonValue data = portal::groupbuy::data(reply);
    m_list = TgDeal::listFromJson(json::member(data, QLatin1String("teams")));
    m_arealist = TgArea::listFromJson(json::member(data, QLatin1String("areas")));
    m_catlist = TgCategory::listFromJson(json::member(data, QLatin1String("cats")));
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
    map->setPlist(m_list);
    map->setTitle(QStringLiteral("地图查看"));
    navigation::push(this, map, navigation::BackItem::None);
}

void TgVC::setSelecArea(const TgArea& area) {
    // The filter changes first, so the bar rebuilt as this screen comes back names the new area.
    m_area = area.id;
    m_areaname = area.name;
    if (platform::NavigationController* stack = navigationController())
        stack->popTo(this, true);
    // Area "-1" is named in the bar but loads nothing.
    if (json::integerOfText(m_area) != -1)
        getList();
}

void TgVC::setSelecCat(const TgCategoryChoice& choice) {
    m_gid = choice.category.id;
    m_sid = choice.subCategory.id;
    m_catname = choice.subCategory.name;
    showCategoryName();
    if (platform::NavigationController* stack = navigationController())
        stack->popTo(this, false);
    getList();
}

void TgVC::gotoTgDetail(qint64 tag) {
    openDeal(QString::number(tag));
}

void TgVC::openDeal(const QString& tid) {
    auto* detail = new TgDetailVC;
    detail->setTitle(QStringLiteral("团购详情"));
    detail->setTid(tid);
    navigation::push(this, detail, navigation::BackItem::WithoutTint);
}

int TgVC::numberOfRows(TableView*, int) {
    return int(m_list.size());
}

platform::TableViewCell* TgVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    auto* cell = static_cast<TgListCell*>(table->dequeueReusableCell(TgListCell::kReuseIdentifier));
    if (!cell) {
        cell = new TgListCell;
        QPushButton* buy = cell->buybtn();
        connect(buy, &QPushButton::clicked, this, [this, buy] { gotoTgDetail(buy->property("tag").toLongLong()); });
    }
    const TgDeal& deal = m_list.at(indexPath.row);
    cell->title()->setText(deal.title);
    cell->layoutForTitleHeight(TgListCell::titleHeight(deal.title));
    cell->productpic()->setImageWithUrl(QUrl(deal.large_image_url), QStringLiteral("noavatar72.png"));
    cell->team_price()->setText(priceText(deal.team_price));
    cell->market_price()->setText(priceText(deal.market_price));
    cell->buybtn()->setProperty("tag", json::integerOfText(deal.id));
    cell->end_date()->setText(deal.end_date);
    cell->current_point()->setText(deal.current_point.isEmpty() ? QString()
                                                                : deal.current_point + QStringLiteral("人购买"));
    return cell;
}

qreal TgVC::heightForRow(TableView*, const IndexPath& indexPath) {
    return TgListCell::rowHeight(m_list.at(indexPath.row).title);
}

void TgVC::didSelectRow(TableView*, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_list.size())
        return;
    openDeal(m_list.at(indexPath.row).id);
}
