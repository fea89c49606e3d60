#pragma once

#include <QList>
#include <QString>

#include "common/PagedList.h"
#include "core/records/Coupon.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// The logged-in member's group-buy coupons ("app_mycoupon.php"), refreshed by pulling. It has no inputs:
// each load reads the stored login, and a member who is not logged in is asked to log in.
class TgMyCouponVC : public platform::Screen {
    Q_OBJECT
public:
    static inline const QString kLoginFirst = QStringLiteral("请登录后操作");

    explicit TgMyCouponVC(QWidget* parent = nullptr);
    ~TgMyCouponVC() override;

    void viewDidLoad() override;

    // The first load, when the view has loaded.
    void getCoupon();
    // A plain alert: no title, the message and "确定".
    void alert(const QString& message);

    const QList<CouponRecord>& list() const { return m_list.rows(); }
    platform::TableView* msgtable() const { return m_list.table(); }
    platform::PullToRefresh* refreshControl() const { return m_list.refreshControl(); }
    PagedListCore* pagedList() { return &m_list; }

private:
    std::optional<portal::Request> request(PagedListCore::Load load);

    PagedList<CouponRecord> m_list;
};
