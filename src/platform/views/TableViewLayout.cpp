// Row layout and reuse: where sections, rows and headers lie, and the widgets of the rows near the
// visible part, taken from and given back to the reuse queues as the content moves.

#include "platform/views/TableView.h"

#include "platform/views/TableViewCell.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <algorithm>

namespace platform {

namespace {

// Set on a cell once its controls are watched for presses the table may take over.
constexpr const char* kWatchedProperty = "_tableWatchesMouse";

} // namespace

// ---- geometry ----

qreal TableView::headerViewHeight() const {
    // With no table header set, sections start at content y 0.
    return m_tableHeader ? m_tableHeader->height() : 0;
}

qreal TableView::sectionsHeight() const {
    if (m_sections.isEmpty()) {
        return 0;
    }
    // A section's bottom is measured from below the table header. The grouped style adds one more
    // gap after the last section.
    return m_sections.last().bottom + (m_style == Style::Grouped ? kGroupedSectionGap : 0);
}

qreal TableView::contentHeight() const {
    ensureLoaded();
    return headerViewHeight() + sectionsHeight() + (m_tableFooter ? m_tableFooter->height() : 0);
}

qreal TableView::maximumContentOffset() const {
    // The lower bound keeps content that is shorter than the view pinned at the minimum. For
    // example, content 300 high with no inset in a 480-high view gives −180, which is raised to
    // minimumContentOffset().
    return qMax(minimumContentOffset(), contentHeight() + m_insetBottom - height());
}

qreal TableView::rowTop(const Section& section, int row) const {
    // rowEnds holds each row's bottom in section coordinates; a row's top is the end of the row
    // before it, or rowsTop for row 0. The binary searches below need these ends in ascending
    // order.
    return row == 0 ? section.rowsTop : section.rowEnds[row - 1];
}

int TableView::rowX() const {
    // Grouped rows are inset by kGroupedInset on both sides; plain rows run edge to edge.
    return m_style == Style::Grouped ? int(kGroupedInset) : 0;
}

int TableView::rowWidth() const {
    return qMax(0, width() - 2 * rowX());
}

QRectF TableView::rectForRow(const IndexPath& indexPath) const {
    ensureLoaded();
    // An out-of-range section or row gives a null rect, never a clamped one.
    if (indexPath.section < 0 || indexPath.section >= m_sections.size()) {
        return {};
    }
    const Section& section = m_sections[indexPath.section];
    if (indexPath.row < 0 || indexPath.row >= section.rowEnds.size()) {
        return {};
    }
    const qreal top = rowTop(section, indexPath.row);
    // The rect is in content coordinates: the table header is added but the scroll offset is not,
    // which is why scrollToRow() can use its top directly as an offset.
    return QRectF(rowX(), headerViewHeight() + top, rowWidth(), section.rowEnds[indexPath.row] - top);
}

QRectF TableView::rectForHeader(int section) const {
    ensureLoaded();
    if (section < 0 || section >= m_sections.size()) {
        return {};
    }
    const Section& s = m_sections[section];
    // Headers span the full width even in the grouped style, unlike the inset rows.
    return QRectF(0, headerViewHeight() + s.headerTop, width(), s.headerHeight);
}

IndexPath TableView::indexPathForRowAt(const QPointF& point) const {
    ensureLoaded();
    // Points in the grouped side margins hit no row.
    if (point.x() < rowX() || point.x() >= rowX() + rowWidth()) {
        return {};
    }
    // The view point is turned into section coordinates by adding the scroll offset and taking
    // away the table header.
    const qreal y = point.y() + m_offset - headerViewHeight();
    // This finds the first section whose bottom lies below y; it needs the sections ordered by
    // bottom.
    const auto it =
        std::partition_point(m_sections.begin(), m_sections.end(), [y](const Section& s) { return s.bottom <= y; });
    // A point in a section's header area, or past the last section, hits no row.
    if (it == m_sections.end() || y < it->rowsTop) {
        return {};
    }
    // upper_bound finds the first end greater than y, so a point exactly on a boundary belongs to
    // the lower row. With rowsTop 30 and ends {74, 118}, y 74 gives row 1.
    const auto rowIt = std::upper_bound(it->rowEnds.begin(), it->rowEnds.end(), y);
    // y lies in the section's space below its last row.
    if (rowIt == it->rowEnds.end()) {
        return {};
    }
    return {int(it - m_sections.begin()), int(rowIt - it->rowEnds.begin())};
}

// ---- cells ----

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    // Returns null when no cell is queued under this identifier; the caller then has to build one.
    auto it = m_reuse.find(identifier);
    if (it == m_reuse.end() || it->isEmpty()) {
        return nullptr;
    }
    // Cells are taken from the back, so the cell queued most recently is reused first.
    TableViewCell* cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

void TableView::enqueue(TableViewCell* cell) {
    cell->hide();
    // The highlight is cleared here so a press that was in progress never carries over to the row
    // that reuses this cell.
    cell->setHighlighted(false);
    if (cell->reuseIdentifier().isEmpty()) {
        // Nothing can ask for it again. Later, as it may be the sender of the signal being handled.
        cell->setParent(nullptr);
        cell->deleteLater();
        return;
    }
    // Queued cells stay hidden children of the table until they are dequeued or adopted again.
    m_reuse[cell->reuseIdentifier()].append(cell);
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
    ensureLoaded();
    QList<IndexPath> paths = m_visible.keys();
    // The keys are sorted with IndexPath's ordering, so callers get them in a fixed order whatever
    // order m_visible keeps.
    std::sort(paths.begin(), paths.end());
    return paths;
}

QList<TableViewCell*> TableView::visibleCells() const {
    QList<TableViewCell*> cells;
    for (const IndexPath& path : indexPathsForVisibleRows()) {
        // The cells come back in the same order as indexPathsForVisibleRows().
        cells.append(m_visible.value(path));
    }
    return cells;
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
    ensureLoaded();
    // Only rows that hold a widget, including those inside the preload margin, return a cell;
    // others give null.
    return m_visible.value(indexPath, nullptr);
}

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const {
    ensureLoaded();
    // A linear scan over the rows that currently hold widgets.
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell) {
            return it.key();
        }
    }
    return {};
}

QWidget* TableView::headerViewForSection(int section) const {
    ensureLoaded();
    // The QPointer gives null for a header that was deleted elsewhere, and for sections that have
    // no header widget.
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
    if (m_delegate) {
        // The delegate's view wins. Otherwise the section title becomes a label, and an empty
        // title means no header at all.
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
    // An indent of 15 lines the title up with the cells' kPadding text inset.
    label->setIndent(15);
    QFont font = label->font();
    QPalette palette = label->palette();
    // Plain headers get an opaque fill, because they pin over rows that scroll beneath them;
    // grouped headers are grey text with no fill.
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
    // m_inLayout blocks a nested call while this pass runs, since showing, moving and creating
    // cells can send events back here. Nothing is laid out while m_loading is set.
    if (m_inLayout || m_loading) {
        return;
    }
    m_inLayout = true;
    const qreal headerHeight = headerViewHeight();
    if (m_tableHeader) {
        // The table header scrolls with the content, starting at −offset.
        m_tableHeader->setGeometry(0, qRound(-m_offset), width(), m_tableHeader->height());
    }
    if (m_tableFooter) {
        // The footer sits right after the last section.
        m_tableFooter->setGeometry(0, qRound(headerHeight + sectionsHeight() - m_offset), width(),
                                   m_tableFooter->height());
    }

    // The part of the content that needs widgets, in the coordinates of the sections.
    const qreal top = m_offset - kPreloadMargin - headerHeight;
    const qreal bottom = m_offset + height() + kPreloadMargin - headerHeight;
    const auto first = std::partition_point(m_sections.cbegin(), m_sections.cend(),
                                            [top](const Section& s) { return s.bottom <= top; });
    QList<IndexPath> wanted;
    QSet<int> wantedSections;
    // Sections are walked from the first one that reaches top until one starts at or below bottom.
    for (auto it = first; it != m_sections.cend() && it->top < bottom; ++it) {
        const int s = int(it - m_sections.cbegin());
        if (it->headerHeight > 0) {
            wantedSections.insert(s);
        }
        // The first row whose end passes top; rows are then added until one starts at or below
        // bottom.
        const auto rowIt = std::upper_bound(it->rowEnds.cbegin(), it->rowEnds.cend(), top);
        for (int r = int(rowIt - it->rowEnds.cbegin()); r < it->rowEnds.size() && rowTop(*it, r) < bottom; ++r) {
            wanted.append({s, r});
        }
    }

    const QSet<IndexPath> wantedSet(wanted.cbegin(), wanted.cend());
    // Rows that left the range give their cells back before any new row is asked for, so the data
    // source can dequeue them straight away.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (wantedSet.contains(it.key())) {
            ++it;
        } else {
            enqueue(it.value());
            it = m_visible.erase(it);
        }
    }

    for (const IndexPath& path : std::as_const(wanted)) {
        // A row that already has a cell keeps it, and with no data source no cells are made.
        if (m_visible.contains(path) || !m_dataSource) {
            continue;
        }
        TableViewCell* cell = m_dataSource->cellForRow(this, path);
        // While m_needsReload is set, the returned cell is not shown; a cell the table did not yet
        // own is adopted and queued rather than lost.
        if (!cell || m_needsReload) {
            if (cell && cell->parentWidget() != this) {
                cell->setParent(this);
                enqueue(cell);
            }
            continue;
        }
        bool inUse = false;
        // The same cell for two rows would be moved back and forth between them, so the second row
        // is left empty.
        for (TableViewCell* other : std::as_const(m_visible)) {
            inUse = inUse || other == cell;
        }
        if (inUse) {
            qWarning("TableView: the data source returned a cell that another row shows");
            continue;
        }
        // A cell handed back without going through dequeueReusableCell() could still sit in its
        // queue; it is taken out so it cannot be handed out twice.
        m_reuse[cell->reuseIdentifier()].removeAll(cell);
        if (cell->parentWidget() != this) {
            cell->setParent(this);
        }
        // The property ensures each cell is given to the scroller only once, however many times it
        // is reused.
        if (!cell->property(kWatchedProperty).toBool()) {
            cell->setProperty(kWatchedProperty, true);
            m_scroller->watch(cell);
        }
        // Selection is set from m_selected, because a reused cell may still carry the previous
        // row's state.
        cell->setSelected(path == m_selected);
        m_visible.insert(path, cell);
    }

    // With single-line separators each cell is 1 pixel shorter than its slot, and paintEvent draws
    // the line in that pixel.
    const int separator = m_separatorStyle == SeparatorStyle::SingleLine ? 1 : 0;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        const Section& section = m_sections[it.key().section];
        // Both ends are rounded on their own, so neighbouring rows share an edge with no gap or
        // overlap even at fractional offsets.
        const int y0 = qRound(headerHeight + rowTop(section, it.key().row) - m_offset);
        const int y1 = qRound(headerHeight + section.rowEnds[it.key().row] - m_offset);
        it.value()->setGeometry(rowX(), y0, rowWidth(), qMax(0, y1 - y0 - separator));
        it.value()->show();
    }

    // Section headers: made when their section comes near, dropped when it leaves. In the plain style
    // a header stays at the top while its section scrolls under it.
    for (auto it = m_sectionHeaders.begin(); it != m_sectionHeaders.end();) {
        // A header is kept only while its section is wanted and its widget is still alive; other
        // entries are dropped and their widgets deleted.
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
    // The top of the visible area below the top inset, in section coordinates.
    const qreal pinTop = m_offset + m_insetTop - headerHeight;
    for (int s : std::as_const(wantedSections)) {
        QPointer<QWidget>& header = m_sectionHeaders[s];
        if (!header) {
            header = makeSectionHeader(s);
            if (!header) {
                // A section with no header widget leaves no entry, so the next pass asks again.
                m_sectionHeaders.remove(s);
                continue;
            }
            header->setParent(this);
            m_scroller->watch(header);
        }
        const Section& section = m_sections[s];
        qreal y = section.headerTop;
        if (m_style == Style::Plain && pinTop > y) {
            // A pinned header stays at pinTop, but never lower than its section's bottom minus its
            // own height, so the next header pushes it up. With headerTop 0, height 28 and bottom
            // 400: pinTop 150 gives 150, and pinTop 390 gives 372.
            y = qMax(y, qMin(pinTop, section.bottom - section.headerHeight));
        }
        header->setGeometry(0, qRound(headerHeight + y - m_offset), width(), qRound(section.headerHeight));
        header->show();
        // Raised so it covers the rows scrolling under it.
        header->raise();
    }
    m_inLayout = false;
}

void TableView::setOwnedView(QPointer<QWidget>& slot, QWidget* view) {
    // Setting the view already held does nothing, which also keeps it from being deleted.
    if (slot == view) {
        return;
    }
    // The old view stops being watched before it is detached and queued for deletion.
    if (QWidget* old = slot) {
        old->removeEventFilter(this);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    slot = view;
    if (view) {
        view->setParent(this);
        view->installEventFilter(this); // its size is part of the content's
        m_scroller->watch(view);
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
    // A header or footer that changes size moves everything after it and changes the content
    // height.
    if (event->type() == QEvent::Resize && (watched == m_tableHeader || watched == m_tableFooter)) {
        layoutContent();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void TableView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A fully transparent background leaves the parent showing through.
    if (m_backgroundColor.alpha() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    if (m_separatorStyle != SeparatorStyle::SingleLine || m_separatorColor.alpha() == 0) {
        return;
    }
    const qreal headerHeight = headerViewHeight();
    // In the plain style separators start m_separatorInset from the left; grouped separators run
    // the full row width.
    const int left = rowX() + (m_style == Style::Plain ? qRound(m_separatorInset) : 0);
    const int right = rowX() + rowWidth();
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        const Section& section = m_sections[it.key().section];
        const int y1 = qRound(headerHeight + section.rowEnds[it.key().row] - m_offset);
        // The line takes the last pixel row of each slot, which layoutContent() left uncovered by
        // shortening the cell.
        painter.fillRect(QRect(left, y1 - 1, right - left, 1), m_separatorColor);
    }
}

void TableView::resizeEvent(QResizeEvent*) {
    // The new width and height change which rows are wanted, so the content is laid out again.
    ensureLoaded();
    layoutContent();
}

} // namespace platform
