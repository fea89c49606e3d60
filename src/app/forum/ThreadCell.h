#pragma once

#include "platform/views/ElidedLabel.h"
#include "platform/views/TableViewCell.h"

class QLabel;

// A row of the board list: the board's name on white, grey while pressed. The board list fills only
// `threadtitle` and adds the count badge itself; the other two outlets keep what the layout gives them.
class ThreadCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;

    explicit ThreadCell(QWidget* parent = nullptr);
    ~ThreadCell() override;

    // One line, cut with "…" when the name is longer than the row.
    platform::ElidedLabel* threadtitle() const { return m_threadtitle; }
    QLabel* threadabout() const { return m_threadabout; }
    QWidget* threadnumvc() const { return m_threadnumvc; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void layoutContent() override {}

private:
    platform::ElidedLabel* m_threadtitle = nullptr;
    QLabel* m_threadabout = nullptr;
    QWidget* m_threadnumvc = nullptr;
};
