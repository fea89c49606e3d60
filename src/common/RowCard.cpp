#include "common/RowCard.h"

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

} // namespace rowcard
