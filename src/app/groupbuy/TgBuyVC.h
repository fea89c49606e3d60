#pragma once

#include <QPointer>

#include "app/account/BaseAccontContainer.h"
#include "platform/screens/Screen.h"

class QLabel;

namespace platform {
class TextField;
}
namespace tg {
class ContentLift;
class ImageButton;
} // namespace tg

// The order form: a logged-in user picks a quantity, gives a mobile number and a remark, and places
// the order. Money is kept in cents so the total is exact.
class TgBuyVC : public platform::Screen {
    Q_OBJECT
public:
    static constexpr int kMinusTag = 389;
    static constexpr int kPlusTag = 390;
    // The server's refusal that asks for a bound group-buy account first.
    static inline const QString kBindingMessage = QStringLiteral("请在\"更多\"栏目里绑定团购帐号");

    explicit TgBuyVC(QWidget* parent = nullptr);
    ~TgBuyVC() override;

    // Inputs, set before the push.
    void setTid(const QString& tid) { m_tid = tid; }
    // The unit price; a double is rounded to whole cents.
    void setPrice(double price);
    void setPriceCents(qint64 cents) { m_priceCents = cents; }
    void setMax_number(int number) { m_maxNumber = number; }
    void setMin_number(int number) { m_minNumber = number; }
    void setProtitle(const QString& title) { m_protitle = title; }

    QString tid() const { return m_tid; }
    qint64 priceCents() const { return m_priceCents; }
    int max_number() const { return m_maxNumber; }
    int min_number() const { return m_minNumber; }
    QString protitle() const { return m_protitle; }
    int num() const { return m_num; }
    // Unit price times quantity.
    qint64 totalCents() const;
    // True while an order is on its way: the order button is disabled then.
    bool isOrdering() const { return m_ordering; }

    void viewDidLoad() override;

    // "-" (tag 389) takes one off, never below 1; any other tag adds one.
    void clickBuyNumBtn(int tag);
    // Checks the form and sends the order.
    void clickBuyBtn();
    // Ends editing of both text fields.
    void resignTextField();

    // The login container's two outcomes.
    void showDidContainer();
    void showCancelContainer();

    // How far the view moves up while a field at `fieldY` is edited on a view `viewHeight` high, so the
    // field stays above the keyboard (216).
    static int keyboardLift(int fieldY, int viewHeight);
    // The lift the view is at, or moving to.
    int currentLift() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildForm();
    void showAmounts();
    void sendOrder();
    void finishOrder();
    // Runs on when the screen went before the reply.
    static void handleOrderReply(const QPointer<TgBuyVC>& self, const QJsonValue& reply);
    void openBinding();
    void openPayment(const QString& orderId);

    QString m_tid;
    qint64 m_priceCents = 0;
    int m_maxNumber = 0;
    int m_minNumber = 0;
    QString m_protitle;
    int m_num = 1;
    bool m_ordering = false;

    QWidget* m_container = nullptr;
    QLabel* m_numtext = nullptr;
    QLabel* m_totalprice = nullptr;
    QLabel* m_payprice = nullptr;
    QLabel* m_unitprice = nullptr;
    platform::TextField* m_phonetext = nullptr;
    platform::TextField* m_buynotice = nullptr;
    tg::ImageButton* m_orderButton = nullptr;
    tg::ContentLift* m_lift = nullptr;
    QPointer<BaseAccontContainer> m_login;
};
