/*
 * Builds and places one row of the deal list. The constructor makes every part once.
 * layoutForTitleHeight then stacks them below a title of the given height, and rowHeight, title
 * height plus 294, is the matching row height. setPrices and layoutForTitleHeight both end in
 * layoutPrices, which reads the picture's and the buy button's current geometry. That is why the
 * prices can only be placed after those two.
 */
#include "app/groupbuy/TgListCell.h"

#include <QLabel>
#include <QPushButton>

#include "common/AppColors.h"
#include "common/RowCard.h"
#include "platform/views/ImageView.h"
#include "platform/views/Images.h"
#include "platform/views/Labels.h"

namespace {

// The price labels: their usual type, the smallest they shrink to, and where they stand.
constexpr int kTeamPriceSize = 22;
constexpr int kMarketPriceSize = 13;
constexpr int kSmallestTeamPriceSize = 14;
constexpr int kSmallestMarketPriceSize = 10;
constexpr int kTeamPriceX = 20;
constexpr int kTeamPriceWidth = 100;
constexpr int kMarketPriceX = 130;
constexpr int kMarketPriceWidth = 80;
constexpr int kPriceGap = 8;

// An image view showing the named picture as its placeholder; the strike line and the footer icons
// are made this way.
platform::ImageView* makeIcon(QWidget* parent, const QString& name, const QString& imageName) {
    auto* icon = new platform::ImageView(parent);
    icon->setObjectName(name);
    icon->setPlaceholder(imageName);
    return icon;
}

} // namespace

TgListCell::TgListCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    // The row draws its own labels, so the plain cell's text label would only overlap them.
    textLabel()->hide();
    rowcard::apply(this);

    QWidget* content = contentView();
    m_title = platform::makeLabel(content, QStringLiteral("title"), platform::systemFont(15), QColor(0x33, 0x33, 0x33));
    // The title uses the same 15-pixel font that titleHeight measures with, so the measured height
    // and the wrapped label agree.
    m_title->setFont(titleFont());
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_productpic = new platform::ImageView(content);
    m_productpic->setObjectName(QStringLiteral("productpic"));
    m_productpic->setContentMode(platform::ImageView::ContentMode::AspectFill);

    m_teamPrice = new platform::ElidedLabel(content);
    platform::styleLabel(m_teamPrice, QStringLiteral("team_price"), platform::systemFont(kTeamPriceSize, true),
                         appcolors::appOrange());
    m_marketPrice = new platform::ElidedLabel(content);
    platform::styleLabel(m_marketPrice, QStringLiteral("market_price"), platform::systemFont(kMarketPriceSize),
                         QColor(0x99, 0x99, 0x99));
    // One strike line per row, made with the row, so a reused row never gains a second one.
    m_strikeLine = makeIcon(content, QStringLiteral("strikeLine"), QStringLiteral("line_lighgray_h.png"));
    if (platform::ImageView::imageNamed(QStringLiteral("line_lighgray_h.png")).isNull()) {
        // The price stays struck through without the line picture.
        QImage grey(1, 1, QImage::Format_RGB32);
        grey.fill(QColor(0xaa, 0xaa, 0xaa));
        m_strikeLine->setPlaceholder(grey);
    }

    m_buybtn = new QPushButton(QStringLiteral("立即购买"), content);
    m_buybtn->setObjectName(QStringLiteral("buybtn"));
    m_buybtn->setCursor(Qt::PointingHandCursor);
    m_buybtn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                           " border-radius: 4px; font-size: 16px; font-weight: bold; }"
                                           "QPushButton:pressed { background: %2; }")
                                .arg(appcolors::appOrange().name(), appcolors::appOrange().darker(120).name()));

    m_footerbar = new QWidget(content);
    m_footerbar->setObjectName(QStringLiteral("footerbar"));
    // The footer icons are not kept; their geometry is relative to the footer bar, not the content
    // view.
    makeIcon(m_footerbar, QStringLiteral("endDateIcon"), QStringLiteral("icon_lasttime.png"))
        ->setGeometry(10, 12, 16, 16);
    m_endDate = platform::makeLabel(m_footerbar, QStringLiteral("end_date"), platform::systemFont(12),
                                    QColor(0x88, 0x88, 0x88));
    m_endDate->setGeometry(29, 9, 140, 21);
    makeIcon(m_footerbar, QStringLiteral("buyersIcon"), QStringLiteral("icon_buynum.png"))
        ->setGeometry(200, 12, 16, 16);
    m_currentPoint = platform::makeLabel(m_footerbar, QStringLiteral("current_point"), platform::systemFont(12),
                                         QColor(0x88, 0x88, 0x88));
    m_currentPoint->setGeometry(220, 9, 80, 21);

    // Gives every part a place for an empty title, so layoutPrices has picture and button geometry
    // to read before the list lays the row out.
    layoutForTitleHeight(0);
}

TgListCell::~TgListCell() = default;

QFont TgListCell::titleFont() {
    QFont font;
    font.setPixelSize(15);
    return font;
}

int TgListCell::titleHeight(const QString& title) {
    if (title.isNull())
        return 0;
    return rowcard::textHeight(title, titleFont(), kTitleWidth);
}

int TgListCell::rowHeight(const QString& title) {
    return titleHeight(title) + kHeightBesidesTitle;
}

void TgListCell::layoutForTitleHeight(int h) {
    m_title->setGeometry(20, 20, kTitleWidth, h);
    // Worked example for h = 40: title 20..60, picture from y 70, p = 230, button at y 240 with
    // bottom() 279, footer from y 290. The footer ends at h + 290, which leaves 4 points inside
    // the row's h + 294.
    const int titleBottom = 20 + h;
    m_productpic->setGeometry(20, titleBottom + 10, 280, 160);
    const int p = titleBottom + 10 + 160; // the picture's bottom: h + 190
    m_buybtn->setGeometry(210, p + 10, 90, 40);
    m_footerbar->setGeometry(9, m_buybtn->geometry().bottom() + 1 + 10, 303, 40);
    layoutPrices();
}

void TgListCell::setPrices(const QString& teamPrice, const QString& marketPrice) {
    m_teamPrice->setText(teamPrice);
    m_marketPrice->setText(marketPrice);
    layoutPrices();
}

void TgListCell::layoutPrices() {
    // Picture bottom plus one, h + 190 after layoutForTitleHeight(h); the price labels sit a fixed
    // distance below it.
    const int p = m_productpic->geometry().bottom() + 1;
    const int end = m_buybtn->geometry().left(); // the labels stay left of the buy button
    const auto widthOf = [](const QFont& font, const QString& text) {
        return text.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text) + 1;
    };
    QFont team = m_teamPrice->font();
    QFont market = m_marketPrice->font();
    // Each pass starts again from the usual sizes, so a shrink made for one long price does not
    // carry over to the next.
    team.setPixelSize(kTeamPriceSize);
    market.setPixelSize(kMarketPriceSize);
    int teamWidth = 0;
    int marketWidth = 0;
    int marketX = kMarketPriceX;
    // Smaller type, the group price first, until both amounts stand whole beside each other.
    for (;;) {
        teamWidth = widthOf(team, m_teamPrice->text());
        marketWidth = widthOf(market, m_marketPrice->text());
        marketX = std::max(kMarketPriceX, kTeamPriceX + teamWidth + kPriceGap);
        // With the button at x 210, the market price must end by x 206. A 60-point group price
        // leaves marketX at 130, and the market text may then be 76 wide. A 110-point one pushes
        // marketX to 138, leaving only 68.
        if (marketX + marketWidth <= end - kPriceGap / 2)
            break;
        if (team.pixelSize() > kSmallestTeamPriceSize)
            team.setPixelSize(team.pixelSize() - 1);
        else if (market.pixelSize() > kSmallestMarketPriceSize)
            market.setPixelSize(market.pixelSize() - 1);
        else
            break; // no real price is this long: the market price then ends in "…"
    }
    m_teamPrice->setFont(team);
    m_marketPrice->setFont(market);
    // The group label is at least its text's width. Otherwise it runs up to 8 points short of the
    // market price, with 100 as the most; for marketX 130 that is 100.
    const int teamLabelWidth = std::max(teamWidth, std::min(kTeamPriceWidth, marketX - kPriceGap - kTeamPriceX));
    const int marketRoom = std::max(0, end - marketX);
    // The market label is at least 80 wide but never passes the button; a text still too wide is
    // elided by the label itself.
    const int marketLabelWidth = std::min(std::max(marketWidth, kMarketPriceWidth), marketRoom);
    m_teamPrice->setGeometry(kTeamPriceX, p + 20, teamLabelWidth, 30);
    m_marketPrice->setGeometry(marketX, p + 28, marketLabelWidth, 21);
    // The strike line runs through the whole market price, 4 points past each end.
    const int struck = std::min(marketWidth, marketLabelWidth);
    // The line sits at p + 39, near the vertical middle of the market label at p + 28, 21 high. An
    // empty market price gives the fixed width 66.
    m_strikeLine->setGeometry(marketX - 4, p + 39, struck > 0 ? struck + 8 : 66, 1);
}
