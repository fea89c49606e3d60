#pragma once

#include "platform/views/TableViewCell.h"

class QLabel;

namespace platform {
class ImageView;
}

// A friend in the user centre's friends tab: avatar, name and since when, on the card of the user centre's
// rows. It has no behaviour of its own.
class MyFriendListCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("MyFriendListCell");
    static constexpr int kRowHeight = 73;

    explicit MyFriendListCell(QWidget* parent = nullptr);

    QLabel* friendName() const { return m_friendName; }
    platform::ImageView* avatar() const { return m_avatar; }
    QLabel* timeymd() const { return m_timeymd; }

    void prepareForReuse() override;

protected:
    // The parts keep the places the layout gives them.
    void layoutContent() override {}

private:
    QLabel* m_friendName = nullptr;
    platform::ImageView* m_avatar = nullptr;
    QLabel* m_timeymd = nullptr;
};
