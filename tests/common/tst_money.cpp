/*
 * Checks money::toCents on text and on JSON values, giving an empty result when the input does not
 * read as a plain decimal. Also checks money::format and formatText, which print cents with two
 * decimals.
 */
#include <QtTest>

#include "core/Money.h"

class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toCents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "12" << true << qint64(1200);
        QTest::newRow("one decimal") << "12.5" << true << qint64(1250);
        QTest::newRow("two decimals") << "19.99" << true << qint64(1999);
        QTest::newRow("large keeps its digits") << "12345.67" << true << qint64(1234567);
        // The third decimal rounds to the nearest cent: 8.995 gives 900 and 8.994 gives 899.
        QTest::newRow("third decimal rounds up") << "8.995" << true << qint64(900);
        QTest::newRow("third decimal rounds down") << "8.994" << true << qint64(899);
        QTest::newRow("trailing dot") << "3." << true << qint64(300);
        QTest::newRow("negative") << "-0.05" << true << qint64(-5);
        QTest::newRow("spaces") << " 7.10 " << true << qint64(710);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("letters") << "12元" << false << qint64(0);
        // Exponent form is refused, although JSON would read it as a number.
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
    }

    void toCents() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, cents);
        const std::optional<qint64> result = money::toCents(text);
        // Only valid rows have their cents compared.
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QCOMPARE(*result, cents);
    }

    void jsonNumbersKeepTheirDigits() {
        // Neither 12345.67 nor 0.1 is exact as a double, yet both give their written digits;
        // value_or(-1) makes an empty result fail the compare.
        QCOMPARE(money::toCents(QJsonValue(12345.67)).value_or(-1), 1234567);
        QCOMPARE(money::toCents(QJsonValue(0.1)).value_or(-1), 10);
        QCOMPARE(money::toCents(QJsonValue(QStringLiteral("19.99"))).value_or(-1), 1999);
        QVERIFY(!money::toCents(QJsonValue()).has_value());
    }

    void totals() {
        // 1250 times 3 is 3750 cents, printed as 37.50; 1999 times 7 is 13993, printed as 139.93.
        QCOMPARE(money::format(*money::toCents(QStringLiteral("12.5")) * 3), QStringLiteral("37.50"));
        QCOMPARE(money::format(*money::toCents(QStringLiteral("19.99")) * 7), QStringLiteral("139.93"));
        QCOMPARE(money::format(0), QStringLiteral("0.00"));
        QCOMPARE(money::format(-5), QStringLiteral("-0.05"));
        QCOMPARE(money::formatText(QStringLiteral("88")), QStringLiteral("88.00"));
        // Text that does not read as money comes back unchanged.
        QCOMPARE(money::formatText(QStringLiteral("面议")), QStringLiteral("面议"));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
