#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace platform {

// A one-column picker of text rows with a selection indicator, as the phone's spinning wheel: the
// middle row is the chosen one. Scrolling or tapping a row chooses it.
class PickerView : public QWidget {
    Q_OBJECT
public:
    explicit PickerView(QWidget* parent = nullptr);

    void setRows(const QStringList& rows);
    QStringList rows() const { return m_rows; }

    // -1 while there are no rows.
    int selectedRow() const { return m_selected; }
    // Moves the wheel without telling the delegate (a row out of range is clamped).
    void selectRow(int row, bool animated = false);

    bool showsSelectionIndicator() const { return m_indicator; }
    void setShowsSelectionIndicator(bool on);

    // Stands in for the picker delegate's did-select: called for a person's choices only (taps, and
    // drags, wheel turns and arrow keys that end on another row), never for selectRow.
    std::function<void(int row)> onDidSelectRow;

    // A finger choosing the row: the wheel moves and the delegate is told (a row out of range: nothing).
    void tapRow(int row);

    // The row drawn at this point (the middle band holds the selected row), or -1.
    int rowAt(QPoint point) const { return rowAt(point.y()); }

    QSize sizeHint() const override { return {320, 216}; }

    static constexpr int kRowHeight = 36;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int rowAt(int y) const;
    int clampRow(int row) const;
    // Moves the choice by a person's gesture; tells the delegate when the row changed.
    void chooseByGesture(int row);
    // Slides the wheel from `offset` (pixels away from rest) back to rest.
    void settleFrom(qreal offset);

    QStringList m_rows;
    int m_selected = -1;
    bool m_indicator = true;
    int m_pressY = -1;
    bool m_dragging = false;
    int m_wheelDelta = 0;
    // Pixels the rows are shifted from their rest position (drag in progress or settling).
    qreal m_dragOffset = 0;
    QPointer<QVariantAnimation> m_settle;
};

} // namespace platform
