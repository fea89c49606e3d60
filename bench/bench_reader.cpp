// Measures the thread reader on long threads: for a first page of 200 replies (smileys, attachment tags,
// 1024x768 JPEG pictures) the time from the reply's bytes in hand to the rows on screen painted, beside a bare
// QJsonDocument parse of the same bytes taken in the same run, for the first thread opened in the process (cold)
// and for threads opened after it (warm); then the time until every row has its exact height and the main
// thread's longest stall while the rows off screen are measured; the same for ten appended pages, page by
// page, and on to page 50; then a scroll through 2,000 rows, frame by frame, with the hitch time per second of
// scrolling and the row widgets alive; then the peak memory. The image cache and settings go to a temporary
// data folder. The main thread waits for events between steps. Prints its figures; not a test: it exits 0.

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "FakePortal.h"
#include "SamplePage.h"
#include "app/forum/ReaderRows.h"
#include "app/forum/ReaderWarmUp.h"
#include "app/forum/ThreadDetailVC.h"
#include "core/Config.h"
#include "platform/net/HttpClient.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/views/Labels.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

namespace {

constexpr int kRepliesPerPage = 200;
constexpr int kAppendedPages = 10;
// After the figures of the first eleven pages the thread goes on to this page, to see whether a page
// costs more the longer the thread already is.
constexpr int kLastPage = 50;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kScrolledRows = 2000;
constexpr int kScrollStep = 97; // points per frame, a brisk flick
constexpr int kPhotoVariants = 6;
constexpr int kParseRuns = 15;
// Threads opened after the first, for the warm figures: each a thread of its own, alternately in common and in
// uncommon characters.
constexpr int kWarmOpenings = 12;

QString picturePath(int floor) {
    return QStringLiteral("data/attachment/forum/bench/%1.jpg").arg(floor);
}

// A photo as a phone sends it: 1024x768, JPEG, with enough detail to weigh what a real one does.
QByteArray photoJpeg(int variant) {
    QImage image(1024, 768, QImage::Format_RGB32);
    QRandomGenerator random(quint32(variant + 1));
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(variant * 50 % 360, 90, 200));
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(1024), random.bounded(768)), random.bounded(4, 60),
                            random.bounded(4, 60));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

QString b64(const QString& text) {
    return QString::fromLatin1(platform::base64::encode(text.toUtf8()));
}

// Which characters the reply at `floor` of a thread is written in.
using CharactersOf = std::function<samplepage::Characters(int floor)>;

QJsonObject reply(quint32 thread, int floor, samplepage::Characters characters) {
    QString text = samplepage::threadReply(characters, thread, floor);
    if (floor % 3 == 0)
        text += QStringLiteral("\n[attach]%1[/attach]\n").arg(1000 + floor);
    const QString img = floor % 3 == 0 ? picturePath(floor) : QStringLiteral("0");
    return QJsonObject{{"id", QString::number(90000 + floor)},
                       {"fid", "2"},
                       {"author", QStringLiteral("城市网友%1").arg((thread * 7 + quint32(floor)) % 37)},
                       {"authorid", QString::number(5000 + floor % 37)},
                       {"createdAt", "2026-12-01 09:30:12"},
                       {"message", b64(text)},
                       {"img", img},
                       {"images", img == QLatin1String("0") ? QJsonValue("0") : QJsonValue(QJsonArray{img})},
                       {"number", QString::number(floor)}};
}

// Page `pageNumber` of thread `thread`: 200 replies, and on page 1 the thread's first post before them.
QByteArray page(quint32 thread, const CharactersOf& characters, int pageNumber) {
    QJsonArray posts;
    if (pageNumber == 1) {
        QJsonObject first = reply(thread, 1, characters(1));
        first.insert("title", samplepage::threadReply(characters(1), thread, 0).left(28));
        first.insert("views", "15320");
        first.insert("replies", "2200");
        posts.append(first);
    }
    const int firstFloor = 2 + (pageNumber - 1) * kRepliesPerPage;
    for (int floor = firstFloor; floor < firstFloor + kRepliesPerPage; ++floor)
        posts.append(reply(thread, floor, characters(floor)));
    return QJsonDocument(
               QJsonObject{
                   {"status", 1}, {"msg", ""}, {"page", QJsonObject{{"pagecount", kLastPage}}}, {"activities", posts}})
        .toJson(QJsonDocument::Compact);
}

// The bare parse of a reply's bytes, the floor of what showing them can cost: median of several runs.
double parseMs(const QByteArray& bytes) {
    QList<double> runs;
    for (int i = 0; i < kParseRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        runs.append(timer.nsecsElapsed() / 1e6);
        if (!document.isObject())
            return 0;
    }
    std::sort(runs.begin(), runs.end());
    return runs.at(runs.size() / 2);
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double minimum(const QList<double>& values) {
    return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end());
}

double maximum(const QList<double>& values) {
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The main thread's heartbeat: 1 ms ticks; a long gap between two is a stall.
struct Heartbeat {
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = -1;
    QList<QPair<qint64, double>> gaps; // tick time (ns), gap before it (ms)

    Heartbeat() {
        clock.start();
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                gaps.append({now, (now - last) / 1e6});
            last = now;
        });
        timer.start();
    }
    qint64 now() const { return clock.nsecsElapsed(); }
    // The longest stall that overlaps [from, to].
    double longestStall(qint64 from, qint64 to) const {
        double longest = 0;
        for (const auto& [tick, gap] : gaps) {
            if (tick >= from && tick - qint64(gap * 1e6) <= to)
                longest = std::max(longest, gap);
        }
        return longest;
    }
    // The longest stall that begins within [from, to].
    double longestStallFrom(qint64 from, qint64 to) const {
        double longest = 0;
        for (const auto& [tick, gap] : gaps) {
            const qint64 start = tick - qint64(gap * 1e6);
            if (start >= from && start <= to)
                longest = std::max(longest, gap);
        }
        return longest;
    }
};

// The application, telling a watcher when an event has been handled.
class BenchApp : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void(QObject*, QEvent*)> handled;

    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool result = QApplication::notify(receiver, event);
        if (handled && type == QEvent::UpdateRequest)
            handled(receiver, event);
        return result;
    }
};

// Notes when the table has been painted with at least `rows` rows: at the end of that paint pass (the
// window's update request that painted it).
class ShownWatcher : public QObject {
public:
    ShownWatcher(platform::TableView* table, Heartbeat& beat)
        : m_table(table)
        , m_beat(beat) {
        table->installEventFilter(this);
        static_cast<BenchApp*>(qApp)->handled = [this](QObject*, QEvent*) {
            if (m_painted && m_shownAt < 0)
                m_shownAt = m_beat.now();
        };
    }
    ~ShownWatcher() override { static_cast<BenchApp*>(qApp)->handled = nullptr; }
    void expect(int rows) {
        m_rows = rows;
        m_painted = false;
        m_shownAt = -1;
    }
    qint64 shownAt() const { return m_shownAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_table && event->type() == QEvent::Paint && m_rows > 0 && m_shownAt < 0 &&
            m_table->dataSource() && m_table->numberOfRows(0) >= m_rows) {
            m_rows = 0;
            m_painted = true;
        }
        return false;
    }

private:
    platform::TableView* m_table;
    Heartbeat& m_beat;
    int m_rows = 0;
    bool m_painted = false;
    qint64 m_shownAt = -1;
};

// Runs the event loop until `done` holds (looked at every millisecond, as the heartbeat ticks) or the time
// is up: the main thread sleeps between events.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.exit(0);
    });
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    check.start();
    return loop.exec() == 0;
}

class Root : public platform::Screen {};

} // namespace

// The process's peak memory so far (max RSS), in MB.
double peakMb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("CITYPORTAL_DATA_DIR", data.path().toLocal8Bit());
    BenchApp app(argc, argv);
    // As every launch does before its window is built.
    platform::startFontWarmUp();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    using samplepage::Characters;
    const CharactersOf allCommon = [](int) { return Characters::Common; };
    const CharactersOf allUncommon = [](int) { return Characters::Uncommon; };
    // The long thread's further pages: one reply in five in uncommon characters.
    const CharactersOf mixed = [](int floor) { return floor % 5 == 0 ? Characters::Uncommon : Characters::Common; };

    FakePortal server;
    const QString readpid = QStringLiteral("plugin:readpid");
    QList<QByteArray> photos;
    qsizetype photoBytes = 0;
    for (int i = 0; i < kPhotoVariants; ++i) {
        photos.append(photoJpeg(i));
        photoBytes += photos.last().size();
    }
    for (int floor = 0; floor < 2 + kLastPage * kRepliesPerPage; floor += 3)
        server.reply(QLatin1Char('/') + picturePath(floor),
                     FakePortal::Reply::text(photos.at(floor / 3 % kPhotoVariants), "image/jpeg"));
    Config::instance().forumBaseUrl = server.baseUrl();
    const double beforeWindowMb = peakMb();

    platform::Window window;
    auto* stack = new platform::NavigationController(new Root);
    window.setRootScreen(stack);
    window.makeKeyAndVisible();
    // As every launch does once its first frame is on screen, before a reader can open.
    waitFor([&window] { return window.hasPaintedFirstFrame(); });
    readerwarmup::start();
    waitFor([] { return readerwarmup::isDone(); });
    const double warmedUpMb = peakMb();

    Heartbeat beat;
    QList<qint64> arrivals;
    QObject::connect(platform::HttpClient::network(), &QNetworkAccessManager::finished, [&](QNetworkReply* reply) {
        if (reply->url().query().contains(QLatin1String("func=readpid")))
            arrivals.append(beat.now());
    });

    // One opening of a thread's 200-reply first page: reply in hand to the rows on screen painted, to every row at
    // its exact height, and the longest stall while the rows off screen are measured; then, the page shown, the
    // bare parse of the same bytes.
    struct Opening {
        Characters characters = Characters::Common;
        double kb = 0;
        double firstScreen = 0;
        double allRows = 0;
        double stall = 0;
        double parse = 0;
        double ratio() const { return parse > 0 ? firstScreen / parse : 0; }
    };
    ThreadDetailVC* reader = nullptr;
    const auto openThread = [&](quint32 thread, Characters characters, Opening& opening) {
        const QByteArray body = page(thread, characters == Characters::Common ? allCommon : allUncommon, 1);
        server.reply(readpid, FakePortal::Reply::json(body));
        opening.characters = characters;
        opening.kb = body.size() / 1024.0;
        reader = new ThreadDetailVC;
        reader->setTid(QString::number(thread));
        reader->setTitle(QStringLiteral("帖子"));
        ShownWatcher shown(reader->threadtable(), beat);
        shown.expect(kRepliesPerPage);
        const qsizetype before = arrivals.size();
        stack->push(reader, false);
        if (!waitFor([&] { return shown.shownAt() >= 0 && arrivals.size() > before; })) {
            std::fprintf(stderr, "the first page did not show\n");
            return false;
        }
        if (!waitFor([&] { return reader->rows()->unmeasuredCount() == 0; })) {
            std::fprintf(stderr, "the first page's rows were not all measured\n");
            return false;
        }
        const qint64 ready = beat.now();
        const qint64 arrived = arrivals.at(before);
        opening.firstScreen = (shown.shownAt() - arrived) / 1e6;
        opening.allRows = (ready - arrived) / 1e6;
        opening.stall = beat.longestStallFrom(shown.shownAt(), ready);
        opening.parse = parseMs(body);
        return true;
    };

    // The first thread of the process: nothing opened before it, and nothing of its text known to the warm-up.
    Opening cold;
    quint32 thread = 1;
    if (!openThread(thread, Characters::Common, cold))
        return 0;
    QList<Opening> warm;
    for (int i = 0; i < kWarmOpenings; ++i) {
        stack->pop(false);
        waitFor([] { return false; }, 50); // the popped reader goes
        Opening opening;
        if (!openThread(++thread, i % 2 == 0 ? Characters::Common : Characters::Uncommon, opening))
            return 0;
        warm.append(opening);
    }
    server.clear();
    ShownWatcher shown(reader->threadtable(), beat);

    // Each further page of the last thread: from its reply's arrival to the table painted with its rows, and the
    // longest stall meanwhile. A further page is asked for as the user does, from the bottom of the table where
    // "查看更多" is. Each page's bare parse is taken once it is shown.
    QList<double> latencies;
    QList<double> stalls;
    QList<double> measuringStalls;
    QList<double> pageParses;
    qsizetype pageBytes = 0;
    const auto showPage = [&](int p) {
        const QByteArray body = page(thread, mixed, p);
        pageBytes = body.size();
        server.reply(readpid, FakePortal::Reply::json(body));
        const qsizetype before = arrivals.size();
        shown.expect(p * kRepliesPerPage);
        reader->threadtable()->setContentOffset(reader->threadtable()->maximumContentOffset());
        window.repaint();
        reader->updateTableRows();
        if (!waitFor([&] { return shown.shownAt() >= 0 && arrivals.size() > before; })) {
            std::fprintf(stderr, "page %d did not show (%d rows)\n", p, reader->threadtable()->numberOfRows(0));
            return false;
        }
        const qint64 arrived = arrivals.at(before);
        latencies.append((shown.shownAt() - arrived) / 1e6);
        stalls.append(beat.longestStall(arrived, shown.shownAt()));
        // Then the rest of the page is measured.
        waitFor([&] { return reader->rows()->unmeasuredCount() == 0; });
        measuringStalls.append(beat.longestStallFrom(shown.shownAt(), beat.now()));
        pageParses.append(parseMs(body));
        server.clear(); // the requests it recorded: the pictures' among them
        return true;
    };
    for (int p = 2; p <= kAppendedPages + 1; ++p) {
        if (!showPage(p))
            return 0;
    }
    const int rows = reader->threadtable()->numberOfRows(0);
    reader->threadtable()->setContentOffset(reader->threadtable()->minimumContentOffset());

    // Scroll down through 2,000 rows, one painted frame per step; a frame's work includes the events that
    // came in meanwhile (pictures arriving). A frame over its 16.7 ms is a hitch for the time it is over.
    platform::TableView* table = reader->threadtable();
    const qreal scrollEnd =
        std::min(table->maximumContentOffset(), table->rectForRow({0, std::min(rows, kScrolledRows) - 1}).bottom());
    QList<double> frames;
    int widgetsAlive = 0;
    int visibleMost = 0;
    for (qreal y = table->minimumContentOffset(); y <= scrollEnd; y += kScrollStep) {
        const qint64 start = beat.now();
        table->setContentOffset(y);
        window.repaint();
        QCoreApplication::processEvents();
        frames.append((beat.now() - start) / 1e6);
        widgetsAlive = std::max(widgetsAlive, int(table->findChildren<platform::TableViewCell*>().size()));
        visibleMost = std::max(visibleMost, int(table->visibleCells().size()));
    }
    double hitchMs = 0;
    double scrollMs = 0;
    for (double frame : std::as_const(frames)) {
        hitchMs += std::max(0.0, frame - kFrameMs);
        scrollMs += std::max(frame, kFrameMs);
    }
    // The pictures still on their way land too: memory is taken with them.
    waitFor([] { return false; }, 1000);
    beat.timer.stop();
    const double peak = peakMb();
    server.clear();

    // On to the last page, each asked for from the bottom of the table.
    beat.timer.start();
    for (int p = kAppendedPages + 2; p <= kLastPage; ++p) {
        if (!showPage(p))
            return 0;
    }
    beat.timer.stop();

    const auto field = [&warm](Characters characters, double (*of)(const Opening&)) {
        QList<double> values;
        for (const Opening& opening : warm) {
            if (opening.characters == characters)
                values.append(of(opening));
        }
        return values;
    };
    const auto firstScreenOf = [](const Opening& o) { return o.firstScreen; };
    const auto ratioOf = [](const Opening& o) { return o.ratio(); };
    const int perKind = kWarmOpenings / 2;
    QList<double> kbs{cold.kb};
    QList<double> parses{cold.parse};
    for (const Opening& opening : std::as_const(warm)) {
        kbs.append(opening.kb);
        parses.append(opening.parse);
    }
    std::printf("first pages: %d replies and the first post, %.0f-%.0f KB, a different thread for every opening; the "
                "bare parse of each page taken beside its opening: %.2f-%.2f ms\n",
                kRepliesPerPage, minimum(kbs), maximum(kbs), minimum(parses), maximum(parses));
    for (const Characters characters : {Characters::Common, Characters::Uncommon}) {
        std::printf("first screen, warm, %s characters: reply in hand to the rows on screen painted, median of %d "
                    "threads %.2f ms (%.2f-%.2f), ratio to the bare parse %.1f (%.1f-%.1f)\n",
                    characters == Characters::Common ? "common" : "uncommon", perKind,
                    median(field(characters, firstScreenOf)), minimum(field(characters, firstScreenOf)),
                    maximum(field(characters, firstScreenOf)), median(field(characters, ratioOf)),
                    minimum(field(characters, ratioOf)), maximum(field(characters, ratioOf)));
    }
    const double warmCommon = median(field(Characters::Common, firstScreenOf));
    std::printf("first screen, cold first thread (common characters, its text unseen before): %.2f ms, ratio to the "
                "bare parse %.1f; cold to warm common %.1fx\n",
                cold.firstScreen, cold.ratio(), warmCommon > 0 ? cold.firstScreen / warmCommon : 0.0);
    QList<double> allRows;
    QList<double> openingStalls;
    for (const Opening& opening : std::as_const(warm)) {
        allRows.append(opening.allRows);
        openingStalls.append(opening.stall);
    }
    std::printf("all rows ready (every row at its exact height): warm median %.2f ms, cold %.2f ms; longest "
                "main-thread stall while the rest of the page is measured: warm max %.2f ms, cold %.2f ms\n",
                median(allRows), cold.allRows, maximum(openingStalls), cold.stall);
    QList<double> ratios;
    QStringList perPage;
    for (int p = 1; p <= kAppendedPages; ++p) {
        ratios.append(latencies.at(p - 1) / pageParses.at(p - 1));
        perPage.append(QString::number(latencies.at(p - 1), 'f', 1));
    }
    const QList<double> appendedLatencies = latencies.mid(0, kAppendedPages);
    const QList<double> appendedStalls = stalls.mid(0, kAppendedPages);
    std::printf("%d appended pages (%.0f KB each, one reply in five in uncommon characters; %d rows): reply to rows "
                "shown median %.2f ms, max %.2f ms; ratio to the bare parse median %.1fx, max %.1fx; longest stall "
                "%.2f ms until shown, %.2f ms while the rest is measured\n",
                kAppendedPages, pageBytes / 1024.0, rows, median(appendedLatencies), maximum(appendedLatencies),
                median(ratios), maximum(ratios), maximum(appendedStalls),
                maximum(measuringStalls.mid(0, kAppendedPages)));
    std::printf("  per page (ms), pages 2 to %d: %s\n", kAppendedPages + 1,
                qPrintable(perPage.join(QLatin1String(" "))));
    // latencies[0] is page 2.
    const auto pageMedian = [&latencies](int from, int to) { return median(latencies.mid(from - 2, to - from + 1)); };
    std::printf("pages 2 to %d (%d rows at the end): reply to rows shown median %.2f ms for pages 2 to 11, %.2f ms for "
                "pages %d to %d, max %.2f ms; longest stall %.2f ms until shown, %.2f ms while the rest is measured\n",
                kLastPage, reader->threadtable()->numberOfRows(0), pageMedian(2, 11),
                pageMedian(kLastPage - 9, kLastPage), kLastPage - 9, kLastPage, maximum(latencies), maximum(stalls),
                maximum(measuringStalls));
    QStringList stallList;
    for (double stall : std::as_const(stalls))
        stallList.append(QString::number(stall, 'f', 1));
    std::printf("  longest stall from reply to rows shown, per page (ms), pages 2 to %d: %s; median %.2f ms, max "
                "%.2f ms, page %d (%d rows) %.2f ms\n",
                kLastPage, qPrintable(stallList.join(QLatin1String(" "))), median(stalls), maximum(stalls), kLastPage,
                reader->threadtable()->numberOfRows(0), stalls.last());
    std::printf("scrolling %d rows: %lld frames of %d points, frame median %.2f ms, max %.2f ms; hitch time %.1f ms "
                "per second of scrolling\n",
                std::min(rows, kScrolledRows), qlonglong(frames.size()), kScrollStep, median(frames), maximum(frames),
                scrollMs > 0 ? hitchMs / (scrollMs / 1000.0) : 0.0);
    std::printf("row widgets: at most %d on screen, at most %d alive (with the reuse pool) for %d rows\n", visibleMost,
                widgetsAlive, rows);
    std::printf("peak memory (max RSS) with %d-row thread and 1024x768 photos: %.1f MB; of it before the app's window "
                "%.1f MB (Qt, fonts, the test server and the bench's own %.1f MB of photos and %.1f MB of the page in "
                "hand), after the warm-up %.1f MB; the app's window, reader and caches %.1f MB beyond the process "
                "before its window\n",
                rows, peak, beforeWindowMb, photoBytes / 1048576.0, pageBytes / 1048576.0, warmedUpMb,
                peak - beforeWindowMb);
#if defined(__SANITIZE_ADDRESS__)
    std::printf("note: built with AddressSanitizer; use a Release build for representative figures\n");
#endif
    return 0;
}
