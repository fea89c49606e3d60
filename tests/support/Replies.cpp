/*
 * Builds JSON replies in the shapes the forum, user, message and group-buy servers send, for tests
 * to script. Each record builder fills every field with a sample value derived from its number or
 * ids. A Record is a QJsonObject whose set and drop return the record itself, so a test can chain
 * changes to one field at a time. The list builders call the record builders in order and wrap the
 * result in the forum's envelope (portal) or the group-buy envelope (groupBuy).
 */
#include "Replies.h"

#include <QUrl>

#include "platform/services/Base64.h"

namespace replies {

Record& Record::set(const QString& key, const QJsonValue& value) {
    // Passing QJsonValue::Undefined removes the key, so one call can either change a field or
    // delete it.
    if (value.isUndefined())
        remove(key);
    else
        insert(key, value);
    return *this;
}

Record& Record::drop(const QString& key) {
    remove(key);
    return *this;
}

QString base64(const QString& text) {
    // The Base64 output is ASCII, so reading it as Latin-1 is lossless.
    return QString::fromLatin1(platform::base64::encode(text.toUtf8()));
}

QString encoded(const QString& text) {
    // The text is percent-encoded as UTF-8 before Base64. For example, "a b" becomes "a%20b"
    // first, and that string is then Base64-encoded.
    return QString::fromLatin1(platform::base64::encode(QUrl::toPercentEncoding(text)));
}

QJsonObject portal(const QJsonValue& activities, const QJsonValue& status, const QString& msg) {
    return QJsonObject{{"status", status}, {"msg", msg}, {"activities", activities}};
}

QJsonObject groupBuy(const QJsonValue& data, const QJsonValue& error) {
    return QJsonObject{{"error", error}, {"data", data}};
}

Record post(int number) {
    // For example, post(3) gives id "503", authorid "43" and number "3". All of these are strings.
    Record post{
        {"id", QString::number(500 + number)},
        {"fid", "2"},
        {"author", QStringLiteral("作者%1").arg(number)},
        {"authorid", QString::number(40 + number)},
        {"createdAt", "2026-12-01 09:30:12"},
        {"message", base64(QStringLiteral("第%1楼的内容").arg(number))},
        {"img", "0"},
        {"images", "0"},
        {"views", "88"},
        {"replies", "12"},
        {"number", QString::number(number)},
    };
    // Only the first post carries a title.
    if (number == 1)
        post.set("title", QStringLiteral("主题标题"));
    return post;
}

QJsonArray posts(int from, int count) {
    QJsonArray list;
    // Yields from through from + count - 1; posts(2, 3) holds posts 2, 3 and 4. A count of zero or
    // less gives an empty array.
    for (int n = from; n < from + count; ++n)
        list.append(post(n));
    return list;
}

QJsonObject readerPage(const QJsonArray& posts, const QJsonValue& pagecount, const QJsonValue& status) {
    QJsonObject page;
    // With an undefined pagecount, "page" is still present but empty.
    if (!pagecount.isUndefined())
        page.insert("pagecount", pagecount);
    QJsonObject reply = portal(posts, status);
    reply.insert("page", page);
    return reply;
}

Record thread(int id) {
    // views is a number while replies is a string (id % 7; id 9 gives "2"). The day of month is id
    // % 9 + 1, always a single digit after the "0".
    return Record{
        {"id", QString::number(id)},
        {"title", QStringLiteral("帖子%1").arg(id)},
        {"text", encoded(QStringLiteral("第%1帖的摘要").arg(id))},
        {"author", QStringLiteral("作者%1").arg(id)},
        {"authorid", QString::number(500 + id)},
        {"createdAt", QStringLiteral("2014-03-0%1 10:20").arg(id % 9 + 1)},
        {"views", 100 + id},
        {"replies", QString::number(id % 7)},
    };
}

QJsonObject threads(const QList<int>& ids, const QJsonValue& status, const QString& msg) {
    QJsonArray list;
    for (int id : ids)
        list.append(thread(id));
    return portal(list, status, msg);
}

Record news(int tid) {
    // Derived from tid: authorid is 300 + tid, so news(4) has "304". fid is always "5".
    return Record{
        {"tid", QString::number(tid)},
        {"fid", "5"},
        {"title", QStringLiteral("新闻%1").arg(tid)},
        {"text", QStringLiteral("第%1条新闻的摘要").arg(tid)},
        {"spicurl", QStringLiteral("http://127.0.0.1:9/pic/%1.jpg").arg(tid)},
        {"author", QStringLiteral("记者%1").arg(tid)},
        {"authorid", QString::number(300 + tid)},
    };
}

QJsonObject newsList(const QList<int>& tids) {
    QJsonArray list;
    for (int tid : tids)
        list.append(news(tid));
    return portal(list);
}

Record memberInfo(const QString& uid, const QString& name) {
    return Record{
        {"base", QJsonObject{{"username", name},
                             {"regdateymd", "2012-03-15"},
                             {"uid", uid},
                             {"credits", 1280},
                             {"newpm", "2"},
                             {"grouptitle", "中级会员"}}},
        {"count", QJsonObject{{"threads", "14"}, {"posts", 52}, {"kFavnum", "3"}, {"friends", "6"}}},
        {"tuan", QJsonObject{{"couponnum", "4"}, {"money", 128.5}}},
    };
}

Record signedIn(int uid, const QString& name, const QString& token) {
    // status, uid, gid and readaccess are numbers. The name is Base64 of its UTF-8.
    return Record{{"status", 1},        {"uid", uid}, {"username", base64(name)}, {"token", token},
                  {"formhash", "fh12"}, {"gid", 10},  {"readaccess", 10},         {"saltkey", "salt9"}};
}

Record conversation(const QString& id, const QString& author, const QString& authorid, const QString& text) {
    // The last message text goes under "title", encoded.
    return Record{{"id", id},
                  {"author", author},
                  {"authorid", authorid},
                  {"title", encoded(text)},
                  {"createdAt", "2026-11-29 08:06"}};
}

QJsonObject pmList(const QJsonArray& rows, const QJsonValue& status) {
    // The rows go under "pmlist" inside the envelope's "activities".
    return portal(QJsonObject{{"pmlist", rows}}, status);
}

Record deal(const QString& id, const QString& title) {
    return Record{{"id", id},
                  {"title", encoded(title)},
                  {"large_image_url", QStringLiteral("http://127.0.0.1:1/static/team/%1.jpg").arg(id)},
                  {"team_price", "12.5"},
                  {"market_price", "30"},
                  {"end_date", "2014-06-30"},
                  {"current_point", "8"},
                  {"shop_long", "0"},
                  {"shop_lat", "0"}};
}

QJsonObject dealList(const QJsonArray& teams, const QJsonArray& areas, const QJsonArray& cats) {
    return groupBuy(QJsonObject{{"teams", teams}, {"areas", areas}, {"cats", cats}});
}

Record dealDetail() {
    // team_price and min_number are numbers while the other prices and counts are strings.
    return Record{{"title", "仅售58元！本城老街火锅双人套餐"},
                  {"image", "team/2013/hotpot.jpg"},
                  {"team_price", 12345.67},
                  {"market_price", "20"},
                  {"end_date", "2013-07-31 23:59"},
                  {"now_number", "326"},
                  {"notice", "请提前一天预约"},
                  {"detail", "<p>锅底<b>鸳鸯</b></p>"},
                  {"max_number", "10"},
                  {"min_number", 1}};
}

} // namespace replies
