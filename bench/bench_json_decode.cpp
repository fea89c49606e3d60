// Measures how long the main thread stalls while large JSON replies are decoded, and how long a reply
// waits between arriving and reaching its continuation; and how long the messages of a 200-reply page
// take to decode. Not a test: it prints its figures and exits 0.

#include "platform/net/HttpClient.h"

#include "FakePortal.h"
#include "SamplePage.h"
#include "core/sysconfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

namespace {

// Twenty requests are sent one after another, each fetching the same 3000-record body; 16 ms is
// the stall budget checked at the end.
constexpr int kRequests = 20;
constexpr int kRecords = 3000;
constexpr double kFrameMs = 16.0;

// Builds one compact JSON reply of kRecords thread entries under "activities", with Chinese
// subjects and messages so that decoding handles multi-byte UTF-8.
QByteArray threadList() {
    QJsonArray threads;
    for (int i = 0; i < kRecords; ++i) {
        threads.append(QJsonObject{
            {"tid", QString::number(100000 + i)},
            {"fid", QString::number(2 + i % 40)},
            {"author", QStringLiteral("城市网友%1").arg(i)},
            {"authorid", QString::number(5000 + i)},
            {"subject",
             QStringLiteral("【城事】第%1帖：周末去江边公园散步，顺便看看新开的夜市，大家有什么推荐吗？").arg(i)},
            {"dateline", QStringLiteral("2024-05-%1 18:%2").arg(1 + i % 28).arg(i % 60, 2, 10, QLatin1Char('0'))},
            {"lastpost", QStringLiteral("2024-06-%1 09:%2").arg(1 + i % 28).arg(i % 60, 2, 10, QLatin1Char('0'))},
            {"replies", i % 97},
            {"views", 1000 + i * 7},
            {"attachment", i % 3 == 0 ? "2" : "0"},
            {"message",
             QStringLiteral("楼主你好，这家店在老城区东门附近，价格实惠，味道也不错，周末人比较多，建议早点去。")},
        });
    }
    return QJsonDocument(QJsonObject{{"status", 1}, {"activities", threads}}).toJson(QJsonDocument::Compact);
}

// Best of a few runs of decoding every message, in milliseconds.
double decodeMs(const QStringList& messages, qsizetype* chars) {
    // Starts above any possible time so that the first run always becomes the best.
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        qsizetype total = 0;
        for (const QString& message : messages)
            total += sysconfig::decodeBase64String(message).size();
        // Only the fastest of the five runs is kept; the character total is the same every run, so
        // overwriting it is harmless.
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        *chars = total;
    }
    return best;
}

// Encodes 200 sample replies from seed 1 the way the server sends them, then times decoding them
// back; the byte count is the encoded length.
void decodePage() {
    QStringList messages;
    for (const QString& text : samplepage::replyTexts(200, 1))
        messages << samplepage::serverMessage(text);
    qsizetype bytes = 0;
    for (const QString& message : messages)
        bytes += message.size();
    qsizetype chars = 0;
    const double ms = decodeMs(messages, &chars);
    std::printf("200 reply messages (%lld bytes, %lld chars): decoded in %.3f ms\n", qlonglong(bytes), qlonglong(chars),
                ms);
}

// The list is taken by value because it is sorted in place. An empty list gives 0.
double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    // An odd count takes the middle value; an even count averages the two middle ones, so {1, 2,
    // 3, 4} gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The per-request log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Info messages are dropped; every other kind still goes to stderr.
        if (type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    // The page decode runs first, before the server and heartbeat exist, so its figure is taken
    // without them running.
    decodePage();

    const QByteArray body = threadList();
    FakePortal server;
    // Every readtid request is answered with the same prebuilt body, so each request costs the
    // same to decode.
    server.reply(QStringLiteral("plugin:readtid"), FakePortal::Reply::json(body));

    // The main thread's heartbeat: the longest gap between 1 ms ticks is its longest stall.
    QElapsedTimer clock;
    clock.start();
    QList<double> gaps;
    qint64 lastTick = -1;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        // The first tick only sets the reference time, so there is one gap fewer than there are
        // ticks.
        if (lastTick >= 0)
            gaps << (now - lastTick) / 1e6;
        lastTick = now;
    });

    // When each reply arrived on the main thread, by its request number.
    QHash<int, qint64> arrived;
    QObject::connect(platform::HttpClient::network(), &QNetworkAccessManager::finished, [&](QNetworkReply* reply) {
        // The reply is matched to its request through the "n" query item; the time recorded is
        // when the network manager reports it finished.
        arrived.insert(QUrlQuery(reply->url()).queryItemValue(QStringLiteral("n")).toInt(), clock.nsecsElapsed());
    });

    QList<double> waits;
    int failures = 0;
    int next = 0;
    // Each continuation starts the next request, so only one is in flight at a time; after
    // kRequests the loop quits.
    std::function<void()> startNext = [&]() {
        if (next == kRequests) {
            app.quit();
            return;
        }
        const int n = next++;
        platform::HttpRequest request;
        request.path = QStringLiteral("plugin.php?id=iphone:user&func=readtid&n=%1").arg(n);
        request.form = {{"appkey", "bench"}, {"uid", n}};
        request.acceptedContentTypes = {QStringLiteral("text/html"), QStringLiteral("text/plain")};
        platform::HttpClient(server.baseUrl())
            .startJson(
                request, nullptr,
                [&, n](const platform::HttpResponse&, const QJsonValue& json) {
                    // If no finished time was recorded for n, value() yields 0 and the wait is
                    // measured from the clock's start.
                    waits << (clock.nsecsElapsed() - arrived.value(n)) / 1e6;
                    // A reply counts as failed unless its "activities" array holds exactly
                    // kRecords entries.
                    if (json[QLatin1String("activities")].toArray().size() != kRecords)
                        ++failures;
                    startNext();
                },
                [&](const platform::HttpResponse&, const platform::HttpError& error, const QJsonValue&) {
                    std::fprintf(stderr, "request failed: %s\n", qPrintable(error.message));
                    ++failures;
                    startNext();
                });
    };

    heartbeat.start();
    // Deferred with a zero timeout so that the first request starts only once the event loop is
    // running.
    QTimer::singleShot(0, startNext);
    app.exec();
    heartbeat.stop();

    // The longest gap between ticks is the worst stall; with 1 ms ticks, a gap near 1 ms means the
    // thread never blocked.
    const double stall = gaps.isEmpty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    std::printf("reply body: %lld bytes (%d records), %d requests, %d failures\n", qlonglong(body.size()), kRecords,
                kRequests, failures);
    std::printf("main thread stall: max %.2f ms, median %.2f ms (%lld ticks)\n", stall, median(gaps),
                qlonglong(gaps.size()));
    std::printf("reply to continuation: max %.2f ms, median %.2f ms\n",
                waits.isEmpty() ? 0 : *std::max_element(waits.begin(), waits.end()), median(waits));
    // Compares only the maximum stall, not the median, against the frame budget.
    std::printf("stall under %.0f ms: %s\n", kFrameMs, stall < kFrameMs ? "yes" : "no");
#if defined(__SANITIZE_ADDRESS__)
    std::printf("note: built with AddressSanitizer; use a Release build for representative figures\n");
#endif
    return 0;
}
