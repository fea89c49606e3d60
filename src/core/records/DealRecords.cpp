/*
 * Reads group-buy deals, a deal's detail, areas and categories from reply JSON, and prints areas,
 * categories and category choices for debugging and tests. Every field goes through one lookup
 * helper. The lists keep an element that is no object as a record with every value missing. The
 * printers build on one another, and describe turns a printed value into a heap string.
 */
#include "core/records/DealRecords.h"

#include "core/records/Reading.h"
#include "core/sysconfig.h"
#include "platform/services/Json.h"

namespace json = platform::json;

namespace {

// Looks the key up on the value as given, so callers need not unwrap it into an object first; the
// text is null when the key is missing.
QString field(const QJsonValue& value, const char* key) {
    return json::text(json::member(value, QLatin1String(key)));
}

// An element that is no object reads as a record with every value missing.
template <typename Record> QList<Record> recordsOf(const QJsonValue& value) {
    return records::listOf<Record>(value, records::NonObjects::AsEmpty, &Record::fromJson);
}

} // namespace

TgDeal TgDeal::fromJson(const QJsonValue& value) {
    TgDeal deal;
    deal.id = field(value, "id");
    // Only the list's deal title is Base64 on the wire; the detail's title below is read as plain
    // text.
    deal.title = records::encodedText(json::member(value, QLatin1String("title")), &sysconfig::decodeBase64String);
    deal.large_image_url = field(value, "large_image_url");
    deal.team_price = field(value, "team_price");
    deal.market_price = field(value, "market_price");
    deal.end_date = field(value, "end_date");
    deal.current_point = field(value, "current_point");
    deal.shop_long = field(value, "shop_long");
    deal.shop_lat = field(value, "shop_lat");
    return deal;
}

QList<TgDeal> TgDeal::listFromJson(const QJsonValue& value) {
    return recordsOf<TgDeal>(value);
}

TgDealDetail TgDealDetail::fromJson(const QJsonValue& value) {
    TgDealDetail deal;
    deal.title = field(value, "title");
    deal.image = field(value, "image");
    deal.team_price = field(value, "team_price");
    deal.market_price = field(value, "market_price");
    deal.end_date = field(value, "end_date");
    deal.now_number = field(value, "now_number");
    deal.notice = field(value, "notice");
    deal.detail = field(value, "detail");
    // The limits are read as integers, while now_number stays text.
    deal.max_number = json::integer(json::member(value, QLatin1String("max_number")));
    deal.min_number = json::integer(json::member(value, QLatin1String("min_number")));
    return deal;
}

TgArea TgArea::fromJson(const QJsonValue& value) {
    return {field(value, "id"), field(value, "name")};
}

QList<TgArea> TgArea::listFromJson(const QJsonValue& value) {
    return recordsOf<TgArea>(value);
}

TgCategory TgCategory::fromJson(const QJsonValue& value) {
    return {field(value, "id"), field(value, "name")};
}

QList<TgCategory> TgCategory::listFromJson(const QJsonValue& value) {
    return recordsOf<TgCategory>(value);
}

// The choice that filters nothing: the same entry, id "0", serves as both category and
// subcategory.
TgCategoryChoice TgCategoryChoice::allCategories() {
    const TgCategory all{QStringLiteral("0"), QStringLiteral("所有分类")};
    return {all, all};
}

QDebug operator<<(QDebug debug, const TgArea& area) {
    // QDebugStateSaver puts the stream's spacing and quoting back once the record is written, so
    // nospace does not leak into the caller's later output.
    QDebugStateSaver saver(debug);
    debug.nospace() << "{id = " << area.id << "; name = " << area.name << "}";
    return debug;
}

QDebug operator<<(QDebug debug, const TgCategory& category) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "{id = " << category.id << "; name = " << category.name << "}";
    return debug;
}

QDebug operator<<(QDebug debug, const TgCategoryChoice& choice) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "(" << choice.category << ", " << choice.subCategory << ")";
    return debug;
}

namespace {
// Returns a heap copy made with qstrdup, which the caller owns and frees with delete[]. This is
// the shape QTest's toString overloads take, so failed comparisons of these types print their
// fields.
template <typename T> char* describe(const T& value) {
    QString text;
    QDebug(&text).noquote() << value;
    return qstrdup(text.toUtf8().constData());
}
} // namespace

char* toString(const TgArea& area) {
    return describe(area);
}

char* toString(const TgCategory& category) {
    return describe(category);
}

char* toString(const TgCategoryChoice& choice) {
    return describe(choice);
}
