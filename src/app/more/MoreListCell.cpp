/*
 * Builds a menu row whose own plain-text title label takes the place of the cell's stock text
 * label, with a chevron accessory; layoutContent keeps that label filling the content view from a
 * fixed left inset.
 */
#include "app/more/MoreListCell.h"

#include <QLabel>

namespace {
constexpr int kTitleX = 15;
} // namespace

MoreListCell::MoreListCell(QWidget* parent)
    : TableViewCell(Style::Default, QString(), parent) {
    setObjectName(QStringLiteral("MoreListCell"));
    m_title = new QLabel(contentView());
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = m_title->font();
    font.setPixelSize(16);
    m_title->setFont(font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    m_title->setPalette(palette);
    textLabel()->hide();
    setAccessory(Accessory::DisclosureIndicator);
}

MoreListCell::~MoreListCell() = default;

void MoreListCell::layoutContent() {
    // The label spans the content width less the 15-pixel inset, clamped at zero so a narrower
    // content view gives no negative width, and takes the full content height.
    if (m_title)
        m_title->setGeometry(kTitleX, 0, std::max(0, contentView()->width() - kTitleX), contentView()->height());
}
