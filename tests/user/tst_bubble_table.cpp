// The chat table the private messages draw with (date headers, bubbles on either side, the typing
// bubble) and the navigation bar's title as the user centre's pages set it (long names, title views that
// change), which must never cover a bar button.

#include <QtTest>

#include <QLabel>

#include "UiHelpers.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"
#include "platform/views/BubbleTable.h"
#include "platform/views/TableViewCell.h"

using platform::BubbleData;
using platform::BubbleRow;
using platform::BubbleSide;
using platform::TypingBubble;

Q_DECLARE_METATYPE(platform::TypingBubble)

namespace {

const QDateTime kStart = QDateTime(QDate(2026, 11, 28), QTime(20, 15, 0));

// "H", "B0", "T" for a header, the bubble of message 0 and the typing bubble, sides as "m"/"o".
QStringList describe(const QList<BubbleRow>& rows) {
    QStringList out;
    for (const BubbleRow& row : rows) {
        const QString side = row.side == BubbleSide::Mine ? QStringLiteral("m") : QStringLiteral("o");
        switch (row.kind) {
        case BubbleRow::Kind::DateHeader:
            out << QStringLiteral("H%1").arg(row.message);
            break;
        case BubbleRow::Kind::Bubble:
            out << QStringLiteral("B%1").arg(row.message) + side;
            break;
        case BubbleRow::Kind::Typing:
            out << QStringLiteral("T") + side;
            break;
        }
    }
    return out;
}

// Messages sent at these offsets (seconds from kStart), alternating sides starting with the other member.
QList<BubbleData> messagesAt(const QList<int>& offsets) {
    QList<BubbleData> messages;
    for (int i = 0; i < offsets.size(); ++i) {
        messages.append(BubbleData{QStringLiteral("消息%1").arg(i), kStart.addSecs(offsets.at(i)),
                                   i % 2 ? BubbleSide::Mine : BubbleSide::SomeoneElse, QImage()});
    }
    return messages;
}

class Source : public platform::BubbleTableDataSource {
public:
    QList<BubbleData> messages;
    int rowsForBubbleTable(platform::BubbleTable*) override { return int(messages.size()); }
    BubbleData bubbleTableViewDataForRow(platform::BubbleTable*, int row) override { return messages.at(row); }
};

class TitledScreen : public platform::Screen {
public:
    explicit TitledScreen(const QString& title) { setTitle(title); }
};

} // namespace

class TestBubbleTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        delete m_window;
        m_window = nullptr;
    }

    // ---- rows as a function of the messages

    void rows_data() {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<TypingBubble>("typing");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("none, nobody typing") << QList<int>{} << TypingBubble::Nobody << QStringList{};
        QTest::newRow("none, typing alone") << QList<int>{} << TypingBubble::SomeoneElse << QStringList{"To"};
        QTest::newRow("one") << QList<int>{0} << TypingBubble::Nobody << QStringList{"H0", "B0o"};
        QTest::newRow("120 s apart: one header")
            << QList<int>{0, 120} << TypingBubble::Nobody << QStringList{"H0", "B0o", "B1m"};
        QTest::newRow("121 s apart: a header each")
            << QList<int>{0, 121} << TypingBubble::Nobody << QStringList{"H0", "B0o", "H1", "B1m"};
        QTest::newRow("gaps measured from the one before") << QList<int>{0, 100, 200, 400} << TypingBubble::SomeoneElse
                                                           << QStringList{"H0", "B0o", "B1m", "B2o", "H3", "B3m", "To"};
        QTest::newRow("my typing bubble")
            << QList<int>{0, 5} << TypingBubble::Me << QStringList{"H0", "B0o", "B1m", "Tm"};
        QTest::newRow("earlier than the one before: no header")
            << QList<int>{600, 0} << TypingBubble::Nobody << QStringList{"H0", "B0o", "B1m"};
    }

    void rows() {
        QFETCH(QList<int>, offsets);
        QFETCH(TypingBubble, typing);
        QFETCH(QStringList, rows);
        QCOMPARE(describe(platform::bubbleRows(messagesAt(offsets), 120, typing)), rows);
    }

    void headerCarriesTheDateOfItsMessage() {
        const QList<BubbleRow> rows = platform::bubbleRows(messagesAt({0, 300}), 120, TypingBubble::Nobody);
        QCOMPARE(rows.at(2).kind, BubbleRow::Kind::DateHeader);
        QCOMPARE(rows.at(2).date, kStart.addSecs(300));
        QCOMPARE(platform::BubbleTable::headerText(kStart), QStringLiteral("2026-11-28 20:15"));
    }

    // ---- the table over a data source

    void tableShowsWhatTheSourceGives() {
        Source source;
        source.messages = messagesAt({0, 30, 500});
        source.messages[1].text =
            QStringLiteral("一条比较长的消息，长到要在气泡里折成好几行才能放得下，看看行高是不是跟着变。");
        m_window = new platform::Window;
        auto* table = new platform::BubbleTable;
        m_window->setRootScreen(new platform::Screen);
        table->setParent(m_window->rootScreen());
        table->setGeometry(0, 0, 320, 600);
        table->show();
        m_window->makeKeyAndVisible();

        // Detached, nothing shows.
        table->reloadData();
        QCOMPARE(table->tableView()->numberOfRows(0), 0);

        table->setBubbleDataSource(&source);
        table->setTypingBubble(TypingBubble::SomeoneElse);
        table->setShowAvatars(false);
        table->reloadData();
        QCOMPARE(describe(table->rows()), (QStringList{"H0", "B0o", "B1m", "H2", "B2o", "To"}));
        QCOMPARE(table->tableView()->numberOfRows(0), 6);

        platform::TableView* view = table->tableView();
        QCOMPARE(view->cellForRow({0, 0})->objectName(), QStringLiteral("bubbleDateHeader"));
        auto* date = view->cellForRow({0, 0})->findChild<QLabel*>(QStringLiteral("bubbleDateText"));
        QVERIFY(date);
        QCOMPARE(date->text(), QStringLiteral("2026-11-28 20:15"));
        platform::TableViewCell* mine = view->cellForRow({0, 2});
        QCOMPARE(mine->property("side").toString(), QStringLiteral("mine"));
        auto* text = mine->findChild<QLabel*>(QStringLiteral("bubbleText"));
        QCOMPARE(text->text(), source.messages.at(1).text);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // Mine on the right, the other member's on the left.
        auto* theirs = view->cellForRow({0, 1})->findChild<QLabel*>(QStringLiteral("bubbleText"));
        QVERIFY(text->geometry().right() > mine->width() / 2);
        QVERIFY(theirs->geometry().left() < view->cellForRow({0, 1})->width() / 2);
        // A wrapped text makes its row taller than a one-line one.
        QVERIFY(view->rectForRow({0, 2}).height() > view->rectForRow({0, 1}).height());
        QCOMPARE(view->rectForRow({0, 2}).height(),
                 qreal(platform::BubbleTable::bubbleRowHeight(source.messages.at(1).text)));
        QCOMPARE(view->cellForRow({0, 5})->objectName(), QStringLiteral("typingBubble"));
        QCOMPARE(view->cellForRow({0, 5})->property("side").toString(), QStringLiteral("someoneElse"));

        // A message appended shows after reloading, before the typing bubble.
        source.messages.append(BubbleData{QStringLiteral("刚发的"), kStart.addSecs(560), BubbleSide::Mine, QImage()});
        table->reloadData();
        QCOMPARE(describe(table->rows()), (QStringList{"H0", "B0o", "B1m", "H2", "B2o", "B3m", "To"}));

        // Detaching empties it.
        table->setBubbleDataSource(nullptr);
        table->reloadData();
        QCOMPARE(view->numberOfRows(0), 0);
    }

    // ---- titles in the navigation bar

    // A title view that grows with its text is placed again, within the room between the items, and
    // the right item stays tappable.
    void titleViewFollowsItsTextAndLeavesTheButtonsFree() {
        m_window = new platform::Window;
        auto* screen = new TitledScreen(QStringLiteral("我的"));
        auto* stack = new platform::NavigationController(screen);
        m_window->setRootScreen(stack);
        m_window->makeKeyAndVisible();
        int taps = 0;
        screen->navigationItem().setRightItem(new platform::BarButtonItem(QStringLiteral("登录"), [&] { ++taps; }));
        auto* label = new QLabel(QStringLiteral("我的"));
        label->setTextFormat(Qt::PlainText);
        screen->navigationItem().setTitleView(label);
        label->adjustSize();
        platform::NavigationBar* bar = stack->navigationBar();
        QWidget* right = bar->rightButton();
        QVERIFY(right->isVisible());
        const int shortWidth = label->width();

        // A longer name: the view widens to its text at once, still centred.
        label->setText(QStringLiteral("我的(欧阳小明)"));
        label->adjustSize();
        QTRY_VERIFY(label->width() > shortWidth);
        QCOMPARE(label->width(), label->sizeHint().width());
        QVERIFY(std::abs(label->geometry().center().x() - bar->width() / 2) <= 1);

        // A name too long for the bar: the view stops before the right item.
        label->setText(QStringLiteral("我的(一个非常非常非常非常长的会员名字用来试试标题会不会盖住右边的按钮)"));
        label->adjustSize();
        QTRY_VERIFY(label->geometry().right() < right->geometry().left());
        QVERIFY(label->geometry().left() >= 0);
        QVERIFY(uitest::tapAt(bar, right->geometry().center()));
        QCOMPARE(taps, 1);

        // Shorter again: it shrinks back.
        label->setText(QStringLiteral("我的"));
        label->adjustSize();
        QTRY_COMPARE(label->width(), shortWidth);
    }

    // A long plain title (a member page of a long name) is elided between the back button and the right
    // item, and both stay tappable.
    void longTitleLeavesBothButtonsFree() {
        m_window = new platform::Window;
        auto* root = new TitledScreen(QStringLiteral("论坛"));
        auto* stack = new platform::NavigationController(root);
        m_window->setRootScreen(stack);
        m_window->makeKeyAndVisible();
        auto* page = new TitledScreen(QStringLiteral("查看一个非常非常非常非常长的会员名字用来试试标题的信息"));
        stack->push(page, false);
        int taps = 0;
        page->navigationItem().setRightItem(new platform::BarButtonItem(QStringLiteral("操作"), [&] { ++taps; }));
        platform::NavigationBar* bar = stack->navigationBar();
        platform::ElidedLabel* title = bar->titleLabel();
        QTRY_VERIFY(bar->backButton()->isVisible());
        QVERIFY(title->geometry().left() > bar->backButton()->geometry().right());
        QVERIFY(title->geometry().right() < bar->rightButton()->geometry().left());
        QVERIFY(title->shownText().endsWith(QChar(0x2026)));
        QVERIFY(uitest::tapAt(bar, bar->rightButton()->geometry().center()));
        QCOMPARE(taps, 1);
        QVERIFY(uitest::tapAt(bar, bar->backButton()->geometry().center()));
        QTRY_COMPARE(stack->topViewController(), root);
    }

private:
    platform::Window* m_window = nullptr;
};

QTEST_MAIN(TestBubbleTable)
#include "tst_bubble_table.moc"
