/*
 * Tests the portal request layer: the endpoint and form builders, the readers for reply envelopes,
 * portal::send against a FakePortal server, and how Config loads server addresses and timeouts.
 * init runs before each test and clears the stored login and Config, so one test's state does not
 * reach the next. Tests then set Config::instance() base URLs and the UserDefaults login, which
 * the endpoint builders and BaseAccount read. Data-driven tests pair a _data function with columns
 * read by QFETCH. Network tests use QTRY_ macros, which spin the event loop until the condition
 * holds or they time out.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FakePortal.h"
#include "LogCapture.h"
#include "core/BaseAccount.h"
#include "core/Config.h"
#include "core/Request.h"
#include "platform/net/HttpClient.h"
#include "platform/services/UserDefaults.h"

#include <QTemporaryDir>

using platform::UserDefaults;

namespace {
// Parses JSON text into a QJsonValue that holds an array when the document is an array and an
// object otherwise. Invalid text gives a null document, which is not an array, so it becomes an
// empty object just like "{}".
QJsonValue parse(const char* text) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Writes config as indented JSON to config.json inside dir, truncating any earlier file so a later
// call in the same test replaces it. It returns an empty string when the file cannot be opened.
QString writeConfig(const QTemporaryDir& dir, const QJsonObject& config) {
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(QJsonDocument(config).toJson());
    return path;
}

// Stores a login in the shared UserDefaults: a non-ASCII username, a numeric userid kept as
// qint64, and a token containing a space. Form tests use these to check that uid becomes the text
// "12" and that the space and UTF-8 are percent-encoded when sent.
void logIn() {
    UserDefaults& store = UserDefaults::standard();
    store.setString(QStringLiteral("username"), QStringLiteral("阿明"));
    store.setObject(QStringLiteral("userid"), QVariant(qint64(12)));
    store.setString(QStringLiteral("token"), QStringLiteral("a b"));
}
} // namespace

class TestRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The app key is set after reset so it holds for every test; it reappears verbatim in the raw
    // form expected by sendPostsTheFormToTheForumServer.
    void init() {
        UserDefaults::standard().clear();
        Config::instance().reset();
        Config::instance().appKey = QStringLiteral("testappkey0000000000000000000000"); // test key
    }

    // Each row pairs a built plugin path with the exact text expected. Query values are
    // percent-encoded, so "1&func=x#y" stays one tid value instead of adding a func parameter or a
    // fragment. Query::add drops a null QString, while addOrNull sends the literal text (null) in
    // its place.
    void pluginPathsEscapeTheirValues_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no query") << portal::endpoint::plugin(QStringLiteral("login"))
                                  << QStringLiteral("plugin.php?id=iphone:user&func=login");
        QTest::newRow("ids and page")
            << portal::endpoint::plugin(
                   QStringLiteral("readpid"),
                   portal::Query().add(QStringLiteral("tid"), QStringLiteral("55")).add(QStringLiteral("page"), 2))
            << QStringLiteral("plugin.php?id=iphone:user&func=readpid&tid=55&page=2");
        QTest::newRow("hostile id") << portal::endpoint::plugin(
                                           QStringLiteral("readpid"),
                                           portal::Query().add(QStringLiteral("tid"), QStringLiteral("1&func=x#y")))
                                    << QStringLiteral("plugin.php?id=iphone:user&func=readpid&tid=1%26func%3Dx%23y");
        QTest::newRow("unset value left out")
            << portal::endpoint::plugin(
                   QStringLiteral("readtid"),
                   portal::Query().add(QStringLiteral("fid"), QString()).add(QStringLiteral("page"), 1))
            << QStringLiteral("plugin.php?id=iphone:user&func=readtid&page=1");
        QTest::newRow("unset value sent as (null) where expected")
            << portal::endpoint::plugin(QStringLiteral("readtid"),
                                        portal::Query().addOrNull(QStringLiteral("fup"), QString()))
            << QStringLiteral("plugin.php?id=iphone:user&func=readtid&fup=(null)");
    }

    void pluginPathsEscapeTheirValues() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(path, expected);
    }

    // Sets three base URLs, one with a trailing slash and two without, and checks that each
    // builder joins base, path and query without doubling or losing a slash. classifiedsList
    // escapes its catid, so "3&page=9" cannot add a second page parameter. postPicture keeps a
    // full http address as it is but resolves a relative one on the forum server.
    void serverAddresses() {
        Config& config = Config::instance();
        config.forumBaseUrl = QUrl(QStringLiteral("http://forum.test/"));
        config.groupBuyBaseUrl = QUrl(QStringLiteral("http://tg.test"));
        config.classifiedsBaseUrl = QUrl(QStringLiteral("http://info.test"));

        QCOMPARE(portal::endpoint::groupBuy(QStringLiteral("team.php"),
                                            portal::Query().add(QStringLiteral("id"), QStringLiteral("9 9"))),
                 QStringLiteral("http://tg.test/api/team.php?id=9%209"));
        QCOMPARE(portal::endpoint::groupBuy(QStringLiteral("app_mycoupon.php")),
                 QStringLiteral("http://tg.test/api/app_mycoupon.php"));
        QCOMPARE(portal::endpoint::classifiedsList(QStringLiteral("3"), 2),
                 QStringLiteral("http://info.test/appapi/info_list.php?catid=3&page=2"));
        QCOMPARE(portal::endpoint::classifiedsList(QStringLiteral("3&page=9"), 1),
                 QStringLiteral("http://info.test/appapi/info_list.php?catid=3%26page%3D9&page=1"));
        QCOMPARE(portal::endpoint::avatar(QStringLiteral("12")),
                 QUrl(QStringLiteral("http://forum.test/uc_server/avatar.php?uid=12&size=middle")));
        QCOMPARE(portal::endpoint::dealPicture(QStringLiteral("team/1.jpg")),
                 QUrl(QStringLiteral("http://tg.test/static/team/1.jpg")));
        QCOMPARE(portal::endpoint::forumPath(QStringLiteral("data/attachment/forum/b.png")),
                 QUrl(QStringLiteral("http://forum.test/data/attachment/forum/b.png")));
        QCOMPARE(portal::endpoint::postPicture(QStringLiteral("data/attachment/a.jpg")),
                 QUrl(QStringLiteral("http://forum.test/data/attachment/a.jpg")));
        QCOMPARE(portal::endpoint::postPicture(QStringLiteral("http://cdn.test/a.jpg")),
                 QUrl(QStringLiteral("http://cdn.test/a.jpg")));
        QCOMPARE(portal::endpoint::payNotifyUrl(), QStringLiteral("http://tg.test/api/app_pay/notify_url.php"));
    }

    // A picture path from a reply stays in its folder: each segment is escaped as text, and a "." or ".."
    // segment, however written, gives no address at all.
    void pictureAddressesStayInTheirFolder_data() {
        // The columns are the path taken from a reply and the FullyEncoded addresses expected from
        // dealPicture and forumPath. An empty expectation means the builder returned an empty
        // QUrl, whose string form is empty.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("deal");
        QTest::addColumn<QString>("forum");
        // For example, "team/1.jpg" lands under /static/ on the group-buy host and at the root of
        // the forum host.
        QTest::newRow("plain") << "team/1.jpg"
                               << "http://tg.test/static/team/1.jpg"
                               << "http://forum.test/team/1.jpg";
        QTest::newRow("space and query mark escaped") << "team/a b?x=1#y.jpg"
                                                      << "http://tg.test/static/team/a%20b%3Fx%3D1%23y.jpg"
                                                      << "http://forum.test/team/a%20b%3Fx%3D1%23y.jpg";
        // Existing escapes are kept as they are; the % is not escaped again to %25.
        QTest::newRow("already escaped stays as sent") << "team/%E5%9B%BE.jpg"
                                                       << "http://tg.test/static/team/%E5%9B%BE.jpg"
                                                       << "http://forum.test/team/%E5%9B%BE.jpg";
        // An absolute address is treated as a file name. Its colon becomes %3A and its "//" stays
        // inside the path, so the request still goes to the configured host.
        QTest::newRow("absolute address is a name in the folder") << "http://evil.test/x.png"
                                                                  << "http://tg.test/static/http%3A//evil.test/x.png"
                                                                  << "http://forum.test/http%3A//evil.test/x.png";
        QTest::newRow("dot dot") << "../../../etc/passwd"
                                 << ""
                                 << "";
        QTest::newRow("dot dot inside") << "data/attachment/../../config.php"
                                        << ""
                                        << "";
        QTest::newRow("escaped dot dot") << "%2e%2E/%2E%2e/etc/passwd"
                                         << ""
                                         << "";
        QTest::newRow("escaped slash") << "a/..%2F..%2Fetc"
                                       << ""
                                       << "";
        QTest::newRow("backslash") << "a/..\\..\\etc"
                                   << ""
                                   << "";
        QTest::newRow("dot") << "./team/1.jpg"
                             << ""
                             << "";
        // An empty path also gives no address, not the bare folder.
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    // For each accepted path, besides the exact string, this checks that the address stays under
    // /static/ on tg.test and that normalizing "." and ".." segments leaves it unchanged. Paths
    // starting with "data" also go through postPicture, which must agree with forumPath, including
    // rejected rows where both are empty.
    void pictureAddressesStayInTheirFolder() {
        QFETCH(QString, path);
        QFETCH(QString, deal);
        QFETCH(QString, forum);
        Config& config = Config::instance();
        config.forumBaseUrl = QUrl(QStringLiteral("http://forum.test/"));
        config.groupBuyBaseUrl = QUrl(QStringLiteral("http://tg.test"));
        const QUrl dealUrl = portal::endpoint::dealPicture(path);
        const QUrl forumUrl = portal::endpoint::forumPath(path);
        QCOMPARE(dealUrl.toString(QUrl::FullyEncoded), deal);
        QCOMPARE(forumUrl.toString(QUrl::FullyEncoded), forum);
        if (!deal.isEmpty()) {
            QVERIFY(dealUrl.path().startsWith(QStringLiteral("/static/")));
            QCOMPARE(dealUrl.host(), QStringLiteral("tg.test"));
            QCOMPARE(dealUrl.adjusted(QUrl::NormalizePathSegments), dealUrl);
        }
        if (path.startsWith(QStringLiteral("data")))
            QCOMPARE(portal::endpoint::postPicture(path), forumUrl);
    }

    // With no stored login after init's clear, both login builders add nothing, so only the three
    // client fields remain. The expected keys are listed in alphabetical order, and the comparison
    // depends on that order.
    void loggedOutFormsCarryNoLoginFields() {
        const BaseAccount account = BaseAccount::getInstance();
        const platform::Form form =
            portal::RequestForm().addLoginParams(account).addMLoginParams(account).addClientParams().fields();
        QCOMPARE(form.keys(), (QStringList{"appkey", "nowos", "nowversion"}));
        QCOMPARE(form.value("nowos").toString(), QStringLiteral("iOS"));
        QCOMPARE(form.value("nowversion").toString(), QStringLiteral("1.4"));
    }

    // addLoginParams sends username, uid and token under plain names, with uid turned from the
    // stored qint64 12 into the text "12". addMLoginParams sends the same three with an m prefix
    // and nothing else.
    void loggedInFormsCarryThePlainAndPrefixedFields() {
        logIn();
        const BaseAccount account = BaseAccount::getInstance();
        const platform::Form plain = portal::RequestForm().addLoginParams(account).fields();
        QCOMPARE(plain.value("username").toString(), QStringLiteral("阿明"));
        QCOMPARE(plain.value("uid").toString(), QStringLiteral("12"));
        QCOMPARE(plain.value("token").toString(), QStringLiteral("a b"));
        const platform::Form prefixed = portal::RequestForm().addMLoginParams(account).fields();
        QCOMPARE(prefixed.keys(), (QStringList{"mtoken", "muid", "musername"}));
        QCOMPARE(prefixed.value("muid").toString(), QStringLiteral("12"));
    }

    // These are two narrower client sets: addInfoClientParams sends clientversion and ostype, and
    // addVersionParams sends only nowos and nowversion. Neither includes appkey.
    void variantsOfTheClientParameters() {
        QCOMPARE(portal::RequestForm().addInfoClientParams().fields().keys(), (QStringList{"clientversion", "ostype"}));
        QCOMPARE(portal::RequestForm().addVersionParams().fields().keys(), (QStringList{"nowos", "nowversion"}));
    }

    // Setting a null QString removes a key set earlier, while an empty but non-null "" is kept as
    // a field. Chained set calls act on the same form.
    void nullValueRemovesTheField() {
        portal::RequestForm form;
        form.set(QStringLiteral("a"), QStringLiteral("1")).set(QStringLiteral("a"), QString());
        form.set(QStringLiteral("empty"), QStringLiteral(""));
        QVERIFY(!form.fields().contains("a"));
        QVERIFY(form.fields().contains("empty"));
    }

    // Each row gives a reply, whether status is read inside the activities object, the expected
    // numeric status, and whether it counts as one. A number and its text read alike. A missing
    // status, an activities that is not an object, or an array reply reads as 0. For example,
    // {"activities":{"status":1}} read at the top finds no status and gives 0 and false.
    void pluginStatus_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("isOne");
        QTest::newRow("number 1") << QByteArray(R"({"status":1})") << false << qint64(1) << true;
        QTest::newRow("text 1") << QByteArray(R"({"status":"1"})") << false << qint64(1) << true;
        QTest::newRow("text 2") << QByteArray(R"({"status":"2"})") << false << qint64(2) << false;
        QTest::newRow("negative") << QByteArray(R"({"status":-3})") << false << qint64(-3) << false;
        QTest::newRow("inside activities")
            << QByteArray(R"({"activities":{"status":"1"}})") << true << qint64(1) << true;
        QTest::newRow("inside but read at top")
            << QByteArray(R"({"activities":{"status":1}})") << false << qint64(0) << false;
        QTest::newRow("activities is a list") << QByteArray(R"({"activities":[1]})") << true << qint64(0) << false;
        QTest::newRow("missing") << QByteArray(R"({})") << false << qint64(0) << false;
        QTest::newRow("array reply") << QByteArray(R"([1])") << false << qint64(0) << false;
    }

    // statusIsOne is checked next to statusValue, and in every row it is true exactly when the
    // value is 1.
    void pluginStatus() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, inside);
        QFETCH(qint64, value);
        QFETCH(bool, isOne);
        const QJsonValue json = parse(reply.constData());
        QCOMPARE(portal::plugin::statusValue(json, inside), value);
        QCOMPARE(portal::plugin::statusIsOne(json, inside), isOne);
    }

    // The group-buy envelope succeeds when error is 0, as a number or as text, and the error
    // reader turns the number 0 into the text "0". A missing error counts as failure.
    // failureMessage reads data.msg and gives a null string when data is not an object.
    void groupBuyEnvelope() {
        QCOMPARE(portal::groupbuy::error(parse(R"({"error":0})")), QStringLiteral("0"));
        QVERIFY(portal::groupbuy::isSuccess(parse(R"({"error":0})")));
        QVERIFY(portal::groupbuy::isSuccess(parse(R"({"error":"0"})")));
        QVERIFY(!portal::groupbuy::isSuccess(parse(R"({"error":"1","data":{"msg":"库存不足"}})")));
        QVERIFY(!portal::groupbuy::isSuccess(parse(R"({})")));
        QCOMPARE(portal::groupbuy::failureMessage(parse(R"({"error":"1","data":{"msg":"库存不足"}})")),
                 QStringLiteral("库存不足"));
        QVERIFY(portal::groupbuy::failureMessage(parse(R"({"error":"1","data":[]})")).isNull());
    }

    // mobileList reads Variables.data and classifiedsList reads data.infolist. Each gives an empty
    // list when the value there is not an array, as with an object or a null.
    void listEnvelopes() {
        QCOMPARE(portal::mobileList(parse(R"({"Variables":{"data":[{"a":1},{"a":2}]}})")).size(), 2);
        QCOMPARE(portal::mobileList(parse(R"({"Variables":{"data":{"a":1}}})")).size(), 0);
        QCOMPARE(portal::classifiedsList(parse(R"({"data":{"infolist":[{}]}})")).size(), 1);
        QCOMPARE(portal::classifiedsList(parse(R"({"data":null})")).size(), 0);
    }

    // Posts a logged-in, client-tagged form to a plugin path on the fake server. The reply is
    // served as text/html yet still arrives parsed as JSON. The query stays in the URL and the
    // form goes as the body. The raw form lists fields by name joined with &, with the token's
    // space sent as %20 and the username as UTF-8 escapes.
    void sendPostsTheFormToTheForumServer() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        server.reply(QStringLiteral("plugin:readtid"),
                     FakePortal::Reply::text(R"({"status":1,"activities":[]})", "text/html"));
        logIn();

        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("readtid"),
                                                portal::Query().add(QStringLiteral("fid"), QStringLiteral("2")));
        request.form = portal::RequestForm().addLoginParams(BaseAccount::getInstance()).addClientParams().fields();
        QJsonValue received;
        bool done = false;
        // Both callbacks set done, so QTRY_VERIFY ends either way. A failure then shows up in the
        // status comparison below, because received stays an empty value.
        portal::send(
            request, this,
            [&](const QJsonValue& json) {
                received = json;
                done = true;
            },
            [&](const portal::Failure&) { done = true; });
        QTRY_VERIFY(done);

        QCOMPARE(portal::plugin::statusValue(received), 1);
        const FakePortal::Recorded sent = server.last(QStringLiteral("plugin:readtid"));
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("fid")), QStringLiteral("2"));
        QCOMPARE(sent.rawForm, QStringLiteral("appkey=testappkey0000000000000000000000&nowos=iOS&nowversion=1.4&"
                                              "token=a%20b&uid=12&username=%E9%98%BF%E6%98%8E"));
    }

    // A 500 reply whose body is a group-buy error envelope must reach the failure callback, not
    // success. The Failure carries both the status code and the parsed body, so failureMessage can
    // read data.msg from it. Server::GroupBuy sends the request to groupBuyBaseUrl, and both bases
    // point at the fake server.
    void failureCarriesTheReplyMessage() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        Config::instance().groupBuyBaseUrl = server.baseUrl();
        server.reply(
            QStringLiteral("/api/team.php"),
            FakePortal::Reply::json(QJsonObject{{"error", "1"}, {"data", QJsonObject{{"msg", "已下架"}}}}, 500));

        portal::Request request;
        request.server = portal::Server::GroupBuy;
        request.path = portal::endpoint::groupBuy(QStringLiteral("team.php"),
                                                  portal::Query().add(QStringLiteral("id"), QStringLiteral("3")));
        // failure stays empty until the failure callback fires, and QTRY_VERIFY waits for that.
        std::optional<portal::Failure> failure;
        portal::send(
            request, this, [](const QJsonValue&) { QFAIL("a 500 is no success"); },
            [&](const portal::Failure& f) { failure = f; });
        QTRY_VERIFY(failure.has_value());
        QCOMPARE(failure->response.statusCode, 500);
        QCOMPARE(portal::groupbuy::failureMessage(failure->json), QStringLiteral("已下架"));
        QCOMPARE(server.last().query.queryItemValue(QStringLiteral("id")), QStringLiteral("3"));
    }

    // Each row is an address written for all four servers, whether insecure http is allowed, and
    // whether Config takes it. An https address with a host is taken. Plain http is taken only for
    // loopback hosts unless allow_insecure_http is set. ftp, file, a missing host and text without
    // a scheme are refused. "127.0.0.1.example" shows that the loopback check looks at the whole
    // host, not a prefix.
    void configServers_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowInsecure");
        QTest::addColumn<bool>("taken");

        QTest::newRow("https") << "https://forum.example" << false << true;
        QTest::newRow("https with port and folder") << "https://forum.example:8443/bbs" << false << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8780" << false << true;
        QTest::newRow("http to 127.0.0.2") << "http://127.0.0.2" << false << true;
        QTest::newRow("http to ::1") << "http://[::1]:8780" << false << true;
        QTest::newRow("http to localhost") << "http://localhost:8780" << false << true;
        QTest::newRow("http to a remote host") << "http://forum.example" << false << false;
        QTest::newRow("http to a LAN address") << "http://192.168.1.10" << false << false;
        QTest::newRow("http to a name that starts like loopback") << "http://127.0.0.1.example" << false << false;
        QTest::newRow("http to a remote host, allowed") << "http://forum.example" << true << true;
        QTest::newRow("ftp") << "ftp://forum.example" << false << false;
        QTest::newRow("ftp, even when http is allowed") << "ftp://forum.example" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("no host") << "https:///plugin.php" << false << false;
        QTest::newRow("not a URL") << "forum.example" << false << false;
    }

    // load must still succeed when every address is refused. A refused address leaves the earlier
    // base URL in place and logs one line containing "refusing" per server, four in all.
    // isServerUrlAllowed is then called directly with the same inputs and must agree with what
    // load did.
    void configServers() {
        QFETCH(QString, address);
        QFETCH(bool, allowInsecure);
        QFETCH(bool, taken);

        QTemporaryDir dir;
        QJsonObject config{
            {"servers",
             QJsonObject{{"forum", address}, {"groupbuy", address}, {"classifieds", address}, {"site", address}}}};
        if (allowInsecure)
            config.insert("network", QJsonObject{{"allow_insecure_http", true}});
        LogCapture capture;
        Config& c = Config::instance();
        // before is the address left by init's reset, and a refused address must leave it
        // unchanged.
        const QUrl before = c.forumBaseUrl;
        QVERIFY(c.load(writeConfig(dir, config)));

        const QUrl expected = taken ? QUrl(address) : before;
        QCOMPARE(c.forumBaseUrl, expected);
        QCOMPARE(c.groupBuyBaseUrl, expected);
        QCOMPARE(c.classifiedsBaseUrl, expected);
        QCOMPARE(c.siteBaseUrl, expected);
        QCOMPARE(Config::isServerUrlAllowed(QUrl(address), allowInsecure), taken);
        const QStringList refusals = LogCapture::lines().filter(QStringLiteral("refusing"));
        QCOMPARE(refusals.size(), taken ? 0 : 4);
    }

    // Loading the same file with allow_insecure_http twice logs the warning only once, counted by
    // lines that name the key, and the flag stays set on Config.
    void insecureHttpWarnsOnce() {
        QTemporaryDir dir;
        const QString path = writeConfig(dir, QJsonObject{{"servers", QJsonObject{{"forum", "http://forum.example"}}},
                                                          {"network", QJsonObject{{"allow_insecure_http", true}}}});
        LogCapture capture;
        QVERIFY(Config::instance().load(path));
        QVERIFY(Config::instance().load(path));
        QCOMPARE(LogCapture::lines().filter(QStringLiteral("allow_insecure_http")).size(), 1);
        QVERIFY(Config::instance().allowInsecureHttp);

        // Without the flag nothing is said.
        Config::instance().reset();
        LogCapture quiet;
        QVERIFY(Config::instance().load(
            writeConfig(dir, QJsonObject{{"servers", QJsonObject{{"forum", "https://forum.example"}}}})));
        QVERIFY(LogCapture::lines().filter(QStringLiteral("allow_insecure_http")).isEmpty());
    }

    // Rows give a network key, its JSON value (Undefined means the key is left out) and the
    // milliseconds HttpClient should report. timeout_seconds defaults to 30 s and total_seconds to
    // 3 minutes. Zero and text values, and a negative timeout_seconds, keep the default. Fractions
    // count to the millisecond, so 0.25 s gives 250 ms. Large values are capped: 86400 s gives
    // 600000 ms for timeout_seconds and 3600000 ms for total_seconds.
    void configTimeout_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("absent: 30 s") << "timeout_seconds" << QJsonValue(QJsonValue::Undefined) << qint64(30000);
        QTest::newRow("whole seconds") << "timeout_seconds" << QJsonValue(5) << qint64(5000);
        QTest::newRow("fraction") << "timeout_seconds" << QJsonValue(0.25) << qint64(250);
        QTest::newRow("zero keeps 30 s") << "timeout_seconds" << QJsonValue(0) << qint64(30000);
        QTest::newRow("negative keeps 30 s") << "timeout_seconds" << QJsonValue(-3) << qint64(30000);
        QTest::newRow("text keeps 30 s") << "timeout_seconds" << QJsonValue("10") << qint64(30000);
        QTest::newRow("capped at 10 minutes") << "timeout_seconds" << QJsonValue(86400) << qint64(600000);
        QTest::newRow("total absent: 3 minutes")
            << "total_seconds" << QJsonValue(QJsonValue::Undefined) << qint64(180000);
        QTest::newRow("total in seconds") << "total_seconds" << QJsonValue(90) << qint64(90000);
        QTest::newRow("total zero keeps 3 minutes") << "total_seconds" << QJsonValue(0) << qint64(180000);
        QTest::newRow("total text keeps 3 minutes") << "total_seconds" << QJsonValue("90") << qint64(180000);
        QTest::newRow("total capped at an hour") << "total_seconds" << QJsonValue(86400) << qint64(3600000);
    }

    // current reads whichever HttpClient timeout the row's key sets, so one check covers both
    // keys. The timeouts are read through static calls, so load and reset change state shared by
    // every later request. That is why reset must restore both defaults before the next test.
    void configTimeout() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(qint64, milliseconds);
        const auto current = [&key] {
            return key == QLatin1String("total_seconds") ? platform::HttpClient::totalTimeout().count()
                                                         : platform::HttpClient::transferTimeout().count();
        };
        QTemporaryDir dir;
        QJsonObject network;
        // Only a defined value is inserted, so the Undefined rows load a network object with no
        // keys.
        if (!value.isUndefined())
            network.insert(key, value);
        QVERIFY(Config::instance().load(writeConfig(dir, QJsonObject{{"network", network}})));
        QCOMPARE(current(), milliseconds);
        Config::instance().reset();
        QCOMPARE(platform::HttpClient::transferTimeout().count(), qint64(30000));
        QCOMPARE(platform::HttpClient::totalTimeout().count(), qint64(180000));
    }

    // Two ways to cancel a request that is never answered: delete the context object passed to
    // send, or call abort on the handle that send returned.
    void sendHandleAbortsTheRequest_data() {
        QTest::addColumn<bool>("byContext");
        QTest::newRow("context destroyed") << true;
        QTest::newRow("replaced load aborted by its handle") << false;
    }

    // The first request waits on a reply that never comes. Once the server sees it open, it is
    // canceled, and the server must then see it closed. A second request on a live context then
    // gets its answer, giving the canceled callbacks a turn to run; ran staying false shows
    // neither did. The handle reports aborted in both cases, even when only its context was
    // deleted.
    void sendHandleAbortsTheRequest() {
        QFETCH(bool, byContext);
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        server.reply(QStringLiteral("plugin:readtid"), FakePortal::Reply::never());
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QJsonObject{{"status", 1}}));

        // context is created with new so the test controls when it dies. In the handle case it is
        // deleted at the end instead.
        auto* context = new QObject;
        bool ran = false;
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("readtid"));
        const portal::Handle handle = portal::send(
            request, context, [&](const QJsonValue&) { ran = true; }, [&](const portal::Failure&) { ran = true; });
        QTRY_COMPARE(server.openUnanswered(), 1);
        if (byContext)
            delete context;
        else
            handle.abort();
        QVERIFY(handle.isAborted());
        QTRY_COMPARE(server.openUnanswered(), 0);

        bool second = false;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        // No failure callback is given here, so only a success ends the wait.
        portal::send(request, this, [&](const QJsonValue&) { second = true; }, {});
        QTRY_VERIFY(second);
        QVERIFY(!ran);
        if (!byContext)
            delete context;
    }

    // Unlike the test above, this reply is held until the context is deleted and only then
    // released, so the answer reaches the client after its context is gone, and no callback may
    // run for it. heldCount confirms the request arrived before the delete. The reply to the
    // follow-up request is not held.
    void continuationsDoNotOutliveTheirContext() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QJsonObject{{"status", 1}}).held());

        auto* context = new QObject;
        bool ran = false;
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        portal::send(
            request, context, [&](const QJsonValue&) { ran = true; }, [&](const portal::Failure&) { ran = true; });
        QTRY_COMPARE(server.heldCount(QStringLiteral("plugin:getfid")), 1);
        delete context;
        QVERIFY(server.release(QStringLiteral("plugin:getfid")));

        // A second request on a live context, answered after the first reply, shows it had its turn.
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QJsonObject{{"status", 1}}));
        bool second = false;
        portal::send(request, this, [&](const QJsonValue&) { second = true; }, {});
        QTRY_VERIFY(second);
        QVERIFY(!ran);
    }
};

// Builds a main that creates no GUI application; the tests need only an event loop, for the fake
// server and the QTRY_ waits.
QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
