// The page a paged list asks for next and the generations that drop late replies: which replies still
// count, and when a further page that brought nothing is asked for again.

#include <QtTest>

#include "core/ListPaging.h"

class TestListPaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // After the first page and two taps on "查看更多", page 3 comes back with nothing; then, before it
    // does, the list may have moved on.
    void askAgain_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("page");
        QTest::newRow("nothing: page 3 again") << "" << 2;
        QTest::newRow("another tap: page 4 stays") << "advance" << 4;
        QTest::newRow("a refresh: page 1 stays") << "refresh" << 1;
        QTest::newRow("a jump: the chosen page stays") << "jump" << 7;
    }

    void askAgain() {
        QFETCH(QString, meanwhile);
        ListPaging paging;
        paging.replacing();
        paging.advance();
        paging.advance();
        const ListPaging::Ticket third = paging.adding();
        QCOMPARE(third.page, 3);
        if (meanwhile == QLatin1String("advance")) {
            paging.advance();
        } else if (meanwhile == QLatin1String("refresh")) {
            paging.restart();
            paging.replacing();
        } else if (meanwhile == QLatin1String("jump")) {
            paging.setPage(7);
        }
        paging.askAgain(third);
        QTEST(paging.page(), "page");
    }

    // A load that replaces the list makes every earlier ticket stale; one that adds to it does not.
    void generations() {
        ListPaging paging;
        const ListPaging::Ticket first = paging.replacing();
        paging.advance();
        const ListPaging::Ticket second = paging.adding();
        QVERIFY(paging.isCurrent(first));
        QVERIFY(paging.isCurrent(second));
        paging.restart();
        const ListPaging::Ticket refresh = paging.replacing();
        QCOMPARE(refresh.page, 1);
        QVERIFY(!paging.isCurrent(first));
        QVERIFY(!paging.isCurrent(second));
        QVERIFY(paging.isCurrent(refresh));
    }

    // Page 1 is never stepped back from.
    void firstPageStays() {
        ListPaging paging;
        paging.askAgain(paging.replacing());
        QCOMPARE(paging.page(), 1);
    }
};

QTEST_MAIN(TestListPaging)
#include "tst_list_paging.moc"
