/*
 * Shows one reply row of a thread reader. The constructor builds the avatar, author, time,
 * floor-number and text labels, plus a transparent button over the avatar and the name.
 * layoutContent() places the fixed parts. configure() sizes the text to its measured height, puts
 * the picture under it, and for forum readers adds a fresh tap button over the picture.
 * prepareForReuse() and removePhotoButton() empty the row, so a reused cell carries nothing from
 * its last row.
 */
#include "app/forum/ThreadDetailCell.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "core/Request.h"
#include "platform/services/TextMeasurer.h"
#include "platform/views/ImageView.h"
#include "platform/views/StretchedImageView.h"

namespace {

const QColor kAuthorColour(0x33, 0x5a, 0x8c);
const QColor kGrey(0x99, 0x99, 0x99);
const QColor kTextColour(0x33, 0x33, 0x33);

// Colour goes through the palette's WindowText role, which a QLabel uses for its text.
void styleLabel(QLabel* label, const QString& name, int pixelSize, const QColor& colour) {
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const QString& name, int pixelSize, const QColor& colour) {
    auto* label = new QLabel(parent);
    styleLabel(label, name, pixelSize, colour);
    return label;
}

// A button that draws nothing (no style sheet: a picture's button is made for every row that has one).
class TransparentButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // No painting at all; the button still takes clicks and shows the pointing cursor.
    void paintEvent(QPaintEvent*) override {}
};

// The tap target over a picture or the author.
QPushButton* makeTransparentButton(QWidget* parent, const QString& name) {
    auto* button = new TransparentButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

ThreadDetailCell::ThreadDetailCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    textLabel()->hide();
    detailTextLabel()->hide();
    imageView()->hide();

    QWidget* content = contentView();
    m_avtar = new platform::ImageView(content);
    m_avtar->setObjectName(QStringLiteral("avtar"));
    m_avtar->setContentMode(platform::ImageView::ContentMode::AspectFill);

    m_repostuser = makeLabel(content, QStringLiteral("repostuser"), 15, kAuthorColour);
    m_reposttime = makeLabel(content, QStringLiteral("reposttime"), 12, kGrey);
    m_repostnumber = makeLabel(content, QStringLiteral("repostnumber"), 13, kGrey);
    m_repostnumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_repostcont = new platform::PreparedTextLabel(content);
    styleLabel(m_repostcont, QStringLiteral("repostcont"), 17, kTextColour);
    m_repostcont->setFont(ReplyRows::textFont());
    m_repostcont->setWordWrap(true);
    m_repostcont->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_repostpic = new platform::ImageView(content);
    m_repostpic->setObjectName(QStringLiteral("repostpic"));
    m_repostpic->setContentMode(platform::ImageView::ContentMode::AspectFit);
    m_repostpic->hide();

    // Over the avatar and the name: a finger on either opens the author's page.
    m_showUserinfo = makeTransparentButton(content, QStringLiteral("showUserinfo"));
    connect(m_showUserinfo, &QPushButton::clicked, this,
            [this] { Q_EMIT userTapped(m_showUserinfo->property("tag").toInt()); });

    // The background picture keeps its top 10 and bottom 11 rows unscaled and stretches in
    // between.
    setBackgroundView(new platform::StretchedImageView(QStringLiteral("table_detailcellbg_w.png"),
                                                       platform::EdgeInsets{10, 0, 11, 0}));
    backgroundView()->setObjectName(QStringLiteral("cellBackground"));
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    // The fixed frames do not depend on the cell's size, so one call here is enough.
    layoutContent();
}

ThreadDetailCell::~ThreadDetailCell() = default;

void ThreadDetailCell::layoutContent() {
    // Only the fixed part: the text and the picture get their frames from configure().
    m_avtar->setGeometry(10, 10, 36, 36);
    m_repostuser->setGeometry(kContentX, 8, 180, 20);
    m_reposttime->setGeometry(kContentX, 28, 180, 18);
    m_repostnumber->setGeometry(240, 8, 70, 20);
    // Spans x 10 to 238 (10 + 228), from the avatar to the end of the name and time labels.
    m_showUserinfo->setGeometry(10, 8, kContentX + 180 - 10, 38);
    // Raised so the labels under it don't take its clicks.
    m_showUserinfo->raise();
}

void ThreadDetailCell::removePhotoButton() {
    if (!m_photoButton)
        return;
    // Off the cell at once, so the row no longer has it even before the deferred delete.
    m_photoButton->hide();
    // Taken off the parent now; deleteLater() frees it once control is back in the event loop.
    m_photoButton->setParent(nullptr);
    m_photoButton->deleteLater();
    m_photoButton = nullptr;
}

void ThreadDetailCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    removePhotoButton();
    m_repostpic->setImage(QImage());
    m_repostpic->setPlaceholder(QImage());
    m_repostpic->hide();
    m_avtar->setImage(QImage());
    m_repostuser->clear();
    m_reposttime->clear();
    m_repostcont->clear();
    m_repostnumber->clear();
    m_showUserinfo->setText(QString());
    m_showUserinfo->setProperty("tag", QVariant());
}

void ThreadDetailCell::configure(const Post& post, ReaderVariant variant, int row) {
    // The decoding works on a copy, so the caller's post stays as it was.
    Post decoded = post;
    decoded.decodeTexts();
    configure(decoded, platform::TextMeasurer::heightForText(decoded.text, ReplyRows::textFont(), kTextWidth), variant,
              row);
}

void ThreadDetailCell::configure(const Post& post, int shownHeight, ReaderVariant variant, int row) {
    const int h = shownHeight;
    // Forum rows give the text 6 more pixels. With h = 40 the text is 46 high, and the picture
    // starts at 52 + 46 + 10 = 108.
    const int textHeight = variant == ReaderVariant::Forum ? h + 6 : h;
    m_repostcont->setGeometry(kContentX, kTextTop, kTextWidth, textHeight);
    m_repostcont->setText(post.text);

    // Any button from an earlier configure() goes first, so a row never has two.
    removePhotoButton();
    if (post.hasPicture()) {
        const QRect frame(kContentX, kTextTop + textHeight + kPictureGap, kPictureSide, kPictureSide);
        m_repostpic->setGeometry(frame);
        m_repostpic->setImageWithUrl(post.pictureUrl(), QStringLiteral("icon_imgplacebg.png"));
        m_repostpic->show();
        if (variant == ReaderVariant::Forum) {
            m_photoButton = makeTransparentButton(contentView(), QStringLiteral("photoButton"));
            m_photoButton->setProperty("tag", row);
            m_photoButton->setGeometry(frame);
            // The row is captured when the button is made, so each button reports the row it was
            // made for.
            connect(m_photoButton, &QPushButton::clicked, this, [this, row] { Q_EMIT photoTapped(row); });
            m_photoButton->show();
            m_photoButton->raise();
        }
    } else {
        // Without a picture, the image and its placeholder are emptied so nothing from an earlier
        // post shows.
        m_repostpic->setImage(QImage());
        m_repostpic->setPlaceholder(QImage());
        m_repostpic->hide();
    }

    const QString& author = post.author;
    m_repostuser->setText(author);
    m_reposttime->setText(QStringLiteral("回复于%1").arg(post.createdAt));
    m_avtar->setImageWithUrl(portal::endpoint::avatar(post.authorid), QStringLiteral("noavatar72.png"));
    // The name button's tag is the list index, one more than the row.
    m_showUserinfo->setProperty("tag", row + 1);
    m_showUserinfo->setText(author);
    m_repostnumber->setText(QStringLiteral("#%1").arg(post.number));
}
