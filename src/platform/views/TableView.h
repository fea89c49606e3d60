#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <compare>

#include "platform/views/DragScroller.h"
#include "platform/views/ViewClient.h"

class QDebug;
class QLabel;
class QMouseEvent;

namespace platform {

class TableView;
class TableViewCell;

// A row of a table: its section and its row within the section.
struct IndexPath {
    int section = -1;
    int row = -1;

    bool isValid() const { return section >= 0 && row >= 0; }
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    friend std::strong_ordering operator<=>(const IndexPath&, const IndexPath&) = default;
};

size_t qHash(const IndexPath& path, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const IndexPath& path);
// For QCOMPARE messages.
char* toString(const IndexPath& path);

// What the table shows. Not owned by the table; a table whose data source goes first shows no rows
// from then on.
class TableViewDataSource : public ViewClient {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView* table);
    virtual int numberOfRows(TableView* table, int section) = 0;
    // The filled cell for a row: dequeueReusableCell() or a new one. The table takes ownership.
    virtual TableViewCell* cellForRow(TableView* table, const IndexPath& indexPath) = 0;
    // A title gives the section a default header view (22 points high unless the delegate says else).
    virtual QString titleForHeader(TableView* table, int section);
};

// What the table asks about layout and tells about taps and scrolling. Every operation is optional.
// Not owned by the table; a table whose delegate goes first uses the defaults from then on.
class TableViewDelegate : public ViewClient {
public:
    virtual ~TableViewDelegate() = default;
    // Default: the table's rowHeight() (44).
    virtual qreal heightForRow(TableView* table, const IndexPath& indexPath);
    // Default: 22 when the data source gives the section a title, else 0.
    virtual qreal heightForHeader(TableView* table, int section);
    // A new widget for the section's header (the table takes ownership), or null for the default.
    virtual QWidget* viewForHeader(TableView* table, int section);
    virtual void didSelectRow(TableView* table, const IndexPath& indexPath);
    virtual void didScroll(TableView* table);
    virtual void willBeginDragging(TableView* table);
    virtual void didEndDragging(TableView* table, bool willDecelerate);
};

// A vertically scrolling list of rows in sections that builds widgets only for the rows on screen, so
// lists of thousands of rows stay cheap. Scrolls like a phone: drag with the mouse (the content follows
// past its ends with resistance and bounces back on release), flick to coast, or use the wheel.
class TableView : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        Plain,   // rows edge to edge, section headers stay at the top while their section scrolls
        Grouped, // grey background, sections inset with gaps between them
    };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    enum class SeparatorStyle { None, SingleLine };
    Q_ENUM(Style)
    Q_ENUM(ScrollPosition)
    Q_ENUM(SeparatorStyle)

    // Rows within this distance beyond the visible part get their widgets too.
    static constexpr qreal kPreloadMargin = 60;
    // A press that moves farther than this becomes a drag instead of a tap.
    static constexpr qreal kDragThreshold = DragScroller::kDragThreshold;
    static constexpr qreal kGroupedInset = 10;
    static constexpr qreal kGroupedSectionGap = 10;

    explicit TableView(Style style = Style::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return m_style; }

    // Null detaches: the table then shows no rows and tells the delegate of no scrolling.
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* delegate() const { return m_delegate; }

    // Asks the data source and the delegate again for everything; clears the selection.
    void reloadData();
    // Rows were added at the end of `section`: asks only for the new rows' heights and keeps the cells
    // and the selection of the rows already there. Anything else changed (fewer rows, other sections)
    // falls back to reloadData().
    void appendRows(int section);
    // The heights of these rows changed: asks the delegate for them again and keeps everything else. The
    // first row on screen keeps its place on screen (rows above it growing or shrinking move the offset
    // along), except while a finger or a scrolling animation moves the content.
    void rowHeightsChanged(const QList<IndexPath>& rows);
    int numberOfSections() const;
    int numberOfRows(int section) const;

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);

    // Shown above the first section / below the last one; owned, replacing deletes the old one. Their
    // heights are their widget heights; the width is the table's.
    QWidget* tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(QWidget* view);
    QWidget* tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(QWidget* view);

    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(SeparatorStyle style);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor& color);
    // Left inset of the separator lines in the plain style.
    qreal separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(qreal inset);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    // A cell of this identifier that scrolled out, after its prepareForReuse(); null when there is none.
    TableViewCell* dequeueReusableCell(const QString& identifier);
    // The cells on screen (and within the preload margin), in row order.
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    // The cell of a row, or null when the row has no widget now.
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    // The row a cell shows; invalid for a cell the table does not show.
    IndexPath indexPathForCell(const TableViewCell* cell) const;
    // The row under a point of this widget; invalid when there is none.
    IndexPath indexPathForRowAt(const QPointF& point) const;
    // Row and header rectangles in content coordinates (0 = top of the content).
    QRectF rectForRow(const IndexPath& indexPath) const;
    QRectF rectForHeader(int section) const;
    // The header widget of a section while it has one, else null.
    QWidget* headerViewForSection(int section) const;

    // Scrolling. The offset is the content y at the top of the widget; it is below the minimum while
    // the content is pulled down past its top.
    qreal contentOffset() const { return m_offset; }
    void setContentOffset(qreal y, bool animated = false);
    qreal contentHeight() const;
    // Extra room above the content (pull-to-refresh keeps its control visible with it).
    qreal contentInsetTop() const { return m_insetTop; }
    void setContentInsetTop(qreal inset);
    qreal contentInsetBottom() const { return m_insetBottom; }
    void setContentInsetBottom(qreal inset);
    qreal minimumContentOffset() const { return -m_insetTop; }
    qreal maximumContentOffset() const;
    bool isDragging() const { return m_scroller->isDragging(); }
    // Coasting after a flick, bouncing back, or running an animated scroll.
    bool isDecelerating() const { return m_scroller->isMoving(); }
    bool isScrollEnabled() const { return m_scroller->isEnabled(); }
    void setScrollEnabled(bool enabled);

    void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated);
    // Scrolls so that the last row is at the bottom of the view.
    void scrollToBottom(bool animated);

    // Selection: a tap on a row, or selectRow(), selects it and tells the delegate.
    void selectRow(const IndexPath& indexPath);
    void deselectRow(const IndexPath& indexPath);
    IndexPath indexPathForSelectedRow() const { return m_selected; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows);

Q_SIGNALS:
    void scrolled();
    void dragStarted();
    void dragReleased();
    // A scrolling animation (coasting, bounce, animated scroll) ran to its end.
    void scrollingEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Section {
        qreal top = 0;       // sections space: 0 is just below the table header view
        qreal headerTop = 0; // the header's natural top
        qreal headerHeight = 0;
        qreal rowsTop = 0;
        QVector<qreal> rowEnds; // bottom of each row
        qreal bottom = 0;
        QString title;
    };

    // Rows: what the data source says, and the widgets of the rows near the visible part.
    void ensureLoaded() const;
    // The data source or delegate is being destroyed: forget it without asking it anything more.
    void clientGone();
    void load();
    void layoutContent();
    void enqueue(TableViewCell* cell);
    void clearSectionHeaders();
    QWidget* makeSectionHeader(int section);
    qreal headerViewHeight() const;
    qreal sectionsHeight() const;
    qreal rowTop(const Section& section, int row) const;
    int rowX() const;
    int rowWidth() const;
    void setOwnedView(QPointer<QWidget>& slot, QWidget* view);

    // Scrolling.
    void setUpScroller();
    void applyOffset(qreal y);

    // Touch: what the finger does to rows (highlight, tap) and what the delegate hears of dragging.
    void setUpTouch();
    void highlightPressedRow(bool on);

    Style m_style;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    mutable bool m_needsReload = false;
    bool m_inLayout = false;
    bool m_loading = false;

    QVector<Section> m_sections;
    QHash<IndexPath, TableViewCell*> m_visible;
    QHash<QString, QList<TableViewCell*>> m_reuse;
    QHash<int, QPointer<QWidget>> m_sectionHeaders;
    QPointer<QWidget> m_tableHeader;
    QPointer<QWidget> m_tableFooter;

    qreal m_rowHeight = 44;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QColor m_separatorColor;
    qreal m_separatorInset = 15;
    QColor m_backgroundColor;

    qreal m_offset = 0;
    qreal m_insetTop = 0;
    qreal m_insetBottom = 0;
    DragScroller* m_scroller;
    IndexPath m_pressedRow;

    IndexPath m_selected;
    bool m_allowsSelection = true;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::IndexPath)
