#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QTextLayout;

namespace platform {

// Text sizes computed the way a word-wrapping plain-text QLabel lays out its text, so row and bubble
// heights match what the labels then show.
//
// Most texts are measured without shaping: advances of pieces of text (a CJK character, a Latin word)
// are shaped once per font and kept, and lines are broken from them exactly as the label's layout
// breaks them. Texts whose shape depends on their context (right-to-left or complex scripts, combining
// marks, emoji sequences) are laid out in full.
class TextMeasurer {
public:
    // Height of `text` wrapped at `width` pixels in `font`; 0 for an empty text.
    static int heightForText(const QString& text, const QFont& font, int width);

    // Width and height of the wrapped text (the width is that of its longest line); QSize(0, 0) when empty.
    static QSize sizeForText(const QString& text, const QFont& font, int width);

    // Number of lines the wrapped text takes; 0 for an empty text.
    static int lineCount(const QString& text, const QFont& font, int width);

    // Whether `text` is measured from kept advances (true) or laid out in full (false).
    static bool measuresWithoutShaping(const QString& text);

    // Gives `layout` the text, font and options a word-wrapped plain-text label lays `text` out with: a line
    // break is a line separator, "\r" a space, tabs stop every eight "x", left to right.
    static void setUpLabelLayout(QTextLayout& layout, const QString& text, const QFont& font);
};

} // namespace platform
