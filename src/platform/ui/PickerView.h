#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace platform {

// A one-column picker of text rows with a selection indicator, as the phone's spinning wheel: the
// middle row is the chosen one. Scrolling or tapping a row chooses it.
class PickerView : public QWidget {
    Q_OBJECT
public:
    explicit PickerView(QWidget* parent = nullptr);

    void setRows(const QStringList& rows);
    QStringList rows() const { return m_rows; }

    int selectedRow() const { return m_selected; }
    // Moves the wheel without telling the delegate.
    void selectRow(int row, bool animated = false);

    bool showsSelectionIndicator() const { return m_indicator; }
    void setShowsSelectionIndicator(bool on);

    // Stands in for the picker delegate's did-select.
    std::function<void(int row)> onDidSelectRow;

    // A finger choosing the row: the wheel moves and the delegate is told.
    void tapRow(int row);

    static constexpr int kRowHeight = 36;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int rowAt(int y) const;

    QStringList m_rows;
    int m_selected = 0;
    bool m_indicator = true;
    int m_pressY = -1;
    qreal m_dragOffset = 0;
};

} // namespace platform
