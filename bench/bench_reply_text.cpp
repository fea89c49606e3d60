// Measures the text of one hostile reply as its row makes it: 100,000 attachment tags (side by side,
// nested, never closed) and 100,000 smiley codes, each through tag removal, the row's display text
// (Base64 and percent escapes decoded first) and the layout of the row's height; then the height of a
// 1 MB reply with and without the row's length cap; and the row heights of a 200-reply page, shaped as the
// label lays them out and from the measurer's kept advances (first page and later pages). Prints the best
// of a few runs. Not a test: it exits 0.
// Usage: bench_reply_text [tags]

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/forum/ReaderRows.h"
#include "app/forum/ThreadDetailCell.h"
#include "core/records/ReplyText.h"
#include "platform/services/Base64.h"
#include "platform/services/TextMeasurer.h"

#include "SamplePage.h"

namespace {

constexpr int kRuns = 3;

// Best of kRuns, in milliseconds.
double bestMs(const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// A message as the server sends it: Base64 of the percent-encoded UTF-8 text.
QJsonValue encoded(const QString& text) {
    return QString::fromLatin1(platform::base64::encode(QUrl::toPercentEncoding(text)));
}

int heightOf(const QString& text) {
    return platform::TextMeasurer::heightForText(text, ReplyRows::textFont(), ThreadDetailCell::kTextWidth);
}

void measure(const char* name, const QString& text) {
    const QJsonValue message = encoded(text);
    QString kept;
    QString shown;
    int height = 0;
    const double removal = bestMs([&] { kept = replytext::removeAttachTags(text); });
    const double display = bestMs([&] { shown = replytext::displayText(message); });
    const QString measuredText = replytext::measuredText(message);
    const double layout = bestMs([&] { height = heightOf(measuredText); });
    std::printf("%-20s %8lld chars -> %6lld shown: tag removal %8.2f ms; row text (decoding included) %8.2f ms; "
                "row height %6d pt in %8.2f ms\n",
                name, static_cast<long long>(text.size()), static_cast<long long>(shown.size()), removal, display,
                height, layout);
    (void)kept;
}

// A page's row texts as the reader measures them.
QStringList pageTexts(quint32 seed) {
    QStringList texts;
    for (const QString& text : samplepage::replyTexts(200, seed))
        texts << replytext::measuredText(samplepage::serverMessage(text));
    return texts;
}

void measurePage() {
    const QFont font = ReplyRows::textFont();
    const int width = ThreadDetailCell::kTextWidth;
    const QFontMetrics metrics(font);
    const auto shaped = [&](const QStringList& texts) {
        int sum = 0;
        for (const QString& text : texts)
            sum +=
                metrics
                    .boundingRect(QRect(0, 0, width, 2000), Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, text)
                    .height();
        return sum;
    };
    const auto kept = [&](const QStringList& texts) {
        int sum = 0;
        for (const QString& text : texts)
            sum += platform::TextMeasurer::heightForText(text, font, width);
        return sum;
    };
    const QStringList first = pageTexts(1);
    const QStringList later = pageTexts(2);
    int shapedSum = 0;
    int keptSum = 0;
    QElapsedTimer timer;
    timer.start();
    keptSum = kept(first); // the first page meets empty caches
    const double cold = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const int laterSum = kept(later); // a later page: most pieces are known
    const double nextPage = timer.nsecsElapsed() / 1e6;
    const double shapedMs = bestMs([&] { shapedSum = shaped(first); });
    const double warm = bestMs([&] { keptSum = kept(first); });
    qsizetype chars = 0;
    int laidOutInFull = 0;
    for (const QString& text : first) {
        chars += text.size();
        laidOutInFull += platform::TextMeasurer::measuresWithoutShaping(text) ? 0 : 1;
    }
    std::printf("200-reply page (%lld chars, %d laid out in full): shaped %.2f ms; kept advances: first page %.2f ms, "
                "next page %.2f ms, same page again %.2f ms; heights %s (%d pt)\n",
                static_cast<long long>(chars), laidOutInFull, shapedMs, cold, nextPage, warm,
                keptSum == shapedSum && laterSum == shaped(later) ? "equal" : "DIFFER", keptSum);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int tags = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    heightOf(QStringLiteral("字体预热")); // the first layout loads the fonts
    measurePage();

    QString sideBySide;
    for (int i = 0; i < tags; ++i)
        sideBySide += QStringLiteral("图%1[attach]%2[/attach]").arg(i % 10).arg(10000 + i);
    measure("tags side by side", sideBySide);
    measure("nested tags", QStringLiteral("[attach]1").repeated(tags) + QStringLiteral("[/attach]").repeated(tags));
    measure("unclosed tags", QStringLiteral("[attach]").repeated(tags) + QStringLiteral("1"));
    measure("smiley codes", QStringLiteral("{:6_350:}好").repeated(tags));

    const QString plain = QStringLiteral("很长的一段回复，没有标签也没有表情。").repeated(1024 * 1024 / 36);
    measure("1 MB of plain text", plain);
    int uncappedHeight = 0;
    const double uncapped = bestMs([&] { uncappedHeight = heightOf(plain); });
    std::printf("%-20s %8lld chars, not capped: row height %6d pt in %8.2f ms\n", "1 MB of plain text",
                static_cast<long long>(plain.size()), uncappedHeight, uncapped);
#if defined(__SANITIZE_ADDRESS__)
    std::printf("note: built with AddressSanitizer; use a Release build for representative figures\n");
#endif
    return 0;
}
