/*
 * Builds the friends-tab row: the shared row-card look, a 45-pixel avatar and two labels placed at
 * fixed positions in the content view. The cell never fills itself; the list that owns it sets
 * text and image through its accessors. On reuse it empties both labels and the image, so a
 * recycled row shows nothing of the friend it showed before until it is filled again.
 */
#include "app/user/MyFriendListCell.h"

#include <QLabel>

#include "common/RowCard.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"

namespace {

// Combines label creation with a fixed frame, since layoutContent places nothing.
QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& frame, int pixelSize, const QColor& color) {
    QLabel* label = platform::makeLabel(parent, name, platform::systemFont(pixelSize), color);
    label->setGeometry(frame);
    return label;
}

} // namespace

MyFriendListCell::MyFriendListCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    setObjectName(QStringLiteral("MyFriendListCell"));
    // The built-in text label is hidden because the cell's own labels take its place.
    textLabel()->hide();
    rowcard::apply(this);
    QWidget* content = contentView();
    m_avatar = new platform::ImageView(content);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setGeometry(20, 14, 45, 45);
    m_friendName =
        makeLabel(content, QStringLiteral("friendName"), QRect(80, 15, 220, 22), 16, QColor(0x33, 0x33, 0x33));
    m_timeymd = makeLabel(content, QStringLiteral("timeymd"), QRect(80, 39, 220, 18), 13, QColor(0x88, 0x88, 0x88));
}

void MyFriendListCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    m_friendName->clear();
    m_timeymd->clear();
    m_avatar->setImage(QImage());
}
