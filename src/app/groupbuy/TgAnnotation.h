#pragma once

#include <QList>
#include <optional>

#include "core/records/DealRecords.h"
#include "platform/views/MapView.h"

// A deal's pin on the deal map: where the shop stands, the deal's title and prices for the bubble, its id
// and its position in the list the map was given.
class TgAnnotation : public platform::MapAnnotation {
    Q_OBJECT
public:
    TgAnnotation(const platform::Coordinate& coordinate, const QString& title, const QString& subtitle,
                 const QString& adid, int rowid, QObject* parent = nullptr);

    platform::Coordinate coordinate() const override { return m_coordinate; }
    QString title() const override { return m_title; }
    QString subtitle() const override { return m_subtitle; }
    QString adid() const { return m_adid; }
    int rowid() const { return m_rowid; }

    // Which of the deal's two place fields holds which axis. Group-buy servers differ: some send shop_long
    // as the latitude, others as the longitude its name says.
    enum class Axes {
        LongIsLatitude,  // shop_long the latitude, shop_lat the longitude
        LongIsLongitude, // shop_long the longitude, shop_lat the latitude
    };

    // Where a deal's shop stands under `axes`, each field a decimal text; nothing unless both parse,
    // neither is zero and both lie on the globe.
    static std::optional<platform::Coordinate> positionOf(const TgDeal& deal, Axes axes);
    // The reading that puts the deals' shops nearest `centre` (the city the map shows), a shop that cannot
    // stand on the globe counting as farthest of all; LongIsLatitude when both are as near.
    static Axes axesFor(const QList<TgDeal>& deals, const platform::Coordinate& centre);
    // "原价:<market_price>,团购价:<team_price>".
    static QString subtitleOf(const TgDeal& deal);

private:
    platform::Coordinate m_coordinate;
    QString m_title;
    QString m_subtitle;
    QString m_adid;
    int m_rowid = 0;
};
