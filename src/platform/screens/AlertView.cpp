/*
 * Runs a centred alert overlay. The constructor builds the hidden text area and labels, while
 * addButton and prompt add buttons and the text field. show takes the overlay host from Window,
 * covers it, takes an ordering sequence and takes focus. Every change of content or size goes
 * through relayout, which computes the box, text, field and button rectangles that paintEvent
 * draws behind the child widgets. Every close (a button tap, Return, Esc, or a prompt's own
 * continuation) goes through finish, which hides the alert, hands focus back and schedules
 * deletion; after that, m_finished makes further taps return false.
 */
#include "platform/screens/AlertView.h"

#include "platform/screens/Window.h"
#include "platform/services/NotificationCenter.h"
#include "platform/views/DragScroller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace platform {

namespace {

// Sizes in pixels from which relayout builds every rectangle: the 270-wide box leaves the text and
// field 238 wide (270 − 2 × 16).
constexpr int kBoxWidth = 270;
constexpr int kPadding = 16;
constexpr int kButtonHeight = 44;
constexpr int kFieldHeight = 30;
// The box keeps this far inside its window.
constexpr int kWindowMargin = 10;
// However little room there is, this much of the text shows.
constexpr int kMinTextHeight = 40;

// Destructive buttons get the red colour and all other roles the blue; only Cancel is bold, so a
// destructive button is red but not bold.
QString buttonStyle(AlertView::Role role) {
    const QString color = role == AlertView::Role::Destructive ? QStringLiteral("#ff3b30") : QStringLiteral("#007aff");
    const QString weight = role == AlertView::Role::Cancel ? QStringLiteral("bold") : QStringLiteral("normal");
    return QStringLiteral("QPushButton { border: none; background: transparent; font-size: 17px; color: %1; "
                          "font-weight: %2; } QPushButton:pressed { background: rgba(0,0,0,20); }")
        .arg(color, weight);
}

// The title and message of an alert: scrolled by the finger or the wheel, as a phone scrolls, with no bar.
class TextArea : public QScrollArea {
public:
    explicit TextArea(QWidget* parent)
        : QScrollArea(parent)
        , m_scroller(new DragScroller(Qt::Vertical, this)) {
        setObjectName(QStringLiteral("alertTextArea"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // Both bars are off, so the scroller drives the hidden vertical bar: it reads and writes
        // the bar's value and moves between 0 and the bar's maximum, the amount by which the
        // content is taller than the viewport.
        m_scroller->setOffsetFunctions([this] { return qreal(verticalScrollBar()->value()); },
                                       [this](qreal offset) { verticalScrollBar()->setValue(qRound(offset)); });
        m_scroller->setRangeFunctions([] { return 0.0; }, [this] { return qreal(verticalScrollBar()->maximum()); });
    }

protected:
    // The labels take no presses: the finger's events come up to the viewport and on here.
    void mousePressEvent(QMouseEvent* event) override {
        // Each handler offers the event to the scroller first; only events it does not claim reach
        // the normal QScrollArea handling.
        if (m_scroller->mousePress(event))
            event->accept();
        else
            QScrollArea::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_scroller->mouseMove(event))
            event->accept();
        else
            QScrollArea::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_scroller->mouseRelease(event))
            event->accept();
        else
            QScrollArea::mouseReleaseEvent(event);
    }

private:
    DragScroller* m_scroller;
};

} // namespace

AlertView::AlertView(const QString& title, const QString& message)
    : m_title(title)
    , m_message(message) {
    setObjectName(QStringLiteral("alertView"));
    Window::markAsOverlay(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Focus comes here when shown, so the keys reach the alert and not the screen under it.
    setFocusPolicy(Qt::ClickFocus);
    m_textArea = new TextArea(this);
    m_textContent = new QWidget;
    m_textContent->setObjectName(QStringLiteral("alertTextContent"));
    m_textArea->setWidget(m_textContent);
    // relayout sizes the content to the full height of the text itself, so the area scrolls
    // whenever it is given less height than that.
    m_textArea->setWidgetResizable(false);
    if (!title.isEmpty()) {
        m_titleLabel = new QLabel(title, m_textContent);
        m_titleLabel->setObjectName(QStringLiteral("alertTitle"));
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_titleLabel->setWordWrap(true);
        m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont f = m_titleLabel->font();
        f.setPixelSize(17);
        f.setBold(true);
        m_titleLabel->setFont(f);
    }
    m_messageLabel = new QLabel(message, m_textContent);
    m_messageLabel->setObjectName(QStringLiteral("alertMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // An empty message leaves the label hidden, and relayout then gives it no room.
    m_messageLabel->setVisible(!message.isEmpty());
    QFont f = m_messageLabel->font();
    f.setPixelSize(14);
    m_messageLabel->setFont(f);
    // The alert stays out of view until show, which lays it out before showing it.
    QWidget::hide();
}

AlertView::~AlertView() = default;

// The index is the button's position, taken before the append, so the first button gets 0. The
// click goes through tapButton, so a click after closing does nothing.
int AlertView::addButton(const QString& title, Role role, std::function<void()> action) {
    const int index = int(m_buttons.size());
    auto* widget = new QPushButton(title, this);
    widget->setObjectName(QStringLiteral("alertButton%1").arg(index));
    widget->setFlat(true);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setStyleSheet(buttonStyle(role));
    connect(widget, &QPushButton::clicked, this, [this, index] { tapButton(index); });
    m_buttons.append(Button{title, role, std::move(action), widget});
    // The box height changes with the buttons: two share one row, while a third makes three
    // stacked rows.
    relayout();
    return index;
}

QStringList AlertView::buttonTitles() const {
    QStringList titles;
    for (const Button& b : m_buttons)
        titles << b.title;
    return titles;
}

AlertView::Role AlertView::buttonRole(int index) const {
    // An index out of range reads as Plain rather than failing.
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index).role : Role::Plain;
}

QPushButton* AlertView::button(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index).widget : nullptr;
}

// The prompt is not shown here; the caller adds buttons and calls show. NumberPad adds a digits
// hint and a validator that accepts only runs of 0–9, so typed or pasted "12a" is refused.
AlertView* AlertView::prompt(const QString& title, const QString& message, KeyboardType keyboard,
                             std::function<void(const QString& text)> onReturn) {
    auto* alert = new AlertView(title, message);
    alert->m_textField = new QLineEdit(alert);
    alert->m_textField->setObjectName(QStringLiteral("alertTextField"));
    alert->m_textField->setFixedHeight(kFieldHeight);
    if (keyboard == KeyboardType::NumberPad) {
        alert->m_textField->setInputMethodHints(Qt::ImhDigitsOnly);
        alert->m_textField->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), alert->m_textField));
    }
    alert->m_onReturn = std::move(onReturn);
    connect(alert->m_textField, &QLineEdit::returnPressed, alert, [alert] {
        // Return can still arrive after a button has closed the alert and before deleteLater runs.
        if (alert->m_finished)
            return;
        // Without a continuation of its own, Return does what the default button does.
        if (!alert->m_onReturn) {
            alert->tapButton(alert->defaultButtonIndex());
            return;
        }
        const QString text = alert->m_textField->text();
        // The text and the continuation are copied out before finish, which hides the field and
        // schedules this alert's deletion.
        auto onReturnCopy = alert->m_onReturn;
        alert->finish();
        onReturnCopy(text);
    });
    alert->relayout();
    return alert;
}

// Shown at once. Its single Cancel button is both the default and the cancel button, so Return and
// Esc both close the alert.
AlertView* AlertView::alert(const QString& message) {
    auto* alert = new AlertView(QString(), message);
    alert->addButton(QStringLiteral("确定"), Role::Cancel);
    alert->show();
    return alert;
}

void AlertView::show() {
    // A shown alert, or one that has closed, is left as it is, so a closed alert cannot come back.
    if (m_showing || m_finished)
        return;
    m_host = Window::overlayHost();
    Window::cover(this, m_host);
    // The sequence orders the overlays, so visibleAlerts can list them oldest first.
    m_sequence = Window::nextOverlaySequence();
    m_showing = true;
    // Laid out before it becomes visible, so the first paint already has the box in place.
    relayout();
    QWidget::show();
    raise();
    // Recorded before the alert takes focus, so finish can hand focus back to it.
    m_focusBefore = m_host ? m_host->focusWidget() : QApplication::focusWidget();
    if (m_textField)
        m_textField->setFocus();
    else
        setFocus(Qt::OtherFocusReason);
}

// An index of -1 (no default or cancel button) ends here and does nothing. The action is copied
// before finish schedules deletion; a second tap, such as Return after a click, returns false.
bool AlertView::tapButton(int index) {
    if (m_finished || index < 0 || index >= m_buttons.size())
        return false;
    const auto action = m_buttons.at(index).action;
    finish();
    Q_EMIT buttonTapped(index);
    if (action)
        action();
    return true;
}

bool AlertView::tapButton(const QString& title) {
    // When titles repeat, the first button with that title is the one tapped.
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i).title == title)
            return tapButton(i);
    }
    return false;
}

void AlertView::finish() {
    m_finished = true;
    m_showing = false;
    // The keys go back where they were before the alert took them, not to whatever comes next in the
    // window; a text input does not get them back, since the keyboard goes with the alert.
    QWidget* focused = m_host ? m_host->focusWidget() : QApplication::focusWidget();
    // Focus is given back only if the alert or its field held it, so closing an alert the user had
    // clicked away from takes focus from nothing.
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    if (hadFocus)
        focused->clearFocus();
    QWidget::hide();
    if (hadFocus && m_focusBefore && m_focusBefore != this && !isAncestorOf(m_focusBefore) &&
        m_focusBefore->isVisible() && !KeyboardWatcher::isTextInput(m_focusBefore))
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    // Deleted on a later turn, so the signal and action that tapButton runs after finish still see
    // a live object.
    deleteLater();
}

// Examples: Cancel + OK gives 1; Cancel + Destructive gives -1, because a role that is neither
// Cancel nor Plain returns at once; two Plain buttons give -1 at the second; a lone button of any
// role gives 0.
int AlertView::defaultButtonIndex() const {
    if (m_buttons.size() == 1)
        return 0;
    int found = -1;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const Role role = m_buttons.at(i).role;
        if (role == Role::Cancel)
            continue;
        if (role != Role::Plain || found >= 0)
            return -1;
        found = i;
    }
    return found;
}

int AlertView::cancelButtonIndex() const {
    // The first Cancel-role button wins; with no Cancel button, only a lone button counts.
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i).role == Role::Cancel)
            return i;
    }
    return m_buttons.size() == 1 ? 0 : -1;
}

QList<AlertView*> AlertView::visibleAlerts(QWidget* window) {
    return visibleOverlays<AlertView>(window);
}

bool AlertView::buttonsSideBySide() const {
    // Exactly two buttons share one row; one button, or three or more, stack.
    return m_buttons.size() == 2;
}

void AlertView::relayout() {
    const int inner = kBoxWidth - 2 * kPadding;
    // The title and message, one above the other, scroll together inside the box.
    int textHeight = 0;
    if (m_titleLabel) {
        const int h = m_titleLabel->heightForWidth(inner);
        m_titleLabel->setGeometry(0, 0, inner, h);
        textHeight = h;
    }
    if (!m_message.isEmpty()) {
        if (textHeight > 0)
            textHeight += 8;
        const int h = m_messageLabel->heightForWidth(inner);
        m_messageLabel->setGeometry(0, textHeight, inner, h);
        textHeight += h;
    }
    m_textContent->resize(inner, textHeight);
    m_textArea->setVisible(textHeight > 0);

    const int buttonRows = m_buttons.isEmpty() ? 0 : (buttonsSideBySide() ? 1 : int(m_buttons.size()));
    // top is 20 and bottom is 12. With 60 px of text, no field and two buttons, the buttons start
    // at 20 + 60 + 8 + 12 = 100, and the box is 144 tall.
    const int top = kPadding + 4;
    const int fieldBlock = m_textField ? kFieldHeight + 8 : 0;
    const int textBlock = textHeight > 0 ? 8 : 0;
    const int bottom = kPadding - 8 + 4;
    // The buttons always show: the text gets what room the window leaves it.
    const int room =
        height() - 2 * kWindowMargin - (top + textBlock + fieldBlock + bottom + buttonRows * kButtonHeight);
    // The text keeps the room left over, but never less than min(text, 40). Text 300 with room 100
    // shows 100; with room −20 it shows 40; text 30 with room 10 shows 30.
    const int shownText = std::min(textHeight, std::max(room, std::min(textHeight, kMinTextHeight)));

    int y = top;
    const QRect textRect(kPadding, y, inner, shownText);
    if (textHeight > 0)
        y += shownText + 8;
    const QRect fieldRect(kPadding, y, inner, kFieldHeight);
    y += fieldBlock;
    y += bottom;
    m_buttonsTop = y;
    const int boxHeight = y + buttonRows * kButtonHeight;

    m_box = QRect(0, 0, kBoxWidth, boxHeight);
    // Centred in this widget, which covers the window. The child rectangles are relative to the
    // box and are moved by the box's top-left corner.
    m_box.moveCenter(rect().center());
    m_textArea->setGeometry(textRect.translated(m_box.topLeft()));
    if (m_textField)
        m_textField->setGeometry(fieldRect.translated(m_box.topLeft()));
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Side by side, button 0 takes x 0–134 and button 1 takes x 135–269 of the box.
        QRect r = buttonsSideBySide() ? QRect(i * kBoxWidth / 2, m_buttonsTop, kBoxWidth / 2, kButtonHeight)
                                      : QRect(0, m_buttonsTop + i * kButtonHeight, kBoxWidth, kButtonHeight);
        m_buttons.at(i).widget->setGeometry(r.translated(m_box.topLeft()));
    }
    update();
}

void AlertView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void AlertView::mousePressEvent(QMouseEvent* event) {
    // The dimmed area takes touches so that nothing under the alert reacts.
    event->accept();
}

void AlertView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A prompt's Return belongs to its field (it comes up here once the field has seen it).
        if (m_textField)
            break;
        // An index of -1 does nothing in tapButton, but the key is still accepted here.
        tapButton(defaultButtonIndex());
        event->accept();
        return;
    case Qt::Key_Escape:
        tapButton(cancelButtonIndex());
        event->accept();
        return;
    default:
        break;
    }
    // Other keys, and a prompt's Return, get QWidget's default handling.
    QWidget::keyPressEvent(event);
}

void AlertView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    // Dims the whole covered window at alpha 100 behind the box.
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248));
    painter.drawRoundedRect(m_box, 8, 8);
    if (m_buttons.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor line(0, 0, 0, 45);
    // Lines sit at m_buttonsTop below the box top: one above the buttons, then either a vertical
    // divider for a pair or a rule between each pair of stacked rows.
    const int top = m_box.top() + m_buttonsTop;
    painter.fillRect(QRect(m_box.left(), top, m_box.width(), 1), line);
    if (buttonsSideBySide()) {
        painter.fillRect(QRect(m_box.center().x(), top, 1, kButtonHeight), line);
    } else {
        for (int i = 1; i < m_buttons.size(); ++i)
            painter.fillRect(QRect(m_box.left(), top + i * kButtonHeight, m_box.width(), 1), line);
    }
}

} // namespace platform
