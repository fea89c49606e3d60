#include "platform/services/TextMeasurer.h"

#include <QFontMetrics>
#include <QRect>

namespace platform {

namespace {

// The label's own bounds for a word-wrapped layout: the text may be taller, the measurement is not cut.
constexpr int kLayoutHeight = 2000;

// The flags a QLabel with word wrap passes (tabs expand as in the label).
constexpr int kLabelFlags = Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs;

} // namespace

QSize TextMeasurer::sizeForText(const QString& text, const QFont& font, int width) {
    if (text.isEmpty())
        return QSize(0, 0);
    const QFontMetrics metrics(font);
    return metrics.boundingRect(QRect(0, 0, width, kLayoutHeight), kLabelFlags, text).size();
}

int TextMeasurer::heightForText(const QString& text, const QFont& font, int width) {
    return sizeForText(text, font, width).height();
}

} // namespace platform
