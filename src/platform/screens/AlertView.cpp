#include "platform/screens/AlertView.h"

#include "platform/screens/Window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace platform {

namespace {

constexpr int kBoxWidth = 270;
constexpr int kPadding = 16;
constexpr int kButtonHeight = 44;
constexpr int kFieldHeight = 30;

QString buttonStyle(AlertView::Role role) {
    const QString color = role == AlertView::Role::Destructive ? QStringLiteral("#ff3b30") : QStringLiteral("#007aff");
    const QString weight = role == AlertView::Role::Cancel ? QStringLiteral("bold") : QStringLiteral("normal");
    return QStringLiteral("QPushButton { border: none; background: transparent; font-size: 17px; color: %1; "
                          "font-weight: %2; } QPushButton:pressed { background: rgba(0,0,0,20); }")
        .arg(color, weight);
}

} // namespace

AlertView::AlertView(const QString& title, const QString& message)
    : m_title(title)
    , m_message(message) {
    setObjectName(QStringLiteral("alertView"));
    Window::markAsOverlay(this);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!title.isEmpty()) {
        m_titleLabel = new QLabel(title, this);
        m_titleLabel->setObjectName(QStringLiteral("alertTitle"));
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_titleLabel->setWordWrap(true);
        m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont f = m_titleLabel->font();
        f.setPixelSize(17);
        f.setBold(true);
        m_titleLabel->setFont(f);
    }
    m_messageLabel = new QLabel(message, this);
    m_messageLabel->setObjectName(QStringLiteral("alertMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_messageLabel->setVisible(!message.isEmpty());
    QFont f = m_messageLabel->font();
    f.setPixelSize(14);
    m_messageLabel->setFont(f);
    QWidget::hide();
}

AlertView::~AlertView() = default;

int AlertView::addButton(const QString& title, Role role, std::function<void()> action) {
    const int index = int(m_buttons.size());
    auto* widget = new QPushButton(title, this);
    widget->setObjectName(QStringLiteral("alertButton%1").arg(index));
    widget->setFlat(true);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setStyleSheet(buttonStyle(role));
    connect(widget, &QPushButton::clicked, this, [this, index] { tapButton(index); });
    m_buttons.append(Button{title, role, std::move(action), widget});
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
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index).role : Role::Plain;
}

QPushButton* AlertView::button(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index).widget : nullptr;
}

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
        if (!alert->m_onReturn) {
            alert->m_textField->clearFocus();
            return;
        }
        if (alert->m_finished)
            return;
        const QString text = alert->m_textField->text();
        auto onReturnCopy = alert->m_onReturn;
        alert->finish();
        onReturnCopy(text);
    });
    alert->relayout();
    return alert;
}

AlertView* AlertView::alert(const QString& message) {
    auto* alert = new AlertView(QString(), message);
    alert->addButton(QStringLiteral("确定"), Role::Cancel);
    alert->show();
    return alert;
}

void AlertView::show() {
    if (m_showing || m_finished)
        return;
    m_host = Window::overlayHost();
    Window::cover(this, m_host);
    m_sequence = Window::nextOverlaySequence();
    m_showing = true;
    relayout();
    QWidget::show();
    raise();
    if (m_textField)
        m_textField->setFocus();
}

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
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i).title == title)
            return tapButton(i);
    }
    return false;
}

void AlertView::finish() {
    m_finished = true;
    m_showing = false;
    QWidget::hide();
    deleteLater();
}

QList<AlertView*> AlertView::visibleAlerts(QWidget* window) {
    return visibleOverlays<AlertView>(window);
}

bool AlertView::buttonsSideBySide() const {
    return m_buttons.size() == 2;
}

void AlertView::relayout() {
    const int inner = kBoxWidth - 2 * kPadding;
    int y = kPadding + 4;
    QList<QPair<QWidget*, int>> rows;
    if (m_titleLabel) {
        rows.append({m_titleLabel, m_titleLabel->heightForWidth(inner)});
    }
    if (!m_message.isEmpty())
        rows.append({m_messageLabel, m_messageLabel->heightForWidth(inner)});
    if (m_textField)
        rows.append({m_textField, kFieldHeight});
    QList<QRect> rects;
    for (const auto& row : rows) {
        rects << QRect(kPadding, y, inner, row.second);
        y += row.second + 8;
    }
    y += kPadding - 8 + 4;
    m_buttonsTop = y;
    const int buttonRows = m_buttons.isEmpty() ? 0 : (buttonsSideBySide() ? 1 : int(m_buttons.size()));
    const int boxHeight = y + buttonRows * kButtonHeight;

    m_box = QRect(0, 0, kBoxWidth, boxHeight);
    m_box.moveCenter(rect().center());
    for (int i = 0; i < rows.size(); ++i)
        rows.at(i).first->setGeometry(rects.at(i).translated(m_box.topLeft()));
    for (int i = 0; i < m_buttons.size(); ++i) {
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

void AlertView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248));
    painter.drawRoundedRect(m_box, 8, 8);
    if (m_buttons.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor line(0, 0, 0, 45);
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
