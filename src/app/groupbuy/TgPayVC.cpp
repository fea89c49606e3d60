/*
 * Runs the payment of a placed group-buy order. viewDidLoad first builds a fixed-size form from
 * the inputs the order form set, then asks app_check.php for the server's summary, which showCheck
 * writes into the labels. The pay button goes through clickBuyBtn, which checks the shared
 * PendingPayments for m_checkId before calling app_pay.php. That reply either reports a balance
 * payment and pops to the root, or asks for online payment, which handOff signs with the
 * configured key and passes to PendingPayments. m_requesting blocks a second request and disables
 * the button while one runs. Reply handlers hold a QPointer plus copies of the check id and title,
 * so a requested hand-off still happens after the screen is gone.
 */
#include "app/groupbuy/TgPayVC.h"

#include <QLabel>

#include "app/groupbuy/TgDetailCell.h"
#include "common/FailureDisplay.h"
#include "common/PaymentOrder.h"
#include "core/BaseAccount.h"
#include "core/Config.h"
#include "core/Request.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/UrlOpener.h"
#include "platform/views/Labels.h"
#include "platform/views/StretchedImageView.h"

namespace json = platform::json;
using platform::ProgressHud;

namespace {

// Cap insets for the stretched background and button images: the edges kept unstretched when the
// image is scaled to its view.
const platform::EdgeInsets kBackgroundCaps{10, 0, 3, 0};
const platform::EdgeInsets kButtonCaps{20, 15, 25, 15};
const QColor kGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

// A member that is missing or not text reads as empty, so part() drops it from the line it belongs
// to.
QString field(const QJsonValue& data, const char* name) {
    return json::textOrEmpty(json::member(data, QLatin1StringView(name)));
}

// "label value unit", or nothing when the value is missing: no label or unit stands without its value.
QString part(const QString& label, const QString& value, const QString& unit = {}) {
    // part("单价:", "  ") gives an empty string, while part("总价:", "12", "元") gives "总价:12元".
    return value.trimmed().isEmpty() ? QString() : label + value + unit;
}

// The parts that are there, one after another.
QString joined(QStringList parts) {
    // QString() compares equal to an empty string, so every empty part is removed. joined({"a",
    // "", "c"}) gives "a,c" with no doubled comma.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(','));
}

// The order's sum as far as the values are there: "单价:… X 数量:… = 总价:…元" when all three are, else the
// parts that are.
QString orderLine(const QString& price, const QString& quantity, const QString& total) {
    const QString each = part(QStringLiteral("单价:"), price);
    const QString count = part(QStringLiteral("数量:"), quantity);
    const QString sum = part(QStringLiteral("总价:"), total, QStringLiteral("元"));
    // Price 5, quantity 2 and total 10 give "单价:5 X 数量:2 = 总价:10元". With the price missing, the
    // result is "数量:2,总价:10元".
    if (!each.isEmpty() && !count.isEmpty()) {
        const QString product = each + QStringLiteral(" X ") + count;
        return sum.isEmpty() ? product : product + QStringLiteral(" = ") + sum;
    }
    return joined({each, count, sum});
}

// What the payment reply asks to be paid online, and under which trade number.
QString onlineFee(const QJsonValue& payload) {
    // An amount that totalFee rejects becomes an empty string, which handOff then refuses.
    return payment::totalFee(json::member(payload, QLatin1StringView("newpaymoney"))).value_or(QString());
}

QString onlineTradeNo(const QJsonValue& payload) {
    return json::textOrEmpty(json::member(payload, QLatin1StringView("pay_id")));
}

} // namespace

QUrl TgPayVC::clientStorePage() {
    return QUrl(QStringLiteral("https://itunes.apple.com/app/id535715926"));
}

TgPayVC::TgPayVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgPayVC"));
    tg::setScreenBackground(this);
}

TgPayVC::~TgPayVC() = default;

void TgPayVC::viewDidLoad() {
    buildForm();
    loadBuyInfo();
}

bool TgPayVC::isPaying() const {
    // PendingPayments is shared, so a hand-off of the same check id made from another instance of
    // this screen also counts.
    return m_requesting || payment::PendingPayments::shared().isOrderPending(m_checkId);
}

void TgPayVC::buildForm() {
    auto* container = new QWidget(this);
    container->setObjectName(QStringLiteral("payForm"));
    // Every child below is placed at absolute positions inside this 320 by 346 area.
    container->setGeometry(0, 0, 320, 346);
    auto* background = new platform::StretchedImageView(QStringLiteral("table_bg_w.png"), kBackgroundCaps, container);
    background->setGeometry(container->rect());
    background->setFallbackColor(Qt::white);

    QLabel* title = platform::makeLabel(container, QStringLiteral("protitle"), platform::systemFont(12));
    title->setGeometry(20, 20, 280, 40);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Long titles end with an ellipsis inside the two lines that fit.
    title->setText(title->fontMetrics().elidedText(m_protitle, Qt::ElideRight, 280 * 2 - 20));
    tg::addLine(container, 70);

    m_proinfo = platform::makeLabel(container, QStringLiteral("proinfo"), platform::systemFont(14), kGrey);
    m_proinfo->setGeometry(20, 87, 280, 24);
    // Until the summary arrives, the line is built from the price, quantity and total set before
    // the push.
    m_proinfo->setText(orderLine(m_price, m_num, m_allprice));
    tg::addLine(container, 121);

    m_userprice = platform::makeLabel(container, QStringLiteral("userprice"), platform::systemFont(14), kGrey);
    m_userprice->setGeometry(20, 132, 280, 24);
    // The balance and the online amount share one row: this label is left-aligned, the next one
    // right-aligned, and both show 0.00 until showCheck replaces them.
    m_userprice->setText(QStringLiteral("余额:%1元").arg(QStringLiteral("0.00")));
    m_payprice = platform::makeLabel(container, QStringLiteral("payprice"), platform::systemFont(14), kGrey);
    m_payprice->setGeometry(20, 132, 280, 24);
    m_payprice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_payprice->setText(QStringLiteral("本次在线支付:%1元").arg(QStringLiteral("0.00")));
    tg::addLine(container, 166);

    m_buyinfo = platform::makeLabel(container, QStringLiteral("buyinfo"), platform::systemFont(14), kGrey);
    // The mobile and the buyer's remark take two lines, the second ending in "…" when the remark is longer.
    m_buyinfo->setGeometry(20, 170, 280, 48);
    m_buyinfo->setWordWrap(true);
    m_buyinfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_buyinfo->setText(QStringLiteral("手机及附言"));

    m_payButton =
        new tg::ImageButton(QStringLiteral("确认无误,付款"), QStringLiteral("btn_bg_o.png"), kButtonCaps, container);
    m_payButton->setObjectName(QStringLiteral("payButton"));
    m_payButton->setGeometry(20, 231, 280, 40);
    connect(m_payButton, &QPushButton::clicked, this, &TgPayVC::clickBuyBtn);
    // The button starts out matching m_requesting.
    updatePayButton();
}

void TgPayVC::updatePayButton() {
    // The button is null until buildForm runs, so an earlier call changes nothing.
    if (m_payButton)
        m_payButton->setEnabled(!m_requesting);
}

void TgPayVC::loadBuyInfo() {
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path =
        portal::endpoint::groupBuy(QStringLiteral("app_check.php"), portal::Query().add(QStringLiteral("id"), m_tid));
    request.form = portal::RequestForm()
                       .set(QStringLiteral("id"), m_checkId)
                       .addMLoginParams(BaseAccount::getInstance())
                       .addClientParams()
                       .fields();
    portal::send(
        request, this, [this](const QJsonValue& reply) { showCheck(reply); },
        [](const portal::Failure& failure) {
            ProgressHud::showError(failures::messageOrFallback(failure, failures::kNoData));
        });
}

void TgPayVC::showCheck(const QJsonValue& reply) {
    platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
    const QJsonValue order = portal::groupbuy::data(reply);
    // A success whose data is not an object is treated as a failure as well.
    if (!portal::groupbuy::isSuccess(reply) || !order.isObject()) {
        const QString message = portal::groupbuy::failureMessage(reply);
        ProgressHud::showError(failures::textOr(message, failures::kNoData));
        return;
    }
    // A value the reply left out leaves its part of the line out.
    m_proinfo->setText(orderLine(field(order, "price"), field(order, "quantity"), field(order, "origin")));
    const QString yuan = QStringLiteral("元");
    m_userprice->setText(part(QStringLiteral("帐户余额:"), field(order, "usermoney"), yuan));
    // A credityes of "0" labels the amount 本次充值. Any other value, including a missing one, labels
    // it 本次余额支付.
    m_payprice->setText(part(field(order, "credityes") == QLatin1String("0") ? QStringLiteral("本次充值:")
                                                                             : QStringLiteral("本次余额支付:"),
                             field(order, "newpaymoney"), yuan));
    // With the mobile present and the remark missing, only "手机:…" is shown, with no trailing
    // comma.
    m_buyinfo->setText(joined({part(QStringLiteral("手机:"), field(order, "mobile")),
                               part(QStringLiteral("订单附言:"), field(order, "remark"))}));
}

void TgPayVC::clickBuyBtn() {
    // One tap, one payment; an order handed off stays with the payment client until a verified answer.
    if (m_requesting)
        return;
    payment::PendingPayments& pending = payment::PendingPayments::shared();
    // Paid is checked before pending, so a paid order never gets the pay-again question.
    if (pending.isOrderPaid(m_checkId)) {
        ProgressHud::showError(kAlreadyPaid);
        return;
    }
    if (pending.isOrderPending(m_checkId)) {
        // The payment client may never answer (closed, or left without paying): the member may pay again.
        auto* question = new platform::AlertView(QStringLiteral("提示"), kPayAgainQuestion);
        question->addButton(QStringLiteral("取消"), platform::AlertView::Role::Cancel);
        question->addButton(kPayAgain, platform::AlertView::Role::Plain,
                            [self = QPointer<TgPayVC>(this), checkId = m_checkId] { payAgain(self, checkId); });
        question->show();
        return;
    }
    requestPayment(false);
}

void TgPayVC::payAgain(const QPointer<TgPayVC>& self, const QString& checkId) {
    payment::PendingPayments& pending = payment::PendingPayments::shared();
    // The state is read again here because the order may have been answered while the question was
    // showing.
    const std::optional<payment::PendingPayments::Handed> order = pending.pendingOrder(checkId);
    if (!order) {
        // Answered (or aged) while the question showed.
        if (pending.isOrderPaid(checkId))
            ProgressHud::showError(kAlreadyPaid);
        else if (self)
            self->requestPayment(false);
        return;
    }
    // A kept amount sends the same order straight back through handOff with again set, without
    // asking the server.
    if (!order->totalFee.isEmpty()) {
        handOff(checkId, order->subject, order->totalFee, order->tradeNo, true);
        return;
    }
    // Kept by an earlier version, without its amount: the server names the order to pay once more.
    if (self)
        self->requestPayment(true);
}

void TgPayVC::requestPayment(bool again) {
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path =
        portal::endpoint::groupBuy(QStringLiteral("app_pay.php"), portal::Query().add(QStringLiteral("id"), m_checkId));
    request.form = portal::RequestForm()
                       .set(QStringLiteral("id"), m_checkId)
                       .addMLoginParams(BaseAccount::getInstance())
                       .set(QStringLiteral("paytype"), QStringLiteral("alipay"))
                       .addClientParams()
                       .fields();
    platform::log::line(QStringLiteral("dict url:") + platform::log::describe(request.form));
    platform::log::line(QStringLiteral("post url:") + request.path);

    request.write = true;
    // It is set before the send and cleared in both callbacks. updatePayButton disables the button
    // in between.
    m_requesting = true;
    updatePayButton();
    QPointer<TgPayVC> self(this);
    portal::send(
        request, this,
        [self, checkId = m_checkId, protitle = m_protitle, again](const QJsonValue& reply) {
            // The flag is cleared before the reply is handled and the button refreshed afterwards,
            // each only when the screen still exists.
            if (self)
                self->m_requesting = false;
            handlePayReply(self, checkId, protitle, reply, again);
            if (self)
                self->updatePayButton();
        },
        [self](const portal::Failure& failure) {
            if (self) {
                self->m_requesting = false;
                self->updatePayButton();
            }
            ProgressHud::showError(failures::messageOrFallback(failure, failures::kNoData));
        });
}

void TgPayVC::handlePayReply(const QPointer<TgPayVC>& self, const QString& checkId, const QString& protitle,
                             const QJsonValue& reply, bool again) {
    platform::log::line(QStringLiteral("return json_pay: ") + platform::log::describe(reply));
    const QJsonValue payload = portal::groupbuy::data(reply);
    const QString credityes = json::text(json::member(payload, QLatin1StringView("credityes")));
    // Success with credityes "0" means online payment. For example, a success with credityes "1"
    // skips this and reaches the balance branch, while a success with credityes missing falls
    // through to the failure message.
    if (portal::groupbuy::isSuccess(reply) && credityes == QLatin1String("0")) {
        if (self) {
            self->payOnline(payload, again);
        } else {
            // The member asked to pay: the hand-off goes on without the screen.
            handOff(checkId, protitle, onlineFee(payload), onlineTradeNo(payload), again);
        }
        return;
    }
    // Paid from the balance only when the server says so plainly.
    if (portal::groupbuy::isSuccess(reply) && !credityes.isEmpty()) {
        ProgressHud::showSuccess(kBalancePaid);
        // Without the screen there is nothing to pop, and only the success message is shown.
        platform::NavigationController* stack = self ? self->navigationController() : nullptr;
        if (stack)
            stack->popToRoot(true);
        return;
    }
    const QString message = portal::groupbuy::failureMessage(reply);
    ProgressHud::showError(failures::textOr(message, failures::kNoData));
}

void TgPayVC::payOnline(const QJsonValue& payload, bool again) {
    // These are stored so clickBuyPay can later hand off the same amount and trade number. Both
    // stay empty until a payment reply asks for online payment.
    m_payOrigin = onlineFee(payload);
    m_payId = onlineTradeNo(payload);
    handOff(m_checkId, m_protitle, m_payOrigin, m_payId, again);
}

void TgPayVC::clickBuyPay() {
    if (m_requesting)
        return;
    handOff(m_checkId, m_protitle, m_payOrigin, m_payId);
}

void TgPayVC::handOff(const QString& checkId, const QString& protitle, const QString& payOrigin, const QString& payId,
                      bool again) {
    const Config& config = Config::instance();
    // The amount and trade number are both checked before anything is signed. A rejection logs
    // both values and shows kBadOrder.
    if (!payment::totalFee(QJsonValue(payOrigin)) || !payment::isUsableTradeNo(payId)) {
        platform::log::line(
            QStringLiteral("payment refused: amount \"%1\", trade number \"%2\"").arg(payOrigin, payId));
        ProgressHud::showError(kBadOrder);
        return;
    }
    payment::Order order;
    order.partner = config.paymentPartner;
    // An empty seller falls back to the partner id.
    order.seller = config.paymentSeller.isEmpty() ? config.paymentPartner : config.paymentSeller;
    order.tradeNo = payId;
    order.subject = payment::quoteFree(protitle);
    order.body = order.subject;
    order.totalFee = payOrigin;
    order.notifyUrl = portal::endpoint::payNotifyUrl();
    const QString spec = order.spec();
    platform::log::line(QStringLiteral("orderSpec = ") + spec);

    const std::optional<QString> orderString =
        config.paymentPartner.isEmpty() ? std::nullopt : payment::orderString(spec, config.paymentPrivateKey);
    if (!orderString) {
        platform::log::line(QStringLiteral("payment: the partner id or key is missing or cannot sign"));
        ProgressHud::showError(kNoSigningKey);
        return;
    }
    platform::log::line(QStringLiteral("orderString = ") + *orderString);

    // These four values are what payAgain later reads back, through pendingOrder, to resend the
    // same order.
    const payment::PendingPayments::Handed handed{checkId, payId, order.totalFee, order.subject};
    // again lets PendingPayments take this order over an earlier pending hand-off. Only
    // NotInstalled reaches the alert below, and every other result returns here.
    switch (payment::PendingPayments::shared().handOff(handed, *orderString, again)) {
    case payment::PendingPayments::HandOff::HandedOver:
        return;
    case payment::PendingPayments::HandOff::AlreadyPending:
        ProgressHud::showError(kAlreadyPaying);
        return;
    case payment::PendingPayments::HandOff::AlreadyPaid:
        ProgressHud::showError(kAlreadyPaid);
        return;
    case payment::PendingPayments::HandOff::NotInstalled:
        break;
    }
    auto* alert = new platform::AlertView(QStringLiteral("提示"), kMissingClientMessage);
    alert->setTag(kMissingClientTag);
    // The button callback gets a guarded pointer, so it receives null if the alert no longer
    // exists.
    QPointer<platform::AlertView> shown(alert);
    alert->addButton(QStringLiteral("确定"), platform::AlertView::Role::Cancel,
                     [shown] { alertViewClickedButtonAtIndex(shown, 0); });
    alert->show();
}

void TgPayVC::alertViewClickedButtonAtIndex(platform::AlertView* alert, int) {
    // The tag check keeps any other alert routed here from opening the store page.
    if (alert && alert->tag() == kMissingClientTag)
        platform::UrlOpener::shared().openUrl(clientStorePage());
}
