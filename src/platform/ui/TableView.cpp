/*
 * Lays out sections and rows as a vertical list scrolled by touch-like mouse handling, asking a
 * data source for them and a delegate for their sizes. load() asks every count and height once and
 * keeps, per section, its top, header place and the running bottom of each row, so geometry
 * queries are binary searches. layoutContent() keeps widgets only for rows and headers within the
 * view plus kPreloadMargin. It recycles leaving cells into per-identifier reuse queues and asks
 * the data source for arriving ones. Drags use rubber-band overscroll, then coast or bounce,
 * stepped by a 16 ms timer. m_loading and m_inLayout make reload requests made inside these passes
 * wait for the event loop.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/TableViewCell.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr qreal kTitledHeaderHeight = 22;
constexpr qint64 kBounceMs = 300;
constexpr qint64 kScrollMs = 300;
constexpr qint64 kVelocityWindowMs = 100;
// Release speeds are capped at 6 points per millisecond in either direction.
constexpr qreal kMaxVelocity = 6; // points per millisecond
constexpr qreal kMinCoastVelocity = 0.05;
constexpr qreal kStopVelocity = 0.02;
// Coasting speed is multiplied by 0.998 per millisecond, leaving about 0.135 after a second. Past
// either end the factor is 0.9 per millisecond, which leaves about 0.185 after 16 ms.
constexpr qreal kDecelerationPerMs = 0.998;
constexpr qreal kOverscrollDecelerationPerMs = 0.9;
constexpr qreal kRubberBandFactor = 0.55;
// A standard 120-unit wheel notch moves 48 points.
constexpr qreal kWheelStep = 48; // points per notch
// Marks cells already watched, so a reused cell does not get its filters installed again.
constexpr const char* kWatchedProperty = "_tableWatchesMouse";

qreal defaultHeaderHeight(const QString& title) {
    return title.isEmpty() ? 0 : kTitledHeaderHeight;
}

// NaN, infinite and negative heights become 0, which keeps the row ends non-decreasing for the
// binary searches.
qreal sanitizedHeight(qreal height) {
    return std::isfinite(height) && height > 0 ? height : 0;
}

} // namespace

// Needed for the QSet<IndexPath> built in layoutContent.
size_t qHash(const IndexPath& path, size_t seed) noexcept {
    return qHashMulti(seed, path.section, path.row);
}

QDebug operator<<(QDebug debug, const IndexPath& path) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "IndexPath(" << path.section << ", " << path.row << ')';
    return debug;
}

// Follows QTest's toString rule: the string is made with qstrdup, and the test framework deletes
// it.
char* toString(const IndexPath& path) {
    return qstrdup(QStringLiteral("IndexPath(%1, %2)").arg(path.section).arg(path.row).toUtf8().constData());
}

int TableViewDataSource::numberOfSections(TableView*) {
    return 1;
}

QString TableViewDataSource::titleForHeader(TableView*, int) {
    return {};
}

qreal TableViewDelegate::heightForRow(TableView* table, const IndexPath&) {
    return table->rowHeight();
}

qreal TableViewDelegate::heightForHeader(TableView* table, int section) {
    // A titled section gets a 22-point header; an untitled one gets none.
    return table->dataSource() ? defaultHeaderHeight(table->dataSource()->titleForHeader(table, section)) : 0;
}

QWidget* TableViewDelegate::viewForHeader(TableView*, int) {
    return nullptr;
}

void TableViewDelegate::didSelectRow(TableView*, const IndexPath&) {}
void TableViewDelegate::didScroll(TableView*) {}
void TableViewDelegate::willBeginDragging(TableView*) {}
void TableViewDelegate::didEndDragging(TableView*, bool) {}

TableView::TableView(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_separatorColor(0xc8, 0xc7, 0xcc)
    , m_backgroundColor(style == Style::Grouped ? QColor(0xef, 0xef, 0xf4) : QColor(Qt::white)) {
    // The background fill covers every pixel, so Qt need not paint beneath. setBackgroundColor
    // turns this off for see-through colors.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_clock.start();
    // About 60 frames a second; the precise timer keeps frame times even.
    m_animationTimer.setInterval(16);
    m_animationTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_animationTimer, &QTimer::timeout, this, &TableView::animationTick);
}

TableView::~TableView() {
    m_animationTimer.stop();
    if (m_tableHeader) {
        m_tableHeader->removeEventFilter(this);
    }
    if (m_tableFooter) {
        m_tableFooter->removeEventFilter(this);
    }
}

// ---- data ----

void TableView::setDataSource(TableViewDataSource* dataSource) {
    m_dataSource = dataSource;
    // Dropping the source reloads at once, so its cells go away now.
    if (!dataSource) {
        reloadData();
        return;
    }
    // Asked on the next turn or the first query: the owner usually sets the delegate right after.
    m_needsReload = true;
    // Several requests in one turn cost one load, since later calls of ensureLoaded find
    // m_needsReload already cleared.
    QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    m_delegate = delegate;
    m_needsReload = true;
    QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

// Const queries may load through a const cast, but never inside load or layout, where it would
// recurse.
void TableView::ensureLoaded() const {
    if (m_needsReload && !m_loading && !m_inLayout) {
        auto* self = const_cast<TableView*>(this);
        self->reloadData();
    }
}

void TableView::reloadData() {
    if (m_loading || m_inLayout) {
        // Asked from inside a data-source call: do it once the current pass is over.
        m_needsReload = true;
        QTimer::singleShot(0, this, [this] { ensureLoaded(); });
        return;
    }
    load();
    // Content that shrank pulls the offset back, except while a drag or an animation controls it.
    if (!m_dragging && m_animation == Animation::None && m_offset > maximumContentOffset()) {
        applyOffset(maximumContentOffset());
    }
    layoutContent();
    update();
}

void TableView::load() {
    m_needsReload = false;
    m_loading = true;
    // Shown cells go back to the reuse queues so the data source can dequeue them. The selection
    // is cleared because the old paths no longer hold.
    for (TableViewCell* cell : std::as_const(m_visible)) {
        enqueue(cell);
    }
    m_visible.clear();
    clearSectionHeaders();
    m_sections.clear();
    m_selected = {};

    if (TableViewDataSource* source = m_dataSource) {
        const int count = qMax(0, source->numberOfSections(this));
        m_sections.reserve(count);
        qreal y = 0;
        // Stops as soon as a call replaces the data source.
        for (int s = 0; s < count && m_dataSource == source; ++s) {
            Section section;
            section.top = y;
            if (m_style == Style::Grouped) {
                y += kGroupedSectionGap;
            }
            section.title = source->titleForHeader(this, s);
            section.headerTop = y;
            section.headerHeight =
                sanitizedHeight(m_delegate ? m_delegate->heightForHeader(this, s) : defaultHeaderHeight(section.title));
            y += section.headerHeight;
            section.rowsTop = y;
            const int rows = qMax(0, source->numberOfRows(this, s));
            section.rowEnds.reserve(rows);
            for (int r = 0; r < rows; ++r) {
                // Plain style, titled section 0, default delegate, rowHeight 44 and two rows: top
                // 0, header 0–22, rowsTop 22, rowEnds {66, 110}, bottom 110. Section 1 then starts
                // at 110.
                y += sanitizedHeight(m_delegate ? m_delegate->heightForRow(this, {s, r}) : m_rowHeight);
                section.rowEnds.append(y);
            }
            section.bottom = y;
            m_sections.append(section);
        }
        if (m_dataSource != source) {
            m_sections.clear(); // detached while being asked
        }
    }
    m_loading = false;
}

int TableView::numberOfSections() const {
    ensureLoaded();
    return int(m_sections.size());
}

int TableView::numberOfRows(int section) const {
    ensureLoaded();
    // An out-of-range section has 0 rows.
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].rowEnds.size()) : 0;
}

void TableView::setRowHeight(qreal height) {
    m_rowHeight = sanitizedHeight(height);
    reloadData();
}

// ---- geometry ----

qreal TableView::headerViewHeight() const {
    return m_tableHeader ? m_tableHeader->height() : 0;
}

qreal TableView::sectionsHeight() const {
    if (m_sections.isEmpty()) {
        return 0;
    }
    // The grouped style also leaves a gap after the last section.
    return m_sections.last().bottom + (m_style == Style::Grouped ? kGroupedSectionGap : 0);
}

qreal TableView::contentHeight() const {
    ensureLoaded();
    return headerViewHeight() + sectionsHeight() + (m_tableFooter ? m_tableFooter->height() : 0);
}

qreal TableView::maximumContentOffset() const {
    // Never below the minimum, so content shorter than the view rests at the minimum.
    return qMax(minimumContentOffset(), contentHeight() + m_insetBottom - height());
}

qreal TableView::rowTop(const Section& section, int row) const {
    // Row 0 starts at rowsTop, under the header; any other row starts where the previous one ends.
    return row == 0 ? section.rowsTop : section.rowEnds[row - 1];
}

int TableView::rowX() const {
    return m_style == Style::Grouped ? int(kGroupedInset) : 0;
}

int TableView::rowWidth() const {
    return qMax(0, width() - 2 * rowX());
}

QRectF TableView::rectForRow(const IndexPath& indexPath) const {
    ensureLoaded();
    if (indexPath.section < 0 || indexPath.section >= m_sections.size()) {
        return {};
    }
    const Section& section = m_sections[indexPath.section];
    if (indexPath.row < 0 || indexPath.row >= section.rowEnds.size()) {
        return {};
    }
    const qreal top = rowTop(section, indexPath.row);
    // In content coordinates: below the table header view and not shifted by the offset.
    return QRectF(rowX(), headerViewHeight() + top, rowWidth(), section.rowEnds[indexPath.row] - top);
}

QRectF TableView::rectForHeader(int section) const {
    ensureLoaded();
    if (section < 0 || section >= m_sections.size()) {
        return {};
    }
    const Section& s = m_sections[section];
    return QRectF(0, headerViewHeight() + s.headerTop, width(), s.headerHeight);
}

IndexPath TableView::indexPathForRowAt(const QPointF& point) const {
    ensureLoaded();
    if (point.x() < rowX() || point.x() >= rowX() + rowWidth()) {
        return {};
    }
    // Turns view coordinates into section coordinates. partition_point finds the first section
    // whose bottom lies past y. With the sections above, y 10 is in the header and gives an
    // invalid path, and y 30 is row 0. y 66 is row 1, because upper_bound puts a point on a
    // boundary in the next row.
    const qreal y = point.y() + m_offset - headerViewHeight();
    const auto it =
        std::partition_point(m_sections.begin(), m_sections.end(), [y](const Section& s) { return s.bottom <= y; });
    if (it == m_sections.end() || y < it->rowsTop) {
        return {};
    }
    const auto rowIt = std::upper_bound(it->rowEnds.begin(), it->rowEnds.end(), y);
    if (rowIt == it->rowEnds.end()) {
        return {};
    }
    return {int(it - m_sections.begin()), int(rowIt - it->rowEnds.begin())};
}

// ---- cells ----

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto it = m_reuse.find(identifier);
    // Null when the queue is empty; the data source then makes a new cell.
    if (it == m_reuse.end() || it->isEmpty()) {
        return nullptr;
    }
    // The most recently queued cell comes back, prepared for reuse.
    TableViewCell* cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

void TableView::enqueue(TableViewCell* cell) {
    // Hidden and unhighlighted so a queued cell carries no stale state.
    cell->hide();
    cell->setHighlighted(false);
    if (cell->reuseIdentifier().isEmpty()) {
        // Nothing can ask for it again. Later, as it may be the sender of the signal being handled.
        cell->setParent(nullptr);
        cell->deleteLater();
        return;
    }
    m_reuse[cell->reuseIdentifier()].append(cell);
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
    ensureLoaded();
    QList<IndexPath> paths = m_visible.keys();
    // Sorted by IndexPath order, whatever order the map holds.
    std::sort(paths.begin(), paths.end());
    return paths;
}

QList<TableViewCell*> TableView::visibleCells() const {
    QList<TableViewCell*> cells;
    for (const IndexPath& path : indexPathsForVisibleRows()) {
        cells.append(m_visible.value(path));
    }
    return cells;
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
    ensureLoaded();
    return m_visible.value(indexPath, nullptr);
}

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const {
    ensureLoaded();
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell) {
            return it.key();
        }
    }
    return {};
}

QWidget* TableView::headerViewForSection(int section) const {
    ensureLoaded();
    // A header deleted elsewhere reads as null through its QPointer.
    return m_sectionHeaders.value(section).data();
}

void TableView::clearSectionHeaders() {
    for (const QPointer<QWidget>& header : std::as_const(m_sectionHeaders)) {
        if (header) {
            header->hide();
            header->setParent(nullptr);
            header->deleteLater();
        }
    }
    m_sectionHeaders.clear();
}

QWidget* TableView::makeSectionHeader(int section) {
    // A delegate's view wins. Otherwise a QLabel is made for the title, and a section without a
    // title gets no header widget even when its height is above 0.
    if (m_delegate) {
        if (QWidget* view = m_delegate->viewForHeader(this, section)) {
            return view;
        }
    }
    const QString& title = m_sections[section].title;
    if (title.isEmpty()) {
        return nullptr;
    }
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("sectionHeader"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setIndent(15);
    QFont font = label->font();
    QPalette palette = label->palette();
    if (m_style == Style::Plain) {
        font.setBold(true);
        font.setPixelSize(15);
        label->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, QColor(0xf7, 0xf7, 0xf7));
    } else {
        font.setPixelSize(14);
        palette.setColor(QPalette::WindowText, QColor(0x6d, 0x6d, 0x72));
    }
    label->setFont(font);
    label->setPalette(palette);
    return label;
}

void TableView::layoutContent() {
    // When re-entered from a data-source call or from a resize caused by laying out, it does
    // nothing; the outer pass finishes the work.
    if (m_inLayout || m_loading) {
        return;
    }
    m_inLayout = true;
    const qreal headerHeight = headerViewHeight();
    if (m_tableHeader) {
        // The table header scrolls with the content, its top at −offset.
        m_tableHeader->setGeometry(0, qRound(-m_offset), width(), m_tableHeader->height());
    }
    if (m_tableFooter) {
        m_tableFooter->setGeometry(0, qRound(headerHeight + sectionsHeight() - m_offset), width(),
                                   m_tableFooter->height());
    }

    // The part of the content that needs widgets, in the coordinates of the sections.
    const qreal top = m_offset - kPreloadMargin - headerHeight;
    // Offset 500, a view 600 high and a table header 100 high: rows overlapping 400 −
    // kPreloadMargin to 1000 + kPreloadMargin in section coordinates get cells.
    const qreal bottom = m_offset + height() + kPreloadMargin - headerHeight;
    // The walk starts at the first section whose bottom lies past top and stops at the first that
    // starts past bottom.
    const auto first = std::partition_point(m_sections.cbegin(), m_sections.cend(),
                                            [top](const Section& s) { return s.bottom <= top; });
    QList<IndexPath> wanted;
    QSet<int> wantedSections;
    for (auto it = first; it != m_sections.cend() && it->top < bottom; ++it) {
        const int s = int(it - m_sections.cbegin());
        if (it->headerHeight > 0) {
            wantedSections.insert(s);
        }
        // The first row that ends past top, which skips rows wholly above.
        const auto rowIt = std::upper_bound(it->rowEnds.cbegin(), it->rowEnds.cend(), top);
        for (int r = int(rowIt - it->rowEnds.cbegin()); r < it->rowEnds.size() && rowTop(*it, r) < bottom; ++r) {
            wanted.append({s, r});
        }
    }

    const QSet<IndexPath> wantedSet(wanted.cbegin(), wanted.cend());
    // Rows that leave are recycled before new ones are asked for, so the data source can dequeue
    // those cells at once.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (wantedSet.contains(it.key())) {
            ++it;
        } else {
            enqueue(it.value());
            it = m_visible.erase(it);
        }
    }

    for (const IndexPath& path : std::as_const(wanted)) {
        if (m_visible.contains(path) || !m_dataSource) {
            continue;
        }
        TableViewCell* cell = m_dataSource->cellForRow(this, path);
        // A cell made while a reload became pending is stale and is not shown. One not yet owned
        // by the table is parented and handed to enqueue, and the row waits for the reload.
        if (!cell || m_needsReload) {
            if (cell && cell->parentWidget() != this) {
                cell->setParent(this);
                enqueue(cell);
            }
            continue;
        }
        // One cell cannot show two rows; the later row is left empty.
        bool inUse = false;
        for (TableViewCell* other : std::as_const(m_visible)) {
            inUse = inUse || other == cell;
        }
        if (inUse) {
            qWarning("TableView: the data source returned a cell that another row shows");
            continue;
        }
        // The data source may return a queued cell without dequeuing it, so it leaves the queue
        // here.
        m_reuse[cell->reuseIdentifier()].removeAll(cell);
        if (cell->parentWidget() != this) {
            cell->setParent(this);
        }
        if (!cell->property(kWatchedProperty).toBool()) {
            cell->setProperty(kWatchedProperty, true);
            watchSubtree(cell);
        }
        // The selection lives in m_selected, so a cell shows it again whenever it comes on screen.
        cell->setSelected(path == m_selected);
        m_visible.insert(path, cell);
    }

    // The separator takes the last pixel of each row's slot, and paintEvent draws it there.
    const int separator = m_separatorStyle == SeparatorStyle::SingleLine ? 1 : 0;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        const Section& section = m_sections[it.key().section];
        // Both edges are rounded from content positions, so neighbouring cells meet with no gap or
        // overlap.
        const int y0 = qRound(headerHeight + rowTop(section, it.key().row) - m_offset);
        const int y1 = qRound(headerHeight + section.rowEnds[it.key().row] - m_offset);
        it.value()->setGeometry(rowX(), y0, rowWidth(), qMax(0, y1 - y0 - separator));
        it.value()->show();
    }

    // Section headers: made when their section comes near, dropped when it leaves. In the plain style
    // a header stays at the top while its section scrolls under it.
    for (auto it = m_sectionHeaders.begin(); it != m_sectionHeaders.end();) {
        // Headers of sections that left, or whose widget was deleted elsewhere, are removed.
        if (wantedSections.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        if (QWidget* header = it.value()) {
            header->hide();
            header->setParent(nullptr);
            header->deleteLater();
        }
        it = m_sectionHeaders.erase(it);
    }
    // Take no table header, insetTop 0, and a section header at 100, 22 high, in a section ending
    // at 400. Offset 250 puts the header at 250, the view's top. Offset 390 caps it at 378, so the
    // next section pushes it up 12 points.
    const qreal pinTop = m_offset + m_insetTop - headerHeight;
    for (int s : std::as_const(wantedSections)) {
        QPointer<QWidget>& header = m_sectionHeaders[s];
        if (!header) {
            header = makeSectionHeader(s);
            if (!header) {
                // With no widget the entry is removed, and the section is asked again on the next
                // layout.
                m_sectionHeaders.remove(s);
                continue;
            }
            header->setParent(this);
            watchSubtree(header);
        }
        const Section& section = m_sections[s];
        qreal y = section.headerTop;
        if (m_style == Style::Plain && pinTop > y) {
            y = qMax(y, qMin(pinTop, section.bottom - section.headerHeight));
        }
        header->setGeometry(0, qRound(headerHeight + y - m_offset), width(), qRound(section.headerHeight));
        header->show();
        // Raised so cells never cover headers.
        header->raise();
    }
    m_inLayout = false;
}

void TableView::setOwnedView(QPointer<QWidget>& slot, QWidget* view) {
    // Setting the same view again does nothing, and the old view is detached and deleted later.
    // The new view's resize events come back through eventFilter and relayout the table.
    if (slot == view) {
        return;
    }
    if (QWidget* old = slot) {
        old->removeEventFilter(this);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    slot = view;
    if (view) {
        view->setParent(this);
        watchSubtree(view);
        view->show();
    }
    layoutContent();
    update();
}

void TableView::setTableHeaderView(QWidget* view) {
    setOwnedView(m_tableHeader, view);
}

void TableView::setTableFooterView(QWidget* view) {
    setOwnedView(m_tableFooter, view);
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_tableHeader || watched == m_tableFooter) {
            layoutContent();
            update();
        }
        break;
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) {
            // Still being built: only the filter goes on now; its own children announce themselves.
            child->installEventFilter(this);
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // Popups opened from a row (a combo box's list) are windows of their own and keep their touches.
        if (watched != this && watched->isWidgetType() && !m_cancellingChildPress &&
            static_cast<QWidget*>(watched)->window() == window()) {
            return filterChildMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TableView::setSeparatorStyle(SeparatorStyle style) {
    m_separatorStyle = style;
    layoutContent();
    update();
}

void TableView::setSeparatorColor(const QColor& color) {
    m_separatorColor = color;
    update();
}

void TableView::setSeparatorInset(qreal inset) {
    m_separatorInset = inset;
    update();
}

void TableView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    // A see-through background lets the parent's drawing show: Qt must draw the parent beneath first.
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    update();
}

void TableView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_backgroundColor.alpha() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    if (m_separatorStyle != SeparatorStyle::SingleLine || m_separatorColor.alpha() == 0) {
        return;
    }
    const qreal headerHeight = headerViewHeight();
    // Grouped separators span the row; plain ones start m_separatorInset in from the left.
    const int left = rowX() + (m_style == Style::Plain ? qRound(m_separatorInset) : 0);
    const int right = rowX() + rowWidth();
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        const Section& section = m_sections[it.key().section];
        // One pixel high, on the last pixel row of each slot, which layoutContent left free.
        const int y1 = qRound(headerHeight + section.rowEnds[it.key().row] - m_offset);
        painter.fillRect(QRect(left, y1 - 1, right - left, 1), m_separatorColor);
    }
}

void TableView::resizeEvent(QResizeEvent*) {
    // Loads first so the first layout already has data.
    ensureLoaded();
    layoutContent();
}

// ---- scrolling ----

void TableView::applyOffset(qreal y) {
    // Non-finite offsets are dropped.
    if (!std::isfinite(y)) {
        return;
    }
    const bool changed = !qFuzzyCompare(1.0 + y, 1.0 + m_offset);
    m_offset = y;
    layoutContent();
    // Repainted on every call, since the separators follow the cells. scrolled and didScroll come
    // only on a real move, and didScroll only when both source and delegate are set.
    update();
    if (changed) {
        Q_EMIT scrolled();
        if (m_dataSource && m_delegate) {
            m_delegate->didScroll(this);
        }
    }
}

void TableView::setContentOffset(qreal y, bool animated) {
    ensureLoaded();
    stopAnimation();
    // Moves of half a point or less happen at once. Non-finite targets reach applyOffset, which
    // drops them.
    if (animated && std::isfinite(y) && qAbs(y - m_offset) > 0.5) {
        m_animFrom = m_offset;
        m_animTo = y;
        m_animDuration = kScrollMs;
        startAnimation(Animation::Scripted);
        return;
    }
    applyOffset(y);
}

void TableView::setContentInsetTop(qreal inset) {
    m_insetTop = qMax<qreal>(0, inset);
    layoutContent();
}

void TableView::setContentInsetBottom(qreal inset) {
    // Changes only the maximum offset, so no relayout is needed now.
    m_insetBottom = qMax<qreal>(0, inset);
}

void TableView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
}

void TableView::scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated) {
    // Rows that do not exist are ignored.
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) {
        return;
    }
    const QRectF row = rectForRow(indexPath);
    qreal y = m_offset;
    switch (position) {
    case ScrollPosition::Top:
        y = row.top();
        break;
    case ScrollPosition::Middle:
        y = row.center().y() - height() / 2.0;
        break;
    case ScrollPosition::Bottom:
        y = row.bottom() - height();
        break;
    case ScrollPosition::None:
        // None scrolls only as far as needed. Take a row from 300 to 344, offset 100 and a view
        // 200 high: the bottom is hidden, so y becomes 144. A row under the top inset is aligned
        // just below it.
        if (row.top() < m_offset + m_insetTop) {
            y = row.top() - m_insetTop;
        } else if (row.bottom() > m_offset + height()) {
            y = row.bottom() - height();
        } else {
            return;
        }
        break;
    }
    setContentOffset(std::clamp(y, minimumContentOffset(), maximumContentOffset()), animated);
}

void TableView::scrollToBottom(bool animated) {
    ensureLoaded();
    // Scrolls to the last row of the last non-empty section; an empty table does not move.
    for (int s = int(m_sections.size()) - 1; s >= 0; --s) {
        const int rows = int(m_sections[s].rowEnds.size());
        if (rows > 0) {
            scrollToRow({s, rows - 1}, ScrollPosition::Bottom, animated);
            return;
        }
    }
}

qreal TableView::rubberBand(qreal distance) const {
    // Maps the distance pulled to the distance shown. In a view 600 high, a pull of 100 shows
    // about 50.4, and no pull, however far, reaches 600.
    const qreal span = qMax<qreal>(1, height());
    return (1 - 1 / (distance * kRubberBandFactor / span + 1)) * span;
}

qreal TableView::inverseRubberBand(qreal visible) const {
    const qreal span = qMax<qreal>(1, height());
    // The exact inverse of rubberBand: 50.4 shown gives back 100. The visible part is capped just
    // under the span so the division never hits zero.
    const qreal shown = qMin(visible, span * 0.999);
    return (span / kRubberBandFactor) * (1 / (1 - shown / span) - 1);
}

qreal TableView::constrainDrag(qreal raw) const {
    // Maps the finger's raw position to a damped one past either end. unconstrainDrag undoes it,
    // so a drag that starts in overscroll carries on without a jump.
    const qreal low = minimumContentOffset();
    const qreal high = maximumContentOffset();
    if (raw < low) {
        return low - rubberBand(low - raw);
    }
    if (raw > high) {
        return high + rubberBand(raw - high);
    }
    return raw;
}

qreal TableView::unconstrainDrag(qreal offset) const {
    const qreal low = minimumContentOffset();
    const qreal high = maximumContentOffset();
    if (offset < low) {
        return low - inverseRubberBand(low - offset);
    }
    if (offset > high) {
        return high + inverseRubberBand(offset - high);
    }
    return offset;
}

void TableView::startAnimation(Animation kind) {
    m_animation = kind;
    // m_animStart drives the eased animations, and m_lastTick gives each step its elapsed time.
    m_animStart = m_lastTick = m_clock.elapsed();
    if (!m_animationTimer.isActive()) {
        m_animationTimer.start();
    }
}

void TableView::stopAnimation() {
    m_animation = Animation::None;
    m_animationTimer.stop();
}

void TableView::startBounceIfNeeded() {
    const qreal target = std::clamp(m_offset, minimumContentOffset(), maximumContentOffset());
    // Under half a point away, it snaps without an animation.
    if (qAbs(target - m_offset) < 0.5) {
        if (target != m_offset) {
            applyOffset(target);
        }
        return;
    }
    m_animFrom = m_offset;
    m_animTo = target;
    m_animDuration = kBounceMs;
    startAnimation(Animation::Bounce);
}

void TableView::animationTick() {
    const qint64 now = m_clock.elapsed();
    // Each step counts 1 to 50 ms, so a stalled event loop cannot throw the content far.
    const qreal dt = std::clamp<qreal>(qreal(now - m_lastTick), 1, 50);
    m_lastTick = now;
    const Animation kind = m_animation;

    switch (kind) {
    case Animation::None:
        m_animationTimer.stop();
        return;
    case Animation::Coast: {
        const bool outside = m_offset < minimumContentOffset() || m_offset > maximumContentOffset();
        // Past either end the speed dies much faster.
        m_velocity *= std::pow(outside ? kOverscrollDecelerationPerMs : kDecelerationPerMs, dt);
        applyOffset(m_offset + m_velocity * dt);
        if (m_animation != kind) {
            return; // a didScroll handler took over
        }
        // Coasting stops below kStopVelocity. scrollingEnded is emitted here only if no bounce
        // started; otherwise the bounce emits it when done.
        if (qAbs(m_velocity) < kStopVelocity) {
            stopAnimation();
            startBounceIfNeeded();
            if (m_animation == Animation::None) {
                Q_EMIT scrollingEnded();
            }
        }
        return;
    }
    case Animation::Bounce:
    case Animation::Scripted: {
        const qreal t = m_animDuration > 0 ? std::clamp<qreal>(qreal(now - m_animStart) / m_animDuration, 0, 1) : 1;
        // Ease-out cubic: halfway through the time it has covered 87.5% of the way.
        const qreal eased = 1 - std::pow(1 - t, 3);
        applyOffset(t >= 1 ? m_animTo : m_animFrom + (m_animTo - m_animFrom) * eased);
        if (m_animation != kind) {
            return;
        }
        if (t >= 1) {
            stopAnimation();
            Q_EMIT scrollingEnded();
        }
        return;
    }
    }
}

void TableView::highlightPressedRow(bool on) {
    if (TableViewCell* cell = m_visible.value(m_pressedRow, nullptr)) {
        cell->setHighlighted(on);
    }
}

void TableView::beginTouch(QPointF pos, qint64 timestamp, bool mayTap) {
    ensureLoaded();
    m_pressed = true;
    m_dragging = false;
    // A touch that stops a moving list only stops it; it does not tap the row under it.
    m_pressStoppedScrolling = m_animation == Animation::Coast || m_animation == Animation::Bounce;
    stopAnimation();
    m_pressPos = pos;
    m_samples.clear();
    // Event times, not the clock: the release speed is that of the finger, however late events arrive.
    m_samples.append({timestamp, pos.y()});
    // No row is marked when the press stopped the list, when selection is not allowed, or for a
    // touch taken over from a child (mayTap false).
    m_pressedRow = !mayTap || m_pressStoppedScrolling || !m_allowsSelection ? IndexPath{} : indexPathForRowAt(pos);
    highlightPressedRow(true);
}

void TableView::moveTouch(QPointF pos, qint64 timestamp) {
    const qreal y = pos.y();
    if (!m_dragging) {
        // With scrolling off, a moving finger stays a possible tap.
        if (!m_scrollEnabled || qAbs(y - m_pressPos.y()) <= kDragThreshold) {
            return;
        }
        highlightPressedRow(false);
        m_pressedRow = {};
        m_dragging = true;
        m_dragStartY = y;
        // Starts from the unconstrained offset, so pulling on from a rubber-banded offset
        // continues smoothly.
        m_dragStartRaw = unconstrainDrag(m_offset);
        QPointer<TableView> alive(this);
        Q_EMIT dragStarted();
        // Handlers may delete the table or end the touch, so both are checked afterwards.
        if (alive && m_dataSource && m_delegate) {
            m_delegate->willBeginDragging(this);
        }
        if (!alive || !m_dragging) {
            return;
        }
    }
    m_samples.append({timestamp, y});
    // Keeps at least two samples and drops those more than 100 ms older than the newest.
    while (m_samples.size() > 2 && timestamp - m_samples.first().ms > kVelocityWindowMs) {
        m_samples.removeFirst();
    }
    // In a view 600 high with minimum 0 and start raw 0, moving the finger down 100 gives raw
    // −100, shown as about −50.4.
    applyOffset(constrainDrag(m_dragStartRaw - (y - m_dragStartY)));
}

void TableView::endTouch(QPointF pos, qint64 timestamp) {
    // Delegates and listeners may close the screen that owns this table.
    QPointer<TableView> alive(this);
    m_pressed = false;
    if (!m_dragging) {
        highlightPressedRow(false);
        const IndexPath tapped = m_pressedRow;
        m_pressedRow = {};
        // Only a release over the same row selects it.
        if (tapped.isValid() && indexPathForRowAt(pos) == tapped) {
            selectRow(tapped);
        }
        // A press that stopped a bounce left the content past an end, and it settles now.
        if (alive && !m_dragging && !m_pressed && m_animation == Animation::None) {
            startBounceIfNeeded();
        }
        return;
    }

    m_dragging = false;
    qreal velocity = 0;
    // Counted only when the finger moved within the last 100 ms before release. Going from y 400
    // to 300 in 50 ms gives +2 points per ms, and the content coasts toward later rows.
    if (m_samples.size() >= 2 && timestamp - m_samples.last().ms <= kVelocityWindowMs) {
        const Sample& a = m_samples.first();
        const Sample& b = m_samples.last();
        if (b.ms > a.ms) {
            velocity = std::clamp(-(b.y - a.y) / qreal(b.ms - a.ms), -kMaxVelocity, kMaxVelocity);
        }
    }
    m_samples.clear();

    // Listeners (pull-to-refresh) may change the insets, and so where the content comes to rest.
    Q_EMIT dragReleased();
    if (!alive) {
        return;
    }
    // Half a point of slack keeps rounding noise from counting as overscroll.
    const bool outside = m_offset < minimumContentOffset() - 0.5 || m_offset > maximumContentOffset() + 0.5;
    const bool coast = !outside && qAbs(velocity) >= kMinCoastVelocity;
    if (m_dataSource && m_delegate) {
        // The delegate is told whether the content will keep moving.
        m_delegate->didEndDragging(this, outside || coast);
    }
    if (!alive || m_pressed || m_dragging || m_animation != Animation::None) {
        return; // gone, or somebody already moves the content
    }
    if (coast) {
        m_velocity = velocity;
        startAnimation(Animation::Coast);
    } else {
        startBounceIfNeeded();
    }
}

void TableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The position is local to the table, the same coordinates the child filter maps to.
    beginTouch(event->position(), qint64(event->timestamp()), true);
}

void TableView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
    moveTouch(event->position(), qint64(event->timestamp()));
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    endTouch(event->position(), qint64(event->timestamp()));
}

void TableView::watchSubtree(QWidget* root) {
    // Controls inside rows (buttons over pictures, names) take presses for themselves; watching them lets
    // a drag that starts on one still scroll the list.
    root->installEventFilter(this);
    // findChildren is recursive, so every descendant present now is watched.
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        child->installEventFilter(this);
    }
}

bool TableView::filterChildMouse(QWidget* target, QMouseEvent* event) {
    const QPointF pos = mapFromGlobal(event->globalPosition());
    const qint64 timestamp = qint64(event->timestamp());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Seen before the control; if it declines, the press reaches this table as usual. The same press
        // passes here again on its way up through the row's widgets: only the innermost one counts.
        if (event->button() == Qt::LeftButton && !m_pressed && !(m_childTouch && timestamp == m_childStartTime)) {
            m_childTouch = true;
            m_childTarget = target;
            m_childStart = pos;
            m_childStartTime = timestamp;
        }
        return false;
    case QEvent::MouseMove:
        if (m_childDragging) {
            moveTouch(pos, timestamp);
            return true;
        }
        // m_pressed means the table itself got the press, and its own handlers drive the touch.
        if (m_pressed || !m_childTouch || !m_scrollEnabled || qAbs(pos.y() - m_childStart.y()) <= kDragThreshold) {
            return false;
        }
        // The finger moves: the list takes the touch over, and the control lets go without a click.
        cancelChildPress();
        // Starts from the control's press point and time; mayTap false means the takeover never
        // selects a row.
        beginTouch(m_childStart, m_childStartTime, false);
        m_childDragging = true;
        moveTouch(pos, timestamp);
        return true;
    case QEvent::MouseButtonRelease:
        m_childTouch = false;
        // A touch the table took over ends here and never reaches the control.
        if (m_childDragging && event->button() == Qt::LeftButton) {
            m_childDragging = false;
            endTouch(pos, timestamp);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TableView::cancelChildPress() {
    QWidget* target = m_childTarget;
    m_childTarget = nullptr;
    if (!target) {
        return;
    }
    // A release far outside: buttons drop their pressed look and do not click.
    const QPointF away(-100000, -100000);
    QMouseEvent release(QEvent::MouseButtonRelease, away, target->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    m_cancellingChildPress = true;
    QCoreApplication::sendEvent(target, &release);
    m_cancellingChildPress = false;
}

void TableView::wheelEvent(QWheelEvent* event) {
    if (!m_scrollEnabled || m_dragging) {
        event->ignore();
        return;
    }
    ensureLoaded();
    qreal delta = event->pixelDelta().y();
    if (delta == 0) {
        // Trackpads give pixel deltas. Otherwise a 120-unit notch becomes 48 points.
        delta = event->angleDelta().y() / 120.0 * kWheelStep;
    }
    if (delta == 0) {
        event->ignore();
        return;
    }
    event->accept();
    stopAnimation();
    // The wheel stays within bounds and never rubber-bands.
    applyOffset(std::clamp(m_offset - delta, minimumContentOffset(), maximumContentOffset()));
}

// ---- selection ----

void TableView::selectRow(const IndexPath& indexPath) {
    // Rows that do not exist are ignored. The delegate is told even when the row was already
    // selected.
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) {
        return;
    }
    if (TableViewCell* old = m_visible.value(m_selected, nullptr)) {
        old->setSelected(false);
    }
    m_selected = indexPath;
    if (TableViewCell* cell = m_visible.value(indexPath, nullptr)) {
        cell->setSelected(true);
    }
    if (m_delegate) {
        m_delegate->didSelectRow(this, indexPath);
    }
}

void TableView::deselectRow(const IndexPath& indexPath) {
    // Only the selected row can be deselected, and the delegate is not told.
    if (m_selected != indexPath) {
        return;
    }
    if (TableViewCell* cell = m_visible.value(indexPath, nullptr)) {
        cell->setSelected(false);
    }
    m_selected = {};
}

void TableView::setAllowsSelection(bool allows) {
    m_allowsSelection = allows;
    // Turning selection off also clears the current selection.
    if (!allows) {
        deselectRow(m_selected);
    }
}

} // namespace platform
