#include "platform/screens/TextField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace platform {

namespace {

// Marks the validator the number pad installs, so switching keyboards removes only ours.
constexpr const char* kDigitsValidatorName = "textFieldDigitsOnly";

Qt::InputMethodHints hintsFor(TextField::Keyboard keyboard) {
    switch (keyboard) {
    case TextField::Keyboard::Ascii:
        return Qt::ImhLatinOnly;
    case TextField::Keyboard::NumberPad:
        return Qt::ImhDigitsOnly;
    case TextField::Keyboard::Email:
        return Qt::ImhEmailCharactersOnly;
    case TextField::Keyboard::Phone:
        return Qt::ImhDialableCharactersOnly;
    case TextField::Keyboard::Url:
        return Qt::ImhUrlCharactersOnly;
    case TextField::Keyboard::Default:
        break;
    }
    return Qt::ImhNone;
}

Qt::EnterKeyType enterKeyFor(TextField::ReturnKey key) {
    switch (key) {
    case TextField::ReturnKey::Next:
        return Qt::EnterKeyNext;
    case TextField::ReturnKey::Done:
        return Qt::EnterKeyDone;
    case TextField::ReturnKey::Go:
        return Qt::EnterKeyGo;
    case TextField::ReturnKey::Send:
        return Qt::EnterKeySend;
    case TextField::ReturnKey::Search:
        return Qt::EnterKeySearch;
    case TextField::ReturnKey::Default:
        break;
    }
    return Qt::EnterKeyReturn;
}

} // namespace

TextField::TextField(QWidget* parent)
    : QLineEdit(parent) {
    // Focus by a tap or by code only, as on the phone: a window that shows does not pick a field by itself.
    setFocusPolicy(Qt::ClickFocus);
}

void TextField::setText(const QString& text) {
    QLineEdit::setText(text);
    if (!hasFocus())
        setCursorPosition(0);
}

void TextField::setKeyboardType(Keyboard keyboard) {
    m_keyboard = keyboard;
    const Qt::InputMethodHints keyboardHints = Qt::ImhLatinOnly | Qt::ImhDigitsOnly | Qt::ImhEmailCharactersOnly |
                                               Qt::ImhDialableCharactersOnly | Qt::ImhUrlCharactersOnly;
    setInputMethodHints((inputMethodHints() & ~keyboardHints) | hintsFor(keyboard));

    const bool ownValidator = validator() && validator()->objectName() == QLatin1String(kDigitsValidatorName);
    if (keyboard == Keyboard::NumberPad) {
        if (!ownValidator) {
            auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
            digits->setObjectName(QLatin1String(kDigitsValidatorName));
            setValidator(digits);
        }
    } else if (ownValidator) {
        QObject* old = const_cast<QValidator*>(validator());
        setValidator(nullptr);
        delete old;
    }
}

void TextField::setSecureTextEntry(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    // Keeps a typed password out of input-method dictionaries.
    const Qt::InputMethodHints secret = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    setInputMethodHints(secure ? (inputMethodHints() | secret) : (inputMethodHints() & ~secret));
}

void TextField::setClearButtonWhileEditing(bool on) {
    m_clearWhileEditing = on;
    updateClearButton();
}

void TextField::updateClearButton() {
    setClearButtonEnabled(m_clearWhileEditing && m_editing);
}

void TextField::setBackgroundImage(const QString& imageName, const EdgeInsets& caps) {
    m_backgroundImage = imageName;
    m_backgroundCaps = caps;
    m_backgroundPixmap = imageName.isEmpty() ? QPixmap() : imageNamed(imageName);
    // Whatever lies behind the field (its picture or the screen) shows through.
    setFrame(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    update();
}

void TextField::becomeFirstResponder() {
    setFocus(Qt::OtherFocusReason);
}

void TextField::resignFirstResponder() {
    clearFocus();
    // An inactive window sends no focus-out, yet editing ends.
    setEditing(false);
}

void TextField::pressReturn() {
    QPointer<TextField> self(this);
    bool endEditing = true;
    if (onShouldReturn) {
        // A copy: the handler may replace itself or delete the field.
        const auto handler = onShouldReturn;
        endEditing = handler(this);
    }
    // The handler may have passed the focus on (next field) or closed the screen.
    if (self && endEditing && (hasFocus() || m_editing)) {
        resignFirstResponder();
    }
}

void TextField::setEditing(bool editing) {
    if (m_editing == editing)
        return;
    m_editing = editing;
    updateClearButton();
    // A copy: the continuation may replace itself.
    const auto handler = editing ? onDidBeginEditing : onDidEndEditing;
    if (handler) {
        handler(this);
    }
}

void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    setEditing(true);
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The field's own context menu leaves it editing; the focus comes back when the menu closes.
    if (event->reason() == Qt::PopupFocusReason && window() && window()->focusWidget() == this)
        return;
    setEditing(false);
}

void TextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        pressReturn();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::paintEvent(QPaintEvent* event) {
    if (!m_backgroundPixmap.isNull()) {
        QPainter painter(this);
        drawStretched(painter, rect(), m_backgroundPixmap, m_backgroundCaps);
    }
    QLineEdit::paintEvent(event);
}

QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnterKeyType)
        return static_cast<int>(enterKeyFor(m_returnKey));
    return QLineEdit::inputMethodQuery(query);
}

} // namespace platform
