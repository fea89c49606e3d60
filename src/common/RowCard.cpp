#include "common/RowCard.h"

#include <QFontMetrics>

#include "platform/services/TextMeasurer.h"
#include "platform/views/StretchedImageView.h"
#include "platform/views/TableViewCell.h"

namespace rowcard {

void apply(platform::TableViewCell* cell) {
    auto* card = new platform::StretchedImageView(QStringLiteral("table_bg_w.png"), {10, 0, 3, 0});
    card->setObjectName(QStringLiteral("cellBackground"));
    // Without the picture a plain white card still stands out from the grey.
    card->setFallbackColor(Qt::white);
    cell->setBackgroundView(card);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
}

int textHeight(const QString& text, const QFont& font, int width) {
    const int whole = platform::TextMeasurer::heightForText(text, font, width);
    // The lines the label shows of a longer text, stacked as it stacks them.
    const QFontMetrics metrics(font);
    const int kept = kMaxTextLines * metrics.lineSpacing() - metrics.leading();
    if (whole <= kept || platform::TextMeasurer::lineCount(text, font, width) <= kMaxTextLines)
        return whole;
    return kept;
}

} // namespace rowcard
