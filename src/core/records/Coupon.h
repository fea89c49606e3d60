#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One group-buy coupon of the member, its values as text as the reply gives them (a number in its
// decimal form); a missing value reads as an empty text.
struct CouponRecord {
    QString cptitle;    // the deal it belongs to
    QString id;         // the coupon number
    QString secret;     // the code shown at the shop
    QString cpendymd;   // the expiry date
    QString team_price; // the price paid

    static CouponRecord fromJson(const QJsonValue& value);
    // The coupons of a list; anything but a list gives none, an element that is no object is left out.
    static QList<CouponRecord> listFromJson(const QJsonValue& list);
    friend bool operator==(const CouponRecord&, const CouponRecord&) = default;
};
