#include "app/forum/ReaderRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>

#include "app/forum/ThreadDetailCell.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/records/ReplyText.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhotoBrowser.h"
#include "platform/screens/Screen.h"
#include "platform/services/Log.h"
#include "platform/services/PostedWork.h"
#include "platform/services/TextMeasurer.h"

namespace {

// Forum rows are two points shorter than news rows; both leave 67 points above and 10 below the text.
int variantAllowance(ReaderVariant variant) {
    return variant == ReaderVariant::Forum ? 67 + 10 - 2 : 67 + 10;
}

constexpr int kPictureAllowance = 10 + 230;

int heightWithText(int h, const Post& post, ReaderVariant variant) {
    return h + variantAllowance(variant) + (post.hasPicture() ? kPictureAllowance : 0);
}

} // namespace

ReplyRows::ReplyRows(ReaderHost* host)
    : m_host(host)
    , m_context(std::make_unique<platform::PostedWork>())
    , m_sliceTimer(new QTimer(m_context.get())) {
    m_sliceTimer->setSingleShot(true);
    QObject::connect(m_sliceTimer, &QTimer::timeout, m_context.get(), [this] { runSlice(); });
}

ReplyRows::~ReplyRows() = default;

void ReplyRows::setTable(platform::TableView* table) {
    m_table = table;
}

const Post* ReplyRows::postAt(int listIndex) const {
    return listIndex >= 0 && listIndex < m_posts.size() ? &m_posts.at(listIndex) : nullptr;
}

bool ReplyRows::showsRows() const {
    return m_table && m_table->dataSource() == this;
}

void ReplyRows::setPosts(QList<Post> posts) {
    ++m_generation;
    m_settleQueued = false;
    m_posts = PostList(std::move(posts));
    m_rows = QVector<RowState>(std::max<qsizetype>(0, m_posts.size() - 1));
    m_unmeasured = int(m_rows.size());
    m_nextToMeasure = 0;
    if (!showsRows())
        return;
    m_table->reloadData();
    settleVisible();
    scheduleSlice();
}

void ReplyRows::appendPosts(QList<Post> more) {
    if (more.isEmpty())
        return;
    // With no first post loaded the first appended post would be taken for it: start the list anew.
    if (m_posts.isEmpty()) {
        setPosts(std::move(more));
        return;
    }
    m_posts.append(std::move(more));
    const qsizetype added = m_posts.size() - 1 - m_rows.size();
    m_rows.resize(m_posts.size() - 1);
    m_unmeasured += int(added);
    if (!showsRows())
        return;
    m_table->appendRows(0);
    settleVisible();
    scheduleSlice();
}

bool ReplyRows::isExact(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows.at(row).measured >= 0 && !m_rows.at(row).estimated;
}

bool ReplyRows::measure(int row) {
    RowState& state = m_rows[row];
    if (state.measured >= 0)
        return false;
    Post& post = m_posts[row + 1];
    post.decodeTexts();
    state.measured = textHeight(post);
    // Without smileys the row shows the text it is measured on.
    if (post.text == post.measuredText)
        state.shown = state.measured;
    --m_unmeasured;
    return true;
}

void ReplyRows::measureShown(int row) {
    measure(row);
    RowState& state = m_rows[row];
    if (state.shown < 0)
        state.shown =
            platform::TextMeasurer::heightForText(m_posts.at(row + 1).text, textFont(), ThreadDetailCell::kTextWidth);
}

void ReplyRows::measureLastRows() {
    if (!showsRows() || m_rows.isEmpty())
        return;
    const ReaderVariant variant = m_host->readerVariant();
    QList<platform::IndexPath> changed;
    qreal filled = 0;
    const qreal wanted = m_table->height() + platform::TableView::kPreloadMargin;
    for (int row = int(m_rows.size()) - 1; row >= 0 && filled < wanted; --row) {
        measure(row);
        filled += heightWithText(m_rows.at(row).measured, m_posts.at(row + 1), variant);
        if (m_rows.at(row).estimated)
            changed.append({0, row});
    }
    if (!changed.isEmpty())
        m_table->rowHeightsChanged(changed);
}

void ReplyRows::settleVisible() {
    if (m_settling || !showsRows())
        return;
    m_settling = true;
    // Each pass can bring further rows on screen (exact heights smaller than their estimates).
    for (int pass = 0; pass < 16; ++pass) {
        QList<platform::IndexPath> changed;
        for (const platform::IndexPath& path : m_table->indexPathsForVisibleRows()) {
            if (path.section != 0 || path.row >= m_rows.size())
                continue;
            measure(path.row);
            if (m_rows.at(path.row).estimated)
                changed.append(path);
        }
        if (changed.isEmpty())
            break;
        m_table->rowHeightsChanged(changed);
    }
    m_settling = false;
}

void ReplyRows::scheduleSettle() {
    if (m_settleQueued)
        return;
    m_settleQueued = true;
    // Ahead of the paint: the rows that just came on screen are painted at their exact heights.
    m_context->post(
        [this, generation = m_generation] {
            if (generation != m_generation)
                return;
            m_settleQueued = false;
            settleVisible();
        },
        Qt::NormalEventPriority);
}

void ReplyRows::scheduleSlice() {
    if (m_unmeasured == 0 || m_sliceTimer->isActive())
        return;
    // A zero timer, not a posted event: the event loop sends in one pass everything posted before it, so a
    // posted slice would run straight after the paint of the new rows, one long stall with it, ahead of the
    // timers already due (an animation's). A timer runs after that pass and after the timers due before it.
    m_sliceTimer->start(0);
}

void ReplyRows::runSlice() {
    if (!showsRows() || m_unmeasured == 0)
        return;
    // A finger on the table moves it from where the drag began: a row above changing height then would make
    // the content jump. The measuring waits until the table rests.
    if (m_table->isDragging() || m_table->isDecelerating()) {
        m_sliceTimer->start(16);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QList<platform::IndexPath> changed;
    const int rows = int(m_rows.size());
    while (m_nextToMeasure < rows && clock.elapsed() < kSliceMs) {
        const int row = m_nextToMeasure++;
        measure(row);
        if (m_rows.at(row).estimated)
            changed.append({0, row});
    }
    // Rows measured out of turn (on screen) before the slices reached them are already counted.
    if (m_nextToMeasure >= rows)
        m_unmeasured = 0;
    if (!changed.isEmpty())
        m_table->rowHeightsChanged(changed);
    scheduleSlice();
}

int ReplyRows::numberOfSections(platform::TableView*) {
    return 1;
}

int ReplyRows::numberOfRows(platform::TableView*, int) {
    return int(m_rows.size());
}

platform::TableViewCell* ReplyRows::cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) {
    auto* cell = qobject_cast<ThreadDetailCell*>(table->dequeueReusableCell(ThreadDetailCell::kReuseIdentifier));
    if (!cell) {
        cell = new ThreadDetailCell;
        QObject::connect(cell, &ThreadDetailCell::userTapped, m_context.get(), [this](int listIndex) {
            if (const Post* post = postAt(listIndex))
                readeractions::gotoUserhome(m_host, *post);
        });
        QObject::connect(cell, &ThreadDetailCell::photoTapped, m_context.get(), [this](int row) {
            if (const Post* post = postAt(row + 1))
                readeractions::gotoPhotoByData(m_host, *post, row + 1);
        });
    }
    table->setSeparatorColor(Qt::transparent);
    const int row = indexPath.row;
    if (row < 0 || row >= m_rows.size())
        return cell;
    measureShown(row);
    // The table holds an estimate for this row: the exact height reaches it before the paint.
    if (m_rows.at(row).estimated)
        scheduleSettle();
    cell->configure(m_posts.at(row + 1), m_rows.at(row).shown, m_host->readerVariant(), row);
    return cell;
}

qreal ReplyRows::heightForRow(platform::TableView*, const platform::IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= m_rows.size())
        return 0;
    RowState& state = m_rows[row];
    const Post& post = m_posts.at(row + 1);
    const ReaderVariant variant = m_host->readerVariant();
    state.estimated = state.measured < 0;
    return state.estimated ? estimatedRowHeight(post, variant) : heightWithText(state.measured, post, variant);
}

void ReplyRows::didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) {
    const int index = indexPath.row + 1;
    const Post* post = indexPath.row >= 0 ? postAt(index) : nullptr;
    if (!post)
        return;
    platform::log::line(QString::asprintf("abcd:%f", table ? double(table->rectForRow(indexPath).y()) : 0.0));
    m_host->openReplyMenu(post->id.isNull() ? QString(QLatin1String("")) : post->id, QString::number(post->number - 1),
                          index);
}

QFont ReplyRows::textFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(17);
    return font;
}

int ReplyRows::textHeight(const Post& post) {
    if (!post.textsDecoded) {
        Post decoded = post;
        decoded.decodeTexts();
        return textHeight(decoded);
    }
    return platform::TextMeasurer::heightForText(post.measuredText, textFont(), ThreadDetailCell::kTextWidth);
}

int ReplyRows::rowHeight(const Post& post, ReaderVariant variant) {
    return heightWithText(textHeight(post), post, variant);
}

int ReplyRows::estimatedRowHeight(const Post& post, ReaderVariant variant) {
    // Base64 holds three bytes in four characters; a Chinese character is three bytes of UTF-8 and about
    // as wide as the font is high, a Latin one a byte and half as wide: some six points a byte either way.
    static const int lineHeight = QFontMetrics(textFont()).lineSpacing();
    const qsizetype bytes = post.message.size() * 3 / 4;
    const int lines = int(std::ceil(double(bytes) * 6.0 / ThreadDetailCell::kTextWidth));
    return heightWithText(std::max(1, lines) * lineHeight, post, variant);
}

namespace readeractions {

void gotoUserhome(ReaderHost* host, const Post& post) {
    platform::Screen* reader = host ? host->readerScreen() : nullptr;
    if (!reader)
        return;
    platform::Screen* page = navigation::memberPage(post.authorid.isNull() ? QString(QLatin1String("")) : post.authorid,
                                                    post.author.isNull() ? QString(QLatin1String("")) : post.author);
    // The forum reader gives the user page its own back button; the news reader keeps the plain one.
    const auto backItem =
        host->readerVariant() == ReaderVariant::Forum ? navigation::BackItem::WithoutTint : navigation::BackItem::None;
    navigation::push(reader, page, backItem, true);
}

void gotoPhotoByData(ReaderHost* host, const Post& post, int listIndex) {
    platform::Screen* reader = host ? host->readerScreen() : nullptr;
    if (!reader)
        return;
    if (listIndex > 0)
        platform::log::line(QStringLiteral("tag:%1").arg(listIndex - 1));
    auto* browser = new platform::PhotoBrowser;
    browser->setPhotos(post.photoUrls());
    browser->setPlaceholder(QStringLiteral("icon_imgplacebg.png"));
    browser->setDisplayActionButton(true);
    auto* stack = new platform::NavigationController(browser);
    stack->setObjectName(QStringLiteral("photoBrowserStack"));
    stack->setModalTransitionStyle(platform::Window::Transition::CrossDissolve);
    reader->presentModal(stack, true);
}

void alert(const QString& message) {
    failures::showAlert(message);
}

} // namespace readeractions
