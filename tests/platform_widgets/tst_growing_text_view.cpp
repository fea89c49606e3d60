// The growing text input: its height follows the text between the least and the most lines, its owner
// hears the new height before it is taken, Return breaks the line, and the insets add to the height.

#include <QtTest>

#include <QTextEdit>

#include "platform/screens/GrowingTextView.h"

using platform::GrowingTextView;

class TestGrowingTextView : public QObject {
    Q_OBJECT

private:
    // m_window owns the top-level widget and, through Qt parenting, the view inside it, so
    // resetting it in cleanup also deletes the view; m_view is only a non-owning handle to that
    // child.
    std::unique_ptr<QWidget> m_window;
    GrowingTextView* m_view = nullptr;

private Q_SLOTS:
    // Runs before each test function, so every test starts from a new, empty 200-pixel-wide view
    // with a 15-pixel font, allowed between 1 and 6 lines.
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(320, 480);
        m_view = new GrowingTextView(m_window.get());
        m_view->setGeometry(46, 3, 200, 40);
        QFont font = m_view->font();
        font.setPixelSize(15);
        m_view->setFont(font);
        m_view->setMinNumberOfLines(1);
        m_view->setMaxNumberOfLines(6);
        m_window->show();
        // Waiting for exposure lets the geometry and font metrics be real before any heights are
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void lineHeights() {
        const int one = m_view->heightForLines(1);
        // The difference between two lines and one gives the height of a single text line, without
        // the padding.
        const int line = m_view->heightForLines(2) - one;
        QVERIFY(line > 10);
        // The one-line height has to hold a text line plus kTextPadding on both sides.
        QVERIFY(one >= line + 2 * GrowingTextView::kTextPadding);
        for (int lines = 2; lines <= 6; ++lines)
            QVERIFY(qAbs(m_view->heightForLines(lines) - (one + (lines - 1) * line)) <= 1);
        // Empty, it rests at one line whatever it was given.
        QCOMPARE(m_view->height(), one);
    }

    void growsWithItsLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("one") << "abc" << 1;
        QTest::newRow("three") << "一\n二\n三" << 3;
        QTest::newRow("six") << "1\n2\n3\n4\n5\n6" << 6;
        // Nine lines are cut off at the maximum of six set in init.
        QTest::newRow("nine stops at six") << "1\n2\n3\n4\n5\n6\n7\n8\n9" << 6;
        // Three line breaks make four lines, and the last of them is empty.
        QTest::newRow("empty lines count") << "\n\n\n" << 4;
    }

    void growsWithItsLines() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        m_view->setText(text);
        QCOMPARE(m_view->height(), m_view->heightForLines(lines));
        // Changing the height must not change the text.
        QCOMPARE(m_view->text(), text);
    }

    // A long line wraps at the input's width and takes more lines.
    void longTextWraps() {
        // Two hundred wide characters in a 200-pixel view wrap past six lines, so the height stays
        // at six; twenty characters wrap onto more than one line but fewer than six.
        m_view->setText(QString(200, QChar(0x4E00)));
        QCOMPARE(m_view->height(), m_view->heightForLines(6));
        m_view->setText(QString(20, QChar(0x4E00)));
        QVERIFY(m_view->height() > m_view->heightForLines(1));
        QVERIFY(m_view->height() < m_view->heightForLines(6));
    }

    // The owner hears the new height while the old one is still in place, once per change.
    void ownerHearsFirst() {
        QList<QPair<int, int>> heard;
        // Each entry pairs the view's height at the moment of the call with the height it is about
        // to take.
        m_view->onWillChangeHeight = [&heard](GrowingTextView* view, int height) {
            heard.append({view->height(), height});
        };
        const int one = m_view->heightForLines(1);
        m_view->setText(QStringLiteral("a\nb"));
        // This text still has two lines, so the height stays the same and nothing is added to the
        // list.
        m_view->setText(QStringLiteral("a\nc"));
        m_view->setText(QStringLiteral("a"));
        const QList<QPair<int, int>> expected{{one, m_view->heightForLines(2)}, {m_view->heightForLines(2), one}};
        QCOMPARE(heard, expected);
    }

    void returnBreaksTheLine() {
        int changes = 0;
        m_view->onDidChange = [&changes](GrowingTextView*) { ++changes; };
        m_view->becomeFirstResponder();
        // Focus arrives through the event loop, so the check retries until it lands.
        QTRY_VERIFY(m_view->isFirstResponder());
        QTest::keyClicks(m_view->internalTextView(), QStringLiteral("go"));
        QTest::keyClick(m_view->internalTextView(), Qt::Key_Return);
        QTest::keyClicks(m_view->internalTextView(), QStringLiteral("on"));
        QCOMPARE(m_view->text(), QStringLiteral("go\non"));
        QCOMPARE(m_view->height(), m_view->heightForLines(2));
        // Five edits in all: the two characters of "go", the Return, and the two of "on", so
        // onDidChange fires once for each keystroke.
        QCOMPARE(changes, 5);
        m_view->resignFirstResponder();
        QVERIFY(!m_view->isFirstResponder());
    }

    void leastLinesAndInsets() {
        const int one = m_view->heightForLines(1);
        // Raising the minimum makes even an empty view grow to two lines.
        m_view->setMinNumberOfLines(2);
        QCOMPARE(m_view->height(), m_view->heightForLines(2));
        // The first and third values (4 and 6) add 10 to every height; the second and fourth (5
        // each) move the inner editor 5 pixels in and make it 10 narrower.
        m_view->setContentInset({4, 5, 6, 5});
        QCOMPARE(m_view->heightForLines(1), one + 10);
        QCOMPARE(m_view->height(), m_view->heightForLines(2));
        QCOMPARE(m_view->internalTextView()->x(), 5);
        QCOMPARE(m_view->internalTextView()->width(), m_view->width() - 10);
    }

    void plainTextOnly() {
        // With rich text off, markup given to setText stays literal text.
        QVERIFY(!m_view->internalTextView()->acceptRichText());
        m_view->setText(QStringLiteral("<b>粗</b>"));
        QCOMPARE(m_view->text(), QStringLiteral("<b>粗</b>"));
    }
};

QTEST_MAIN(TestGrowingTextView)
#include "tst_growing_text_view.moc"
