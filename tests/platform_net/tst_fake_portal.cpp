/*
 * Exercises FakePortal, the scripted local HTTP server the networking tests run against, by
 * sending real requests through HttpClient's plain operation and reading back what the server
 * recorded and returned. Requests map to keys: a plugin function, a mobile module, or else the
 * bare path. Each key owns a queue of scripted replies that can be delayed or held until released,
 * and an unscripted key yields a 404. Every test builds its own FakePortal, scripts it, starts
 * requests with fetch, and spins the event loop through the QTRY macros until the shared Fetched
 * slot reports completion, because replies only arrive asynchronously.
 */
#include "platform/net/HttpClient.h"

#include "FakePortal.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

// Written by whichever continuation runs. It is kept behind a shared_ptr so both lambdas and the
// test hold it, and a continuation that fires after the test has moved on still writes into live
// memory.
struct Fetched {
    bool done = false;
    HttpResponse response;
};

// Fetches raw bytes whatever the status or type, through the client's plain operation.
std::shared_ptr<Fetched> fetch(const FakePortal& server, const QString& path, const QString& method = "POST",
                               const platform::Form& form = {}) {
    auto out = std::make_shared<Fetched>();
    HttpRequest request;
    request.method = method;
    request.path = path;
    request.form = form;
    // The client is a temporary destroyed at the end of this statement. The tests still see every
    // request complete, so the started request does not rely on this object staying alive.
    HttpClient(server.baseUrl())
        .startPlain(
            request, nullptr,
            [out](const HttpResponse& response) {
                out->done = true;
                out->response = response;
            },
            [out](const HttpResponse& response, const HttpError&) {
                out->done = true;
                out->response = response;
            });
    return out;
}

} // namespace

class TestFakePortal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void queueTakesNextAndRepeatsLast();
    void unscriptedIsNotFound();
    void pictures_data();
    void pictures();
    void scriptedReplyShapes();
    void delayedReply();
    void heldReplyWaitsForRelease();
    void hangUpWhileHeldIsHarmless();
    void settleIsNeitherScriptedNorRecorded();
    void hangUpDuringDelayIsHarmless();
    void recordsRequests();
};

// The table gives the key rules. plugin.php with func=X keys as plugin:X whatever else the query
// holds, the mobile index keys as mobile: plus its module, and anything else keys as the path
// without its query. A relative path gains its leading slash from resolution against the base URL,
// so a bare plugin.php without func falls back to /plugin.php.
void TestFakePortal::keys_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("plugin function") << "plugin.php?id=iphone:user&func=login"
                                     << "plugin:login";
    QTest::newRow("plugin function with more query") << "plugin.php?id=iphone:user&func=readpid&tid=5&page=2"
                                                     << "plugin:readpid";
    QTest::newRow("mobile module") << "/api/mobile/index.php?module=hotthread&page=1"
                                   << "mobile:hotthread";
    QTest::newRow("other path") << "/api/team.php?id=3"
                                << "/api/team.php";
    QTest::newRow("plugin without function") << "plugin.php"
                                             << "/plugin.php";
}

void TestFakePortal::keys() {
    QFETCH(QString, path);
    QFETCH(QString, key);
    FakePortal server;
    // The spy's first argument is the key, so the signal, last() and count() are checked to agree
    // on it.
    QSignalSpy received(&server, &FakePortal::requestReceived);
    auto out = fetch(server, path);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), key);
    QCOMPARE(server.last().key, key);
    QCOMPARE(server.count(key), 1);
    // Every row is unscripted, so this also shows that such a request is still answered.
    QTRY_VERIFY(out->done);
}

// A key's queue gives one reply per request, and its last entry is reused once the queue runs dry.
// Two scripted JSON replies plus one enqueued 500 give bodies n:1, n:2, third, third and statuses
// 200, 200, 500, 500 across four requests.
void TestFakePortal::queueTakesNextAndRepeatsLast() {
    FakePortal server;
    server.reply(QStringLiteral("plugin:getnotic"),
                 QList<FakePortal::Reply>{FakePortal::Reply::json(QJsonObject{{"n", 1}}),
                                          FakePortal::Reply::json(QJsonObject{{"n", 2}})});
    // enqueue appends to the queue that reply() set instead of replacing it; the third argument of
    // text is the status.
    server.enqueue(QStringLiteral("plugin:getnotic"), FakePortal::Reply::text("third", "text/plain", 500));
    QList<QByteArray> bodies;
    QList<int> statuses;
    // Each fetch waits for its reply before the next starts, so the server sees the requests in
    // loop order.
    for (int i = 0; i < 4; ++i) {
        auto out = fetch(server, QStringLiteral("plugin.php?id=iphone:user&func=getnotic"));
        QTRY_VERIFY(out->done);
        bodies << out->response.body;
        statuses << out->response.statusCode;
    }
    // Reply::json serialises compactly, hence no spaces inside the expected bodies.
    QCOMPARE(bodies, (QList<QByteArray>{R"({"n":1})", R"({"n":2})", "third", "third"}));
    QCOMPARE(statuses, (QList<int>{200, 200, 500, 500}));

    // Scripting a key again replaces its queue.
    server.reply(QStringLiteral("plugin:getnotic"), FakePortal::Reply::json(QJsonArray{}));
    auto out = fetch(server, QStringLiteral("plugin.php?id=iphone:user&func=getnotic"));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->response.body, QByteArray("[]"));
}

// A key with no script gets status 404, type application/json and body {}, even while other keys
// are scripted.
void TestFakePortal::unscriptedIsNotFound() {
    FakePortal server;
    server.reply(QStringLiteral("plugin:login"), FakePortal::Reply::json(QJsonObject{{"status", 1}}));
    auto out = fetch(server, QStringLiteral("plugin.php?id=iphone:user&func=register"));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->response.statusCode, 404);
    QCOMPARE(out->response.contentType, QStringLiteral("application/json"));
    QCOMPARE(out->response.body, QByteArray("{}"));
}

// Picture paths always get a 200 PNG. The path registered with servePicture returns that image.
// Avatars and other png or jpg paths, with the extension matched without case, get an 8 by 8
// placeholder.
void TestFakePortal::pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("served");
    QTest::newRow("avatar") << "/uc_server/avatar.php?uid=3&size=middle" << false;
    QTest::newRow("png") << "/static/team/a.png" << false;
    QTest::newRow("jpg, any case") << "/static/team/b.JPG" << false;
    QTest::newRow("served picture") << "/static/team/c.jpg" << true;
}

void TestFakePortal::pictures() {
    QFETCH(QString, path);
    QFETCH(bool, served);
    FakePortal server;
    // A 3 by 2 red image, so its size and top-left pixel tell the served picture from the
    // placeholder.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(Qt::red));
    server.servePicture(QStringLiteral("/static/team/c.jpg"), image);

    auto out = fetch(server, path, QStringLiteral("GET"));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->response.statusCode, 200);
    // The served image comes back as PNG even though its path ends in .jpg.
    QCOMPARE(out->response.contentType, QStringLiteral("image/png"));
    QImage loaded;
    QVERIFY(loaded.loadFromData(out->response.body, "PNG"));
    QCOMPARE(loaded.size(), served ? QSize(3, 2) : QSize(8, 8));
    // Compared against served rather than asserted, so the placeholder's first pixel must not be
    // red.
    QCOMPARE(QColor(loaded.pixel(0, 0)) == QColor(Qt::red), served);
}

void TestFakePortal::scriptedReplyShapes() {
    FakePortal server;
    // withContentType("none") sends no type at all, which the client reports as an empty string;
    // withStatus replaces the default 200.
    server.reply(QStringLiteral("/bare.php"), FakePortal::Reply::text("x").withContentType("none").withStatus(201));
    // json() of raw bytes sends them as they are, and an extra header leaves the JSON content type
    // in place.
    server.reply(QStringLiteral("/head.php"), FakePortal::Reply::json(QByteArray("null")).withHeader("X-Extra", "7"));
    auto bare = fetch(server, QStringLiteral("/bare.php"));
    auto head = fetch(server, QStringLiteral("/head.php"));
    QTRY_VERIFY(bare->done && head->done);
    QCOMPARE(bare->response.statusCode, 201);
    QCOMPARE(bare->response.contentType, QString());
    QCOMPARE(bare->response.body, QByteArray("x"));
    QCOMPARE(head->response.contentType, QStringLiteral("application/json"));
    QCOMPARE(head->response.body, QByteArray("null"));
}

void TestFakePortal::delayedReply() {
    FakePortal server;
    server.reply(QStringLiteral("/slow.php"), FakePortal::Reply::json(QJsonObject{{"s", 1}}).withDelay(250));
    // Far longer than the test runs, however loaded the machine: it shows a waiting reply holds up no other.
    server.reply(QStringLiteral("/parked.php"), FakePortal::Reply::json(QJsonObject{{"p", 1}}).withDelay(600000));
    QElapsedTimer clock;
    clock.start();
    auto slow = fetch(server, QStringLiteral("/slow.php"));
    auto parked = fetch(server, QStringLiteral("/parked.php"));
    auto fast = fetch(server, QStringLiteral("/fast.php"));
    QTRY_VERIFY(fast->done);
    QVERIFY(!parked->done);
    QTRY_VERIFY(slow->done);
    // The clock started before /slow.php was sent, so the elapsed time bounds its delay from
    // below.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(slow->response.body, QByteArray(R"({"s":1})"));
    QVERIFY(!parked->done);
}

// held() replies wait until released. release(key) answers the oldest held request of that key,
// release() the oldest of any key, and both return false when nothing is held. heldCount counts
// with or without a key, and held requests already count as received.
void TestFakePortal::heldReplyWaitsForRelease() {
    FakePortal server;
    server.reply(QStringLiteral("/held.php"), QList<FakePortal::Reply>{
                                                  FakePortal::Reply::json(QJsonObject{{"h", 1}}).held(),
                                                  FakePortal::Reply::json(QJsonObject{{"h", 2}}).held().withDelay(50),
                                                  FakePortal::Reply::json(QJsonObject{{"h", 3}}),
                                              });
    QVERIFY(!server.release());
    auto first = fetch(server, QStringLiteral("/held.php"));
    // QTRY is needed because the request reaches the server only after the event loop has run.
    QTRY_COMPARE(server.heldCount(QStringLiteral("/held.php")), 1);
    auto second = fetch(server, QStringLiteral("/held.php"));
    QTRY_COMPARE(server.heldCount(), 2);
    QCOMPARE(server.count(QStringLiteral("/held.php")), 2);
    QCOMPARE(server.heldCount(QStringLiteral("/other.php")), 0);

    // Other requests, and the next reply of the same key, are answered meanwhile.
    auto fast = fetch(server, QStringLiteral("/fast.php"));
    // The third scripted reply is not held, so it is answered while the first two still wait.
    auto third = fetch(server, QStringLiteral("/held.php"));
    QTRY_VERIFY(fast->done && third->done);
    QCOMPARE(third->response.body, QByteArray(R"({"h":3})"));
    // settle() gives the server a turn to answer anything pending, so the two held requests still
    // being undone afterwards shows they really wait for release.
    QVERIFY(server.settle());
    QVERIFY(!first->done);
    QVERIFY(!second->done);

    // Released one at a time, oldest first.
    QVERIFY(!server.release(QStringLiteral("/other.php")));
    QVERIFY(server.release(QStringLiteral("/held.php")));
    QTRY_VERIFY(first->done);
    QCOMPARE(first->response.body, QByteArray(R"({"h":1})"));
    QCOMPARE(server.heldCount(), 1);
    // Releasing the first did not release the second, which also carries a 50 ms delay once let
    // go.
    QVERIFY(server.settle());
    QVERIFY(!second->done);
    QVERIFY(server.release());
    QTRY_VERIFY(second->done);
    QCOMPARE(second->response.body, QByteArray(R"({"h":2})"));
    QCOMPARE(server.heldCount(), 0);
    // With both released nothing is left, so release() reports false.
    QVERIFY(!server.release());
}

// A client that hangs up while its reply is held leaves the held entry in place. Releasing it
// still reports true and clears the count, and the server keeps serving.
void TestFakePortal::hangUpWhileHeldIsHarmless() {
    FakePortal server;
    server.reply(QStringLiteral("/held.php"), FakePortal::Reply::json(QJsonObject{{"h", 1}}).held());
    {
        // A raw socket lets the test drop the connection at a chosen moment, after the request is
        // known to be held.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(testwait::limitMs()));
        socket.write("GET /held.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_COMPARE(server.heldCount(QStringLiteral("/held.php")), 1);
        // abort() resets the connection at once, discarding anything pending, instead of closing
        // gracefully.
        socket.abort();
    }
    QVERIFY(server.release(QStringLiteral("/held.php")));
    QCOMPARE(server.heldCount(), 0);
    // The server goes on answering.
    auto out = fetch(server, QStringLiteral("/fast.php"));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->response.statusCode, 404);
}

// settle() neither appears in requests() nor emits requestReceived, so tests can call it between
// checks without disturbing counts.
void TestFakePortal::settleIsNeitherScriptedNorRecorded() {
    FakePortal server;
    QSignalSpy received(&server, &FakePortal::requestReceived);
    QVERIFY(server.settle());
    QVERIFY(server.requests().isEmpty());
    QCOMPARE(received.size(), 0);

    // A reply written before the settle has reached its continuation when the settle returns.
    server.reply(QStringLiteral("/held.php"), FakePortal::Reply::json(QJsonObject{{"h", 1}}).held());
    auto held = fetch(server, QStringLiteral("/held.php"));
    QTRY_COMPARE(server.heldCount(), 1);
    QVERIFY(server.release());
    QVERIFY(server.settle());
    QVERIFY(held->done);
    QCOMPARE(held->response.body, QByteArray(R"({"h":1})"));
}

void TestFakePortal::hangUpDuringDelayIsHarmless() {
    FakePortal server;
    server.reply(QStringLiteral("/slow.php"), FakePortal::Reply::json(QJsonObject{{"s", 1}}).withDelay(100));
    server.reply(QStringLiteral("/slower.php"), FakePortal::Reply::json(QJsonObject{{"s", 2}}).withDelay(300));
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(testwait::limitMs()));
        socket.write("GET /slow.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // count() is used here rather than heldCount() because the reply is delayed, not held, so
        // only the record shows the request arrived before the hang-up.
        QTRY_COMPARE(server.count(QStringLiteral("/slow.php")), 1);
        socket.abort();
    }
    // The server outlives the hang-up and goes on answering.
    auto out = fetch(server, QStringLiteral("/slower.php"));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->response.body, QByteArray(R"({"s":2})"));
}

// A POST form of mixed value types is recorded both raw and decoded. The raw form is sorted by
// name without case (message, Touid, uid), percent-encodes UTF-8 text, writes a space as %20 and a
// plus as %2B, and turns the integer 7 into the text 7.
void TestFakePortal::recordsRequests() {
    FakePortal server;
    auto first = fetch(server, QStringLiteral("plugin.php?id=iphone:user&func=sendnotic&plid=4"), "POST",
                       {{"message", "你好 a+b"}, {"uid", 7}, {"Touid", "9"}});
    QTRY_VERIFY(first->done);
    auto second = fetch(server, QStringLiteral("/api/catlist.php?sid=2"));
    QTRY_VERIFY(second->done);

    QCOMPARE(server.requests().size(), 2);
    const FakePortal::Recorded sent = server.last(QStringLiteral("plugin:sendnotic"));
    QCOMPARE(sent.method, QStringLiteral("POST"));
    QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("plid")), QStringLiteral("4"));
    QCOMPARE(sent.rawForm, QStringLiteral("message=%E4%BD%A0%E5%A5%BD%20a%2Bb&Touid=9&uid=7"));
    // For a urlencoded POST the body is exactly the raw form.
    QCOMPARE(sent.body, sent.rawForm.toLatin1());
    const QList<QPair<QString, QString>> wire = {{"message", "你好 a+b"}, {"Touid", "9"}, {"uid", "7"}};
    // form holds the decoded pairs in wire order; formMap allows lookup by name.
    QCOMPARE(sent.form, wire);
    QCOMPARE(sent.formMap.value(QStringLiteral("Touid")), QStringLiteral("9"));
    // Header names are recorded in lower case.
    QVERIFY(sent.headers.contains(QStringLiteral("user-agent")));
    QVERIFY(sent.headers.contains(QStringLiteral("content-type")));

    QCOMPARE(server.last().key, QStringLiteral("/api/catlist.php"));
    QCOMPARE(server.requests(QStringLiteral("/api/catlist.php")).size(), 1);
    // last() of a key never seen returns a default record whose key is empty.
    QCOMPARE(server.last(QStringLiteral("plugin:none")).key, QString());

    // clear() empties the record, which also resets per-key counts.
    server.clear();
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(server.count(QStringLiteral("plugin:sendnotic")), 0);
}

// Runs with a QCoreApplication, whose event loop the QTRY macros spin while they wait.
QTEST_GUILESS_MAIN(TestFakePortal)
#include "tst_fake_portal.moc"
