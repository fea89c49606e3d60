/*
 * Runs each record type's fromJson and listFromJson through data-driven rows. parsed turns a
 * single-quoted JSON text into a value, and readOne and readList pick the reader by a kind name.
 * fieldsOf flattens the record read into strings, so one QStringList compare covers all its
 * fields. forumText and messageText build the encoded texts the readers decode. listFromJson
 * checks the first field of each record read, and that every record equals what readOne reads from
 * one of the array's elements.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "core/records/BoardRecords.h"
#include "core/records/Classified.h"
#include "core/records/Conversation.h"
#include "core/records/Coupon.h"
#include "core/records/DealRecords.h"
#include "core/records/FocusItem.h"
#include "core/records/MemberInfo.h"
#include "core/records/NewsItem.h"
#include "core/records/ThreadListItem.h"
#include "core/records/UserCentreRow.h"
#include "platform/services/Base64.h"

// The records of the replies, each read by its fromJson (and listFromJson): good replies, values of the
// wrong kind (read as missing), missing fields, and list elements that are no objects.

namespace {

// A JSON value written as text with single quotes for double ones: any value, not only an object or an
// array.
QJsonValue parsed(QByteArray text) {
    // Every single quote becomes a double one, so a test text cannot hold a literal single quote.
    text.replace('\'', '"');
    QJsonParseError error;
    // Wrapping the text in {"v": ...} lets QJsonDocument, which takes an object or array at the
    // top, read scalars such as '81', 7 or null.
    const QJsonDocument document = QJsonDocument::fromJson("{\"v\":" + text + "}", &error);
    // A malformed test text ends the whole run with qFatal instead of failing one row.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text.constData());
    return document.object().value(QLatin1String("v"));
}

// A text as the forum sends its texts: Base64 of the percent-encoded UTF-8.
QByteArray forumText(const QString& text) {
    // Percent-encoding comes first, so "100%" becomes "100%25" and a space becomes "%20" before
    // Base64. The reader must undo both layers to give the text back.
    return platform::base64::encode(QUrl::toPercentEncoding(text));
}

// A private message's text: Base64 of the UTF-8, without percent escapes.
QByteArray messageText(const QString& text) {
    // Unlike forumText, a "%" stays as it is inside the Base64.
    return platform::base64::encode(text.toUtf8());
}

QString fromBool(bool value) {
    // Lets the bool from hasSubBoards sit in the same QStringList as the text fields.
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Each record's fields in their order of declaration, as one list, so a table row can state them.
QStringList fieldsOf(const ThreadListItem& i) {
    return {i.id, i.title, i.summary, i.author, i.authorid, i.createdAt, i.views, i.replies};
}
QStringList fieldsOf(const BoardRecord& b) {
    return {b.name, b.fid, b.fup, b.styleid, b.todayposts, fromBool(b.hasSubBoards())};
}
QStringList fieldsOf(const BoardSection& s) {
    QStringList fids;
    for (const BoardRecord& board : s.forum)
        fids.append(board.fid);
    // The boards appear by fid joined with "|", so "1|2" means two boards read in that order.
    return {s.name, fids.join(QLatin1Char('|'))};
}
QStringList fieldsOf(const ThreadType& t) {
    return {t.id, t.name};
}
QStringList fieldsOf(const NewsItem& i) {
    return {i.title, i.text, i.spicurl, i.tid, i.fid, i.author, i.authorid};
}
QStringList fieldsOf(const TgDeal& d) {
    return {d.id,       d.title,         d.large_image_url, d.team_price, d.market_price,
            d.end_date, d.current_point, d.shop_long,       d.shop_lat};
}
QStringList fieldsOf(const TgDealDetail& d) {
    // max_number and min_number are numbers written out with QString::number, so a missing value
    // shows "0".
    return {d.title,
            d.image,
            d.team_price,
            d.market_price,
            d.end_date,
            d.now_number,
            d.notice,
            d.detail,
            QString::number(d.max_number),
            QString::number(d.min_number)};
}
QStringList fieldsOf(const TgArea& a) {
    return {a.id, a.name};
}
QStringList fieldsOf(const TgCategory& c) {
    return {c.id, c.name};
}
QStringList fieldsOf(const CouponRecord& c) {
    return {c.cptitle, c.id, c.secret, c.cpendymd, c.team_price};
}
QStringList fieldsOf(const ConversationItem& c) {
    return {c.id, c.author, c.authorid, c.title, c.createdAt};
}
QStringList fieldsOf(const ConversationMessage& m) {
    // createdAt and authorid are numbers, so a missing or unreadable value shows "0".
    return {m.text, QString::number(m.createdAt), QString::number(m.authorid)};
}
QStringList fieldsOf(const ClassifiedItem& c) {
    return {c.img_path, c.title, c.poster, c.addtime};
}
QStringList fieldsOf(const UserCentreRow& r) {
    // The last two fields come from the nested thread record.
    return {r.fuid, r.fusername, r.dateline, r.thread.id, r.thread.title};
}
QStringList fieldsOf(const MemberInfo& m) {
    return {m.username, m.regdateymd, m.uid,     m.credits, m.newpm,     m.grouptitle,
            m.threads,  m.posts,      m.kFavnum, m.friends, m.couponnum, m.money};
}
QStringList fieldsOf(const FocusItem& f) {
    return {f.picurl, f.title, f.id, f.fid};
}

// Maps a list that was read to one field list per record, in the list's order.
template <typename Record> QList<QStringList> fieldsOf(const QList<Record>& records) {
    QList<QStringList> out;
    for (const Record& record : records)
        out.append(fieldsOf(record));
    return out;
}

// The records by the names the tables use.
QStringList readOne(const QString& kind, const QJsonValue& value) {
    // An unknown kind ends the run with qFatal, so a misspelt kind in a table stops everything.
    if (kind == QLatin1String("thread"))
        return fieldsOf(ThreadListItem::fromJson(value, ThreadListItem::Source::Thread));
    if (kind == QLatin1String("hot thread"))
        return fieldsOf(ThreadListItem::fromJson(value, ThreadListItem::Source::HotThread));
    if (kind == QLatin1String("board"))
        return fieldsOf(BoardRecord::fromJson(value));
    if (kind == QLatin1String("section"))
        return fieldsOf(BoardSection::fromJson(value));
    if (kind == QLatin1String("thread type"))
        return fieldsOf(ThreadType::fromJson(value));
    if (kind == QLatin1String("news"))
        return fieldsOf(NewsItem::fromJson(value));
    if (kind == QLatin1String("deal"))
        return fieldsOf(TgDeal::fromJson(value));
    if (kind == QLatin1String("deal detail"))
        return fieldsOf(TgDealDetail::fromJson(value));
    if (kind == QLatin1String("area"))
        return fieldsOf(TgArea::fromJson(value));
    if (kind == QLatin1String("category"))
        return fieldsOf(TgCategory::fromJson(value));
    if (kind == QLatin1String("coupon"))
        return fieldsOf(CouponRecord::fromJson(value));
    if (kind == QLatin1String("conversation"))
        return fieldsOf(ConversationItem::fromJson(value));
    if (kind == QLatin1String("message"))
        return fieldsOf(ConversationMessage::fromJson(value));
    if (kind == QLatin1String("classified"))
        return fieldsOf(ClassifiedItem::fromJson(value));
    // "friend row" and "thread row" differ only in the tab passed: kFriendsTab or 0.
    if (kind == QLatin1String("friend row"))
        return fieldsOf(UserCentreRow::fromJson(value, UserCentreRow::kFriendsTab));
    if (kind == QLatin1String("thread row"))
        return fieldsOf(UserCentreRow::fromJson(value, 0));
    if (kind == QLatin1String("member"))
        return fieldsOf(MemberInfo::fromJson(value));
    if (kind == QLatin1String("slide"))
        return fieldsOf(FocusItem::fromJson(value));
    qFatal("no record named %s", qPrintable(kind));
}

QList<QStringList> readList(const QString& kind, const QJsonValue& value) {
    // "hot thread", "board", "deal detail" and "member" have no list reading here, so asking for
    // one ends the run.
    if (kind == QLatin1String("thread"))
        return fieldsOf(ThreadListItem::listFromJson(value, ThreadListItem::Source::Thread));
    if (kind == QLatin1String("section"))
        return fieldsOf(BoardSection::listFromJson(value));
    if (kind == QLatin1String("thread type"))
        return fieldsOf(ThreadType::listFromJson(value));
    if (kind == QLatin1String("news"))
        return fieldsOf(NewsItem::listFromJson(value));
    if (kind == QLatin1String("deal"))
        return fieldsOf(TgDeal::listFromJson(value));
    if (kind == QLatin1String("area"))
        return fieldsOf(TgArea::listFromJson(value));
    if (kind == QLatin1String("category"))
        return fieldsOf(TgCategory::listFromJson(value));
    if (kind == QLatin1String("coupon"))
        return fieldsOf(CouponRecord::listFromJson(value));
    if (kind == QLatin1String("conversation"))
        return fieldsOf(ConversationItem::listFromJson(value));
    if (kind == QLatin1String("message"))
        return fieldsOf(ConversationMessage::listFromJson(value));
    if (kind == QLatin1String("classified"))
        return fieldsOf(ClassifiedItem::listFromJson(value));
    if (kind == QLatin1String("friend row"))
        return fieldsOf(UserCentreRow::listFromJson(value, UserCentreRow::kFriendsTab));
    if (kind == QLatin1String("thread row"))
        return fieldsOf(UserCentreRow::listFromJson(value, 0));
    if (kind == QLatin1String("slide"))
        return fieldsOf(FocusItem::listFromJson(value));
    qFatal("no list named %s", qPrintable(kind));
}

// A number whose decimal digits are also a Base64 text: decoded, they would read as "\u05CD4". An encoded
// text that is a number reads as the number's text form.
constexpr auto kDigitsThatDecode = "1400";

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromJson_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("fields");
        // Each is encoded once and spliced into several rows below.
        const QByteArray summary = forumText(QStringLiteral("今天 100% 好天气"));
        const QByteArray title = forumText(QStringLiteral("江南春 双人餐"));

        // authorid 7 and views 120 are JSON numbers, yet they read as the texts "7" and "120",
        // just as the text "3" does for replies.
        QTest::newRow("thread")
            << "thread"
            << "{'id':'81','title':'周末骑行','text':'" + summary +
                   "','author':'林晓','authorid':7,'createdAt':'1700000000','views':120,'replies':'3'}"
            << QStringList{"81", "周末骑行", "今天 100% 好天气", "林晓", "7", "1700000000", "120", "3"};
        // Object, array and null read as empty, while author true reads as "1".
        QTest::newRow("thread: wrong kinds")
            << "thread" << QByteArray("{'id':{},'title':['x'],'text':null,'author':true}")
            << QStringList{"", "", "", "1", "", "", "", ""};
        // "%%%" does not decode, so the summary is empty; the id given as the number 1 reads "1".
        QTest::newRow("thread: undecodable summary")
            << "thread" << QByteArray("{'id':1,'text':'%%%'}") << QStringList{"1", "", "", "", "", "", "", ""};
        // A number where the encoded summary belongs is kept as its digits and not decoded.
        QTest::newRow("thread: summary as a number") << "thread"
                                                     << "{'id':1,'text':" + QByteArray(kDigitsThatDecode) + "}"
                                                     << QStringList{"1", "", kDigitsThatDecode, "", "", "", "", ""};
        // A bare text in place of an object gives all eight fields empty.
        QTest::newRow("thread: no object") << "thread" << QByteArray("'81'") << QStringList(8, QString());
        // A hot thread reads tid, subject, lastpost and dbdateline into the fields that a plain
        // thread fills from id, title, text and createdAt.
        QTest::newRow("hot thread")
            << "hot thread"
            << "{'tid':5,'subject':'新店开张','lastpost':'" + summary +
                   "','author':'周一','authorid':'9','dbdateline':'昨天','views':'8','replies':1}"
            << QStringList{"5", "新店开张", "今天 100% 好天气", "周一", "9", "昨天", "8", "1"};
        // Under Source::HotThread, the keys of a plain thread give nothing.
        QTest::newRow("hot thread: plugin names are not read")
            << "hot thread" << QByteArray("{'id':5,'title':'x','createdAt':'1'}") << QStringList(8, QString());

        // fup 3 and todayposts 42 are numbers, read as "3" and "42".
        QTest::newRow("board") << "board"
                               << QByteArray("{'name':'湖畔茶馆','fid':'12','fup':3,'styleid':'1','todayposts':42}")
                               << QStringList{"湖畔茶馆", "12", "3", "1", "42", "yes"};
        QTest::newRow("board: styleid as a number")
            << "board" << QByteArray("{'fid':12,'styleid':1}") << QStringList{"", "12", "", "1", "", "yes"};
        // Every field reads as empty, and hasSubBoards then gives no.
        QTest::newRow("board: wrong kinds")
            << "board" << QByteArray("{'name':{},'fid':[],'styleid':{'a':1},'todayposts':[]}")
            << QStringList{"", "", "", "", "", "no"};
        // The text 'x' and the array [3] among the boards are skipped, leaving fids 1 and 2.
        QTest::newRow("section") << "section" << QByteArray("{'name':'生活','forum':[{'fid':1},'x',{'fid':2},[3]]}")
                                 << QStringList{"生活", "1|2"};
        // Boards given as one object, not a list, give no boards; the number 5 as a name reads
        // "5".
        QTest::newRow("section: boards as an object")
            << "section" << QByteArray("{'name':5,'forum':{'fid':1}}") << QStringList{"5", ""};
        QTest::newRow("section: no object") << "section" << QByteArray("[1]") << QStringList{"", ""};

        QTest::newRow("thread type") << "thread type" << QByteArray("{'id':4,'name':'二手'}")
                                     << QStringList{"4", "二手"};
        QTest::newRow("thread type: wrong kinds")
            << "thread type" << QByteArray("{'id':{'v':4},'name':['二手']}") << QStringList{"", ""};
        // Only "id" is read, not "typeid".
        QTest::newRow("thread type: missing") << "thread type" << QByteArray("{'typeid':4}") << QStringList{"", ""};
        QTest::newRow("thread type: no object") << "thread type" << QByteArray("'二手'") << QStringList{"", ""};

        // The news text is expected back as given, without decoding; tid 301 is a number and reads
        // "301".
        QTest::newRow("news") << "news"
                              << QByteArray("{'title':'地铁三号线通车','text':'摘要','spicurl':'data/1.jpg',"
                                            "'tid':301,'fid':'2','author':'本城新闻','authorid':1}")
                              << QStringList{"地铁三号线通车", "摘要", "data/1.jpg", "301", "2", "本城新闻", "1"};
        QTest::newRow("news: wrong kinds and missing")
            << "news" << QByteArray("{'title':{},'spicurl':[],'tid':null}") << QStringList(7, QString());

        // The title is forumText-encoded and expected back decoded; team_price 12.5 reads "12.5",
        // and shop_lat 0 reads "0", not empty.
        QTest::newRow("deal") << "deal"
                              << "{'id':77,'title':'" + title +
                                     "','large_image_url':'team/1.jpg','team_price':12.5,'market_price':'30',"
                                     "'end_date':'2024-06-01','current_point':15,'shop_long':'118.79','shop_lat':0}"
                              << QStringList{"77", "江南春 双人餐", "team/1.jpg", "12.5", "30", "2024-06-01",
                                             "15", "118.79",        "0"};
        QTest::newRow("deal: title as a number") << "deal"
                                                 << "{'id':'7','title':" + QByteArray(kDigitsThatDecode) + "}"
                                                 << QStringList{"7", kDigitsThatDecode, "", "", "", "", "", "", ""};
        // An array or object in a text field reads as empty, even [0] for shop_long.
        QTest::newRow("deal: wrong kinds")
            << "deal" << QByteArray("{'id':[],'title':{},'team_price':{'v':1},'shop_long':[0]}")
            << QStringList(9, QString());
        // team_price 12345.67 keeps all its digits as text, and max_number given as the text '10'
        // reads as 10.
        QTest::newRow("deal detail")
            << "deal detail"
            << QByteArray("{'title':'仅售58元！本城老街火锅双人套餐','image':'team/7.jpg','team_price':12345.67,"
                          "'market_price':'158','end_date':'2024-06-30','now_number':42,'notice':'周末通用',"
                          "'detail':'<p>锅底</p>','max_number':'10','min_number':1}")
            << QStringList{"仅售58元！本城老街火锅双人套餐",
                           "team/7.jpg",
                           "12345.67",
                           "158",
                           "2024-06-30",
                           "42",
                           "周末通用",
                           "<p>锅底</p>",
                           "10",
                           "1"};
        // This title is not decoded: the encoded bytes come back as they are. max_number '12件'
        // reads its leading 12, and min_number 2.9 is cut to 2.
        QTest::newRow("deal detail: the title is plain text")
            << "deal detail"
            << "{'title':'" + title + "','max_number':'12件','min_number':2.9}"
            << QStringList{QString::fromLatin1(title), "", "", "", "", "", "", "", "12", "2"};
        // Wrong kinds leave both counts at 0 and every text empty.
        QTest::newRow("deal detail: wrong kinds")
            << "deal detail"
            << QByteArray("{'title':{},'image':[],'team_price':{'v':1},'now_number':null,'detail':[1],"
                          "'max_number':[3],'min_number':{'n':1}}")
            << QStringList{"", "", "", "", "", "", "", "", "0", "0"};
        QTest::newRow("deal detail: missing")
            << "deal detail" << QByteArray("{}") << QStringList{"", "", "", "", "", "", "", "", "0", "0"};
        // A list at the top is read like an empty object.
        QTest::newRow("deal detail: no object")
            << "deal detail" << QByteArray("['x']") << QStringList{"", "", "", "", "", "", "", "", "0", "0"};
        QTest::newRow("area") << "area" << QByteArray("{'id':3,'name':'鼓楼区'}") << QStringList{"3", "鼓楼区"};
        QTest::newRow("area: wrong kinds")
            << "area" << QByteArray("{'id':null,'name':['鼓楼区']}") << QStringList{"", ""};
        // An id of "0" is kept as "0", not taken as missing.
        QTest::newRow("category") << "category" << QByteArray("{'id':'0','name':'美食'}") << QStringList{"0", "美食"};

        // id 100234 and team_price 88 are numbers, read as text.
        QTest::newRow("coupon") << "coupon"
                                << QByteArray("{'cptitle':'江南春 双人餐','id':100234,'secret':'8842 1193',"
                                              "'cpendymd':'2024-12-31','team_price':88}")
                                << QStringList{"江南春 双人餐", "100234", "8842 1193", "2024-12-31", "88"};
        QTest::newRow("coupon: wrong kinds")
            << "coupon" << QByteArray("{'cptitle':{},'secret':[1],'id':null}") << QStringList(5, QString());

        // The title is forumText-encoded and decoded on reading; createdAt, the number 1700000100,
        // reads as its digits.
        QTest::newRow("conversation") << "conversation"
                                      << "{'id':55,'author':'陈默','authorid':'31','title':'" +
                                             forumText(QStringLiteral("明天见")) + "','createdAt':1700000100}"
                                      << QStringList{"55", "陈默", "31", "明天见", "1700000100"};
        QTest::newRow("conversation: title as a number") << "conversation"
                                                         << "{'id':'5','title':" + QByteArray(kDigitsThatDecode) + "}"
                                                         << QStringList{"5", "", "", kDigitsThatDecode, ""};
        QTest::newRow("conversation: wrong kinds")
            << "conversation" << QByteArray("{'id':{},'author':[],'title':{'a':'b'}}") << QStringList(5, QString());

        // The title is Base64 of plain UTF-8, so "100%" comes back as is; createdAt given as text
        // still reads as the number.
        QTest::newRow("message") << "message"
                                 << "{'title':'" + messageText(QStringLiteral("收到, 100% 准时")) +
                                        "','createdAt':'1700000200','authorid':31}"
                                 << QStringList{"收到, 100% 准时", "1700000200", "31"};
        // The digits are kept, and the missing createdAt and authorid read 0.
        QTest::newRow("message: title as a number")
            << "message"
            << "{'title':" + QByteArray(kDigitsThatDecode) + "}" << QStringList{kDigitsThatDecode, "0", "0"};
        // A fraction as title is written in its JSON form, -12.5.
        QTest::newRow("message: title as a fraction")
            << "message" << QByteArray("{'title':-12.5}") << QStringList{"-12.5", "0", "0"};
        // A bool as title gives empty text here, while a bool author in a thread reads "1".
        QTest::newRow("message: title as a bool")
            << "message" << QByteArray("{'title':true}") << QStringList{"", "0", "0"};
        // authorid 'x' does not read as a number, so it shows 0.
        QTest::newRow("message: wrong kinds")
            << "message" << QByteArray("{'title':[],'createdAt':{},'authorid':'x'}") << QStringList{"", "0", "0"};
        // Text that is not Base64 gives an empty message.
        QTest::newRow("message: not Base64")
            << "message" << QByteArray("{'title':'你好'}") << QStringList{"", "0", "0"};

        QTest::newRow("classified") << "classified"
                                    << QByteArray("{'img_path':'http://img.example/1.jpg','title':'九成新单车',"
                                                  "'poster':'王五','addtime':'06-01'}")
                                    << QStringList{"http://img.example/1.jpg", "九成新单车", "王五", "06-01"};
        // The number 12 as title reads "12"; the other wrong kinds read as empty.
        QTest::newRow("classified: wrong kinds")
            << "classified" << QByteArray("{'img_path':{},'title':12,'poster':[]}") << QStringList{"", "12", "", ""};

        // On the friends tab, id 9 is not read into the thread fields.
        QTest::newRow("friend row") << "friend row"
                                    << QByteArray("{'fuid':31,'fusername':'陈默','dateline':'2023-05-01','id':9}")
                                    << QStringList{"31", "陈默", "2023-05-01", "", ""};
        QTest::newRow("friend row: wrong kinds")
            << "friend row" << QByteArray("{'fuid':{},'fusername':[]}") << QStringList(5, QString());
        // On tab 0, id and title fill the thread fields, and fuid is not read.
        QTest::newRow("thread row") << "thread row" << QByteArray("{'id':9,'title':'我的帖子','fuid':31}")
                                    << QStringList{"", "", "", "9", "我的帖子"};

        // The member's fields come from the nested base, count and tuan groups.
        QTest::newRow("member")
            << "member"
            << QByteArray("{'base':{'username':'林晓','regdateymd':'2012-03-04','uid':7,'credits':120,'newpm':'2',"
                          "'grouptitle':'中级会员'},'count':{'threads':15,'posts':'48','kFavnum':3,'friends':0},"
                          "'tuan':{'couponnum':1,'money':'12.50'}}")
            << QStringList{"林晓", "2012-03-04", "7", "120", "2", "中级会员", "15", "48", "3", "0", "1", "12.50"};
        // Within base, newpm true reads "1"; count as an array and tuan as a text leave their
        // fields empty.
        QTest::newRow("member: wrong kinds")
            << "member"
            << QByteArray("{'base':{'username':{},'uid':[7],'credits':null,'newpm':true},'count':[15],"
                          "'tuan':'1'}")
            << QStringList{"", "", "", "", "1", "", "", "", "", "", "", ""};
        // The same keys at the top level, outside their groups, are not read.
        QTest::newRow("member: groups missing")
            << "member" << QByteArray("{'username':'林晓','uid':7,'threads':15}") << QStringList(12, QString());
        // A list at the top gives all twelve fields empty, even with a member inside it.
        QTest::newRow("member: no object")
            << "member" << QByteArray("[{'base':{'uid':7}}]") << QStringList(12, QString());

        QTest::newRow("slide") << "slide" << QByteArray("{'picurl':'data/s1.jpg','title':'春季车展','id':88,'fid':'4'}")
                               << QStringList{"data/s1.jpg", "春季车展", "88", "4"};
        QTest::newRow("slide: wrong kinds")
            << "slide" << QByteArray("{'picurl':[],'title':{},'id':null}") << QStringList(4, QString());
        // A number at the top gives all four fields empty.
        QTest::newRow("slide: no object") << "slide" << QByteArray("7") << QStringList(4, QString());
    }

    // One reading per record, whatever the reply holds.
    void fromJson() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, fields);
        // The whole field list is compared, so a value read into the wrong field fails too.
        QCOMPARE(readOne(kind, parsed(json)), fields);
    }

    void listFromJson_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        // The first field of each record read.
        QTest::addColumn<QStringList>("firsts");

        // Lists that leave out what is no object.
        for (const char* kind : {"thread", "coupon", "conversation"}) {
            const QString name = QString::fromLatin1(kind);
            // For coupons the first field is cptitle, for the other two kinds it is id, so the key
            // follows the kind.
            const char* key = name == QLatin1String("coupon") ? "cptitle" : "id";
            QTest::addRow("%s: records", kind)
                << name << QStringLiteral("[{'%1':'a'},{'%1':2}]").arg(QLatin1String(key)).toUtf8()
                << QStringList{"a", "2"};
            // Only the two objects count: the one holding 'a' gives "a" and {} gives an empty
            // first field. The object nested in an array is not read.
            QTest::addRow("%s: non-objects left out", kind)
                << name << QStringLiteral("[1,{'%1':'a'},'b',null,[{'%1':'c'}],{}]").arg(QLatin1String(key)).toUtf8()
                << QStringList{"a", ""};
        }
        QTest::newRow("section: non-objects left out")
            << "section" << QByteArray("['x',{'name':'生活'},3,{'name':'本城'}]") << QStringList{"生活", "本城"};
        QTest::newRow("classified: non-objects left out")
            << "classified" << QByteArray("[{'img_path':'http://a/1.jpg'},'http://a/2.jpg']")
            << QStringList{"http://a/1.jpg"};
        // The first element is a bare encoded text, not an object, so only the second message is
        // read.
        QTest::newRow("message: non-objects left out")
            << "message"
            << "['" + messageText(QStringLiteral("甲")) + "',{'title':'" + messageText(QStringLiteral("乙")) + "'}]"
            << QStringList{"乙"};
        QTest::newRow("friend row: non-objects left out")
            << "friend row" << QByteArray("[{'fuid':1},2,{'fuid':'3'}]") << QStringList{"1", "3"};
        // For thread rows the thread id is compared, read on tab 0.
        QTest::newRow("thread row: non-objects left out")
            << "thread row" << QByteArray("[{'id':1},2,{'id':'3'}]") << QStringList{"1", "3"};

        // Lists that keep the place of what is no object as an empty record.
        QTest::newRow("thread type: non-objects as types without a name")
            << "thread type" << QByteArray("[{'id':1,'name':'求助'},'分享',{'id':3}]") << QStringList{"1", "", "3"};
        // The text '乙' keeps its place as an item with every field empty.
        QTest::newRow("news: non-objects as empty items")
            << "news" << QByteArray("[{'title':'甲'},'乙',{'title':'丙'}]") << QStringList{"甲", "", "丙"};
        QTest::newRow("deal: non-objects as empty deals")
            << "deal" << QByteArray("[7,{'id':8}]") << QStringList{"", "8"};
        // The empty array keeps its place as an area with an empty id.
        QTest::newRow("area: non-objects as empty areas")
            << "area" << QByteArray("[{'id':'0','name':'全部'},[],{'id':2}]") << QStringList{"0", "", "2"};
        QTest::newRow("category: non-objects as empty categories")
            << "category" << QByteArray("[null,{'id':1}]") << QStringList{"", "1"};
        QTest::newRow("slide: non-objects as empty slides")
            << "slide" << QByteArray("[{'picurl':'a.jpg'},'b.jpg']") << QStringList{"a.jpg", ""};

        // Anything but a list gives none.
        const char* kinds[] = {"thread",     "section",    "thread type", "news",         "deal",
                               "area",       "category",   "coupon",      "conversation", "message",
                               "classified", "friend row", "thread row",  "slide"};
        // For each kind, an object, a text holding list-like characters, null and an empty list
        // all give no records.
        for (const char* kind : kinds) {
            QTest::addRow("%s: an object", kind)
                << QString::fromLatin1(kind) << QByteArray("{'0':{'id':1}}") << QStringList();
            // The value is a JSON text, so its brackets are not read as a list.
            QTest::addRow("%s: a text", kind) << QString::fromLatin1(kind) << QByteArray("'[{}]'") << QStringList();
            QTest::addRow("%s: null", kind) << QString::fromLatin1(kind) << QByteArray("null") << QStringList();
            QTest::addRow("%s: empty", kind) << QString::fromLatin1(kind) << QByteArray("[]") << QStringList();
        }
    }

    void listFromJson() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, firsts);
        const QJsonValue value = parsed(json);
        const QList<QStringList> records = readList(kind, value);
        QStringList read;
        for (const QStringList& fields : records)
            read.append(fields.value(kind == QLatin1String("thread row") ? 3 : 0));
        QCOMPARE(read, firsts);
        // Each record of a list is what fromJson reads from its element.
        const QJsonArray elements = value.toArray();
        // A non-array gives an empty QJsonArray, and the readers give no records for it, so the
        // loop has nothing to check.
        for (const QStringList& fields : records) {
            // Any element may match, not only the one at the same position, so a place kept for a
            // non-object matches that element read alone as an empty record.
            const bool found = std::any_of(elements.begin(), elements.end(),
                                           [&](const QJsonValue& element) { return readOne(kind, element) == fields; });
            QVERIFY2(found, qPrintable(fields.join(QLatin1Char(','))));
        }
    }

    void theCategoryChoiceForAll() {
        const TgCategoryChoice all = TgCategoryChoice::allCategories();
        // The all-categories choice has id "0" and name 所有分类 for the category, and its subcategory
        // is the same record.
        QCOMPARE(all.category, (TgCategory{QStringLiteral("0"), QStringLiteral("所有分类")}));
        QCOMPARE(all.subCategory, all.category);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
