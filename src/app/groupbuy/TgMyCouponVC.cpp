/*
 * Shows the logged-in member's group-buy coupons in a one-page PagedList whose behaviour is set up
 * entirely in the constructor. The request callback builds the form from the stored login, and the
 * refusal callback logs each reply and shows the server's failure text. The rows callback turns
 * the reply's data into CouponRecords, and each cell is filled from its record. viewDidLoad starts
 * the first load through getCoupon. When there is no login, the list is cleared and an alert is
 * shown instead of sending anything.
 */
#include "app/groupbuy/TgMyCouponVC.h"

#include "app/groupbuy/TgMyCouponCell.h"
#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "core/BaseAccount.h"
#include "core/sysconfig.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

using platform::ProgressHud;
using Load = PagedListCore::Load;

namespace {

// A null value prints as "(null)", so the login log line tells a missing id or name apart from an
// empty one.
QString shown(const QVariant& value) {
    return value.isNull() ? QStringLiteral("(null)") : value.toString();
}

} // namespace

TgMyCouponVC::TgMyCouponVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("msgtable"),
                    .background = appcolors::listGrey(),
                    .pages = false,
                    // Every load starts from no coupons, so a refused one shows none.
                    .emptiesWhileLoading = true,
                    .endsWithLogin = true}) {
    setObjectName(QStringLiteral("TgMyCouponVC"));
    // The page number is dropped because the list has pages turned off. Returning nullopt sends
    // nothing.
    m_list.setRequest([this](Load load, int) { return request(load); });
    // Every reply is logged here, the one place that sees it first; a refusal shows the server's text.
    m_list.setRefusalShown([](Load, const QJsonValue& reply) {
        platform::log::line(QStringLiteral("section JSON:%1").arg(platform::log::describe(reply)));
        // Returns true only for a refusal, after its error has been shown.
        if (portal::groupbuy::isSuccess(reply))
            return false;
        const QString message = portal::groupbuy::failureMessage(reply);
        ProgressHud::showError(failures::textOr(message, failures::kNoData));
        return true;
    });
    m_list.setRows(
        [](Load, const QJsonValue& reply) { return CouponRecord::listFromJson(portal::groupbuy::data(reply)); });
    // A coupon opens nothing.
    m_list.setCells<TgMyCouponCell>([](TgMyCouponCell& cell, const CouponRecord& coupon, int) { cell.fill(coupon); });
    m_list.setRowHeight(TgMyCouponCell::kRowHeight);
}

TgMyCouponVC::~TgMyCouponVC() = default;

void TgMyCouponVC::viewDidLoad() {
    Screen::viewDidLoad();
    getCoupon();
}

void TgMyCouponVC::getCoupon() {
    m_list.loadFirst();
}

std::optional<portal::Request> TgMyCouponVC::request(Load load) {
    const QVariant uid = sysconfig::getUserId();
    const QVariant name = sysconfig::getUserName();
    // An id that does not read as a positive integer, such as 0, counts as logged out.
    if (platform::json::integer(QJsonValue::fromVariant(uid)) <= 0) {
        // The coupons of a member who has logged out go with the login.
        m_list.clear();
        platform::log::line(QStringLiteral("uid:%1,uname:%2").arg(shown(uid), shown(name)));
        alert(kLoginFirst);
        return std::nullopt;
    }
    portal::RequestForm form;
    form.set(QStringLiteral("muid"), uid)
        .set(QStringLiteral("musername"), name)
        .set(QStringLiteral("mtoken"), BaseAccount::getInstance().usertoken());
    // A pull sends the login alone.
    if (load != Load::Refresh)
        form.set(QStringLiteral("coupontype"), QStringLiteral("0")).addClientParams();
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path = portal::endpoint::groupBuy(QStringLiteral("app_mycoupon.php"));
    request.form = form.fields();
    return request;
}

void TgMyCouponVC::alert(const QString& message) {
    failures::showAlert(message);
}
