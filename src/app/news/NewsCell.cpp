/*
 * Builds a news row with fixed geometry: a 72-pixel picture on the left, and beside it a header
 * holding the elided title, a one-pixel divider and a wrapped summary. The author and time labels
 * exist but stay hidden with zero size. fill sets an item's title, text and picture address and
 * places the summary and the read-more label. The constructor ends with rowcard::apply for the
 * shared row look.
 */
#include "app/news/NewsCell.h"

#include <QLabel>
#include <QUrl>

#include "common/RowCard.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/ImageView.h"
#include "platform/views/Images.h"
#include "platform/views/Labels.h"

namespace {

const QColor kTitleColor(0x22, 0x22, 0x22);
const QColor kGrey(0x88, 0x88, 0x88);
const QColor kSummaryColor(0x66, 0x66, 0x66);

} // namespace

NewsCell::NewsCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    textLabel()->hide();
    QWidget* content = contentView();

    // The placeholder shows until a picture is set.
    m_pic = new platform::ImageView(content);
    m_pic->setObjectName(QStringLiteral("pic"));
    m_pic->setPlaceholder(QStringLiteral("icon_imgplacebg.png"));
    m_pic->setContentMode(platform::ImageView::ContentMode::AspectFill);
    m_pic->setGeometry(12, 12, 72, 72);

    // The head of the row: the title, with author and time left empty for the news channel.
    m_header = new QWidget(content);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setAttribute(Qt::WA_TranslucentBackground);
    // The header starts at x 93: the picture's 12 + 72 = 84 plus a 9-pixel gap. The divider and
    // the summary start there too.
    m_header->setGeometry(93, 6, 216, 24);
    m_title = platform::styleLabel(new platform::ElidedLabel(m_header), QStringLiteral("title"),
                                   platform::systemFont(15, true), kTitleColor);
    m_title->setGeometry(0, 0, 216, 22);
    m_author = platform::makeLabel(m_header, QStringLiteral("author"), platform::systemFont(11), kGrey);
    m_author->setGeometry(0, 0, 0, 0);
    m_author->hide();
    m_time = platform::makeLabel(m_header, QStringLiteral("time"), platform::systemFont(11), kGrey);
    m_time->setGeometry(0, 0, 0, 0);
    m_time->hide();

    m_line = new platform::ImageView(content);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setPlaceholder(QStringLiteral("line_lighgray_h.png"));
    m_line->setGeometry(93, 29, 216, 1);

    // Word-wrapped and top-aligned, so a short summary starts just under the divider instead of
    // centred in its box; fill gives it its geometry.
    m_cont = platform::makeLabel(content, QStringLiteral("cont"), platform::systemFont(13), kSummaryColor);
    m_cont->setWordWrap(true);
    m_cont->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_more = platform::makeLabel(content, QStringLiteral("more"), platform::systemFont(12), kGrey);
    m_more->setText(QStringLiteral("阅读全文"));

    rowcard::apply(this);
}

NewsCell::~NewsCell() = default;

void NewsCell::fill(const NewsItem& item) {
    m_title->setText(item.title);
    m_cont->setText(item.text);
    // The summary covers y 30 to 95, since bottom() is 30 + 66 − 1. The read-more label then
    // starts at 95 + 1 + 5 = 101.
    m_cont->setGeometry(93, 30, 216, 66);
    // Below the 96-point row, so the row itself never shows it.
    m_more->setGeometry(220, m_cont->geometry().bottom() + 1 + 5, 100, 15);
    // The same placeholder image is passed for the time the picture loads.
    m_pic->setImageWithUrl(QUrl(item.spicurl), QStringLiteral("icon_imgplacebg.png"));
}
