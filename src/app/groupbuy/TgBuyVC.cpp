/*
 * The order form's screen. viewDidLoad() builds the labels, fields and buttons, then shows the
 * amounts, which are recomputed from the unit price in cents times m_num whenever the quantity
 * changes. The order button checks that a phone number is given and that a user is logged in. It
 * then posts the order and keeps itself disabled until the server answers. The reply is handled
 * through a guarded pointer, so it is still processed after the screen is gone. On success it
 * opens the payment screen; on a binding refusal it opens the binding screen.
 */
#include "app/groupbuy/TgBuyVC.h"

#include <QLabel>
#include <QMouseEvent>
#include <cmath>
#include <limits>

#include "app/groupbuy/MoreBindTgVC.h"
#include "app/groupbuy/TgDetailCell.h"
#include "app/groupbuy/TgPayVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/BaseAccount.h"
#include "core/Money.h"
#include "core/Request.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/views/Labels.h"
#include "platform/views/StretchedImageView.h"

namespace json = platform::json;
using platform::ProgressHud;
using platform::TextField;

namespace {

// Stretch insets for the card background picture and for the button pictures.
const platform::EdgeInsets kBackgroundCaps{10, 0, 3, 0};
const platform::EdgeInsets kButtonCaps{20, 15, 25, 15};
// The field and the room under it stay above the keyboard.
constexpr int kLiftMargin = 100;

const QColor kGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

// Each field is 280 wide and 37 high at x 20; `tag` is 0 for the phone field and 1 for the remark.
TextField* makeField(QWidget* parent, const QString& name, int y, const QString& placeholder, int tag,
                     TextField::ReturnKey returnKey) {
    auto* field = new TextField(parent);
    field->setObjectName(name);
    field->setGeometry(20, y, 280, 37);
    field->setFrame(false);
    field->setBackgroundImage(QString());
    field->setPlaceholderText(placeholder);
    field->setReturnKeyType(returnKey);
    field->setKeyboardType(TextField::Keyboard::Default);
    field->setClearButtonWhileEditing(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setTag(tag);
    return field;
}

} // namespace

TgBuyVC::TgBuyVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgBuyVC"));
    tg::setScreenBackground(this);
}

TgBuyVC::~TgBuyVC() = default;

void TgBuyVC::setPrice(double price) {
    // Rounds to the nearest cent: 19.99 becomes 1999 even though 19.99 * 100 is not exact in
    // binary. NaN or infinity gives 0.
    m_priceCents = std::isfinite(price) ? std::llround(price * 100.0) : 0;
}

void TgBuyVC::viewDidLoad() {
    // The quantity starts at 1 each time the view loads, before any label shows it.
    m_num = 1;
    buildForm();
    // Must follow buildForm(): showAmounts() writes into the labels built there.
    showAmounts();
}

void TgBuyVC::buildForm() {
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("orderForm"));
    m_container->setGeometry(0, 0, 320, 346);

    auto* background = new platform::StretchedImageView(QStringLiteral("table_bg_w.png"), kBackgroundCaps, m_container);
    background->setGeometry(0, 0, 320, 346);
    background->setFallbackColor(Qt::white);

    QLabel* title = platform::makeLabel(m_container, QStringLiteral("protitle"), platform::systemFont(12));
    title->setGeometry(20, 20, 280, 40);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Long titles end with an ellipsis inside the two lines that fit.
    title->setText(title->fontMetrics().elidedText(m_protitle, Qt::ElideRight, 280 * 2 - 20));
    tg::addLine(m_container, 70);

    m_unitprice = platform::makeLabel(m_container, QStringLiteral("unitprice"), platform::systemFont(14), kGrey);
    m_unitprice->setGeometry(20, 87, 160, 24);
    QLabel* caption = platform::makeLabel(m_container, QStringLiteral("numCaption"), platform::systemFont(14), kGrey);
    caption->setGeometry(120, 87, 60, 24);
    caption->setText(QStringLiteral("数量"));

    auto* minus = new tg::ImageButton(QStringLiteral("-"), QStringLiteral("btn_bg_g.png"), kButtonCaps, m_container);
    minus->setObjectName(QStringLiteral("minusButton"));
    minus->setTag(kMinusTag);
    minus->setGeometry(164, 81, 40, 35);
    m_numtext = platform::makeLabel(m_container, QStringLiteral("numtext"), platform::systemFont(14), kGrey);
    m_numtext->setGeometry(200, 87, 60, 24);
    m_numtext->setAlignment(Qt::AlignCenter);
    auto* plus = new tg::ImageButton(QStringLiteral("+"), QStringLiteral("btn_bg_g.png"), kButtonCaps, m_container);
    plus->setObjectName(QStringLiteral("plusButton"));
    plus->setTag(kPlusTag);
    plus->setGeometry(260, 81, 40, 35);
    for (tg::ImageButton* button : {minus, plus})
        connect(button, &QPushButton::clicked, this, [this, button] { clickBuyNumBtn(button->tag()); });
    tg::addLine(m_container, 126);

    m_totalprice = platform::makeLabel(m_container, QStringLiteral("totalprice"), platform::systemFont(14), kGrey);
    m_totalprice->setGeometry(20, 137, 280, 24);
    m_payprice = platform::makeLabel(m_container, QStringLiteral("payprice"), platform::systemFont(14), kGrey);
    // Total and payment amount share one frame. One is left-aligned and the other right-aligned,
    // so they read as a single line.
    m_payprice->setGeometry(20, 137, 280, 24);
    m_payprice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tg::addLine(m_container, 171);

    m_phonetext = makeField(m_container, QStringLiteral("phonetext"), 182,
                            QStringLiteral("请填写手机号码(可为朋友代买)"), 0, TextField::ReturnKey::Next);
    tg::addLine(m_container, 229);
    m_buynotice = makeField(m_container, QStringLiteral("buynotice"), 240, QStringLiteral("订单附言"), 1,
                            TextField::ReturnKey::Done);
    // The lift moves the whole form container. It uses a 100-point margin, the same one
    // keyboardLift() uses.
    m_lift = new tg::ContentLift(m_container, kLiftMargin);
    for (TextField* field : {m_phonetext, m_buynotice}) {
        // field->y() is relative to the container, while the height is the screen's. Both go into
        // ContentLift::liftFor().
        field->onDidBeginEditing = [this](TextField* f) { m_lift->raiseFor(f, height()); };
        field->onDidEndEditing = [this](TextField*) { m_lift->lower(); };
    }
    m_phonetext->onShouldReturn = [this](TextField*) {
        // The Next key on the phone field moves typing on to the remark field.
        m_buynotice->becomeFirstResponder();
        return false;
    };
    m_buynotice->onShouldReturn = [this](TextField*) {
        // Done on the remark field puts the keyboard away for both fields.
        resignTextField();
        return true;
    };

    m_orderButton =
        new tg::ImageButton(QStringLiteral("确认无误,购买"), QStringLiteral("btn_bg_o.png"), kButtonCaps, m_container);
    m_orderButton->setObjectName(QStringLiteral("orderButton"));
    m_orderButton->setGeometry(20, 287, 280, 40);
    connect(m_orderButton, &QPushButton::clicked, this, &TgBuyVC::clickBuyBtn);
}

qint64 TgBuyVC::totalCents() const {
    qint64 total = 0;
    // A price too large to multiply stays at the largest amount rather than wrapping round.
    if (__builtin_mul_overflow(m_priceCents, static_cast<qint64>(m_num), &total))
        return m_priceCents < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    // For example, a unit price of 1999 cents with a quantity of 3 gives 5997.
    return total;
}

void TgBuyVC::showAmounts() {
    // Prices can be set before the view loads; until the labels exist there is nothing to update.
    if (!m_numtext)
        return;
    const qint64 total = totalCents();
    // money::format turns cents into the displayed amount for both the unit price and the total.
    m_unitprice->setText(QStringLiteral("单价:") + money::format(m_priceCents));
    m_numtext->setText(QString::number(m_num));
    m_totalprice->setText(QStringLiteral("总价:%1元").arg(money::format(total)));
    m_payprice->setText(QStringLiteral("支付金额:%1元").arg(money::format(total)));
}

void TgBuyVC::clickBuyNumBtn(int tag) {
    if (tag == kMinusTag)
        m_num = qMax(1, m_num - 1);
    else if (m_num < std::numeric_limits<int>::max())
        ++m_num;
    showAmounts();
}

int TgBuyVC::keyboardLift(int fieldY, int viewHeight) {
    // With the 216 keyboard and the 100 margin, a field at y 240 on a view 416 high lifts by (240
    // + 100) - (416 - 216) = 140.
    return tg::ContentLift::liftFor(fieldY, kLiftMargin, viewHeight);
}

int TgBuyVC::currentLift() const {
    // 0 until buildForm() has created the lift.
    return m_lift ? m_lift->lift() : 0;
}

void TgBuyVC::resignTextField() {
    for (TextField* field : {m_phonetext, m_buynotice}) {
        // The fields are null before the form is built.
        if (field)
            field->resignFirstResponder();
    }
}

void TgBuyVC::mousePressEvent(QMouseEvent* event) {
    // A touch on the background puts the keyboard away.
    resignTextField();
    // Resigning comes before the base handling, so the keyboard goes whatever the base class does
    // with the press.
    Screen::mousePressEvent(event);
}

// The checks run in order: an order already in flight, a form not yet built, an empty phone
// number, and no login token. Only a form that passes all four is sent. Only emptiness of the
// phone number is checked here.
void TgBuyVC::clickBuyBtn() {
    if (m_ordering || !m_phonetext)
        return;
    if (m_phonetext->text().isEmpty()) {
        ProgressHud::showError(QStringLiteral("请填写11位手机号码"));
        return;
    }
    if (BaseAccount::getInstance().usertoken().isEmpty()) {
        ProgressHud::showError(QStringLiteral("请登录后购买"));
        // After a successful login, the user taps the button again; showDidContainer() does not
        // resend.
        m_login = BaseAccontContainer::present(this, &TgBuyVC::showDidContainer, &TgBuyVC::showCancelContainer);
        return;
    }
    sendOrder();
}

void TgBuyVC::sendOrder() {
    // The account is read once, and the same snapshot supplies the login parameters.
    const BaseAccount account = BaseAccount::getInstance();
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path =
        portal::endpoint::groupBuy(QStringLiteral("app_buy.php"), portal::Query().add(QStringLiteral("id"), m_tid));
    request.form = portal::RequestForm()
                       .set(QStringLiteral("id"), m_tid)
                       .set(QStringLiteral("mobile"), m_phonetext->text())
                       .set(QStringLiteral("remark"), m_buynotice->text())
                       .set(QStringLiteral("quantity"), m_numtext->text())
                       .addMLoginParams(account)
                       .addClientParams()
                       .fields();
    platform::log::line(QStringLiteral("post url:") + request.path);

    request.write = true;
    // One tap, one order: the button waits for the reply.
    m_ordering = true;
    m_orderButton->setEnabled(false);
    // Only a guarded pointer enters the callbacks, so a reply after the screen is destroyed does
    // not touch it.
    QPointer<TgBuyVC> self(this);
    portal::sendWithHud(
        request, this,
        [self](const QJsonValue& reply) {
            if (self)
                self->finishOrder();
            // Runs even when self is null, so the HUD still gets its message or is dismissed.
            handleOrderReply(self, reply);
        },
        [self](const portal::Failure& failure) {
            if (self)
                self->finishOrder();
            // A transport failure shows its own message, or the no-data text when it has none.
            ProgressHud::showError(failures::messageOrFallback(failure, failures::kNoData));
        });
}

void TgBuyVC::finishOrder() {
    // Re-enables ordering; it is called from both the reply and the failure path.
    m_ordering = false;
    if (m_orderButton)
        m_orderButton->setEnabled(true);
}

void TgBuyVC::handleOrderReply(const QPointer<TgBuyVC>& self, const QJsonValue& reply) {
    platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
    const QString error = portal::groupbuy::error(reply);
    // "1" is a refusal. A binding request opens the binding screen, a blank message only clears
    // the HUD, and any other text is shown.
    if (error == QLatin1String("1")) {
        const QString message = portal::groupbuy::failureMessage(reply);
        if (message == kBindingMessage) {
            ProgressHud::showError(QStringLiteral("请绑定团购帐号后购买"));
            if (self)
                self->openBinding();
        } else if (message.trimmed().isEmpty()) {
            ProgressHud::dismiss();
        } else {
            ProgressHud::showError(message);
        }
        return;
    }
    // A code other than "0" or "1" just clears the HUD.
    if (error != QLatin1String("0")) {
        ProgressHud::dismiss();
        return;
    }
    // The order number is read from data.order_id, as text.
    const QString orderId = json::text(json::path(reply, QLatin1String("data.order_id")));
    if (orderId.isEmpty()) {
        // An order without its number cannot be paid.
        ProgressHud::showError(failures::kNoData);
        return;
    }
    ProgressHud::dismiss();
    // The order is kept on the server; it is paid from its screen.
    if (self)
        self->openPayment(orderId);
}

void TgBuyVC::openBinding() {
    auto* bind = new MoreBindTgVC;
    bind->setTitle(QStringLiteral("绑定团购帐号"));
    navigation::push(this, bind, navigation::BackItem::None, true);
}

void TgBuyVC::openPayment(const QString& orderId) {
    // The payment screen gets strings. The unit price and total are formatted from cents, and the
    // total is computed again at this point.
    auto* pay = new TgPayVC;
    pay->setCheck_id(orderId);
    pay->setTid(m_tid);
    pay->setProtitle(m_protitle);
    pay->setPrice(money::format(m_priceCents));
    pay->setNum(QString::number(m_num));
    pay->setAllprice(money::format(totalCents()));
    // The payment screen keeps the tab bar shown.
    navigation::push(this, pay, navigation::BackItem::None, false);
}

void TgBuyVC::showDidContainer() {
    platform::log::line(QStringLiteral("ok,login ok"));
    // Closes the login container that clickBuyBtn() presented and confirms the login; the order
    // itself is not sent.
    dismissModal(true);
    ProgressHud::showSuccess(QStringLiteral("登陆成功"));
}

void TgBuyVC::showCancelContainer() {
    // A cancelled login closes the container and clears the error HUD that asked for it.
    dismissModal(true);
    ProgressHud::dismiss();
}
