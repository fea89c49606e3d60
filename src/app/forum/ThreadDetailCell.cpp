#include "app/forum/ThreadDetailCell.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/Request.h"
#include "platform/services/Json.h"
#include "platform/services/TextMeasurer.h"
#include "platform/views/ImageView.h"

namespace {

const QColor kAuthorColour(0x33, 0x5a, 0x8c);
const QColor kGrey(0x99, 0x99, 0x99);
const QColor kTextColour(0x33, 0x33, 0x33);

QLabel* makeLabel(QWidget* parent, const QString& name, int pixelSize, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A button that draws nothing: the tap target over a picture or the author.
QPushButton* makeTransparentButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: transparent; }"));
    return button;
}

} // namespace

StretchedImage::StretchedImage(const QString& imageName, const platform::EdgeInsets& caps, QWidget* parent)
    : QWidget(parent)
    , m_imageName(imageName)
    , m_caps(caps)
    , m_pixmap(platform::imageNamed(imageName)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StretchedImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::drawStretched(painter, rect(), m_pixmap, m_caps);
}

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

    m_repostcont = makeLabel(content, QStringLiteral("repostcont"), 17, kTextColour);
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

    setBackgroundView(
        new StretchedImage(QStringLiteral("table_detailcellbg_w.png"), platform::EdgeInsets{10, 0, 11, 0}));
    backgroundView()->setObjectName(QStringLiteral("cellBackground"));
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    layoutContent();
}

ThreadDetailCell::~ThreadDetailCell() = default;

void ThreadDetailCell::layoutContent() {
    // Only the fixed part: the text and the picture get their frames from configure().
    m_avtar->setGeometry(10, 10, 36, 36);
    m_repostuser->setGeometry(kContentX, 8, 180, 20);
    m_reposttime->setGeometry(kContentX, 28, 180, 18);
    m_repostnumber->setGeometry(240, 8, 70, 20);
    m_showUserinfo->setGeometry(10, 8, kContentX + 180 - 10, 38);
    m_showUserinfo->raise();
}

void ThreadDetailCell::removePhotoButton() {
    if (!m_photoButton)
        return;
    // Off the cell at once, so the row no longer has it even before the deferred delete.
    m_photoButton->hide();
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

void ThreadDetailCell::configure(const QJsonObject& post, ReaderVariant variant, int row) {
    namespace json = platform::json;
    const QString author = json::textOrEmpty(post.value(QLatin1String("author")));

    const QString text = ReplyRows::displayText(post.value(QLatin1String("message")));
    const int h = platform::TextMeasurer::heightForText(text, ReplyRows::textFont(), kTextWidth);
    const int textHeight = variant == ReaderVariant::Forum ? h + 6 : h;
    m_repostcont->setGeometry(kContentX, kTextTop, kTextWidth, textHeight);
    m_repostcont->setText(text);

    removePhotoButton();
    if (ReplyRows::hasPicture(post)) {
        const QRect frame(kContentX, kTextTop + textHeight + kPictureGap, kPictureSide, kPictureSide);
        m_repostpic->setGeometry(frame);
        m_repostpic->setImageWithUrl(ReplyRows::pictureUrl(post), QStringLiteral("icon_imgplacebg.png"));
        m_repostpic->show();
        if (variant == ReaderVariant::Forum) {
            m_photoButton = makeTransparentButton(contentView(), QStringLiteral("photoButton"));
            m_photoButton->setProperty("tag", row);
            m_photoButton->setGeometry(frame);
            connect(m_photoButton, &QPushButton::clicked, this, [this, row] { Q_EMIT photoTapped(row); });
            m_photoButton->show();
            m_photoButton->raise();
        }
    } else {
        m_repostpic->setImage(QImage());
        m_repostpic->setPlaceholder(QImage());
        m_repostpic->hide();
    }

    m_repostuser->setText(author);
    m_reposttime->setText(QStringLiteral("回复于%1").arg(json::textOrEmpty(post.value(QLatin1String("createdAt")))));
    m_avtar->setImageWithUrl(portal::endpoint::avatar(json::textOrEmpty(post.value(QLatin1String("authorid")))),
                             QStringLiteral("noavatar72.png"));
    m_showUserinfo->setProperty("tag", row + 1);
    m_showUserinfo->setText(author);
    m_repostnumber->setText(QStringLiteral("#%1").arg(json::integer(post.value(QLatin1String("number")))));
}
