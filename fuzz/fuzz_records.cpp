// The records of the replies over any JSON and each of its sub-values: reading a value twice gives
// equal records, what is no object reads as the empty record, a list holds one record per element it
// keeps (every element, or only the objects) and each is what fromJson reads from its element, and an
// encoded text that is a number reads as its text form, one of any other kind but a string as missing.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "FuzzCheck.h"
#include "core/records/BoardRecords.h"
#include "core/records/Classified.h"
#include "core/records/Conversation.h"
#include "core/records/Coupon.h"
#include "core/records/DealRecords.h"
#include "core/records/FocusItem.h"
#include "core/records/MemberInfo.h"
#include "core/records/NewsItem.h"
#include "core/records/Post.h"
#include "core/records/Reading.h"
#include "core/records/ThreadListItem.h"
#include "core/records/UserCentreRow.h"
#include "platform/services/Json.h"

namespace {

using records::NonObjects;

template <typename Record, typename One, typename List>
void checkRecord(const QJsonValue& value, NonObjects nonObjects, One one, List list) {
    const Record record = one(value);
    FUZZ_CHECK(record == one(value), "reading a value twice gives equal records");
    if (!value.isObject())
        FUZZ_CHECK(record == one(QJsonValue(QJsonObject())), "what is no object reads as the empty record");

    const QList<Record> read = list(value);
    FUZZ_CHECK(read == list(value), "reading a list twice gives equal records");
    qsizetype at = 0;
    for (const QJsonValue& element : platform::json::list(value)) {
        if (!element.isObject() && nonObjects == NonObjects::Skip)
            continue;
        FUZZ_CHECK(at < read.size(), "a list has a record for each element it keeps");
        FUZZ_CHECK(read.at(at) == one(element), "a list's record is what its element reads as");
        ++at;
    }
    FUZZ_CHECK(at == read.size(), "a list has no record without its element");
}

// A record read alone (a reply's one object, no list of them).
template <typename Record, typename One> void checkSingle(const QJsonValue& value, One one) {
    const Record record = one(value);
    FUZZ_CHECK(record == one(value), "reading a value twice gives equal records");
    if (!value.isObject())
        FUZZ_CHECK(record == one(QJsonValue(QJsonObject())), "what is no object reads as the empty record");
}

bool isString(const QJsonValue& value, const char* key) {
    return platform::json::member(value, QLatin1String(key)).isString();
}

// What an encoded text reads as when the field holds no string: a number's text form, else missing.
void checkEncoded(const QJsonValue& value, const char* key, const QString& read, const char* what) {
    const QJsonValue field = platform::json::member(value, QLatin1String(key));
    if (field.isDouble())
        FUZZ_CHECK(read == platform::json::text(field), what);
    else if (!field.isString())
        FUZZ_CHECK(read.isEmpty(), what);
}

void checkAll(const QJsonValue& value) {
    using Source = ThreadListItem::Source;
    for (const Source source : {Source::Thread, Source::HotThread}) {
        checkRecord<ThreadListItem>(
            value, NonObjects::Skip, [source](const QJsonValue& v) { return ThreadListItem::fromJson(v, source); },
            [source](const QJsonValue& v) { return ThreadListItem::listFromJson(v, source); });
        const ThreadListItem item = ThreadListItem::fromJson(value, source);
        checkEncoded(value, source == Source::Thread ? "text" : "lastpost", item.summary,
                     "a summary that is a number reads as its text form, one that is no string as missing");
        FUZZ_CHECK(item.titleHeight == 0 && item.summaryHeight == 0, "a record read is not measured");
    }
    checkRecord<BoardSection>(value, NonObjects::Skip, &BoardSection::fromJson, &BoardSection::listFromJson);
    const BoardRecord board = BoardRecord::fromJson(value);
    FUZZ_CHECK(board == BoardRecord::fromJson(value), "reading a board twice gives equal records");
    FUZZ_CHECK(!board.name.isNull() && !board.todayposts.isNull(), "a board's name and posts are never null");
    checkRecord<ThreadType>(value, NonObjects::AsEmpty, &ThreadType::fromJson, &ThreadType::listFromJson);
    checkRecord<NewsItem>(value, NonObjects::AsEmpty, &NewsItem::fromJson, &NewsItem::listFromJson);
    checkRecord<TgDeal>(value, NonObjects::AsEmpty, &TgDeal::fromJson, &TgDeal::listFromJson);
    checkEncoded(value, "title", TgDeal::fromJson(value).title,
                 "a deal title that is a number reads as its text form, one that is no string as missing");
    checkSingle<TgDealDetail>(value, &TgDealDetail::fromJson);
    checkRecord<TgArea>(value, NonObjects::AsEmpty, &TgArea::fromJson, &TgArea::listFromJson);
    checkRecord<TgCategory>(value, NonObjects::AsEmpty, &TgCategory::fromJson, &TgCategory::listFromJson);
    checkRecord<CouponRecord>(value, NonObjects::Skip, &CouponRecord::fromJson, &CouponRecord::listFromJson);
    checkRecord<ConversationItem>(value, NonObjects::Skip, &ConversationItem::fromJson,
                                  &ConversationItem::listFromJson);
    checkRecord<ConversationMessage>(value, NonObjects::Skip, &ConversationMessage::fromJson,
                                     &ConversationMessage::listFromJson);
    checkEncoded(value, "title", ConversationItem::fromJson(value).title,
                 "a title that is a number reads as its text form, one that is no string as missing");
    checkEncoded(value, "title", ConversationMessage::fromJson(value).text,
                 "a text that is a number reads as its text form, one that is no string as missing");
    checkRecord<ClassifiedItem>(value, NonObjects::Skip, &ClassifiedItem::fromJson, &ClassifiedItem::listFromJson);
    for (const int tab : {0, UserCentreRow::kFriendsTab}) {
        checkRecord<UserCentreRow>(
            value, NonObjects::Skip, [tab](const QJsonValue& v) { return UserCentreRow::fromJson(v, tab); },
            [tab](const QJsonValue& v) { return UserCentreRow::listFromJson(v, tab); });
    }
    checkSingle<MemberInfo>(value, &MemberInfo::fromJson);
    if (!isString(value, "message")) {
        const Post post = Post::fromJson(value);
        FUZZ_CHECK(post.message.isNull() && post.text.isEmpty(), "a post's message that is no string reads as missing");
    }
    checkRecord<FocusItem>(value, NonObjects::AsEmpty, &FocusItem::fromJson, &FocusItem::listFromJson);
}

// Every record over a value and its sub-values, up to a budget of values: a reply's records sit a few
// levels down (activities, data.teams, activities.pmlist).
void checkTree(const QJsonValue& value, int& budget) {
    if (--budget < 0)
        return;
    checkAll(value);
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            checkTree(element, budget);
    } else if (value.isObject()) {
        for (const QJsonValue& member : value.toObject())
            checkTree(member, budget);
    }
}

// Larger inputs only make more of the same values; the budget keeps a run short.
constexpr std::size_t kMaxInput = 4096;
constexpr int kMaxValues = 64;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, std::min(size, kMaxInput));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    QJsonValue value;
    if (error.error == QJsonParseError::NoError)
        value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    else
        value = QString::fromUtf8(input); // what is no JSON, taken as a text
    int budget = kMaxValues;
    checkTree(value, budget);
    return 0;
}
