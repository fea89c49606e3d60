/*
 * Builds a coupon row whose labels keep the fixed places set in the constructor. fill writes each
 * coupon field behind its own prefix. prepareForReuse fills the row from a default-constructed
 * record, so a reused row does not keep showing the previous coupon's values. The code label is an
 * ElidedLabel that shrinks to kCodeMinimumFontSize and may wrap; it is held only through a QLabel
 * pointer.
 */
#include "app/groupbuy/TgMyCouponCell.h"

#include <QLabel>

#include "common/AppColors.h"
#include "common/RowCard.h"
#include "platform/views/Labels.h"

TgMyCouponCell::TgMyCouponCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    setObjectName(QStringLiteral("TgMyCouponCell"));
    textLabel()->hide();
    rowcard::apply(this);

    QWidget* content = contentView();
    const QColor grey(0x66, 0x66, 0x66);
    m_titleview = platform::makeLabel(content, QStringLiteral("titleview"), platform::systemFont(15, true),
                                      QColor(0x33, 0x33, 0x33));
    m_titleview->setGeometry(20, 14, 280, 40);
    m_titleview->setWordWrap(true);
    m_titleview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The code is what the shop reads: a line of its own, in smaller type and then on two lines rather
    // than cut.
    platform::ElidedLabel* code =
        platform::makeLabel(content, QStringLiteral("cpcode"), platform::systemFont(14, true), appcolors::appOrange());
    // 28 points high from y 56, so a two-line code still ends above the number and price line at y
    // 86.
    code->setGeometry(20, 56, 280, 28);
    code->setMinimumFontSize(kCodeMinimumFontSize);
    code->setWordWrap(true);
    code->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_cpcode = code;
    // Number and price share one line: the number takes x 20 to 170, the price x 170 to 300.
    m_cpnum = platform::makeLabel(content, QStringLiteral("cpnum"), platform::systemFont(13), grey);
    m_cpnum->setGeometry(20, 86, 150, 18);
    m_cpprice = platform::makeLabel(content, QStringLiteral("cpprice"), platform::systemFont(13), grey);
    m_cpprice->setGeometry(170, 86, 130, 18);
    m_cpendtime = platform::makeLabel(content, QStringLiteral("cpendtime"), platform::systemFont(13), grey);
    m_cpendtime->setGeometry(20, 106, 280, 18);
}

TgMyCouponCell::~TgMyCouponCell() = default;

void TgMyCouponCell::fill(const CouponRecord& coupon) {
    m_titleview->setText(coupon.cptitle);
    // Every label gets its prefix even when the field is empty, so the row's layout looks the same
    // for any coupon.
    m_cpnum->setText(QStringLiteral("编号:") + coupon.id);
    m_cpcode->setText(QStringLiteral("密码:") + coupon.secret);
    m_cpendtime->setText(QStringLiteral("到期:") + coupon.cpendymd);
    m_cpprice->setText(QStringLiteral("价格:") + coupon.team_price);
}

void TgMyCouponCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // Runs after the base class's reset, so the labels hold only their prefixes plus whatever a
    // default CouponRecord holds.
    fill(CouponRecord{});
}
