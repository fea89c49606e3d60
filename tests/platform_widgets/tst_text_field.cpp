// The text field on a shown window: Return and the editing continuations, keyboards, secure entry, the
// clear button and the picture behind the text.

#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using platform::TextField;

// Tests TextField in a plain 320×200 widget holding two fields, "first" and "second", whose begin
// and end continuations append "name:begin" and "name:end" to m_log, so each test compares the
// exact order of editing transitions. init builds the window and both fields before every test;
// cleanup deletes the window, taking its child fields with it, and clears the log. Tests that need
// real focus call showFields first, and one checks that focus given to the hidden window starts
// editing only once it is shown. Other tests cover Return through onShouldReturn, keyboard types
// as input-method hints and character filters, secure entry, the clear button and a background
// picture.
class TextFieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void returnKey_data();
    void returnKey();
    void returnFromAHandlerThatClosesTheScreen();
    void editingContinuationsOnlyOnRealTransitions();
    void focusGivenToAHiddenWindowBeginsEditingOnceShown();
    void aShownWindowPicksNoFieldByItself();
    void focusInsideThePhoneWindow();
    void keyboards_data();
    void keyboards();
    void leavingTheNumberPadLiftsTheDigitRule();
    void secureEntryHidesTheText();
    void clearButtonOnlyWhileEditing();
    void returnKeyTypeReachesTheInputMethod();
    void backgroundPictureReplacesTheFrame_data();
    void backgroundPictureReplacesTheFrame();

private:
    // A shown, active window with two fields that log their continuations into m_log.
    void showFields();
    void watch(TextField* field, const QString& name);

    // Parent of both fields, so deleting it in cleanup deletes them too.
    QWidget* m_window = nullptr;
    TextField* m_first = nullptr;
    TextField* m_second = nullptr;
    QStringList m_log;
};

void TextFieldTest::init() {
    m_window = new QWidget;
    m_window->resize(320, 200);
    m_first = new TextField(m_window);
    m_first->setObjectName(QStringLiteral("first"));
    m_first->setGeometry(10, 10, 250, 37);
    m_second = new TextField(m_window);
    m_second->setObjectName(QStringLiteral("second"));
    m_second->setGeometry(10, 60, 250, 37);
    watch(m_first, QStringLiteral("first"));
    watch(m_second, QStringLiteral("second"));
}

void TextFieldTest::cleanup() {
    delete m_window;
    m_window = nullptr;
    m_log.clear();
}

// Each continuation also checks that its sender is the field it was installed on, so a
// continuation reporting the wrong field fails the test.
void TextFieldTest::watch(TextField* field, const QString& name) {
    field->onDidBeginEditing = [this, name, field](TextField* sender) {
        QCOMPARE(sender, field);
        m_log << name + QStringLiteral(":begin");
    };
    field->onDidEndEditing = [this, name, field](TextField* sender) {
        QCOMPARE(sender, field);
        m_log << name + QStringLiteral(":end");
    };
}

void TextFieldTest::showFields() {
    m_window->show();
    // Focus and editing need an active window, not only an exposed one.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TextFieldTest::returnKey_data() {
    QTest::addColumn<int>("key");
    // "none": no handler; "yes"/"no": the handler's answer; "next": it passes the focus on and says yes.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QStringList>("log");

    // With no handler Return ends editing and focus leaves the window's widgets, so the expected
    // focus name is empty.
    const QStringList ends{"first:begin", "first:end"};
    QTest::newRow("no handler ends editing") << int(Qt::Key_Return) << "none"
                                             << "" << ends;
    QTest::newRow("keypad enter, no handler") << int(Qt::Key_Enter) << "none"
                                              << "" << ends;
    QTest::newRow("handler agrees") << int(Qt::Key_Return) << "yes"
                                    << "" << (QStringList{"first:begin", "return", "first:end"});
    // A refusal keeps focus and editing on first, so no end is logged.
    QTest::newRow("handler refuses") << int(Qt::Key_Enter) << "no"
                                     << "first" << (QStringList{"first:begin", "return"});
    // The handler moves focus to second before answering, so first's end and second's begin are
    // logged while the handler is still running, after "return".
    QTest::newRow("handler moves to the next field")
        << int(Qt::Key_Return) << "next"
        << "second" << (QStringList{"first:begin", "return", "first:end", "second:begin"});
}

void TextFieldTest::returnKey() {
    QFETCH(int, key);
    QFETCH(QString, handler);
    QFETCH(QString, focusAfter);
    QFETCH(QStringList, log);

    if (handler != QLatin1String("none")) {
        m_first->onShouldReturn = [this, handler](TextField* field) {
            m_log << QStringLiteral("return");
            if (handler == QLatin1String("next"))
                m_second->becomeFirstResponder();
            // "next" also answers true; only "no" or a call for another field answers false.
            return field == m_first && handler != QLatin1String("no");
        };
    }
    showFields();
    m_first->becomeFirstResponder();
    QTRY_VERIFY(m_first->isFirstResponder());

    // TextField is a QLineEdit, so its own returnPressed signal can be spied on.
    QSignalSpy returnPressed(m_first, &QLineEdit::returnPressed);
    QTest::keyClick(m_first, Qt::Key(key));

    QWidget* focus = QApplication::focusWidget();
    // An empty name stands for no focus widget at all.
    QCOMPARE(focus ? focus->objectName() : QString(), focusAfter);
    QCOMPARE(m_log, log);
    QCOMPARE(m_first->isEditing(), focusAfter == QLatin1String("first"));
    // Return is the field's own business: the line edit's signal does not fire as well.
    QCOMPARE(returnPressed.count(), 0);
}

void TextFieldTest::returnFromAHandlerThatClosesTheScreen() {
    showFields();
    m_first->becomeFirstResponder();
    QTRY_VERIFY(m_first->isFirstResponder());
    // The handler deletes the very field it is called for, and the test passes only if pressReturn
    // returns without touching it; the QPointer confirms the field is gone.
    m_first->onShouldReturn = [](TextField* field) {
        delete field;
        return true;
    };
    QPointer<TextField> first(m_first);
    m_first->pressReturn();
    QVERIFY(first.isNull());
}

void TextFieldTest::editingContinuationsOnlyOnRealTransitions() {
    showFields();
    m_first->becomeFirstResponder();
    // A second call while already editing logs no second begin.
    m_first->becomeFirstResponder();
    QTRY_VERIFY(m_first->isFirstResponder());
    QCOMPARE(m_log, QStringList{"first:begin"});

    m_second->becomeFirstResponder();
    QTRY_VERIFY(m_second->isFirstResponder());
    m_first->becomeFirstResponder();
    QTRY_VERIFY(m_first->isFirstResponder());
    // Resigning twice logs one end; second is not editing, so its resign logs nothing.
    m_first->resignFirstResponder();
    m_first->resignFirstResponder();
    m_second->resignFirstResponder(); // not editing: nothing to end
    QVERIFY(!m_first->isFirstResponder());
    QCOMPARE(m_log,
             (QStringList{"first:begin", "first:end", "second:begin", "second:end", "first:begin", "first:end"}));

    // A click on the field begins editing, as a finger would.
    QTest::mouseClick(m_second, Qt::LeftButton, {}, QPoint(20, 18));
    QTRY_VERIFY(m_second->isFirstResponder());
    QCOMPARE(m_log.last(), QStringLiteral("second:begin"));
}

void TextFieldTest::focusGivenToAHiddenWindowBeginsEditingOnceShown() {
    // Qt only records the focus of a hidden window: the field begins editing when the window shows.
    m_first->becomeFirstResponder();
    // Before the window shows, nothing is logged and the field is not editing.
    QVERIFY(m_log.isEmpty());
    QVERIFY(!m_first->isEditing());
    showFields();
    QTRY_COMPARE(m_log, QStringList{"first:begin"});
    QVERIFY(m_first->isFirstResponder());
}

void TextFieldTest::aShownWindowPicksNoFieldByItself() {
    showFields();
    QVERIFY(!m_first->isFirstResponder());
    QVERIFY(!m_second->isFirstResponder());
    QVERIFY(m_log.isEmpty());
    // Tab does not walk into the fields either: the keyboard comes up for a tap or a call only.
    QTest::keyClick(m_window, Qt::Key_Tab);
    QVERIFY(m_log.isEmpty());
}

void TextFieldTest::focusInsideThePhoneWindow() {
    // The same begin and end behaviour, counted instead of logged, inside platform::Window shown
    // through makeKeyAndVisible.
    platform::Window window;
    auto* field = new TextField(&window);
    field->setGeometry(28, 30, 248, 37);
    int begins = 0;
    int ends = 0;
    field->onDidBeginEditing = [&begins](TextField*) { ++begins; };
    field->onDidEndEditing = [&ends](TextField*) { ++ends; };
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->becomeFirstResponder();
    QTRY_VERIFY(field->isFirstResponder());
    QCOMPARE(begins, 1);
    // With no onShouldReturn, Return ends editing and gives up first responder.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!field->isFirstResponder());
    QCOMPARE(ends, 1);
}

void TextFieldTest::keyboards_data() {
    QTest::addColumn<TextField::Keyboard>("keyboard");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("hint");

    // The number pad drops every non-digit: "12a3-4 5.6" keeps only "123456".
    QTest::newRow("number pad keeps digits") << TextField::Keyboard::NumberPad << "12a3-4 5.6"
                                             << "123456" << int(Qt::ImhDigitsOnly);
    QTest::newRow("default takes anything") << TextField::Keyboard::Default << "ab 12-"
                                            << "ab 12-" << int(Qt::ImhNone);
    QTest::newRow("ascii") << TextField::Keyboard::Ascii << "user_1"
                           << "user_1" << int(Qt::ImhLatinOnly);
    QTest::newRow("email") << TextField::Keyboard::Email << "a@b.cn"
                           << "a@b.cn" << int(Qt::ImhEmailCharactersOnly);
    QTest::newRow("phone") << TextField::Keyboard::Phone << "+86 138"
                           << "+86 138" << int(Qt::ImhDialableCharactersOnly);
}

void TextFieldTest::keyboards() {
    QFETCH(TextField::Keyboard, keyboard);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, hint);

    m_first->setKeyboardType(keyboard);
    QCOMPARE(m_first->keyboardType(), keyboard);
    showFields();
    m_first->becomeFirstResponder();
    QTest::keyClicks(m_first, typed);
    QCOMPARE(m_first->text(), shown);
    // Only the keyboard-related hints are compared, so other flags such as the sensitive-data hint
    // cannot disturb the check.
    const int keyboardHints = Qt::ImhDigitsOnly | Qt::ImhLatinOnly | Qt::ImhEmailCharactersOnly |
                              Qt::ImhDialableCharactersOnly | Qt::ImhUrlCharactersOnly;
    QCOMPARE(int(m_first->inputMethodHints()) & keyboardHints, hint);
}

void TextFieldTest::leavingTheNumberPadLiftsTheDigitRule() {
    showFields();
    m_first->becomeFirstResponder();
    m_first->setKeyboardType(TextField::Keyboard::NumberPad);
    // Setting NumberPad twice in a row must leave one digit filter that switching to Ascii
    // removes: "7x" keeps "7", and "x8" afterwards is taken whole, giving "7x8".
    m_first->setKeyboardType(TextField::Keyboard::NumberPad);
    QTest::keyClicks(m_first, "7x");
    QCOMPARE(m_first->text(), QStringLiteral("7"));
    m_first->setKeyboardType(TextField::Keyboard::Ascii);
    QTest::keyClicks(m_first, "x8");
    QCOMPARE(m_first->text(), QStringLiteral("7x8"));
    QVERIFY(!(m_first->inputMethodHints() & Qt::ImhDigitsOnly));
}

void TextFieldTest::secureEntryHidesTheText() {
    showFields();
    m_first->becomeFirstResponder();
    m_first->setSecureTextEntry(true);
    QVERIFY(m_first->isSecureTextEntry());
    QTest::keyClicks(m_first, "s3cret");
    QCOMPARE(m_first->text(), QStringLiteral("s3cret"));
    // The text keeps the real characters while the display shows six masking characters, none of
    // them typed ones.
    const QString display = m_first->displayText();
    QCOMPARE(display.size(), 6);
    QVERIFY(!display.contains(QLatin1Char('s')));
    QVERIFY(!display.contains(QLatin1Char('3')));
    QVERIFY(m_first->inputMethodHints() & Qt::ImhSensitiveData);

    m_first->setSecureTextEntry(false);
    QVERIFY(!m_first->isSecureTextEntry());
    QCOMPARE(m_first->displayText(), QStringLiteral("s3cret"));
    QVERIFY(!(m_first->inputMethodHints() & Qt::ImhSensitiveData));
}

void TextFieldTest::clearButtonOnlyWhileEditing() {
    m_first->setClearButtonWhileEditing(true);
    m_first->setText(QStringLiteral("abc"));
    showFields();
    // Text is present but the field is not editing, so no clear button yet.
    QVERIFY(!m_first->isClearButtonEnabled());

    m_first->becomeFirstResponder();
    QTRY_VERIFY(m_first->isFirstResponder());
    QVERIFY(m_first->isClearButtonEnabled());
    // The clear button is a real button on the field that empties it.
    auto* clear = m_first->findChild<QToolButton*>();
    QVERIFY(clear);
    // The button's visibility may update after events are processed, hence the retry.
    QTRY_VERIFY(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(m_first->text(), QString());

    m_second->becomeFirstResponder();
    QTRY_VERIFY(m_second->isFirstResponder());
    // Leaving first removes its button; second never asked for one.
    QVERIFY(!m_first->isClearButtonEnabled());
    QVERIFY(!m_second->isClearButtonEnabled()); // never asked for one

    m_first->becomeFirstResponder();
    QTRY_VERIFY(m_first->isClearButtonEnabled());
    // Turning the option off while editing removes the button at once.
    m_first->setClearButtonWhileEditing(false);
    QVERIFY(!m_first->isClearButtonEnabled());
}

void TextFieldTest::returnKeyTypeReachesTheInputMethod() {
    m_first->setReturnKeyType(TextField::ReturnKey::Next);
    m_second->setReturnKeyType(TextField::ReturnKey::Done);
    // The return key type reaches the input method as a Qt::EnterKeyType; a default field reports
    // EnterKeyReturn.
    QCOMPARE(m_first->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyNext));
    QCOMPARE(m_second->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyDone));
    QCOMPARE(TextField().inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyReturn));
}

void TextFieldTest::backgroundPictureReplacesTheFrame_data() {
    QTest::addColumn<QString>("image");
    QTest::addColumn<QColor>("inside");

    // The screen behind is red; the test picture is blue.
    QTest::newRow("picture") << "tst_field_blue" << QColor(Qt::blue);
    // An empty image name still removes the frame, so the red window shows through the field.
    QTest::newRow("no picture: no frame, the screen shows") << "" << QColor(Qt::red);
}

void TextFieldTest::backgroundPictureReplacesTheFrame() {
    QFETCH(QString, image);
    QFETCH(QColor, inside);

    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::red);
    m_window->setPalette(palette);
    // Without autoFillBackground the red palette colour would not be painted behind the fields.
    m_window->setAutoFillBackground(true);
    QVERIFY(m_first->hasFrame());
    // Both data rows expect the frame gone after this call, picture or not.
    m_first->setBackgroundImage(image, {4, 4, 4, 4});
    QVERIFY(!m_first->hasFrame());
    showFields();

    const QImage shot = m_window->grab().toImage();
    const QRect field = m_first->geometry();
    // Corners and middle of the field, away from the (empty) text's cursor.
    for (const QPoint point :
         {field.topLeft() + QPoint(1, 1), field.bottomRight() - QPoint(1, 1), field.center() + QPoint(40, 0)}) {
        // The near-corner and right-of-centre points all carry the expected colour, picture or
        // window.
        QCOMPARE(QColor(shot.pixel(point)), inside);
    }
}

QTEST_MAIN(TextFieldTest)
#include "tst_text_field.moc"
