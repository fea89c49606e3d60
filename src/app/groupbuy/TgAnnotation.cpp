#include "app/groupbuy/TgAnnotation.h"

#include <cmath>

namespace {

std::optional<double> degrees(const QString& text, double limit) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value == 0 || std::abs(value) > limit)
        return std::nullopt;
    return value;
}

} // namespace

TgAnnotation::TgAnnotation(const platform::Coordinate& coordinate, const QString& title, const QString& subtitle,
                           const QString& adid, int rowid, QObject* parent)
    : MapAnnotation(parent)
    , m_coordinate(coordinate)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_adid(adid)
    , m_rowid(rowid) {}

std::optional<platform::Coordinate> TgAnnotation::positionOf(const TgDeal& deal) {
    const std::optional<double> latitude = degrees(deal.shop_long, 90);
    const std::optional<double> longitude = degrees(deal.shop_lat, 180);
    if (!latitude || !longitude)
        return std::nullopt;
    return platform::Coordinate{*latitude, *longitude};
}

QString TgAnnotation::subtitleOf(const TgDeal& deal) {
    return QStringLiteral("原价:%1,团购价:%2").arg(deal.market_price, deal.team_price);
}
