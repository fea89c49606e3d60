#pragma once

#include <QFont>
#include <QString>

#include "platform/views/ElidedLabel.h"
#include "platform/views/TableViewCell.h"

class QLabel;
class QPushButton;

namespace platform {
class ImageView;
}

// One row of the deal list: title, picture, group and market price, buy button, and a footer with the
// end date and the number of buyers. The deal list fills it and places its parts for the title's height.
class TgListCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("TgListCell");
    // Width the title wraps in.
    static constexpr int kTitleWidth = 280;
    // Everything in the row but the title.
    static constexpr int kHeightBesidesTitle = 294;

    explicit TgListCell(QWidget* parent = nullptr);
    ~TgListCell() override;

    static QFont titleFont();
    // Height of the title wrapped as the title label wraps it, kept to a row's lines; 0 for a null title.
    static int titleHeight(const QString& title);
    // The row's height for that title, cut to whole points.
    static int rowHeight(const QString& title);

    QLabel* title() const { return m_title; }
    platform::ImageView* productpic() const { return m_productpic; }
    platform::ElidedLabel* team_price() const { return m_teamPrice; }
    platform::ElidedLabel* market_price() const { return m_marketPrice; }
    QLabel* end_date() const { return m_endDate; }
    QLabel* current_point() const { return m_currentPoint; }
    QPushButton* buybtn() const { return m_buybtn; }
    QWidget* footerbar() const { return m_footerbar; }
    // The line striking through the market price.
    platform::ImageView* strikeLine() const { return m_strikeLine; }

    // Places every part below a title `titleHeight` points high.
    void layoutForTitleHeight(int titleHeight);
    // The group and market price texts, each in a label as wide as its text; when the two do not fit
    // beside the buy button their type gets smaller, so an amount is never cut.
    void setPrices(const QString& teamPrice, const QString& marketPrice);

protected:
    // The row's parts are placed by layoutForTitleHeight, not by the plain cell's layout.
    void layoutContent() override {}

private:
    void layoutPrices();

    QLabel* m_title = nullptr;
    platform::ImageView* m_productpic = nullptr;
    platform::ElidedLabel* m_teamPrice = nullptr;
    platform::ElidedLabel* m_marketPrice = nullptr;
    platform::ImageView* m_strikeLine = nullptr;
    QPushButton* m_buybtn = nullptr;
    QWidget* m_footerbar = nullptr;
    QLabel* m_endDate = nullptr;
    QLabel* m_currentPoint = nullptr;
};
