#include "platform/services/TextMeasurer.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using platform::TextMeasurer;

class TextMeasurerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesAWordWrappingLabel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("width");

        const QString chinese =
            QStringLiteral("哎呀,好象无法获取数据,请检查网络或重试一下!这是一段很长的中文内容，用来检查换行。");
        const QString ascii = QStringLiteral("The quick brown fox jumps over the lazy dog, again and again and again.");
        const QString longWord = QStringLiteral("Supercalifragilisticexpialidocious_and_then_some_more_characters");
        const QString tall = QString(QStringLiteral("行 line ")).repeated(2000);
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
        label.setTextFormat(Qt::PlainText);
        label.setWordWrap(true);
        label.setFont(font);
        label.setText(text);

        const int height = TextMeasurer::heightForText(text, font, width);
        const QSize size = TextMeasurer::sizeForText(text, font, width);
        QCOMPARE(size.height(), height);
        if (text.isEmpty()) {
            // The empty label has no height of its own (-1); an empty text adds nothing to a row.
            QVERIFY(label.heightForWidth(width) <= 0);
            QCOMPARE(height, 0);
            QCOMPARE(size, QSize(0, 0));
        } else {
            QCOMPARE(height, label.heightForWidth(width));
        }
        if (qstrcmp(QTest::currentDataTag(), "taller than the layout box") == 0)
            QVERIFY(height > 2000); // the measurement is not cut at the layout box
    }

    void wrappingGrowsTheHeight() {
        QFont font;
        font.setPointSize(14);
        const QString text = QStringLiteral("one two three four five six seven eight nine ten");
        const int oneLine = TextMeasurer::heightForText(QStringLiteral("one"), font, 1000);
        QVERIFY(oneLine > 0);
        QCOMPARE(TextMeasurer::heightForText(text, font, 5000), oneLine);
        QVERIFY(TextMeasurer::heightForText(text, font, 80) >= 3 * oneLine);
        // A single line is as wide as its text (rounded up to whole pixels), not as the box.
        const int advance = QFontMetrics(font).horizontalAdvance(QStringLiteral("one"));
        QVERIFY(qAbs(TextMeasurer::sizeForText(QStringLiteral("one"), font, 1000).width() - advance) <= 1);
        // Wrapped lines stay within the width; an unbreakable word sticks out.
        QVERIFY(TextMeasurer::sizeForText(text, font, 80).width() <= 80);
        QVERIFY(TextMeasurer::sizeForText(QString(40, u'x'), font, 80).width() > 80);
    }
};

QTEST_MAIN(TextMeasurerTest)
#include "tst_textmeasurer.moc"
