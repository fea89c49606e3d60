/*
 * Shows one deal by id. viewDidLoad() makes an empty table, checks the id and fetches the deal.
 * showDeal() stores the reply and builds a header with the title and picture. It then marks the
 * screen loaded and attaches itself as the table's source. Until then numberOfRows() and the
 * section header give nothing. The three rows come from TgDetailCell, the price header carries a
 * buy button that opens the order form, and the description row opens the description page.
 */
#include "app/groupbuy/TgDetailVC.h"

#include <QLabel>
#include <QResizeEvent>

#include "app/groupbuy/TgBuyVC.h"
#include "app/groupbuy/TgDetailCell.h"
#include "app/groupbuy/TgInfoVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/Money.h"
#include "core/Request.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/TextMeasurer.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"
#include "platform/views/StretchedImageView.h"

namespace json = platform::json;
using platform::IndexPath;
using platform::ProgressHud;

namespace {

const platform::EdgeInsets kBackgroundCaps{10, 0, 3, 0};
const platform::EdgeInsets kButtonCaps{20, 15, 25, 15};
// The price strip's height, shared by heightForHeader() and the strip's own frame.
constexpr int kSectionHeaderHeight = 60;

// Row order is the table's row order, and RowCount (3) is the number of rows shown once loaded.
enum Row { TimeAndSales, DescriptionLink, PaymentHint, RowCount };

} // namespace

TgDetailVC::TgDetailVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgDetailVC"));
    tg::setScreenBackground(this);
}

TgDetailVC::~TgDetailVC() = default;

bool TgDetailVC::isUsableTid(const QString& tid) {
    // An empty id is refused; any other must read as an integer above zero, so "0" is refused and
    // "42" accepted.
    return !tid.isEmpty() && json::integerOfText(tid) > 0;
}

void TgDetailVC::viewDidLoad() {
    m_table = new platform::TableView(platform::TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("TgTable"));
    m_table->setBackgroundColor(Qt::transparent);
    m_table->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    m_table->setGeometry(rect());
    m_table->show();
    // The deal is reset on each load of the view, before any reply can fill it.
    m_info = TgDealDetail();

    if (!isUsableTid(m_tid)) {
        // A bad id shows an alert and sends no request, leaving the table empty.
        platform::AlertView::alert(QStringLiteral("参数错误"));
        return;
    }
    load();
}

void TgDetailVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

void TgDetailVC::load() {
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path =
        portal::endpoint::groupBuy(QStringLiteral("team.php"), portal::Query().add(QStringLiteral("id"), m_tid));
    request.form = portal::RequestForm().addClientParams().fields();
    platform::log::line(QStringLiteral("post url:") + request.path);

    portal::sendWithHud(
        request, this,
        [this](const QJsonValue& reply) {
            platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
            const QJsonValue deal = portal::groupbuy::data(reply);
            // A refusal or a reply without a deal offers nothing to buy.
            if (portal::groupbuy::error(reply) == QLatin1String("1") || !deal.isObject()) {
                showRefusal(portal::groupbuy::failureMessage(reply));
                return;
            }
            // Only a usable deal reaches showDeal(), which dismisses the HUD itself.
            showDeal(TgDealDetail::fromJson(deal));
        },
        [this](const portal::Failure& failure) {
            showRefusal(failures::messageOrFallback(failure, failures::kNoData));
        });
}

void TgDetailVC::showRefusal(const QString& message) {
    // An empty refusal message falls back to the no-data text.
    ProgressHud::showError(failures::textOr(message, failures::kNoData));
}

void TgDetailVC::showDeal(const TgDealDetail& deal) {
    m_info = deal;
    m_loaded = true;

    const QString& title = m_info.title;
    // The title is measured at 280 wide in the 18-point font, the same as its label, so the header
    // grows with it.
    const int h = platform::TextMeasurer::heightForText(title, platform::systemFont(18), 280);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("dealHeader"));
    // 20 above the title, the title's height, a 10 gap, a 160-high picture and 16 below: a 44-high
    // title gives a 250-high header.
    header->resize(320, h + 206);
    auto* background = new platform::StretchedImageView(QStringLiteral("table_bg_w.png"), kBackgroundCaps, header);
    background->setGeometry(0, 0, 320, h + 206);
    background->setFallbackColor(Qt::white);
    QLabel* titleLabel = platform::makeLabel(header, QStringLiteral("dealTitle"), platform::systemFont(18));
    titleLabel->setGeometry(20, 20, 280, h);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    titleLabel->setText(title);
    auto* picture = new platform::ImageView(header);
    picture->setObjectName(QStringLiteral("dealPicture"));
    picture->setGeometry(20, 30 + h, 280, 160);
    const QString& image = m_info.image;
    // Without an image name only the placeholder shows; otherwise the placeholder stays until the
    // picture arrives.
    if (image.isEmpty())
        picture->setPlaceholder(QStringLiteral("noavatar72.png"));
    else
        picture->setImageWithUrl(portal::endpoint::dealPicture(image), QStringLiteral("noavatar72.png"));
    m_table->setTableHeaderView(header);

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("dealFooter"));
    footer->resize(320, 20);
    m_table->setTableFooterView(footer);

    ProgressHud::dismiss();
    // The table gets its delegate and data source only once a deal is stored, and reloadData()
    // then asks for the three rows.
    m_table->setDelegate(this);
    m_table->setDataSource(this);
    m_table->reloadData();
}

int TgDetailVC::numberOfRows(platform::TableView*, int) {
    // 0 rows until showDeal() runs, so a failed or refused load leaves the table empty.
    return m_loaded ? RowCount : 0;
}

platform::TableViewCell* TgDetailVC::cellForRow(platform::TableView* table, const IndexPath& indexPath) {
    // The cast relies on only TgDetailCells being queued under this identifier.
    auto* cell = static_cast<TgDetailCell*>(table->dequeueReusableCell(TgDetailCell::kReuseIdentifier));
    if (!cell)
        cell = new TgDetailCell;
    switch (indexPath.row) {
    case TimeAndSales:
        cell->showTimeAndSales(m_info.end_date, m_info.now_number, m_info.notice);
        break;
    case DescriptionLink:
        cell->showDescriptionLink();
        break;
    // The payment hint, and any row index past it.
    default:
        cell->showPaymentHint();
        break;
    }
    return cell;
}

qreal TgDetailVC::heightForRow(platform::TableView*, const IndexPath& indexPath) {
    // Row 0 grows with the notice; the link and hint rows are a fixed 60.
    switch (indexPath.row) {
    case TimeAndSales:
        return TgDetailCell::timeAndSalesHeight(m_info.notice);
    case DescriptionLink:
        return TgDetailCell::kLinkRowHeight;
    default:
        return TgDetailCell::kHintRowHeight;
    }
}

qreal TgDetailVC::heightForHeader(platform::TableView*, int) {
    // No header space until the deal is loaded, matching viewForHeader() returning null.
    return m_loaded ? kSectionHeaderHeight : 0;
}

QWidget* TgDetailVC::viewForHeader(platform::TableView*, int) {
    if (!m_loaded)
        return nullptr;
    // A new strip is built each time the table asks, showing the current deal's prices.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("priceHeader"));
    view->resize(320, kSectionHeaderHeight);
    auto* background =
        new platform::StretchedImageView(QStringLiteral("table_detailcellbg_w.png"), kBackgroundCaps, view);
    background->setGeometry(0, 0, 320, kSectionHeaderHeight);
    background->setFallbackColor(Qt::white);

    QLabel* price = platform::makeLabel(view, QStringLiteral("team_price"), platform::systemFont(22),
                                        QColor::fromRgbF(1.0f, 0.5f, 0.0f));
    price->setGeometry(20, 10, 140, 24);
    price->setText(QStringLiteral("¥") + m_info.team_price);
    QLabel* value = platform::makeLabel(view, QStringLiteral("market_price"), platform::systemFont(14),
                                        QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    value->setGeometry(20, 34, 100, 21);
    value->setText(QStringLiteral("价值 ¥") + m_info.market_price);
    // A thin grey line drawn across the market price label, so it reads as struck through.
    auto* strike = new QWidget(view);
    strike->setObjectName(QStringLiteral("marketPriceStrike"));
    strike->setGeometry(18, 45, 90, 1);
    strike->setAutoFillBackground(true);
    QPalette palette = strike->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.6f));
    strike->setPalette(palette);

    auto* buy = new tg::ImageButton(QStringLiteral("购买"), QStringLiteral("btn_bg_o.png"), kButtonCaps, view);
    buy->setObjectName(QStringLiteral("buyButton"));
    buy->setTag(89);
    buy->setGeometry(180, 10, 120, 40);
    // The buy button opens the order form; clickBuyBtn() ignores taps until the deal is loaded.
    connect(buy, &QPushButton::clicked, this, &TgDetailVC::clickBuyBtn);
    return view;
}

void TgDetailVC::didSelectRow(platform::TableView* table, const IndexPath& indexPath) {
    platform::log::line(QStringLiteral("abcd:%1").arg(table->rectForRow(indexPath).top(), 0, 'f', 6));
    // The back item is prepared on every tap, though only the description row pushes a screen.
    navigation::prepareToPush(this, navigation::BackItem::WithoutTint);
    if (indexPath.row != DescriptionLink)
        return;
    auto* page = new TgInfoVC;
    // The description page gets the deal's detail field as loaded.
    page->setInfo(m_info.detail);
    page->setTitle(QStringLiteral("团购详细介绍"));
    navigation::push(this, page, navigation::BackItem::None);
}

void TgDetailVC::clickBuyBtn() {
    if (!m_loaded)
        return;
    auto* form = new TgBuyVC;
    form->setTid(m_tid);
    form->setTitle(QStringLiteral("提交订单"));
    // A team price that does not parse as money gives the order form a unit price of 0.
    form->setPriceCents(money::toCents(m_info.team_price).value_or(0));
    // The deal's limits are narrowed to int for the form's setters.
    form->setMax_number(static_cast<int>(m_info.max_number));
    form->setMin_number(static_cast<int>(m_info.min_number));
    form->setProtitle(m_info.title);
    navigation::push(this, form, navigation::BackItem::WithoutTint);
}
