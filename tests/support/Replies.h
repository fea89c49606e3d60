#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// Replies as the portal's servers send them, for tests to script: one builder per kind of record, each
// with sample fields made from its number, and the envelopes the records come in. A test changes the
// fields its case is about in a chain: replies::post(3).set("img", "1").drop("views").
namespace replies {

// A record of a reply: a JSON object whose fields a test changes in a chain.
class Record : public QJsonObject {
public:
    Record() = default;
    Record(const QJsonObject& object)
        : QJsonObject(object) {}
    Record(std::initializer_list<QPair<QString, QJsonValue>> fields)
        : QJsonObject(fields) {}

    // Sets a field; an undefined value removes it.
    Record& set(const QString& key, const QJsonValue& value);
    Record& drop(const QString& key);
};

// A text as the forum sends a post's message: Base64 of its UTF-8.
QString base64(const QString& text);
// A text as the servers send their other Base64 fields: Base64 of its percent-encoded UTF-8.
QString encoded(const QString& text);

// The forum's envelope: {"status", "msg", "activities"}.
QJsonObject portal(const QJsonValue& activities, const QJsonValue& status = 1, const QString& msg = {});
// The group-buying server's envelope: {"error", "data"}.
QJsonObject groupBuy(const QJsonValue& data, const QJsonValue& error = QStringLiteral("0"));

// ---- the forum reader

// Post `number` of a thread in board 2: id 500 + number, written by "作者<number>" (member 40 + number)
// on 2026-12-01 09:30:12, its text "第<number>楼的内容", no pictures; the first post carries the title
// "主题标题".
Record post(int number);
// `count` posts numbered from `from`.
QJsonArray posts(int from, int count);
// A page of the reader: its posts and its page count (undefined: the page says nothing of it).
QJsonObject readerPage(const QJsonArray& posts, const QJsonValue& pagecount = 1, const QJsonValue& status = 1);

// ---- thread lists

// Thread `id` as a board's list sends it: titled "帖子<id>", its summary "第<id>帖的摘要", written by
// "作者<id>" (member 500 + id).
Record thread(int id);
// A board's page of these threads.
QJsonObject threads(const QList<int>& ids, const QJsonValue& status = 1, const QString& msg = {});

// ---- news

// Article `tid` of the news channel of board 5: "新闻<tid>", its picture, written by "记者<tid>".
Record news(int tid);
QJsonObject newsList(const QList<int>& tids);

// ---- members

// Member `uid`'s information as the user centre reads it: name, group, credits, counts and coupons.
Record memberInfo(const QString& uid = QStringLiteral("12"), const QString& name = QStringLiteral("欧阳小明"));
// A member signed in (status 1), as login and registration answer: the member's id, Base64 name, token and the
// forum's keys.
Record signedIn(int uid = 10086, const QString& name = QStringLiteral("欧阳小明"),
                const QString& token = QStringLiteral("tok-abc"));

// ---- private messages

// A conversation of the member's list, its last message `text`.
Record conversation(const QString& id, const QString& author, const QString& authorid, const QString& text);
// The private-message envelope: rows (conversations or a conversation's messages) under "pmlist".
QJsonObject pmList(const QJsonArray& rows, const QJsonValue& status = 1);

// ---- group buying

// Deal `id` as the deal list sends it: its title, picture, prices and end date.
Record deal(const QString& id, const QString& title);
// The deal list's reply: its deals, areas and categories.
QJsonObject dealList(const QJsonArray& teams, const QJsonArray& areas = {}, const QJsonArray& cats = {});
// A deal's detail: a hot-pot set for two, price, stock, notice and its HTML detail.
Record dealDetail();

} // namespace replies
