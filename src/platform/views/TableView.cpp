// The table's rows as the data source gives them, its look, and the selection. Row widgets and their
// layout: TableViewLayout.cpp; scrolling: TableViewScrolling.cpp; the finger: TableViewTouch.cpp.

#include "platform/views/TableView.h"

#include "platform/views/TableViewCell.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr qreal kTitledHeaderHeight = 22;

qreal defaultHeaderHeight(const QString& title) {
    return title.isEmpty() ? 0 : kTitledHeaderHeight;
}

// NaN, infinities, zero and negative heights all become 0, so a bad answer from the delegate can
// never make a section's rowEnds run backwards or spread a NaN into later offsets; for example -5
// gives 0 and 30 stays 30.
qreal sanitizedHeight(qreal height) {
    return std::isfinite(height) && height > 0 ? height : 0;
}

} // namespace

// Mixes section and row into the seed so that an IndexPath can key m_visible and the height
// lookups in rowHeightsChanged().
size_t qHash(const IndexPath& path, size_t seed) noexcept {
    return qHashMulti(seed, path.section, path.row);
}

QDebug operator<<(QDebug debug, const IndexPath& path) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "IndexPath(" << path.section << ", " << path.row << ')';
    return debug;
}

// The string is allocated with qstrdup, so whoever receives it owns it and frees it with delete[],
// as QTest does for QCOMPARE messages.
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

// Without a data source there is no title to ask for, so the header is 0 high.
qreal TableViewDelegate::heightForHeader(TableView* table, int section) {
    return table->dataSource() ? defaultHeaderHeight(table->dataSource()->titleForHeader(table, section)) : 0;
}

QWidget* TableViewDelegate::viewForHeader(TableView*, int) {
    return nullptr;
}

void TableViewDelegate::didSelectRow(TableView*, const IndexPath&) {}
void TableViewDelegate::didScroll(TableView*) {}
void TableViewDelegate::willBeginDragging(TableView*) {}
void TableViewDelegate::didEndDragging(TableView*, bool) {}

// The default backgrounds (white, or grey for Grouped) are fully opaque, which is why the widget
// starts out with opaque painting; setBackgroundColor() turns this off again for see-through
// colours.
TableView::TableView(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_separatorColor(0xc8, 0xc7, 0xcc)
    , m_backgroundColor(style == Style::Grouped ? QColor(0xef, 0xef, 0xf4) : QColor(Qt::white))
    , m_scroller(new DragScroller(Qt::Vertical, this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setUpScroller();
    setUpTouch();
}

// The scroller is stopped first so that no animation step reaches a table being torn down. The
// clients are told to stop notifying so their destroy callbacks, which capture this, never run
// afterwards. Header and footer are QPointers and may already be gone.
TableView::~TableView() {
    m_scroller->stop();
    if (m_dataSource)
        m_dataSource->stopNotifying(this);
    if (m_delegate)
        m_delegate->stopNotifying(this);
    if (m_tableHeader) {
        m_tableHeader->removeEventFilter(this);
    }
    if (m_tableFooter) {
        m_tableFooter->removeEventFilter(this);
    }
}

// ---- data ----

void TableView::setDataSource(TableViewDataSource* dataSource) {
    if (m_dataSource && m_dataSource != dataSource)
        m_dataSource->stopNotifying(this);
    m_dataSource = dataSource;
    if (dataSource) {
        // The callback checks the captured pointer because the table may have moved on to another
        // data source since registering; only the current one is cleared.
        dataSource->notifyOnDestroy(this, [this, dataSource] {
            if (m_dataSource == dataSource) {
                m_dataSource = nullptr;
                clientGone();
            }
        });
    }
    // Detaching reloads at once, so the rows disappear without waiting for the next turn.
    if (!dataSource) {
        reloadData();
        return;
    }
    // Asked on the next turn or the first query: the owner usually sets the delegate right after.
    m_needsReload = true;
    // The timer's context is this, so it is dropped if the table dies first. If a query has
    // already loaded in the meantime, ensureLoaded() finds nothing pending, so setDataSource()
    // followed by setDelegate() costs a single load.
    QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    if (m_delegate && m_delegate != delegate)
        m_delegate->stopNotifying(this);
    m_delegate = delegate;
    if (delegate) {
        delegate->notifyOnDestroy(this, [this, delegate] {
            if (m_delegate == delegate) {
                m_delegate = nullptr;
                clientGone();
            }
        });
    }
    m_needsReload = true;
    QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

// Only marks the rows stale and queues a reload. The other client may still be asked for data on
// the next turn, but the one being destroyed is no longer referenced.
void TableView::clientGone() {
    // Its owner is half destroyed: nothing is reloaded, laid out or signalled now; the rows go on the next
    // turn, or with the table.
    m_needsReload = true;
    QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

// Const queries call this with m_needsReload mutable. Nothing happens while a load or layout pass
// is running, so a data-source call that asks numberOfRows() sees the old sections instead of
// recursing into load().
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
    // If the content shrank, the view is pulled back to the new end. This is left alone while a
    // finger or an animation owns the offset.
    if (!isDragging() && !isDecelerating() && m_offset > maximumContentOffset()) {
        applyOffset(maximumContentOffset());
    }
    layoutContent();
    update();
}

// Visible cells go back to the reuse queues before the data source is asked, so the layout that
// follows can dequeue them. In Grouped style the gap comes before the header. For example, a
// titled section with two 44-point rows gets top 0, headerTop 10, rowsTop 32, rowEnds 76 and 120,
// and bottom 120.
void TableView::load() {
    m_needsReload = false;
    m_loading = true;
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
        // Each data-source call may detach the source, so the loop stops as soon as m_dataSource
        // changes, and the partial result is then thrown away below.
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

void TableView::appendRows(int section) {
    TableViewDataSource* source = m_dataSource;
    if (m_loading || m_inLayout || m_needsReload || !source || section < 0 || section >= m_sections.size()) {
        reloadData();
        return;
    }
    // m_loading is set before asking, so a reloadData() made from inside numberOfRows() or
    // heightForRow() is deferred rather than rebuilding the sections under this method.
    m_loading = true;
    const qsizetype oldRows = m_sections[section].rowEnds.size();
    const int rows = source->numberOfRows(this, section);
    // Appending can only grow a section. Fewer rows or a different section count means the model
    // changed in some other way.
    if (m_dataSource != source || rows < oldRows || source->numberOfSections(this) != m_sections.size()) {
        m_loading = false;
        reloadData();
        return;
    }
    QVector<qreal> added;
    added.reserve(rows - oldRows);
    qreal y = m_sections[section].bottom;
    for (int r = int(oldRows); r < rows && m_dataSource == source; ++r) {
        y += sanitizedHeight(m_delegate ? m_delegate->heightForRow(this, {section, r}) : m_rowHeight);
        added.append(y);
    }
    m_loading = false;
    if (m_dataSource != source) {
        reloadData(); // detached while being asked
        return;
    }
    Section& grown = m_sections[section];
    // shift is the total height added. For example, a section with bottom 88 that gains one
    // 44-point row gets y = 132 and shift 44, so the next section's top moves from 88 to 132.
    const qreal shift = y - grown.bottom;
    grown.rowEnds.append(added);
    grown.bottom = y;
    // Later sections move down as a whole; their rows keep their index paths and cells.
    for (qsizetype s = section + 1; s < m_sections.size(); ++s) {
        Section& later = m_sections[s];
        later.top += shift;
        later.headerTop += shift;
        later.rowsTop += shift;
        later.bottom += shift;
        for (qreal& end : later.rowEnds)
            end += shift;
    }
    layoutContent();
    update();
}

void TableView::rowHeightsChanged(const QList<IndexPath>& rows) {
    TableViewDataSource* source = m_dataSource;
    if (m_loading || m_inLayout || m_needsReload || !source) {
        reloadData();
        return;
    }
    // The first row whose bottom is below the top of the view, and where it starts now.
    const qreal headerHeight = headerViewHeight();
    IndexPath anchor;
    qreal anchorTop = 0;
    for (int s = 0; s < m_sections.size() && !anchor.isValid(); ++s) {
        const Section& section = m_sections[s];
        if (headerHeight + section.bottom <= m_offset)
            continue;
        // upper_bound finds the first row whose end lies strictly below the view's top in sections
        // space. For example, with rowEnds 44, 88, 132, no table header and offset 50, it picks
        // row 1, whose top is 44.
        const auto it = std::upper_bound(section.rowEnds.cbegin(), section.rowEnds.cend(), m_offset - headerHeight);
        if (it != section.rowEnds.cend()) {
            anchor = {s, int(it - section.rowEnds.cbegin())};
            anchorTop = rowTop(section, anchor.row);
        }
    }
    const qreal oldSectionsHeight = sectionsHeight();
    // The view's top lies beyond every row, for example in the footer. The offset then follows the
    // change in total height instead of an anchor row.
    const bool belowAllRows = !anchor.isValid() && headerHeight + oldSectionsHeight <= m_offset;

    QHash<IndexPath, qreal> heights;
    m_loading = true;
    // Out-of-range and duplicate paths are skipped, so the delegate is asked once per valid row.
    for (const IndexPath& path : rows) {
        if (path.section < 0 || path.section >= m_sections.size() || path.row < 0 ||
            path.row >= m_sections[path.section].rowEnds.size() || heights.contains(path))
            continue;
        heights.insert(path, sanitizedHeight(m_delegate ? m_delegate->heightForRow(this, path) : m_rowHeight));
        if (m_dataSource != source)
            break;
    }
    m_loading = false;
    if (m_dataSource != source) {
        reloadData(); // detached while being asked
        return;
    }

    // A row not listed keeps its old height, oldEnd minus previousEnd. Anything after the last row
    // keeps its size too. For example, with rows of 44 and 44, row 0 changing to 60 gives rowEnds
    // 60 and 104 and a shift of 16 for the following sections.
    const QVector<Section> oldSections = m_sections;
    qreal shift = 0;
    for (int s = 0; s < m_sections.size(); ++s) {
        Section& section = m_sections[s];
        const qreal oldRowsTop = section.rowsTop;
        const qreal oldBottom = section.bottom;
        section.top += shift;
        section.headerTop += shift;
        section.rowsTop += shift;
        qreal previousEnd = oldRowsTop;
        qreal y = section.rowsTop;
        for (int r = 0; r < section.rowEnds.size(); ++r) {
            const qreal oldEnd = section.rowEnds[r];
            y += heights.value({s, r}, oldEnd - previousEnd);
            previousEnd = oldEnd;
            section.rowEnds[r] = y;
        }
        section.bottom = y + (oldBottom - previousEnd);
        shift = section.bottom - oldBottom;
    }

    // Whether a changed row lies on screen (within the preload margin), before or after the change.
    const auto onScreen = [this, &heights, headerHeight](qreal offset, const QVector<Section>& sections) {
        const qreal top = offset - kPreloadMargin - headerHeight;
        const qreal bottom = offset + height() + kPreloadMargin - headerHeight;
        for (auto it = heights.cbegin(); it != heights.cend(); ++it) {
            const Section& section = sections[it.key().section];
            if (rowTop(section, it.key().row) < bottom && section.rowEnds[it.key().row] > top)
                return true;
        }
        return false;
    };
    bool visibleChange = onScreen(m_offset, oldSections);

    // The offset moves by as much as the anchor row's top moved. If a row above it grew by 16, the
    // offset grows by 16 and the anchor stays where it was on screen. The offset is written
    // directly rather than through applyOffset().
    if (!isDragging() && !isDecelerating()) {
        qreal offset = m_offset;
        if (anchor.isValid())
            offset += rowTop(m_sections[anchor.section], anchor.row) - anchorTop;
        else if (belowAllRows)
            offset += sectionsHeight() - oldSectionsHeight;
        // The content under the view stays put, so this is no scroll the delegate hears of; unless the end
        // of the content came up into the view.
        const qreal anchored = offset;
        offset = std::min(offset, maximumContentOffset());
        // Raising the offset to the minimum happens only when it was not already below it, so
        // content that is being pulled down past its top stays where it is.
        if (offset < minimumContentOffset() && m_offset >= minimumContentOffset())
            offset = minimumContentOffset();
        visibleChange = visibleChange || offset != anchored;
        m_offset = offset;
    } else {
        // While dragging or coasting, the offset is untouched and the content under it moves, so a
        // repaint is always needed.
        visibleChange = true;
    }
    visibleChange = visibleChange || onScreen(m_offset, m_sections);
    layoutContent();
    // Rows changing off screen leave what is shown as it was (the views that move repaint themselves): a long
    // list measured bit by bit does not repaint the screen each time.
    if (visibleChange)
        update();
}

int TableView::numberOfSections() const {
    ensureLoaded();
    return int(m_sections.size());
}

int TableView::numberOfRows(int section) const {
    ensureLoaded();
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].rowEnds.size()) : 0;
}

// Rows without a delegate use this height, so every section is measured again.
void TableView::setRowHeight(qreal height) {
    m_rowHeight = sanitizedHeight(height);
    reloadData();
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

// ---- selection ----

void TableView::selectRow(const IndexPath& indexPath) {
    // numberOfRows() loads any pending reload and returns 0 for a section that does not exist, so
    // this one check rejects invalid paths of both kinds.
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
    // The delegate is told even when the row was already selected. allowsSelection is not checked
    // here.
    if (m_delegate) {
        m_delegate->didSelectRow(this, indexPath);
    }
}

void TableView::deselectRow(const IndexPath& indexPath) {
    // Only the current selection can be deselected. Deselecting clears without telling the
    // delegate.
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
    // Turning selection off clears any current selection. With nothing selected, the call finds no
    // cell and changes nothing.
    if (!allows) {
        deselectRow(m_selected);
    }
}

} // namespace platform
