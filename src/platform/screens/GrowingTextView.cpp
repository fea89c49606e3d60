#include "platform/screens/GrowingTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

namespace platform {

GrowingTextView::GrowingTextView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("growingTextView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("internalTextView"));
    // Focus by a tap or by code only, as on the phone: a screen that shows, or a prompt that closes, does
    // not hand its focus (and the keyboard) to the input.
    m_editor->setFocusPolicy(Qt::ClickFocus);
    m_editor->setAcceptRichText(false);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QTextEdit::WidgetWidth);
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_editor->document()->setDocumentMargin(0);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    connect(m_editor, &QTextEdit::textChanged, this, [this] {
        refreshHeight();
        if (onDidChange)
            onDidChange(this);
    });
    layoutEditor();
}

void GrowingTextView::setMinNumberOfLines(int lines) {
    m_minLines = qMax(1, lines);
    m_maxLines = qMax(m_maxLines, m_minLines);
    refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines) {
    m_maxLines = qMax(1, lines);
    m_minLines = qMin(m_minLines, m_maxLines);
    refreshHeight();
}

void GrowingTextView::setContentInset(const EdgeInsets& inset) {
    m_inset = inset;
    layoutEditor();
    refreshHeight();
}

QString GrowingTextView::text() const {
    return m_editor->toPlainText();
}

void GrowingTextView::setText(const QString& text) {
    m_editor->setPlainText(text);
}

void GrowingTextView::becomeFirstResponder() {
    m_editor->setFocus(Qt::OtherFocusReason);
}

void GrowingTextView::resignFirstResponder() {
    if (m_editor->hasFocus())
        m_editor->clearFocus();
}

bool GrowingTextView::isFirstResponder() const {
    return m_editor->hasFocus();
}

int GrowingTextView::heightForLines(int lines) const {
    // Empty lines in the input's own font: the height a line of text takes there.
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.setDefaultFont(m_editor->font());
    probe.setPlainText(QString(qMax(0, lines - 1), QLatin1Char('\n')));
    return qCeil(probe.size().height()) + 2 * kTextPadding + m_inset.top + m_inset.bottom;
}

int GrowingTextView::contentHeight() const {
    return qCeil(m_editor->document()->size().height()) + 2 * kTextPadding + m_inset.top + m_inset.bottom;
}

int GrowingTextView::measuredHeight() const {
    return qBound(heightForLines(m_minLines), contentHeight(), heightForLines(m_maxLines));
}

void GrowingTextView::layoutEditor() {
    const QRect area =
        rect().adjusted(m_inset.left, m_inset.top + kTextPadding, -m_inset.right, -(m_inset.bottom + kTextPadding));
    const QRect editor = area.isValid() ? area : QRect(area.topLeft(), QSize(qMax(1, area.width()), 1));
    m_editor->setGeometry(editor);
    // The text wraps at the width it is shown at (no frame, no scroll bar), also before the first paint.
    m_editor->document()->setTextWidth(editor.width());
}

void GrowingTextView::refreshHeight() {
    if (m_refreshing)
        return;
    const int height = measuredHeight();
    if (height == this->height())
        return;
    m_refreshing = true;
    if (onWillChangeHeight)
        onWillChangeHeight(this, height);
    resize(width(), height);
    m_refreshing = false;
    // Text beyond the most lines scrolls: the cursor stays in sight.
    m_editor->ensureCursorVisible();
}

void GrowingTextView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutEditor();
    refreshHeight();
}

void GrowingTextView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_editor->setFont(font());
        m_editor->document()->setDefaultFont(font());
        refreshHeight();
    }
}

} // namespace platform
