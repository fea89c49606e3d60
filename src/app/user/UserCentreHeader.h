#pragma once

#include <QString>
#include <QWidget>

#include "core/records/MemberInfo.h"

class QAbstractButton;
class QLabel;

namespace platform {
class ImageView;
}

// The user centre's header over its lists: the member's avatar, name and registration date, the own
// page's counters (messages, coupons, orders, balance) or a member's group line, and the five list tabs
// with their counts and the marker under the chosen one. Its buttons report their tags.
class UserCentreHeader : public QWidget {
    Q_OBJECT
public:
    // Tags of the header buttons.
    enum Tag {
        TagThreads = 51,
        TagReplies = 52,
        TagFavourites = 53,
        TagFriends = 54,
        TagCredits = 55,
        TagMessages = 56,
        TagCoupons = 57,
    };
    static constexpr int kHeight = 142;
    static constexpr int kTabY = 104;
    static constexpr int kTabWidth = 64;
    static constexpr int kTabHeight = 38;

    // `ownLayout`: the logged-in member's own page, with its counters and their buttons.
    explicit UserCentreHeader(bool ownLayout, QWidget* parent = nullptr);

    // The member of a "getuserinfo" reply; a value the reply lacks leaves its label as it was.
    void fill(const MemberInfo& info);
    // The marker under tab `tabtype` (0 to 4).
    void moveMarker(int tabtype);

    // A label by its name ("myuser", "btn3num", "top1num", ...), or null.
    QLabel* label(const QString& name) const;
    platform::ImageView* avatar() const;
    QWidget* marker() const;
    // The button with that tag, or null.
    QAbstractButton* button(int tag) const;

Q_SIGNALS:
    void buttonPressed(int tag);
};
