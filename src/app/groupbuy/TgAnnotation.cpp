/*
 * Turns a deal's two shop-position texts into a pin position and works out which text holds the
 * latitude. degrees() parses and bounds one value, and positionOf() applies one axis reading to a
 * deal. axesFor() scores both readings by summing each shop's distance from the map's centre. The
 * constructor only stores what the pin reports.
 */
#include "app/groupbuy/TgAnnotation.h"

#include <cmath>

namespace {

// Rejects text that does not parse, is infinite or NaN, is exactly 0, or lies beyond ±limit. For
// example, "116.4" passes as a longitude (limit 180) but fails as a latitude (limit 90).
std::optional<double> degrees(const QString& text, double limit) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value == 0 || std::abs(value) > limit)
        return std::nullopt;
    return value;
}

// Degrees from `centre` on the map's plane, the longitude taken the short way round.
double distance(const platform::Coordinate& at, const platform::Coordinate& centre) {
    const double latitude = at.latitude - centre.latitude;
    // fmod folds differences of a whole turn or more. Past 180 the other way round is shorter:
    // centre -179 and shop 179 differ by 358, which becomes 2.
    double longitude = std::fmod(std::abs(at.longitude - centre.longitude), 360.0);
    if (longitude > 180)
        longitude = 360 - longitude;
    return std::hypot(latitude, longitude);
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

std::optional<platform::Coordinate> TgAnnotation::positionOf(const TgDeal& deal, Axes axes) {
    const bool longIsLatitude = axes == Axes::LongIsLatitude;
    const std::optional<double> latitude = degrees(longIsLatitude ? deal.shop_long : deal.shop_lat, 90);
    const std::optional<double> longitude = degrees(longIsLatitude ? deal.shop_lat : deal.shop_long, 180);
    if (!latitude || !longitude)
        return std::nullopt;
    return platform::Coordinate{*latitude, *longitude};
}

TgAnnotation::Axes TgAnnotation::axesFor(const QList<TgDeal>& deals, const platform::Coordinate& centre) {
    // Farther than any two places on the globe.
    constexpr double kNowhere = 1000;
    double longIsLatitude = 0;
    double longIsLongitude = 0;
    for (const TgDeal& deal : deals) {
        const std::optional<platform::Coordinate> a = positionOf(deal, Axes::LongIsLatitude);
        const std::optional<platform::Coordinate> b = positionOf(deal, Axes::LongIsLongitude);
        // A deal without a place under either reading says nothing about the axes.
        if (!a && !b)
            continue;
        // A reading that puts this shop off the globe adds 1000, which is more than any real
        // distance can add, so that reading loses.
        longIsLatitude += a ? distance(*a, centre) : kNowhere;
        longIsLongitude += b ? distance(*b, centre) : kNowhere;
    }
    // An empty list, or one where no deal places under either reading, leaves both sums at 0 and
    // picks LongIsLatitude.
    return longIsLongitude < longIsLatitude ? Axes::LongIsLongitude : Axes::LongIsLatitude;
}

QString TgAnnotation::subtitleOf(const TgDeal& deal) {
    return QStringLiteral("原价:%1,团购价:%2").arg(deal.market_price, deal.team_price);
}
