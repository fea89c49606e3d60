#pragma once

#include <QFont>
#include <QString>

namespace platform {
class TableViewCell;
}

// The look of a row in the portal's lists: a white card ("table_bg_w.png", its rounded top and its shadow
// kept unstretched) standing on the list's grey, and no highlight when the row is tapped.
namespace rowcard {

void apply(platform::TableViewCell* cell);

// A row's wrapped texts keep to this many lines; a longer text ends in "…" on the last (the screen a row
// opens shows it whole).
constexpr int kMaxTextLines = 4;

// Height of a word-wrapping label of a row for `text` in `font`, `width` wide: the wrapped text's height
// up to kMaxTextLines lines, else the height of those lines. 0 for an empty text. Safe on any thread given
// a font made on the main thread.
int textHeight(const QString& text, const QFont& font, int width);

} // namespace rowcard
