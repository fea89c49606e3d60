#pragma once

#include <QString>

#include "core/records/Classified.h"
#include "platform/views/TableViewCell.h"

class QLabel;

namespace platform {
class ImageView;
}

// A classified item's row: the picture on the left, the title, the poster and the time beside it, on
// the white card.
class CategoryListCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("CategoryListCell");
    static inline const QString kPlaceholder = QStringLiteral("noavatar72.png");
    static constexpr int kRowHeight = 95;

    explicit CategoryListCell(QWidget* parent = nullptr);
    ~CategoryListCell() override;

    void fill(const ClassifiedItem& item);

    platform::ImageView* pic() const { return m_pic; }
    QLabel* titlevc() const { return m_titlevc; }
    QLabel* subtitlevc() const { return m_subtitlevc; }
    QLabel* authorvc() const { return m_authorvc; }
    QLabel* timevc() const { return m_timevc; }
    QLabel* pricevc() const { return m_pricevc; }

    void prepareForReuse() override;

protected:
    // The parts keep the places the constructor gives them.
    void layoutContent() override {}

private:
    platform::ImageView* m_pic = nullptr;
    QLabel* m_titlevc = nullptr;
    QLabel* m_subtitlevc = nullptr;
    QLabel* m_authorvc = nullptr;
    QLabel* m_timevc = nullptr;
    QLabel* m_pricevc = nullptr;
};
