// Measures how long the main thread stalls while a board of 1,000 threads is appended to the thread list
// page by page, the way a user taps "查看更多" at the bottom of the list. Not a test: it prints its figures
// and exits 0.

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "FakePortal.h"
#include "app/forum/ThreadListVC.h"
#include "core/Config.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/views/TableView.h"

namespace {

constexpr int kThreads = 1000;
constexpr int kPageSize = 20;
constexpr int kPages = kThreads / kPageSize;
constexpr double kFrameMs = 16.0;

QString encoded(const QString& text) {
    return QString::fromLatin1(platform::base64::encode(QUrl::toPercentEncoding(text)));
}

QByteArray page(int number) {
    static const QStringList summaries = {
        QStringLiteral("楼主你好，这家店在老城区东门附近，价格实惠，味道也不错。"),
        QStringLiteral("周末人比较多，建议早点去，停车不太方便，最好坐公交，另外记得带伞，最近天气变化大。"),
        QStringLiteral("如题。"),
        QStringLiteral("上周去看了一下，感觉还不错，写点心得给大家参考：环境干净，服务热情，就是排队时间有点长，"
                       "工作日下午人会少一些，可以错峰过去。"),
    };
    QJsonArray threads;
    for (int i = 0; i < kPageSize; ++i) {
        const int id = (number - 1) * kPageSize + i + 1;
        threads.append(QJsonObject{
            {"id", QString::number(100000 + id)},
            {"title", QStringLiteral("【城事】第%1帖：周末去江边公园散步，顺便看看新开的夜市%2")
                          .arg(id)
                          .arg(id % 3 ? QString() : QStringLiteral("，大家有什么推荐吗？"))},
            {"text", encoded(summaries.at(id % summaries.size()))},
            {"author", QStringLiteral("城市网友%1").arg(id)},
            {"authorid", QString::number(5000 + id)},
            {"createdAt", QStringLiteral("2024-05-%1 18:%2").arg(1 + id % 28).arg(id % 60, 2, 10, QLatin1Char('0'))},
            {"views", 1000 + id * 7},
            {"replies", id % 97},
        });
    }
    return QJsonDocument(QJsonObject{{"status", 1}, {"msg", ""}, {"activities", threads}})
        .toJson(QJsonDocument::Compact);
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    if (qEnvironmentVariableIsEmpty("CITYPORTAL_DATA_DIR"))
        qputenv("CITYPORTAL_DATA_DIR", data.path().toUtf8());
    QApplication app(argc, argv);
    // The per-request log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    FakePortal server;
    for (int number = 1; number <= kPages; ++number)
        server.enqueue(QStringLiteral("plugin:readtid"), FakePortal::Reply::json(page(number)));
    Config::instance().forumBaseUrl = server.baseUrl();

    platform::Window window;
    auto* stack = new platform::NavigationController(new platform::Screen);
    window.setRootScreen(stack);
    window.makeKeyAndVisible();

    auto* list = new ThreadListVC;
    list->setTitle(QStringLiteral("本城茶馆"));
    list->setFid(QStringLiteral("2"));
    list->setHidesBottomBarWhenPushed(true);

    // The main thread's heartbeat: the longest gap between 1 ms ticks while a page is under way (from the
    // tap to the rows painted at the bottom of the list) is that page's longest stall. The next page is
    // asked for from the heartbeat, so a gap is never counted for the wrong page.
    QElapsedTimer clock;
    clock.start();
    QList<double> stalls(kPages + 1, 0.0);
    QList<double> pageTimes;
    int current = 1;
    bool pageDone = false;
    qint64 lastTick = -1;
    qint64 pageStart = clock.nsecsElapsed();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0)
            stalls[current] = std::max(stalls[current], (now - lastTick) / 1e6);
        lastTick = now;
        if (!pageDone)
            return;
        pageDone = false;
        if (current == kPages) {
            heartbeat.stop();
            app.quit();
            return;
        }
        ++current;
        pageStart = clock.nsecsElapsed();
        list->updateTableRows();
    });

    int failures = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&]() {
        platform::TableView* table = list->threadtable();
        if (pageDone || table->numberOfRows(0) != current * kPageSize)
            return;
        // The rows are in: show the bottom of the list, where the footer is, and paint it.
        table->scrollToBottom(false);
        window.repaint();
        pageTimes << (clock.nsecsElapsed() - pageStart) / 1e6;
        pageDone = true;
    });
    QTimer::singleShot(60000, &app, [&]() {
        ++failures;
        app.quit();
    });

    heartbeat.start();
    watch.start();
    stack->push(list, false);
    app.exec();
    heartbeat.stop();

    // Page 1 is the first load, with the first paint of the screen; the others are appended.
    const double first = stalls.at(1);
    const QList<double> appended = stalls.mid(2);
    const double worst = *std::max_element(appended.begin(), appended.end());
    std::printf("thread list: %d threads in %d pages of %d, %lld rows shown, %d timeouts\n", kThreads, kPages,
                kPageSize, qlonglong(list->threadtable()->numberOfRows(0)), failures);
    std::printf("first load, first paint included: longest stall %.2f ms\n", first);
    std::printf("pages appended: longest stall max %.2f ms, median %.2f ms; last page %.2f ms\n", worst,
                median(appended), appended.constLast());
    std::printf("tap to rows painted: median %.2f ms\n", median(pageTimes.mid(1)));
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        for (int i = 1; i < stalls.size(); ++i)
            std::printf("page %d: %.2f ms\n", i, stalls.at(i));
    }
    std::printf("stall under %.0f ms for every page appended: %s\n", kFrameMs, worst < kFrameMs ? "yes" : "no");
#if defined(__SANITIZE_ADDRESS__)
    std::printf("note: built with AddressSanitizer; use a Release build for representative figures\n");
#endif
    return 0;
}
