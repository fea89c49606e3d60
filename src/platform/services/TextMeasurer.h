#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace platform {

// Text sizes computed the way a word-wrapping plain-text QLabel lays out its text, so row and bubble
// heights match what the labels then show.
class TextMeasurer {
public:
    // Height of `text` wrapped at `width` pixels in `font`; 0 for an empty text.
    static int heightForText(const QString& text, const QFont& font, int width);

    // Width and height of the wrapped text (the width is that of its longest line); QSize(0, 0) when empty.
    static QSize sizeForText(const QString& text, const QFont& font, int width);
};

} // namespace platform
