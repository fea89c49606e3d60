// The sample portal's lists go out a page at a time: which items a page holds, the page size a data file
// names, and a thread's pages, whose replies follow the thread's first post.

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Paging.h"
#include "SamplePortal.h"

// Checks the paging rules on their own and through the sample portal's answers to readpid.
class TestSamplePaging : public QObject {
    Q_OBJECT

private:
    // The thread's posts as the data folder holds them, the first post leading.
    static QJsonArray threadInFile(const QString& tid) {
        // SAMPLE_PORTAL_DATA_DIR is a string literal joined to the path at compile time; an
        // unreadable file gives an empty array, which fails threadPages' size check.
        QFile file(QStringLiteral(SAMPLE_PORTAL_DATA_DIR "/plugin/readpid.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing 'threads' key or thread id gives an empty array through the chain of
        // conversions.
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("threads"))
            .toObject()
            .value(tid)
            .toArray();
    }

    // toVariant().toString() accepts ids stored as numbers or as strings, so either compares as
    // the same text.
    static QStringList ids(const QJsonArray& posts) {
        QStringList list;
        for (const QJsonValue& post : posts)
            list << post.toObject().value(QStringLiteral("id")).toVariant().toString();
        return list;
    }

private Q_SLOTS:
    // With 24 items and pages of 10: page 1 is [0,10), page 2 [10,20), page 3 the short [20,24)
    // and page 4 the empty [24,24); begin and end are item indexes, end exclusive.
    void span_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<qsizetype>("pageSize");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<qsizetype>("begin");
        QTest::addColumn<qsizetype>("end");
        QTest::newRow("no page is the first")
            << QString() << qsizetype(10) << qsizetype(24) << 1 << qsizetype(0) << qsizetype(10);
        QTest::newRow("a middle page") << "2" << qsizetype(10) << qsizetype(24) << 2 << qsizetype(10) << qsizetype(20);
        QTest::newRow("the last page is short")
            << "3" << qsizetype(10) << qsizetype(24) << 3 << qsizetype(20) << qsizetype(24);
        QTest::newRow("past the last page is empty")
            << "4" << qsizetype(10) << qsizetype(24) << 4 << qsizetype(24) << qsizetype(24);
        // A page below 1 or not a number becomes 1, and the page reported back is that 1, not what
        // was asked.
        QTest::newRow("page 0 is the first")
            << "0" << qsizetype(10) << qsizetype(24) << 1 << qsizetype(0) << qsizetype(10);
        QTest::newRow("a negative page is the first")
            << "-3" << qsizetype(10) << qsizetype(24) << 1 << qsizetype(0) << qsizetype(10);
        QTest::newRow("letters are the first page")
            << "x2" << qsizetype(10) << qsizetype(24) << 1 << qsizetype(0) << qsizetype(10);
        QTest::newRow("an empty list") << "1" << qsizetype(10) << qsizetype(0) << 1 << qsizetype(0) << qsizetype(0);
        // For 2147483647, (page - 1) * 10 is far past an int; the span is clamped to the count and
        // the page number is kept.
        QTest::newRow("the largest page does not wrap")
            << "2147483647" << qsizetype(10) << qsizetype(24) << 2147483647 << qsizetype(24) << qsizetype(24);
    }

    void span() {
        QFETCH(QString, asked);
        QFETCH(qsizetype, pageSize);
        QFETCH(qsizetype, count);
        const paging::Span span = paging::span(asked, pageSize, count);
        QTEST(span.page, "page");
        QTEST(span.begin, "begin");
        QTEST(span.end, "end");
    }

    // A missing or non-numeric pagesize gives 10, the string "7" included; zero or negative sizes
    // become 1.
    void pageSizeOf_data() {
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<int>("size");
        QTest::newRow("named") << QJsonObject{{"pagesize", 5}} << 5;
        QTest::newRow("not named") << QJsonObject{{"news", QJsonArray()}} << 10;
        QTest::newRow("zero") << QJsonObject{{"pagesize", 0}} << 1;
        QTest::newRow("negative") << QJsonObject{{"pagesize", -4}} << 1;
        QTest::newRow("not a number") << QJsonObject{{"pagesize", "7"}} << 10;
    }

    void pageSizeOf() {
        QFETCH(QJsonObject, file);
        QTEST(paging::pageSizeOf(file), "size");
    }

    // A thread of the data folder read page by page: the first post leads the first page only, each page
    // holds the next replies, and the page past the last holds none.
    void threadPages() {
        // Thread 1001 needs more than 11 posts, so its replies after the first post fill more than
        // one page of 10.
        const QJsonArray posts = threadInFile(QStringLiteral("1001"));
        QVERIFY(posts.size() > 11);
        const qsizetype pageSize = 10;
        const qsizetype replies = posts.size() - 1;
        // Ceiling division over the replies only: 24 replies give (24 + 9) / 10 = 3 pages.
        const qsizetype pagecount = (replies + pageSize - 1) / pageSize;
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QStringList read;
        // One page past pagecount is asked for as well, to check it comes back empty.
        for (qsizetype page = 1; page <= pagecount + 1; ++page) {
            const QString query = QStringLiteral("id=iphone:user&func=readpid&tid=1001&page=%1%2")
                                      .arg(page)
                                      .arg(page > 1 ? QStringLiteral("&nextpage=1") : QString());
            const QJsonObject reply =
                QJsonDocument::fromJson(sample.answer(QStringLiteral("/plugin.php"), query, {}, {}).body).object();
            const QJsonObject pageInfo = reply.value(QStringLiteral("page")).toObject();
            // The reply echoes the page asked and a pagecount counted over the replies, without
            // the first post.
            QCOMPARE(pageInfo.value(QStringLiteral("page")).toInt(), page);
            QCOMPARE(pageInfo.value(QStringLiteral("pagecount")).toInt(), pagecount);
            const QStringList got = ids(reply.value(QStringLiteral("activities")).toArray());
            if (page > pagecount)
                QVERIFY2(got.isEmpty(), qPrintable(got.join(QLatin1Char(','))));
            else
                QCOMPARE(got.size(), page == 1 ? pageSize + 1 : qMin(pageSize, replies - (page - 1) * pageSize));
            read << got;
        }
        // The pages joined equal the file's posts in order, so no post is repeated or skipped
        // across pages.
        QCOMPARE(read, ids(posts));
    }
};

QTEST_GUILESS_MAIN(TestSamplePaging)
#include "tst_sample_paging.moc"
