#pragma once

#include "platform/views/TableViewCell.h"

class QLabel;

// A row of the More menu: its title and a disclosure chevron.
class MoreListCell : public platform::TableViewCell {
    Q_OBJECT
public:
    explicit MoreListCell(QWidget* parent = nullptr);
    ~MoreListCell() override;

    QLabel* title() const { return m_title; }

protected:
    void layoutContent() override;

private:
    QLabel* m_title = nullptr;
};
