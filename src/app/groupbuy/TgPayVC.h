#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QUrl>

#include "platform/screens/Screen.h"

class QLabel;

namespace platform {
class AlertView;
}
namespace tg {
class ImageButton;
}

// The payment of a placed order: the server's summary of it, and payment on request, from the balance
// when it covers the order, otherwise through the payment client with an order signed on the device.
class TgPayVC : public platform::Screen {
    Q_OBJECT
public:
    // The alert that offers the payment client's store page.
    static constexpr int kMissingClientTag = 123;
    static inline const QString kMissingClientMessage = QStringLiteral("您还没有安装支付宝快捷支付，请先安装。");
    static inline const QString kBalancePaid = QStringLiteral("支付成功,请查收短信或到团购订单中查看");
    // The order the server sent cannot be put to the payment client.
    static inline const QString kBadOrder = QStringLiteral("订单信息有误,无法支付");
    // The partner's key or id is missing or cannot sign.
    static inline const QString kNoSigningKey = QStringLiteral("支付签名失败,请联系客服");
    // An order the payment client has already and has not answered for: a tap asks whether to pay it again.
    static inline const QString kAlreadyPaying = QStringLiteral("该订单正在支付中");
    static inline const QString kPayAgainQuestion = QStringLiteral("该订单正在支付中,是否重新支付?");
    static inline const QString kPayAgain = QStringLiteral("重新支付");
    // A tap for an order a verified return said was paid.
    static inline const QString kAlreadyPaid = QStringLiteral("该订单已支付");
    // The payment client's page in the store.
    static QUrl clientStorePage();

    explicit TgPayVC(QWidget* parent = nullptr);
    ~TgPayVC() override;

    // Inputs (texts), set by the order form before the push.
    void setCheck_id(const QString& id) { m_checkId = id; }
    void setTid(const QString& tid) { m_tid = tid; }
    void setProtitle(const QString& title) { m_protitle = title; }
    void setPrice(const QString& price) { m_price = price; }
    void setNum(const QString& num) { m_num = num; }
    void setAllprice(const QString& allprice) { m_allprice = allprice; }

    QString check_id() const { return m_checkId; }
    QString tid() const { return m_tid; }
    QString protitle() const { return m_protitle; }
    QString price() const { return m_price; }
    QString num() const { return m_num; }
    QString allprice() const { return m_allprice; }

    // What the payment reply asked for online.
    QString pay_origin() const { return m_payOrigin; }
    QString payid() const { return m_payId; }

    // Paying: a payment request is under way (the pay button is disabled meanwhile), or the order is with
    // the payment client and has not come back, on whatever screen it was handed off (a tap asks whether
    // to pay it again).
    bool isPaying() const;

    void viewDidLoad() override;

    // The order check: the server's summary.
    void loadBuyInfo();
    // The pay button: the payment request; for an order with the payment client, the question whether to
    // pay it again; for a paid one, that it is paid.
    void clickBuyBtn();
    // Builds, signs and hands over the payment order for pay_origin and payid.
    void clickBuyPay();
    // The missing-client alert's button.
    static void alertViewClickedButtonAtIndex(platform::AlertView* alert, int index);

private:
    void buildForm();
    void showCheck(const QJsonValue& reply);
    // The payment request; `again` hands its order off even when an earlier hand-off is pending.
    void requestPayment(bool again);
    // Runs on when the screen went before the reply.
    static void handlePayReply(const QPointer<TgPayVC>& self, const QString& checkId, const QString& protitle,
                               const QJsonValue& reply, bool again);
    // Signs the order and hands it to the payment client; needs no screen.
    static void handOff(const QString& checkId, const QString& protitle, const QString& payOrigin, const QString& payId,
                        bool again = false);
    // The member chose to pay again the order with the payment client: the same order, under the same trade
    // number, goes to the payment client again.
    static void payAgain(const QPointer<TgPayVC>& self, const QString& checkId);
    void payOnline(const QJsonValue& payload, bool again);
    void updatePayButton();

    QString m_checkId;
    QString m_tid;
    QString m_protitle;
    QString m_price;
    QString m_num;
    QString m_allprice;
    QString m_payOrigin;
    QString m_payId;
    bool m_requesting = false;

    QLabel* m_proinfo = nullptr;
    QLabel* m_userprice = nullptr;
    QLabel* m_payprice = nullptr;
    QLabel* m_buyinfo = nullptr;
    tg::ImageButton* m_payButton = nullptr;
};
