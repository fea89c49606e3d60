/*
 * A text edit that sets its own height from its text. Each text change, and each width change that
 * it did not cause itself, runs refreshHeight. That calls fittingHeight, which lays out the
 * document at the viewport width and clamps the result between the heights for the least and most
 * lines, then tells the owner the new height before it resizes.
 */
#include "app/user/GrowingInput.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace usercentre {

namespace {
constexpr int kDocumentMargin = 4;
} // namespace

GrowingInput::GrowingInput(QWidget* parent)
    : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(kDocumentMargin);
    connect(this, &QTextEdit::textChanged, this, [this] { refreshHeight(); });
}

void GrowingInput::setMinNumberOfLines(int lines) {
    // At least one line, and the most is raised to match: a least of 5 with a most of 3 gives 5
    // and 5.
    m_minLines = std::max(1, lines);
    m_maxLines = std::max(m_maxLines, m_minLines);
    refreshHeight();
}

void GrowingInput::setMaxNumberOfLines(int lines) {
    // A most below the least is raised to the least.
    m_maxLines = std::max(lines, m_minLines);
    refreshHeight();
}

int GrowingInput::heightForLines(int lines) const {
    // Lines times line spacing plus the document margin and the frame on both sides: for 3 lines
    // at 17-pixel spacing with no frame, 3 × 17 + 8 = 59.
    return lines * fontMetrics().lineSpacing() + 2 * kDocumentMargin + 2 * frameWidth();
}

int GrowingInput::fittingHeight() const {
    QTextDocument* doc = document();
    // Laying out at the viewport width makes the document height follow the text's current
    // wrapping.
    doc->setTextWidth(viewport()->width());
    const int content = int(std::ceil(doc->documentLayout()->documentSize().height())) + 2 * frameWidth();
    return std::clamp(content, heightForLines(m_minLines), heightForLines(m_maxLines));
}

void GrowingInput::refreshHeight() {
    const int wanted = fittingHeight();
    if (wanted == height())
        return;
    if (m_willChange)
        m_willChange(wanted);
    // m_resizing keeps resizeEvent from running refreshHeight again for this change of height.
    m_resizing = true;
    resize(width(), wanted);
    m_resizing = false;
    // At its most it scrolls inside: keep the caret in view.
    ensureCursorVisible();
}

void GrowingInput::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A new width wraps the text anew.
    if (!m_resizing && event->size().width() != event->oldSize().width())
        refreshHeight();
}

} // namespace usercentre
