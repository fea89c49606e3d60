/*
 * Shows a bottom sheet of buttons over a window. build() makes the title label and buttons from
 * the stored titles when the sheet is shown, and again for each button added while it shows.
 * relayout() puts the title and the plain buttons in one panel and any cancel button in its own
 * panel below, lifted by the rise animation's progress from 0 to 1. paintEvent() dims the window
 * by that progress and draws the panels from relayout's rectangles. A tap hides the sheet,
 * schedules its deletion and reports the index once; the sheet then neither shows again nor takes
 * taps.
 */
#include "platform/screens/ActionSheet.h"

#include "platform/screens/Window.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <algorithm>

namespace platform {

namespace {

constexpr int kMargin = 8;
constexpr int kButtonHeight = 44;
constexpr int kTitlePadding = 12;

} // namespace

ActionSheet::ActionSheet(const QString& title)
    : m_title(title) {
    setObjectName(QStringLiteral("actionSheet"));
    Window::markAsOverlay(this);
    setAttribute(Qt::WA_TranslucentBackground);
    QWidget::hide();
}

ActionSheet::~ActionSheet() = default;

int ActionSheet::addButton(const QString& title) {
    m_titles << title;
    if (m_showing)
        build();
    // The index is the title's position, the same one button() and tapButton() take.
    return int(m_titles.size()) - 1;
}

QPushButton* ActionSheet::button(int index) const {
    // Buttons exist only after build(), so before show() this gives null.
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void ActionSheet::build() {
    // Every button and the title are deleted and made again, so pointers from earlier button()
    // calls no longer point at live buttons.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    delete m_titleLabel;
    m_titleLabel = nullptr;
    if (!m_title.isEmpty()) {
        m_titleLabel = new QLabel(m_title, this);
        m_titleLabel->setObjectName(QStringLiteral("actionSheetTitle"));
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_titleLabel->setWordWrap(true);
        m_titleLabel->setAlignment(Qt::AlignCenter);
        QFont f = m_titleLabel->font();
        f.setPixelSize(13);
        m_titleLabel->setFont(f);
        QPalette palette = m_titleLabel->palette();
        palette.setColor(QPalette::WindowText, QColor(143, 143, 143));
        m_titleLabel->setPalette(palette);
        m_titleLabel->show();
    }
    for (int i = 0; i < m_titles.size(); ++i) {
        auto* b = new QPushButton(m_titles.at(i), this);
        b->setObjectName(QStringLiteral("actionSheetButton%1").arg(i));
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        // An index that is both destructive and cancel gets red and bold.
        const QString color = i == m_destructiveIndex ? QStringLiteral("#ff3b30") : QStringLiteral("#007aff");
        const QString weight = i == m_cancelIndex ? QStringLiteral("bold") : QStringLiteral("normal");
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; font-size: 19px; "
                                        "color: %1; font-weight: %2; } "
                                        "QPushButton:pressed { background: rgba(0,0,0,20); }")
                             .arg(color, weight));
        connect(b, &QPushButton::clicked, this, [this, i] { tapButton(i); });
        b->show();
        m_buttons << b;
    }
    // Keeps the current progress, so a rebuild during the rise does not jump the sheet.
    relayout(m_progress);
}

void ActionSheet::show(QWidget* window) {
    // Single use: a sheet already showing or already tapped ignores show().
    if (m_showing || m_finished)
        return;
    m_host = Window::overlayHostFor(window);
    Window::cover(this, m_host);
    m_sequence = Window::nextOverlaySequence();
    m_showing = true;
    m_progress = 0.0;
    build();
    QWidget::show();
    raise();
    auto* rise = new QVariantAnimation(this);
    rise->setDuration(Window::kAnimationMs);
    rise->setStartValue(0.0);
    rise->setEndValue(1.0);
    rise->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step lays the sheet out again at its new progress.
    connect(rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { relayout(v.toReal()); });
    rise->start(QAbstractAnimation::DeleteWhenStopped);
}

void ActionSheet::relayout(qreal progress) {
    m_progress = progress;
    const int w = width() - 2 * kMargin;
    int titleHeight = 0;
    if (m_titleLabel)
        titleHeight = m_titleLabel->heightForWidth(w - 2 * kTitlePadding) + 2 * kTitlePadding;
    // Example: three titles, cancel at 2, no title: plainCount 2, panel 88 high, total 88 + 8 + 44
    // + 8 = 148. At progress 1 the panel starts 148 above the bottom and 8 pixels stay below the
    // cancel panel; at 0 all of it is below the edge.
    int plainCount = 0;
    for (int i = 0; i < m_titles.size(); ++i) {
        if (i != m_cancelIndex)
            ++plainCount;
    }
    // A cancel index out of range gives no cancel panel, and every button goes in the main panel.
    const bool hasCancel = m_cancelIndex >= 0 && m_cancelIndex < m_titles.size();
    const int panelHeight = titleHeight + plainCount * kButtonHeight;
    const int total = panelHeight + (hasCancel ? kMargin + kButtonHeight : 0) + kMargin;
    // Slides up from below the window's edge.
    const int top = height() - qRound(total * progress);
    m_panel = QRect(kMargin, top, w, panelHeight);
    // QRect's bottom is inclusive, so bottom() + 1 is where the panel ends.
    m_cancelPanel = hasCancel ? QRect(kMargin, m_panel.bottom() + 1 + kMargin, w, kButtonHeight) : QRect();
    if (m_titleLabel)
        m_titleLabel->setGeometry(m_panel.left() + kTitlePadding, top + kTitlePadding, w - 2 * kTitlePadding,
                                  titleHeight - 2 * kTitlePadding);
    int y = top + titleHeight;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (i == m_cancelIndex) {
            m_buttons.at(i)->setGeometry(m_cancelPanel);
            continue;
        }
        m_buttons.at(i)->setGeometry(kMargin, y, w, kButtonHeight);
        y += kButtonHeight;
    }
    update();
}

bool ActionSheet::tapButton(int index) {
    if (m_finished || index < 0 || index >= m_titles.size())
        return false;
    // Marked finished before the handler runs, so a repeated tap is refused. Deletion waits for
    // the event loop, and the copied handler stays alive even if it replaces m_onClicked.
    m_finished = true;
    m_showing = false;
    QWidget::hide();
    deleteLater();
    if (m_onClicked) {
        const auto handler = m_onClicked;
        handler(index);
    }
    return true;
}

bool ActionSheet::tapButton(const QString& title) {
    // Taps the first button with that title.
    const int index = int(m_titles.indexOf(title));
    return index >= 0 && tapButton(index);
}

QList<ActionSheet*> ActionSheet::visibleSheets(QWidget* window) {
    return visibleOverlays<ActionSheet>(window);
}

void ActionSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(m_progress);
}

void ActionSheet::mousePressEvent(QMouseEvent* event) {
    // Touches outside the buttons do nothing, and nothing under the sheet gets them.
    event->accept();
}

void ActionSheet::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    QColor dim(0, 0, 0);
    // The dim rises with the sheet, to 40% black at full progress.
    dim.setAlphaF(float(0.4 * m_progress));
    painter.fillRect(rect(), dim);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248));
    if (!m_panel.isEmpty())
        painter.drawRoundedRect(m_panel, 6, 6);
    if (!m_cancelPanel.isEmpty())
        painter.drawRoundedRect(m_cancelPanel, 6, 6);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor line(0, 0, 0, 40);
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (i == m_cancelIndex)
            continue;
        const QRect r = m_buttons.at(i)->geometry();
        // A separator goes above each plain button except one flush with the panel's top, so
        // without a title the first button has none.
        if (r.top() > m_panel.top())
            painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), line);
    }
}

} // namespace platform
