/*
 * Builds every header widget once, in the constructor, at fixed positions under object names, and
 * finds them again by name through label, avatar, marker and button instead of keeping pointers.
 * The own layout adds four counters with buttons for messages and coupons only, the member layout
 * a group line; a lookup of the other layout's label returns null and fill skips it. fill writes a
 * reply's values into labels by name and re-lays the name line, moveMarker recentres the marker,
 * and each invisible button emits buttonPressed with its tag.
 */
#include "app/user/UserCentreHeader.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>

#include "core/Request.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"
#include "platform/views/StretchedImageView.h"

namespace {

const QColor kGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor kLightGrey = QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);

// The header's invisible buttons: the captions and counters under them show through.
class ClearButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Wraps platform::makeLabel, then sets the frame, text and alignment; labels default to
// left-aligned and vertically centred.
QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& frame, const QString& text, int pixelSize,
                  const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    QLabel* label = platform::makeLabel(parent, name, platform::systemFont(pixelSize), color);
    label->setGeometry(frame);
    label->setText(text);
    label->setAlignment(alignment);
    return label;
}

// The name and the registration date share a line: the date keeps its whole text at the line's right end
// and the name takes what is left, ending in "…" when longer, so the two never overlap.
void placeNameLine(QLabel* name, QLabel* date) {
    // fill passes findChild results, so either label can be null; then nothing moves.
    if (!name || !date)
        return;
    constexpr int kLeft = 100;
    constexpr int kRight = 310;
    constexpr int kGap = 8;
    constexpr int kNameMinimum = 60;
    // The date may take at most 310 - 100 - 8 - 60 = 142 pixels, which leaves the name at least
    // 60. A date text 90 pixels wide gives width 91, date x 219 and name width 219 - 8 - 100 =
    // 111; a longer date is capped at 142, leaving the name 60.
    const int dateWidth =
        std::min(kRight - kLeft - kGap - kNameMinimum, date->fontMetrics().horizontalAdvance(date->text()) + 1);
    date->setGeometry(kRight - dateWidth, 20, dateWidth, 21);
    name->setGeometry(kLeft, 20, date->x() - kGap - kLeft, 21);
}

} // namespace

UserCentreHeader::UserCentreHeader(bool ownLayout, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("myHeader"));
    // Every frame below is an absolute position inside these 320 by 142 bounds.
    setFixedSize(320, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* avatar = new platform::ImageView(this);
    avatar->setObjectName(QStringLiteral("avtar"));
    avatar->setGeometry(20, 20, 64, 64);
    avatar->setAutoFillBackground(true);
    QPalette red = avatar->palette();
    red.setColor(QPalette::Window, Qt::red);
    avatar->setPalette(red);
    avatar->setPlaceholder(QStringLiteral("icon_noavatar_dz"));

    QLabel* name = makeLabel(this, QStringLiteral("myuser"), QRect(100, 20, 120, 21), QString(), 18, Qt::black);
    // This text stays when a reply lacks regdateymd, because fill skips null values.
    QLabel* date = makeLabel(this, QStringLiteral("userregdate"), QRect(210, 20, 120, 21),
                             QStringLiteral("创建于%1").arg(QStringLiteral("2012-00-00")), 12, kLightGrey);
    placeNameLine(name, date);
    auto* separator = new platform::StretchedImageView(QStringLiteral("line_lighgray_h"), {}, this);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setGeometry(0, kTabY, 320, 1);

    // The object name "headerButton<tag>" is what button(tag) looks up; the tag is also kept as
    // the "tag" property.
    const auto addButton = [this](int tag, const QRect& frame) {
        auto* button = new ClearButton(this);
        button->setObjectName(QStringLiteral("headerButton%1").arg(tag));
        button->setProperty("tag", tag);
        button->setGeometry(frame);
        connect(button, &QAbstractButton::clicked, this, [this, tag] { Q_EMIT buttonPressed(tag); });
        return button;
    };

    if (ownLayout) {
        const QStringList captions = {QStringLiteral("消息"), QStringLiteral("团购券"), QStringLiteral("订单"),
                                      QStringLiteral("余额")};
        for (int i = 0; i < 4; ++i) {
            // Columns start at 90, 145, 200 and 255; only the first two get buttons below, so the
            // orders and balance counters take no taps.
            const int x = 90 + 55 * i;
            makeLabel(this, QStringLiteral("top%1num").arg(i + 1), QRect(x, 45, 55, 23), QStringLiteral("0"), 14, kGrey,
                      Qt::AlignCenter);
            if (i > 0) {
                auto* divider = new platform::StretchedImageView(QStringLiteral("line_lighgray_v"), {}, this);
                divider->setGeometry(x, 50, 1, 38);
            }
            makeLabel(this, QStringLiteral("top%1name").arg(i + 1), QRect(x, 65, 55, 23), captions.at(i), 14, kGrey,
                      Qt::AlignCenter);
        }
        addButton(TagMessages, QRect(90, 45, 55, 45));
        addButton(TagCoupons, QRect(145, 45, 55, 45));
    } else {
        // The member layout's one extra label; fill replaces its text only when the reply has a
        // grouptitle.
        makeLabel(this, QStringLiteral("grouptitletext"), QRect(100, 65, 155, 23), QStringLiteral("等级:"), 14, kGrey);
    }

    // The marker starts under the first tab; moveMarker only recentres it and keeps this size.
    auto* marker =
        new platform::StretchedImageView(QStringLiteral("tab_lightgray_h"), platform::EdgeInsets{1, 1, 0, 1}, this);
    marker->setObjectName(QStringLiteral("btnselected"));
    marker->setGeometry(0, kTabY, kTabWidth, kTabHeight);
    const QStringList tabs = {QStringLiteral("主题"), QStringLiteral("回复"), QStringLiteral("收藏"),
                              QStringLiteral("好友"), QStringLiteral("积分")};
    for (int i = 0; i < 5; ++i) {
        // Tabs sit at x 0, 64, 128, 192 and 256 with tags 51 to 55, so tab index i reports
        // TagThreads + i.
        const int x = kTabWidth * i;
        makeLabel(this, QStringLiteral("btn%1name").arg(i + 1), QRect(x, kTabY, kTabWidth, 23), tabs.at(i), 14, kGrey,
                  Qt::AlignCenter);
        makeLabel(this, QStringLiteral("btn%1num").arg(i + 1), QRect(x, kTabY + 20, kTabWidth, 15), QStringLiteral("0"),
                  13, kGrey, Qt::AlignCenter);
        addButton(TagThreads + i, QRect(x, kTabY, kTabWidth, kTabHeight));
    }
}

void UserCentreHeader::fill(const MemberInfo& info) {
    // formatted turns a null value into a null string, so a missing value leaves the label as it
    // was instead of showing a bare prefix.
    const auto set = [this](const QString& name, const QString& text) {
        QLabel* target = label(name);
        if (target && !text.isNull())
            target->setText(text);
    };
    const auto formatted = [](const QString& format, const QString& value) {
        return value.isNull() ? QString() : format.arg(value);
    };
    // The name and the registration date.
    set(QStringLiteral("myuser"), info.username);
    set(QStringLiteral("userregdate"), formatted(QStringLiteral("注册于%1"), info.regdateymd));
    // Re-laid after the texts change, since the date's width comes from its new text.
    placeNameLine(label(QStringLiteral("myuser")), label(QStringLiteral("userregdate")));
    if (platform::ImageView* view = avatar()) {
        const QString& uid = info.uid;
        // Without a uid the avatar keeps what it showed.
        if (!uid.isNull())
            view->setImageWithUrl(portal::endpoint::avatar(uid), QStringLiteral("icon_noavatar_dz.png"));
    }
    // The list tabs' counts.
    set(QStringLiteral("btn1num"), info.threads);
    set(QStringLiteral("btn2num"), info.posts);
    set(QStringLiteral("btn3num"), info.kFavnum);
    set(QStringLiteral("btn4num"), info.friends);
    set(QStringLiteral("btn5num"), info.credits);
    // The top counts; "订单" has no reply field and keeps "0".
    set(QStringLiteral("top1num"), info.newpm);
    set(QStringLiteral("top2num"), info.couponnum);
    set(QStringLiteral("top4num"), info.money);
    set(QStringLiteral("grouptitletext"), formatted(QStringLiteral("会员等级:%1"), info.grouptitle));
}

void UserCentreHeader::moveMarker(int tabtype) {
    if (QWidget* shown = marker()) {
        QRect frame = shown->geometry();
        // Tab 2 centres at x 32 + 128 = 160, y 104 + 19 = 123; values outside 0 to 4 clamp, so 7
        // lands on tab 4 at x 288.
        frame.moveCenter(QPoint(kTabWidth / 2 + kTabWidth * std::clamp(tabtype, 0, 4), kTabY + kTabHeight / 2));
        shown->setGeometry(frame);
    }
}

QLabel* UserCentreHeader::label(const QString& name) const {
    return findChild<QLabel*>(name);
}

platform::ImageView* UserCentreHeader::avatar() const {
    return findChild<platform::ImageView*>(QStringLiteral("avtar"));
}

QWidget* UserCentreHeader::marker() const {
    return findChild<QWidget*>(QStringLiteral("btnselected"));
}

QAbstractButton* UserCentreHeader::button(int tag) const {
    return findChild<QAbstractButton*>(QStringLiteral("headerButton%1").arg(tag));
}
