/*
 * Builds the classified item row with fixed positions inside the content view: a 64-point picture
 * on the left, with title, poster and time labels to its right, plus author and price labels that
 * fill leaves as they are. fill sets the picture and three labels from one item. prepareForReuse
 * fills the cell with an empty item, so a reused cell shows the placeholder and blank text until
 * it is filled again.
 */
#include "app/home/CategoryListCell.h"

#include <QLabel>
#include <QUrl>

#include "common/RowCard.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"

CategoryListCell::CategoryListCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    setObjectName(QStringLiteral("CategoryListCell"));
    // The built-in text label is hidden; the cell's own labels take its place.
    textLabel()->hide();
    rowcard::apply(this);

    QWidget* content = contentView();
    m_pic = new platform::ImageView(content);
    m_pic->setObjectName(QStringLiteral("pic"));
    m_pic->setContentMode(platform::ImageView::ContentMode::AspectFill);
    m_pic->setPlaceholder(kPlaceholder);
    // The picture fills its 64 by 64 square, cropped to keep its aspect ratio.
    m_pic->setGeometry(20, 21, 64, 64);

    m_titlevc = platform::makeLabel(content, QStringLiteral("titlevc"), platform::systemFont(15, true),
                                    QColor(0x33, 0x33, 0x33));
    m_titlevc->setGeometry(94, 20, 206, 20);
    m_subtitlevc =
        platform::makeLabel(content, QStringLiteral("subtitlevc"), platform::systemFont(13), QColor(0x66, 0x66, 0x66));
    m_subtitlevc->setGeometry(94, 43, 206, 18);
    m_timevc =
        platform::makeLabel(content, QStringLiteral("timevc"), platform::systemFont(12), QColor(0x99, 0x99, 0x99));
    m_timevc->setGeometry(94, 65, 140, 18);
    // The two the rows leave as they are: no text of their own.
    m_authorvc =
        platform::makeLabel(content, QStringLiteral("authorvc"), platform::systemFont(12), QColor(0x99, 0x99, 0x99));
    // Zero width, so the author label takes no room next to the time and shows nothing even if
    // given text.
    m_authorvc->setGeometry(94, 65, 0, 18);
    m_pricevc =
        platform::makeLabel(content, QStringLiteral("pricevc"), platform::systemFont(13), QColor(0xff, 0x72, 0x00));
    // Right-aligned in 234 to 300, so the price ends at the same edge as the title and subtitle.
    m_pricevc->setGeometry(234, 65, 66, 18);
    m_pricevc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

CategoryListCell::~CategoryListCell() = default;

void CategoryListCell::fill(const ClassifiedItem& item) {
    m_pic->setImageWithUrl(QUrl(item.img_path), kPlaceholder);
    m_titlevc->setText(item.title);
    m_subtitlevc->setText(item.poster);
    m_timevc->setText(item.addtime);
}

void CategoryListCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // An empty item clears the title, poster and time and puts the placeholder picture back.
    fill(ClassifiedItem{});
}
