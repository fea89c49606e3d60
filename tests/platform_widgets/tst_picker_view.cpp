// The picker wheel: who chooses a row (a person or the code), and taps, drags, wheel turns and keys on a
// shown picker.

#include "platform/screens/PickerView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

using platform::PickerView;

namespace {

// Drives PickerView through a fixture of eight rows, indexes 0 to 7, on a 320×216 widget, and
// checks which row ends up chosen and which choices reach onDidSelectRow, logged in order in
// m_told. init builds a fresh picker before each test and cleanup deletes it and empties the log,
// so no choice or log carries over between data rows. The helpers below send raw presses, moves,
// releases and wheel turns straight to the widget, while tapRow and selectRow choose rows from
// code. Positions are measured from the widget's vertical middle in steps of
// PickerView::kRowHeight, because the chosen row rests centred there.
const QStringList kRows{"none", "one", "two", "three", "four", "five", "six", "seven"};

// The event's own button is always Qt::LeftButton and `buttons` is what is held afterwards;
// sendEvent delivers it at once, so the picker's state can be checked on the next line.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A finger drag from `from` to `to` in several moves.
void drag(QWidget* widget, QPoint from, QPoint to) {
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    constexpr int kSteps = 6;
    // Each move covers one more sixth of the way, and the last (step == kSteps) lands exactly on
    // `to`, so the release matches the final move.
    for (int step = 1; step <= kSteps; ++step)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * step / kSteps, Qt::LeftButton);
    // After a release no button is held any more, hence Qt::NoButton here.
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// `delta` is a vertical angle delta in which 120 is one notch; the pixel delta is left empty, so
// only the angle delta can move the picker.
void turnWheel(QWidget* widget, int delta) {
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class PickerViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void whoChooses_data();
    void whoChooses();
    void rowsReplaceKeepsAValidChoice();
    void rowsUnderTheFinger();
    void tapOnARowChoosesIt_data();
    void tapOnARowChoosesIt();
    void dragMovesTheChoice_data();
    void dragMovesTheChoice();
    void wheelAndKeysMoveTheChoice();
    void paintsWithAndWithoutIndicator();

private:
    // Has no parent, so cleanup owns and deletes it.
    PickerView* m_picker = nullptr;
    QList<int> m_told;
};

void PickerViewTest::init() {
    m_picker = new PickerView;
    m_picker->resize(320, 216);
    m_picker->setRows(kRows);
    // Appending rather than keeping the last value lets tests compare the full sequence, repeats
    // included.
    m_picker->onDidSelectRow = [this](int row) { m_told << row; };
}

void PickerViewTest::cleanup() {
    delete m_picker;
    m_picker = nullptr;
    m_told.clear();
}

void PickerViewTest::whoChooses_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("told");

    QTest::newRow("a tap is told") << "tap" << 3 << 3 << QList<int>{3};
    QTest::newRow("a tap on the chosen row is told too") << "tap" << 0 << 0 << QList<int>{0};
    // Index 8 is one past the last of the eight rows, so the tap is ignored rather than clamped.
    QTest::newRow("a tap past the last row does nothing") << "tap" << 8 << 0 << QList<int>{};
    QTest::newRow("a tap before the first row does nothing") << "tap" << -1 << 0 << QList<int>{};
    QTest::newRow("the code choosing is not told") << "select" << 5 << 5 << QList<int>{};
    // Unlike a tap, a choice from code is clamped: 20 becomes the last index 7 and -4 becomes 0.
    QTest::newRow("the code choosing past the end: last row") << "select" << 20 << 7 << QList<int>{};
    QTest::newRow("the code choosing before the start: first row") << "select" << -4 << 0 << QList<int>{};
}

void PickerViewTest::whoChooses() {
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(int, selected);
    QFETCH(QList<int>, told);

    // Every case runs once unanimated and once animated; resetting to row 0 and clearing the log
    // makes both passes start alike. tapRow takes no flag, so tap cases simply run twice.
    for (const bool animated : {false, true}) {
        m_picker->selectRow(0);
        m_told.clear();
        if (action == QLatin1String("tap"))
            m_picker->tapRow(row);
        else
            m_picker->selectRow(row, animated);
        QCOMPARE(m_picker->selectedRow(), selected);
        QCOMPARE(m_told, told);
    }
}

void PickerViewTest::rowsReplaceKeepsAValidChoice() {
    QCOMPARE(m_picker->objectName(), QStringLiteral("pickerView"));
    m_picker->selectRow(6);
    // Shrinking from eight rows to three while row 6 is chosen clamps the choice to the new last
    // index, 2.
    m_picker->setRows({"a", "b", "c"});
    QCOMPARE(m_picker->selectedRow(), 2);
    // With no rows the choice is -1, and a tap on row 0 then neither chooses nor tells.
    m_picker->setRows({});
    QCOMPARE(m_picker->selectedRow(), -1);
    m_picker->tapRow(0);
    QCOMPARE(m_picker->selectedRow(), -1);
    QVERIFY(m_told.isEmpty());
    // Rows arriving while nothing is chosen start at row 0.
    m_picker->setRows({"x", "y"});
    QCOMPARE(m_picker->selectedRow(), 0);
    QCOMPARE(PickerView().selectedRow(), -1);
}

void PickerViewTest::rowsUnderTheFinger() {
    m_picker->selectRow(3);
    const int middle = m_picker->height() / 2;
    // With row 3 chosen its band is centred on y = 108, so one kRowHeight up is row 2 and two down
    // is row 5.
    QCOMPARE(m_picker->rowAt(QPoint(160, middle)), 3);
    QCOMPARE(m_picker->rowAt(QPoint(160, middle - PickerView::kRowHeight)), 2);
    QCOMPARE(m_picker->rowAt(QPoint(160, middle + 2 * PickerView::kRowHeight)), 5);
    m_picker->selectRow(0);
    // The slot above row 0 gives -1 rather than a clamped row.
    QCOMPARE(m_picker->rowAt(QPoint(160, middle - PickerView::kRowHeight)), -1); // above the first row
    QCOMPARE(m_picker->rowAt(QPoint(160, -5)), -1);
}

void PickerViewTest::tapOnARowChoosesIt_data() {
    QTest::addColumn<int>("rowsFromMiddle");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("told");

    QTest::newRow("the row below") << 1 << 4 << QList<int>{4};
    QTest::newRow("two rows up") << -2 << 1 << QList<int>{1};
    QTest::newRow("the chosen row") << 0 << 3 << QList<int>{3};
}

void PickerViewTest::tapOnARowChoosesIt() {
    QFETCH(int, rowsFromMiddle);
    QFETCH(int, selected);
    QFETCH(QList<int>, told);

    // A real click needs a shown, exposed widget.
    m_picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_picker));
    m_picker->selectRow(3);
    // With row 3 centred, one row below picks 4 and two above pick 1; clicking the chosen row
    // itself still tells 3.
    QTest::mouseClick(m_picker, Qt::LeftButton, {},
                      QPoint(160, m_picker->height() / 2 + rowsFromMiddle * PickerView::kRowHeight));
    QCOMPARE(m_picker->selectedRow(), selected);
    QCOMPARE(m_told, told);
}

void PickerViewTest::dragMovesTheChoice_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("told");

    const int row = PickerView::kRowHeight;
    // Dragging up (negative distance) brings later rows to the middle: from 2, two rows up gives
    // 4.
    QTest::newRow("up two rows brings later rows in") << 2 << -2 * row << 4 << QList<int>{4};
    QTest::newRow("down one row") << 2 << row << 1 << QList<int>{1};
    // Four pixels short of half a row snaps back to row 2 and tells nothing; four pixels past half
    // a row moves on to 3.
    QTest::newRow("a bit less than half a row falls back") << 2 << -(row / 2 - 4) << 2 << QList<int>{};
    QTest::newRow("a bit more than half a row moves on") << 2 << -(row / 2 + 4) << 3 << QList<int>{3};
    // From 5, ten rows up would be 15, which stops at the last row, 7, and tells it once.
    QTest::newRow("far past the last row stops there") << 5 << -10 * row << 7 << QList<int>{7};
    QTest::newRow("far past the first row stops there") << 1 << 6 * row << 0 << QList<int>{0};
}

void PickerViewTest::dragMovesTheChoice() {
    QFETCH(int, start);
    QFETCH(int, distance);
    QFETCH(int, selected);
    QFETCH(QList<int>, told);

    m_picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_picker));
    m_picker->selectRow(start);
    const QPoint from(160, m_picker->height() / 2);
    drag(m_picker, from, from + QPoint(0, distance));
    // The choice and the notification are checked straight after the release, before any settling
    // motion has finished.
    QCOMPARE(m_picker->selectedRow(), selected);
    QCOMPARE(m_told, told);
    // The wheel comes to rest with the chosen row in the middle band.
    QTRY_COMPARE(m_picker->rowAt(from), selected);
    // A point two pixels short of the band's lower edge still maps to the chosen row, so the
    // resting row is centred in the middle band.
    QTRY_COMPARE(m_picker->rowAt(from + QPoint(0, PickerView::kRowHeight / 2 - 2)), selected);
}

void PickerViewTest::wheelAndKeysMoveTheChoice() {
    m_picker->selectRow(2);
    // One notch down (-120) moves from row 2 to row 3.
    turnWheel(m_picker, -120);
    QCOMPARE(m_picker->selectedRow(), 3);
    // Half notches add up to a row.
    turnWheel(m_picker, 60);
    QCOMPARE(m_picker->selectedRow(), 3);
    // The second half notch completes one upward notch, 3 to 2, and the full notch after it gives
    // 1, each told.
    turnWheel(m_picker, 60);
    turnWheel(m_picker, 120);
    QCOMPARE(m_picker->selectedRow(), 1);
    // Five notches up from 1 would reach -4; it stops at 0 and tells 0 once.
    turnWheel(m_picker, 120 * 5); // past the first row
    QCOMPARE(m_picker->selectedRow(), 0);
    // Down goes 0 to 1, End jumps to 7, and the closing Down at the last row leaves the log at 3,
    // 2, 1, 0, 1, 7.
    QTest::keyClick(m_picker, Qt::Key_Down);
    QTest::keyClick(m_picker, Qt::Key_End);
    QTest::keyClick(m_picker, Qt::Key_Down); // already last: nothing to tell
    QCOMPARE(m_picker->selectedRow(), 7);
    QCOMPARE(m_told, (QList<int>{3, 2, 1, 0, 1, 7}));
}

void PickerViewTest::paintsWithAndWithoutIndicator() {
    m_picker->selectRow(4);
    // grab renders the widget without showing it, so both images come from the same hidden picker.
    const QImage with = m_picker->grab().toImage();
    m_picker->setShowsSelectionIndicator(false);
    QVERIFY(!m_picker->showsSelectionIndicator());
    const QImage without = m_picker->grab().toImage();
    // The indicator's lines bound the middle band.
    const int line = m_picker->height() / 2 - PickerView::kRowHeight / 2;
    QVERIFY(with.pixel(2, line) != without.pixel(2, line));
    // Rows away from the middle are drawn, fainter, above and below.
    auto inked = [](const QImage& image, int top, int bottom) {
        const QRgb background = image.pixel(1, (top + bottom) / 2);
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != background;
        return count;
    };
    const int middle = m_picker->height() / 2;
    const int half = PickerView::kRowHeight / 2;
    // The middle band and the bands above and below, each trimmed by 2 pixels at both edges to
    // stay clear of band borders, must all hold some ink; with row 4 chosen, rows 3 and 5 fill the
    // outer bands.
    QVERIFY(inked(without, middle - half + 2, middle + half - 2) > 0);
    QVERIFY(inked(without, middle - 3 * half + 2, middle - half - 2) > 0);
    QVERIFY(inked(without, middle + half + 2, middle + 3 * half - 2) > 0);
}

QTEST_MAIN(PickerViewTest)
#include "tst_picker_view.moc"
