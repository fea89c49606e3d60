#pragma once

#include <QString>

#include "core/records/Coupon.h"
#include "platform/views/TableViewCell.h"

class QLabel;

// A coupon's row on the white card: the deal's title, then number, code, expiry and price.
class TgMyCouponCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("MyCouponCell");
    static constexpr int kRowHeight = 130;
    // The smallest type the coupon code shrinks to before it takes two lines.
    static constexpr int kCodeMinimumFontSize = 10;

    explicit TgMyCouponCell(QWidget* parent = nullptr);
    ~TgMyCouponCell() override;

    void fill(const CouponRecord& coupon);

    QLabel* titleview() const { return m_titleview; }
    QLabel* cpnum() const { return m_cpnum; }
    QLabel* cpcode() const { return m_cpcode; }
    QLabel* cpendtime() const { return m_cpendtime; }
    QLabel* cpprice() const { return m_cpprice; }

    void prepareForReuse() override;

protected:
    // The labels keep the places the constructor gives them.
    void layoutContent() override {}

private:
    QLabel* m_titleview = nullptr;
    QLabel* m_cpnum = nullptr;
    QLabel* m_cpcode = nullptr;
    QLabel* m_cpendtime = nullptr;
    QLabel* m_cpprice = nullptr;
};
