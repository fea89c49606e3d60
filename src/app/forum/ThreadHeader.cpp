/*
 * Builds the thread reader's header widget from the first post in one of three layouts, along with
 * the static measures that predict its height. build measures the title and body once and sizes
 * the header from the same sum heightFor returns. It lays a stretched background over that content
 * height, then passes the measured heights to buildForum or buildNews. Both of those end in
 * buildLower, which places the picture, body and counts bar. The News title box takes its colour
 * from nextRandom, which reads a shared static source that can be replaced. Tap targets are
 * transparent buttons that connect only when they are given an action.
 */
#include "app/forum/ThreadHeader.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRandomGenerator>

#include "app/forum/ReaderRows.h"
#include "core/Request.h"
#include "core/records/ReplyText.h"
#include "core/sysconfig.h"
#include "platform/services/TextMeasurer.h"
#include "platform/views/ImageView.h"
#include "platform/views/Images.h"
#include "platform/views/Labels.h"
#include "platform/views/PreparedTextLabel.h"
#include "platform/views/StretchedImageView.h"

using platform::ImageView;

namespace {

const QColor kBarGrey = QColor::fromRgbF(240 / 255.0f, 240 / 255.0f, 240 / 255.0f);
const QColor kTimeGrey = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
const QColor kBodyGrey = QColor::fromRgbF(123 / 255.0f, 123 / 255.0f, 123 / 255.0f);
const QColor kCountGrey = QColor::fromRgbF(1 / 3.0f, 1 / 3.0f, 1 / 3.0f);

// 280 for the picture plus 6 of gap. buildForum places the body this far below the picture top,
// and heightFor counts the same amount.
constexpr int kPictureBlock = 286; // the picture and the gap below it

// A function-local static, so it exists on first use. It holds an empty function until
// setRandomSource sets one.
ThreadHeader::RandomSource& randomSource() {
    static ThreadHeader::RandomSource source;
    return source;
}

// An empty source falls back to the global generator, so setting a source fixes the news box
// colour and clearing it restores random colours.
quint32 nextRandom() {
    const ThreadHeader::RandomSource& source = randomSource();
    return source ? source() : QRandomGenerator::global()->generate();
}

// A transparent tap target over other views.
class TapArea : public QAbstractButton {
public:
    // With a null action no click connection is made: the area still shows the hand cursor and
    // takes the press, but runs nothing.
    TapArea(const QString& name, const QRect& frame, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(name);
        setGeometry(frame);
        setCursor(Qt::PointingHandCursor);
        if (action)
            connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }

protected:
    // Painting nothing keeps the area invisible, so the views beneath it stay seen.
    void paintEvent(QPaintEvent*) override {}
};

// Wrapped labels are PreparedTextLabels styled through styleLabel; unwrapped ones come from
// platform::makeLabel. Both get their text and frame only after creation.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font, const QColor& colour,
                  const QRect& frame, bool wrapped) {
    // A wrapped text keeps its layout from paint to paint.
    QLabel* label = wrapped ? platform::styleLabel(new platform::PreparedTextLabel(parent), name, font, colour, true)
                            : platform::makeLabel(parent, name, font, colour, false);
    label->setText(text);
    label->setGeometry(frame);
    return label;
}

// A plain widget with autofill on, so it is painted in its palette's Window colour, the bar grey.
QWidget* makeBar(QWidget* parent, const QString& name, const QRect& frame) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(name);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, kBarGrey);
    bar->setPalette(palette);
    bar->setGeometry(frame);
    return bar;
}

ImageView* makeIcon(QWidget* parent, const QString& name, const QString& file, const QRect& frame) {
    auto* icon = new ImageView(parent);
    icon->setObjectName(name);
    icon->setImage(ImageView::imageNamed(file));
    icon->setGeometry(frame);
    return icon;
}

} // namespace

// Private: a header comes only from build, which creates its parts.
ThreadHeader::ThreadHeader(Layout layout, QWidget* parent)
    : QWidget(parent)
    , m_layout(layout) {
    setObjectName(QStringLiteral("threadHeader"));
}

QFont ThreadHeader::titleFont(Layout layout) {
    return layout == Layout::News ? platform::systemFont(22, true) : platform::systemFont(18);
}

QFont ThreadHeader::bodyFont() {
    return ReplyRows::textFont();
}

// The title wrapped at kTextWidth in the layout's title font. heightFor and build make the same
// call, so the predicted height and the built height agree.
int ThreadHeader::titleHeight(const Post& post, Layout layout) {
    return platform::TextMeasurer::heightForText(post.title, titleFont(layout), kTextWidth);
}

int ThreadHeader::bodyHeight(const Post& post, Layout layout) {
    return platform::TextMeasurer::heightForText(bodyText(post, layout), bodyFont(), kTextWidth);
}

int ThreadHeader::pictureHeight(const Post& post) {
    return post.hasPicture() ? kPictureBlock : 0;
}

// Example for Forum with a picture: t 44 and b 120 give 44 + 120 + 286 + 138 = 588. build gives
// the background 588 and the widget 596.
int ThreadHeader::heightFor(const Post& post, Layout layout) {
    return titleHeight(post, layout) + bodyHeight(post, layout) + pictureHeight(post) + fixedHeight(layout);
}

// Both values leave 3 points below the counts bar. In the forum layout the bar ends at t + P + b +
// 135 against a content height of t + P + b + 138.
int ThreadHeader::fixedHeight(Layout layout) {
    // Forum: bar 67, gaps 6 + 6 + 10 + 10, counts bar 47, less 8; news: box, author line and rule instead.
    return layout == Layout::News ? 136 : 138;
}

// Rebuilt decodes with decodeBase64String and keeps attach tags, and a null decoding gives a null
// body. The other layouts decode with decodeBase64Text, strip attach tags, then replace smileys.
QString ThreadHeader::bodyText(const Post& post, Layout layout) {
    const QString& message = post.message;
    // Smiley codes show as the reply rows show them, and the body is measured that way too.
    if (layout == Layout::Rebuilt) {
        const QString decoded = sysconfig::decodeBase64String(message);
        return decoded.isNull() ? QString() : replytext::replaceSmileys(decoded);
    }
    return replytext::replaceSmileys(replytext::removeAttachTags(sysconfig::decodeBase64Text(message)));
}

// Each number is taken modulo 155 and shifted, giving red in 50..204 and green and blue in
// 100..254 out of 255. Example: r1 160, r2 7, r3 300 give 5 + 50 = 55, 7 + 100 = 107 and 145 + 100
// = 245.
QColor ThreadHeader::titleBoxColour(quint32 r1, quint32 r2, quint32 r3) {
    return QColor::fromRgbF(float(r1 % 155 + 50) / 255.0f, float(r2 % 155 + 100) / 255.0f,
                            float(r3 % 155 + 100) / 255.0f);
}

// Replaces the static function. An empty one makes nextRandom use the global generator again.
void ThreadHeader::setRandomSource(RandomSource source) {
    randomSource() = std::move(source);
}

// The title and body are measured once here and passed down, so the labels get exactly the heights
// the content height was summed from. The body text is built once and used both for measuring and
// for showing.
ThreadHeader* ThreadHeader::build(const Post& post, Layout layout, Actions actions, QWidget* parent) {
    auto* header = new ThreadHeader(layout, parent);
    const int t = titleHeight(post, layout);
    const QString body = bodyText(post, layout);
    const int b = platform::TextMeasurer::heightForText(body, bodyFont(), kTextWidth);
    header->m_contentHeight = t + b + pictureHeight(post) + fixedHeight(layout);
    // The widget is 8 taller than the background; contentHeight keeps the point where the
    // background ends.
    header->resize(kWidth, header->m_contentHeight + 8);

    auto* background = new platform::StretchedImageView(QStringLiteral("table_bg_w.png"), {10, 0, 3, 0}, header);
    background->setObjectName(QStringLiteral("headerBackground"));
    background->setGeometry(0, 0, kWidth, header->m_contentHeight);

    // Forum and Rebuilt both go through buildForum; only News has its own builder.
    if (layout == Layout::News)
        header->buildNews(post, actions, t, body, b);
    else
        header->buildForum(post, actions, t, body, b);
    return header;
}

void ThreadHeader::buildForum(const Post& post, const Actions& actions, int t, const QString& body, int b) {
    // The bar sits at (9, 9), 303 by 47. The avatar, author and time are its children, so their
    // frames are relative to the bar.
    m_headbar = makeBar(this, QStringLiteral("headbar"), QRect(9, 9, 303, 47));
    m_avtar = new ImageView(m_headbar);
    m_avtar->setObjectName(QStringLiteral("avtar"));
    m_avtar->setGeometry(10, 7, 32, 32);
    m_avtar->setImageWithUrl(portal::endpoint::avatar(post.authorid), QStringLiteral("noavatar72.png"));
    m_postuser = makeLabel(m_headbar, QStringLiteral("postuser"), post.author, platform::systemFont(15), QColor(),
                           QRect(58, 2, 200, 21), false);
    m_posttime = makeLabel(m_headbar, QStringLiteral("posttime"), QStringLiteral("发表于") + post.createdAt,
                           platform::systemFont(13), kTimeGrey, QRect(58, 22, 200, 21), false);
    // Only Forum gets the author tap target, laid over the whole bar. Rebuilt also reaches this
    // point but gets none, so authorButton() stays null for it.
    if (m_layout == Layout::Forum)
        m_authorButton = new TapArea(QStringLiteral("headerAuthorButton"), QRect(9, 9, 303, 47), actions.author, this);

    m_threadtitle = makeLabel(this, QStringLiteral("threadtitle"), post.title, titleFont(m_layout), QColor(),
                              QRect(20, 66, kTextWidth, t), true);
    // The picture starts 6 below the title, which begins at 66. Example with t 44: the picture is
    // at 116, and the body at 402 with a picture or at 116 without one.
    const int pictureTop = 72 + t;
    const int bodyTop = pictureTop + pictureHeight(post);
    buildLower(post, actions, pictureTop, bodyTop, body, b);
}

void ThreadHeader::buildNews(const Post& post, const Actions& actions, int t, const QString& body, int b) {
    m_titleBox = new QWidget(this);
    m_titleBox->setObjectName(QStringLiteral("titleBox"));
    m_titleBox->setAutoFillBackground(true);
    // Three draws, used in red, green, blue order. With a set source the colour follows that
    // source's sequence.
    const quint32 r1 = nextRandom();
    const quint32 r2 = nextRandom();
    const quint32 r3 = nextRandom();
    QPalette palette = m_titleBox->palette();
    palette.setColor(QPalette::Window, titleBoxColour(r1, r2, r3));
    m_titleBox->setPalette(palette);
    // The box runs from 8 to t + 58. It surrounds the title (20 to t + 20) and the author line (t
    // + 28 to t + 49).
    m_titleBox->setGeometry(8, 8, 304, t + 50);

    m_threadtitle = makeLabel(this, QStringLiteral("threadtitle"), post.title, titleFont(Layout::News), Qt::white,
                              QRect(20, 20, kTextWidth, t), true);
    const QString createdAt = post.createdAt;
    // Only the first ten characters of createdAt follow the author, separated by two spaces.
    m_postuser = makeLabel(this, QStringLiteral("postuser"), post.author + QStringLiteral("  ") + createdAt.left(10),
                           platform::systemFont(12), Qt::white, QRect(20, t + 28, 260, 21), false);
    // Every News header gets this tap target over the author line's frame. It does nothing when
    // actions.author is empty.
    m_authorButton = new TapArea(QStringLiteral("headerAuthorButton"), m_postuser->geometry(), actions.author, this);

    auto* line = new platform::StretchedImageView(QStringLiteral("line_lighgray_h.png"), {10, 0, 11, 0}, this);
    line->setObjectName(QStringLiteral("headerLine"));
    line->setGeometry(9, t + 59, 303, 1);

    // The picture starts 6 below the rule at t + 59. With a picture the body starts 290 below the
    // picture top (t + 356); without one it starts at t + 70. Both placements leave the counts bar
    // 3 above the background's end. Example without a picture: the bar ends at t + 70 + b + 63
    // against a content height of t + b + 136.
    const int pictureTop = t + 66;
    const int bodyTop = post.hasPicture() ? t + 356 : t + 70;
    buildLower(post, actions, pictureTop, bodyTop, body, b);
}

void ThreadHeader::buildLower(const Post& post, const Actions& actions, int pictureTop, int bodyTop,
                              const QString& body, int b) {
    // The frame is computed even without a picture, because the picture button reuses it.
    const QRect pictureFrame(20, pictureTop, kPictureSide, kPictureSide);
    if (post.hasPicture()) {
        m_homepic = new ImageView(this);
        m_homepic->setObjectName(QStringLiteral("homepic"));
        m_homepic->setContentMode(ImageView::ContentMode::AspectFit);
        m_homepic->setGeometry(pictureFrame);
        // The placeholder differs by layout: noavatar72.png for Rebuilt, icon_imgplacebg.png
        // otherwise.
        m_homepic->setImageWithUrl(post.pictureUrl(), m_layout == Layout::Rebuilt
                                                          ? QStringLiteral("noavatar72.png")
                                                          : QStringLiteral("icon_imgplacebg.png"));
    }

    m_threadcont = makeLabel(this, QStringLiteral("threadcont"), body, bodyFont(), kBodyGrey,
                             QRect(20, bodyTop, kTextWidth, b), true);

    // The counts bar starts 16 below the body's measured bottom, is 47 tall and has the same grey
    // as the head bar.
    m_footerbar = makeBar(this, QStringLiteral("footerbar"), QRect(9, bodyTop + b + 16, 303, 47));
    // A count label is 67 wide, wider when its number needs it (a view count past four digits); the reply
    // icon keeps 10 points after the view label. Past the bar's room a count ends in "…".
    const auto countWidth = [](const QString& text, int room) {
        const int needed = QFontMetrics(platform::systemFont(13)).horizontalAdvance(text) + 1;
        return std::min(std::max(67, needed), room);
    };
    const QString views = QStringLiteral("浏览:") + post.views;
    const QString replies = QStringLiteral("回复:") + post.replies;
    // Keeps 12 points free at the right end of the 303-wide bar.
    const int barRight = 303 - 12;
    makeIcon(m_footerbar, QStringLiteral("viewIcon"), QStringLiteral("icon_viewnum.png"), QRect(12, 14, 18, 13));
    const int viewWidth = countWidth(views, (barRight - 32 - 30) / 2);
    m_viewnum = makeLabel(m_footerbar, QStringLiteral("viewnum"), views, platform::systemFont(13), kCountGrey,
                          QRect(32, 10, viewWidth, 21), false);
    const int replyIconX = 32 + viewWidth + 10;
    makeIcon(m_footerbar, QStringLiteral("replyIcon"), QStringLiteral("icon_replaynum.png"),
             QRect(replyIconX, 14, 18, 13));
    m_realpynum = makeLabel(m_footerbar, QStringLiteral("realpynum"), replies, platform::systemFont(13), kCountGrey,
                            QRect(replyIconX + 20, 10, countWidth(replies, barRight - replyIconX - 20), 21), false);

    // The rebuilt header's picture opens nothing; elsewhere only a post with photos gets the button.
    if (m_layout != Layout::Rebuilt && m_homepic && !post.images.isEmpty())
        m_pictureButton = new TapArea(QStringLiteral("headerPictureButton"), pictureFrame, actions.pictures, this);
}
