/*
 * Checks TextMeasurer's size, height and line count for word-wrapped plain text against two
 * references: QFontMetrics::boundingRect with the same flags, and a QTextLayout set up through
 * TextMeasurer::setUpLabelLayout and stacked on whole pixels as the reader's label paints it.
 * Fixed rows cover scripts, font sizes and widths, split into texts measuresWithoutShaping should
 * accept and ones it must refuse, and a seeded random run builds 400 texts from pieces that should
 * all be accepted. differences gathers every mismatch into one failure message with the text
 * spelled out in ASCII. The first test also compares the height with a real QLabel's
 * heightForWidth.
 */
#include "platform/services/TextMeasurer.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <QTextLayout>

#include <cmath>

using platform::TextMeasurer;

namespace {

// The flags of a left-aligned word-wrapping label that expands tabs, used for the boundingRect
// reference.
constexpr int kFlags = Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs;

// The shaped measure the label itself takes.
QSize shapedSize(const QString& text, const QFont& font, int width) {
    // Lays out in a 2000-pixel-high box at the given width.
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 2000), kFlags, text).size();
}

// Line count and total pixel height of the painted reference layout.
struct Painted {
    int lines = 0;
    int height = 0;
};

// The layout the reader's label paints: line breaks as separators, tabs every eight "x", lines on whole
// pixels with the leading between them.
Painted paintedLayout(const QString& text, const QFont& font, int width) {
    const QFontMetricsF metrics(font);
    QTextLayout layout;
    platform::TextMeasurer::setUpLabelLayout(layout, text, font);
    Painted painted;
    qreal h = -metrics.leading();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        h = std::ceil(h + metrics.leading());
        line.setPosition(QPointF(0, h));
        h += line.ascent() + line.descent();
        ++painted.lines;
    }
    layout.endLayout();
    painted.height = int(std::ceil(h));
    return painted;
}

// An empty family means the application font.
QFont pixelFont(const QString& family, int pixelSize) {
    QFont font = family.isEmpty() ? QGuiApplication::font() : QFont(family);
    font.setPixelSize(pixelSize);
    return font;
}

// The text with its line breaks, tabs and characters outside ASCII spelled out, for a failure message.
QByteArray spelled(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out;
}

// Compares the measure with the shaped one and the painted layout; empty when they agree.
QByteArray differences(const QString& text, const QFont& font, int width) {
    // The measurer's own answer, compared against both references below.
    const QSize fast = TextMeasurer::sizeForText(text, font, width);
    const QSize shaped = shapedSize(text, font, width);
    const Painted painted = paintedLayout(text, font, width);
    const int lines = TextMeasurer::lineCount(text, font, width);
    // Heights and lines exactly; the widest line within a pixel (where a word running across two scripts is
    // wrapped, the layout adds the overhang of a glyph it does not keep).
    if (fast.height() == shaped.height() && qAbs(fast.width() - shaped.width()) <= 1 && lines == painted.lines &&
        fast.height() == painted.height)
        return {};
    return "measured " + QByteArray::number(fast.width()) + "x" + QByteArray::number(fast.height()) + " in " +
           QByteArray::number(lines) + " lines, shaped " + QByteArray::number(shaped.width()) + "x" +
           QByteArray::number(shaped.height()) + ", painted " + QByteArray::number(painted.lines) + " lines " +
           QByteArray::number(painted.height) + " high, " + QFontInfo(font).family().toUtf8() + " " +
           QByteArray::number(font.pixelSize()) + "px at " + QByteArray::number(width) + ": \"" + spelled(text) + "\"";
}

} // namespace

class TextMeasurerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesAWordWrappingLabel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("width");

        // Each text is a single paragraph with no line breaks, tried at every size and width in
        // the loops below.
        const QString chinese =
            QStringLiteral("哎呀,好象无法获取数据,请检查网络或重试一下!这是一段很长的中文内容，用来检查换行。");
        const QString ascii = QStringLiteral("The quick brown fox jumps over the lazy dog, again and again and again.");
        const QString longWord = QStringLiteral("Supercalifragilisticexpialidocious_and_then_some_more_characters");
        // 2000 repeats make the text far taller than boundingRect's 2000-pixel box at width 300.
        const QString tall = QString(QStringLiteral("行 line ")).repeated(2000);
        // Three sizes times three widths times three texts gives 27 rows, before the six special
        // ones.
        for (const int size : {12, 15, 17}) {
            for (const int width : {60, 160, 300}) {
                const QByteArray suffix = QByteArray::number(size) + "pt " + QByteArray::number(width) + "px";
                QTest::newRow(QByteArray("ascii " + suffix).constData()) << ascii << size << width;
                QTest::newRow(QByteArray("chinese " + suffix).constData()) << chinese << size << width;
                QTest::newRow(QByteArray("long word " + suffix).constData()) << longWord << size << width;
            }
        }
        QTest::newRow("mixed with line breaks") << QStringLiteral("第一行\nsecond line\n\n第三 third") << 14 << 200;
        QTest::newRow("tabs") << QStringLiteral("a\tb\tc\td\te\tf\tg\th") << 14 << 120;
        QTest::newRow("markup is plain text") << QStringLiteral("<b>bold</b> &amp; <i>x</i>") << 14 << 100;
        QTest::newRow("single character") << QStringLiteral("中") << 14 << 300;
        QTest::newRow("taller than the layout box") << tall << 14 << 300;
        QTest::newRow("empty") << QString() << 14 << 300;
    }

    void matchesAWordWrappingLabel() {
        QFETCH(QString, text);
        QFETCH(int, pointSize);
        QFETCH(int, width);

        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPointSize(pointSize);
        QLabel label;
        label.setObjectName(QStringLiteral("measuredLabel"));
        // Plain text with word wrap, so the markup row is measured as literal characters.
        label.setTextFormat(Qt::PlainText);
        label.setWordWrap(true);
        label.setFont(font);
        label.setText(text);

        const int height = TextMeasurer::heightForText(text, font, width);
        const QSize size = TextMeasurer::sizeForText(text, font, width);
        // heightForText and sizeForText must agree on the height.
        QCOMPARE(size.height(), height);
        if (text.isEmpty()) {
            // The empty label has no height of its own (-1); an empty text adds nothing to a row.
            QVERIFY(label.heightForWidth(width) <= 0);
            QCOMPARE(height, 0);
            QCOMPARE(size, QSize(0, 0));
        } else {
            QCOMPARE(height, label.heightForWidth(width));
        }
        // The tall row must measure past 2000 pixels.
        if (qstrcmp(QTest::currentDataTag(), "taller than the layout box") == 0)
            QVERIFY(height > 2000); // the measurement is not cut at the layout box
    }

    void measuresAsThePaintedLayout_data() {
        QTest::addColumn<QString>("text");
        // What measuresWithoutShaping is expected to answer for the text; either way the measure
        // must match both references.
        QTest::addColumn<bool>("withoutShaping");

        const QString longReply =
            QStringLiteral("楼主你好，这家店在老城区东门附近，价格实惠，味道也不错，周末人比较多，建议早点去。"
                           "我上次去的时候排了半个小时的队，不过值得！");
        QTest::newRow("chinese") << longReply << true;
        QTest::newRow("latin") << QStringLiteral("The quick brown fox jumps over the lazy dog, AVATAR Wave office "
                                                 "fifty To. Type LT P. yes, again and again.")
                               << true;
        QTest::newRow("mixed") << QStringLiteral("周末去江边公园 walking with friends, 顺便看看新开的夜市 night market "
                                                 "2024年5月1日 18:30，大家有什么推荐吗？")
                               << true;
        QTest::newRow("long word") << QStringLiteral("Supercalifragilisticexpialidocious_and_then_some_more_characters "
                                                     "短")
                                   << true;
        QTest::newRow("url") << QStringLiteral("看这里 https://bbs.example.cn/forum.php?mod=viewthread&tid=123456&"
                                               "extra=page%3D1&page=2 很有意思")
                             << true;
        QTest::newRow("many spaces") << QStringLiteral(
                                            "a          b                                     c   中   文     ")
                                     << true;
        QTest::newRow("line breaks") << QStringLiteral("第一行\nsecond line\n\n第三 third\r\nfourth\n") << true;
        QTest::newRow("only line breaks") << QStringLiteral("\n\n\n") << true;
        QTest::newRow("emoji") << QStringLiteral("好😀👍🌹😊😔😷👏😏😝😆😯好玩😕😌😨😭👺😺😸😹abc😀 😀") << true;
        QTest::newRow("smiley codes") << QStringLiteral("{:6_350:}{:6_334:}好{:12_696:} 哈哈{:10_622:}{:6_350:}"
                                                        "{:6_350:}{:6_350:}{:6_350:}")
                                      << true;
        QTest::newRow("digits") << QStringLiteral("1234567890 12345678901234567890123 3.1415926 -42 +86-10-12345678")
                                << true;
        QTest::newRow("full-width punctuation")
            << QStringLiteral("「你好」，他说。“真的吗？！”她问。（一）【二】《三》……——、；：") << true;
        QTest::newRow("ideographic spaces") << QStringLiteral("全角\u3000空格\u3000\u3000\u3000在这里") << true;
        QTest::newRow("no-break spaces") << QStringLiteral("100\u00a0km and 20\u00a0kg\u00a0each") << true;
        QTest::newRow("kana and greek") << QStringLiteral("ひらがなカタカナ αβγ δέλτα кириллица ㄅㄆㄇ") << true;
        QTest::newRow("trailing spaces") << QStringLiteral("末尾有空格   ") << true;
        // Shaped in full: right-to-left text, combining marks, joined emoji, flags.
        QTest::newRow("arabic") << QStringLiteral("مرحبا بالعالم hello") << false;
        QTest::newRow("combining marks") << QStringLiteral("cafe\u0301 n\u0303") << false;
        QTest::newRow("joined emoji") << QStringLiteral("家庭👨\u200d👩\u200d👧 好") << false;
        QTest::newRow("flags") << QStringLiteral("国旗🇨🇳🇺🇸") << false;
        QTest::newRow("skin tone") << QStringLiteral("赞👍🏽") << false;
        QTest::newRow("thai") << QStringLiteral("ภาษาไทยง่ายนิดเดียว") << false;
        QTest::newRow("own separator") << QStringLiteral("a\u2028b") << false;
        QTest::newRow("tabs") << QStringLiteral("a\tb\tcc\tddd\t中文\t\t表\teeeeeeeeeeee\tf 42👍!，文\t2024") << false;
    }

    void measuresAsThePaintedLayout() {
        QFETCH(QString, text);
        QFETCH(bool, withoutShaping);
        // Fixes which path each row takes, so the comparisons below cover both the unshaped and
        // the shaped one.
        QCOMPARE(TextMeasurer::measuresWithoutShaping(text), withoutShaping);
        const QList<QFont> fonts = {pixelFont(QString(), 17), pixelFont(QString(), 15), pixelFont(QString(), 13),
                                    pixelFont(QStringLiteral("WenQuanYi Micro Hei"), 17)};
        for (const QFont& font : fonts) {
            // Widths 19 and 0 push wrapping to its extreme, breaking at nearly every opportunity.
            for (const int width : {230, 280, 97, 151, 19, 0}) {
                const QByteArray difference = differences(text, font, width);
                // Fails on the first font and width that disagree, with the full comparison in the
                // message.
                if (!difference.isEmpty())
                    QFAIL(difference.constData());
            }
        }
    }

    // Texts drawn from the reader's alphabet: the first one measured apart from the layout is reported.
    void randomTextsMeasureAsPainted() {
        const QStringList pieces = {
            QStringLiteral("中"),
            QStringLiteral("文"),
            QStringLiteral("回复"),
            QStringLiteral("的"),
            QStringLiteral("，"),
            QStringLiteral("。"),
            QStringLiteral("！"),
            QStringLiteral("？"),
            QStringLiteral("「"),
            QStringLiteral("」"),
            QStringLiteral("（"),
            QStringLiteral("）"),
            QStringLiteral("“"),
            QStringLiteral("”"),
            QStringLiteral("…"),
            QStringLiteral("—"),
            QStringLiteral(" "),
            QStringLiteral(" "),
            QStringLiteral("   "),
            QStringLiteral("\n"),
            QStringLiteral("\r"),
            QStringLiteral("\u3000"),
            QStringLiteral("\u00a0"),
            QStringLiteral("a"),
            QStringLiteral("Wave"),
            QStringLiteral("AVATAR"),
            QStringLiteral("office"),
            QStringLiteral("fi"),
            QStringLiteral("T"),
            QStringLiteral("y"),
            QStringLiteral("."),
            QStringLiteral(","),
            QStringLiteral("-"),
            QStringLiteral("/"),
            QStringLiteral("?"),
            QStringLiteral("!"),
            QStringLiteral("("),
            QStringLiteral(")"),
            QStringLiteral("'"),
            QStringLiteral("\""),
            QStringLiteral("%"),
            QStringLiteral("&"),
            QStringLiteral("="),
            QStringLiteral("0"),
            QStringLiteral("42"),
            QStringLiteral("2024"),
            QStringLiteral("😀"),
            QStringLiteral("🌹"),
            QStringLiteral("👍"),
            QStringLiteral("{:6_350:}"),
            QStringLiteral("http://a.cn/b?c=d"),
            QStringLiteral("Supercalifragilisticexpialidocious"),
            QStringLiteral("ひら"),
            QStringLiteral("カナ"),
            QStringLiteral("α"),
            QStringLiteral("ж"),
            QStringLiteral("ㄅ"),
            QStringLiteral("é"),
            QStringLiteral("€"),
        };
        // The fixed seed 27 makes the same 400 texts on every run, so a failure reported by its
        // index reproduces.
        QRandomGenerator random(27);
        const QList<QFont> fonts = {pixelFont(QString(), 17), pixelFont(QString(), 13)};
        for (int n = 0; n < 400; ++n) {
            QString text;
            // Each text has 1 to 60 pieces, since bounded(60) answers 0 to 59.
            const int count = 1 + int(random.bounded(60));
            for (int k = 0; k < count; ++k)
                text += pieces.at(int(random.bounded(pieces.size())));
            // Every generated text must take the unshaped path, so this run tests only that path.
            QVERIFY(TextMeasurer::measuresWithoutShaping(text));
            for (const QFont& font : fonts) {
                for (const int width : {230, 280, 137}) {
                    const QByteArray difference = differences(text, font, width);
                    if (!difference.isEmpty())
                        QFAIL(QByteArray("text " + QByteArray::number(n) + ": " + difference).constData());
                }
            }
        }
    }

    void wrappingGrowsTheHeight() {
        QFont font;
        font.setPointSize(14);
        const QString text = QStringLiteral("one two three four five six seven eight nine ten");
        // Width 1000 fits the word on one line, giving a single line's height.
        const int oneLine = TextMeasurer::heightForText(QStringLiteral("one"), font, 1000);
        QVERIFY(oneLine > 0);
        // At width 5000 the whole sentence fits on one line, so its height equals the one-word
        // height.
        QCOMPARE(TextMeasurer::heightForText(text, font, 5000), oneLine);
        // At 80 pixels the ten words wrap onto at least three lines.
        QVERIFY(TextMeasurer::heightForText(text, font, 80) >= 3 * oneLine);
        // A single line is as wide as its text (rounded up to whole pixels), not as the box.
        const int advance = QFontMetrics(font).horizontalAdvance(QStringLiteral("one"));
        QVERIFY(qAbs(TextMeasurer::sizeForText(QStringLiteral("one"), font, 1000).width() - advance) <= 1);
        // Wrapped lines stay within the width; an unbreakable word sticks out.
        QVERIFY(TextMeasurer::sizeForText(text, font, 80).width() <= 80);
        QVERIFY(TextMeasurer::sizeForText(QString(40, u'x'), font, 80).width() > 80);
    }
};

// QTEST_MAIN creates a QApplication, which QLabel needs.
QTEST_MAIN(TextMeasurerTest)
#include "tst_textmeasurer.moc"
