/*
 * Reads the member's group-buy coupons, each value through textOrEmpty, and skips list elements
 * that are not objects.
 */
#include "core/records/Coupon.h"

#include <QJsonObject>

#include "core/records/Reading.h"
#include "platform/services/Json.h"

namespace json = platform::json;

CouponRecord CouponRecord::fromJson(const QJsonValue& value) {
    const QJsonObject record = json::object(value);
    // A number such as 12.5 arrives as its decimal text, a missing value as an empty text.
    const auto field = [&record](const char* name) { return json::textOrEmpty(record.value(QLatin1String(name))); };
    return CouponRecord{field("cptitle"), field("id"), field("secret"), field("cpendymd"), field("team_price")};
}

QList<CouponRecord> CouponRecord::listFromJson(const QJsonValue& list) {
    return records::listOf<CouponRecord>(list, records::NonObjects::Skip, &CouponRecord::fromJson);
}
