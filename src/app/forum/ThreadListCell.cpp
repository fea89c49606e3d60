/*
 * Builds the reusable thread-list cell, its per-screen styles, and the loader that prepares its
 * items away from the main thread. The cell creates all its parts once, in the constructor. fill
 * places them top to bottom from heights that measure stored in the item. rowHeight adds the
 * style's extra to those same heights, so row heights and layouts agree only when both come from
 * the same measured item. The loader decodes a JSON list and measures every item on a worker,
 * using copies of fonts taken on the main thread.
 */
#include "app/forum/ThreadListCell.h"

#include "app/forum/TextWorkers.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "common/RowCard.h"
#include "core/Request.h"
#include "platform/views/ImageView.h"
#include "platform/views/Images.h"
#include "platform/views/Labels.h"

namespace {

// The head bar spans y 4 to 49, so its geometry().bottom() + 1 equals this value (a QRect's bottom
// is top + height - 1).
constexpr int kHeadbarBottom = 50;
constexpr QRect kHeadbarFrame(9, 4, 303, kHeadbarBottom - 4);
constexpr QSize kFootbarSize(303, 47);
const QColor kAuthorColor(0x33, 0x33, 0x33);
const QColor kGrey(0x88, 0x88, 0x88);
const QColor kSummaryColor(0x55, 0x55, 0x55);

platform::ImageView* makeImage(QWidget* parent, const QString& name, const QString& imageName, const QRect& frame) {
    auto* view = new platform::ImageView(parent);
    view->setObjectName(name);
    view->setPlaceholder(imageName);
    view->setGeometry(frame);
    return view;
}

// The avatar's button: invisible over the picture; its text (the author) is not drawn.
class ClearButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Paints nothing, so the author name set as its text stays invisible and the avatar underneath
    // shows through.
    void paintEvent(QPaintEvent*) override {}
};

// The foot bar: a thin rule over the counts.
class Footbar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // One light rule across the top, inset 10 from each side. The counts are child widgets.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor(0xe6, 0xe6, 0xe6));
        painter.drawLine(10, 0, width() - 10, 0);
    }
};

} // namespace

// Function-local statics, built on first call and shared by every caller. The fields are
// titleLabelExtra, wiresAvatar and rowExtra, in that order.
const ThreadListCellStyle& ThreadListCellStyle::threadList() {
    static const ThreadListCellStyle style{6, true, 130};
    return style;
}

const ThreadListCellStyle& ThreadListCellStyle::hotThreads() {
    static const ThreadListCellStyle style{6, false, 136};
    return style;
}

const ThreadListCellStyle& ThreadListCellStyle::userCentre() {
    static const ThreadListCellStyle style{0, false, 130};
    return style;
}

ThreadListCell::ThreadListCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    // The base cell's text label is hidden; every part is a child of contentView.
    textLabel()->hide();
    QWidget* content = contentView();

    m_headbar = new QWidget(content);
    m_headbar->setObjectName(QStringLiteral("headbar"));
    m_headbar->setGeometry(kHeadbarFrame);
    m_avtar = makeImage(m_headbar, QStringLiteral("avtar"), QStringLiteral("noavatar72.png"), QRect(6, 5, 36, 36));
    m_avtar->setContentMode(platform::ImageView::ContentMode::AspectFill);
    // It has the same frame as the avatar and is a later sibling, so it sits on top of the avatar
    // and takes its clicks.
    m_showUserinfo = new ClearButton(m_headbar);
    m_showUserinfo->setObjectName(QStringLiteral("showUserinfo"));
    m_showUserinfo->setGeometry(m_avtar->geometry());
    m_showUserinfo->setCursor(Qt::PointingHandCursor);
    m_authorname =
        platform::makeLabel(m_headbar, QStringLiteral("authorname"), platform::systemFont(15, true), kAuthorColor);
    m_authorname->setGeometry(50, 5, 245, 19);
    m_posttime = platform::makeLabel(m_headbar, QStringLiteral("posttime"), platform::systemFont(12), kGrey);
    m_posttime->setGeometry(50, 25, 245, 16);

    m_title = platform::makeLabel(content, QStringLiteral("title"), titleFont(), Qt::black, true);
    m_about = platform::makeLabel(content, QStringLiteral("about"), summaryFont(), kSummaryColor, true);

    m_footbar = new Footbar(content);
    m_footbar->setObjectName(QStringLiteral("footbar"));
    m_footbar->resize(kFootbarSize);
    m_viewicon =
        makeImage(m_footbar, QStringLiteral("viewicon"), QStringLiteral("icon_view.png"), QRect(14, 17, 13, 13));
    m_viewnum = platform::makeLabel(m_footbar, QStringLiteral("viewnum"), platform::systemFont(13), kGrey);
    m_viewnum->setGeometry(32, 12, 110, 23);
    // The reply icon uses the same picture as the view icon.
    m_relpayicon =
        makeImage(m_footbar, QStringLiteral("relpayicon"), QStringLiteral("icon_view.png"), QRect(160, 17, 13, 13));
    m_relpaynum = platform::makeLabel(m_footbar, QStringLiteral("relpaynum"), platform::systemFont(13), kGrey);
    m_relpaynum->setGeometry(178, 12, 110, 23);

    // Wired once for the cell's life; whether a tap counts is decided by the style of the last fill.
    connect(m_showUserinfo, &QAbstractButton::clicked, this, [this] {
        // After prepareForReuse the tag is an empty variant, but the flag is false then too, so no
        // signal for row 0 goes out.
        if (m_avatarWired)
            Q_EMIT showUserinfoTapped(m_showUserinfo->property("tag").toInt());
    });

    rowcard::apply(this);
}

ThreadListCell::~ThreadListCell() = default;

QFont ThreadListCell::titleFont() {
    return platform::systemFont(18);
}

QFont ThreadListCell::summaryFont() {
    return platform::systemFont(14);
}

void ThreadListCell::measure(ThreadListItem& item, const QFont& titleFont, const QFont& summaryFont) {
    item.titleHeight = rowcard::textHeight(item.title, titleFont, kTextWidth);
    item.summaryHeight = rowcard::textHeight(item.summary, summaryFont, kTextWidth);
}

void ThreadListCell::measure(ThreadListItem& item) {
    measure(item, titleFont(), summaryFont());
}

// Example with threadList, title 22 and summary 34: the row is 186. fill puts the title at 60 with
// height 28 and the summary at 92. The foot bar then covers 136 to 182.
int ThreadListCell::rowHeight(const ThreadListItem& item, const ThreadListCellStyle& style) {
    return item.titleHeight + item.summaryHeight + style.rowExtra;
}

void ThreadListCell::fill(const ThreadListItem& item, int row, const ThreadListCellStyle& style) {
    m_row = row;

    m_title->setText(item.title);
    // The title starts 10 below the head bar, at 60. titleLabelExtra makes the label taller and
    // pushes the summary and foot bar down, but rowHeight does not add it.
    m_title->setGeometry(kTextX, m_headbar->geometry().bottom() + 1 + 10, kTextWidth,
                         item.titleHeight + style.titleLabelExtra);
    m_about->setText(item.summary);
    m_about->setGeometry(m_title->x(), m_title->geometry().bottom() + 1 + 4, kTextWidth, item.summaryHeight);
    // The foot bar shares the head bar's x of 9 and sits 10 below the summary.
    m_footbar->move(m_headbar->x(), m_about->geometry().bottom() + 1 + 10);

    m_authorname->setText(item.author);
    m_posttime->setText(QStringLiteral("发表于") + item.createdAt);
    m_viewnum->setText(QStringLiteral("查看:") + item.views);
    m_relpaynum->setText(QStringLiteral("回复:") + item.replies);

    m_avtar->setImageWithUrl(portal::endpoint::avatar(item.authorid), QStringLiteral("noavatar72.png"));

    // When the style does not wire the avatar, the tag and text are left as they are; the flag
    // alone stops taps.
    m_avatarWired = style.wiresAvatar;
    if (m_avatarWired) {
        m_showUserinfo->setProperty("tag", row);
        m_showUserinfo->setText(item.author);
    }
}

// The base reset runs first, then the cell's own row, flag, tag and text. A reused cell therefore
// reports row -1 and emits nothing until it is filled again.
void ThreadListCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    m_row = -1;
    m_avatarWired = false;
    m_showUserinfo->setProperty("tag", QVariant());
    m_showUserinfo->setText(QString());
}

// The job queue is parented to the loader and runs on the shared text-worker pool. The title font
// is passed to warmUp when the loader is made.
ThreadListLoader::ThreadListLoader(QObject* parent)
    : QObject(parent)
    , m_jobs(this, textworkers::pool()) {
    textworkers::warmUp(ThreadListCell::titleFont());
}

ThreadListLoader::~ThreadListLoader() = default;

// The list, source and fonts are captured by value into the job. The worker builds the items with
// listFromJson and measures each one, and the resulting list goes to done through the ordered
// queue.
void ThreadListLoader::submit(const QJsonValue& list, ThreadListItem::Source source, Done done) {
    // The application font is read here, on the main thread; the worker only gets copies.
    const QFont titleFont = ThreadListCell::titleFont();
    const QFont summaryFont = ThreadListCell::summaryFont();
    m_jobs.submit(
        [list, source, titleFont, summaryFont] {
            QList<ThreadListItem> items = ThreadListItem::listFromJson(list, source);
            for (ThreadListItem& item : items)
                ThreadListCell::measure(item, titleFont, summaryFont);
            return items;
        },
        std::move(done));
}
