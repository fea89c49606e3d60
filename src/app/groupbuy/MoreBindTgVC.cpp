/*
 * Builds a form for binding a group-buy account and submits it to the group-buy server.
 * viewDidLoad lays out the two fields and the button, then wires the fields' return, begin and end
 * callbacks to this screen and to a ContentLift that moves the form above the keyboard.
 * buttonPressed checks the forum login and the fields, then sends the request. While it is under
 * way, m_binding and the disabled button block a second send. The static handleReply stores the
 * result in the user defaults even when the screen is already gone.
 */
#include "app/groupbuy/MoreBindTgVC.h"

#include <QLabel>
#include <QMouseEvent>

#include "app/groupbuy/TgDetailCell.h"
#include "common/FailureDisplay.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "core/StoredKeys.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/Labels.h"
#include "platform/views/StretchedImageView.h"

namespace json = platform::json;
using platform::ProgressHud;
using platform::TextField;

namespace {

// These caps are passed to the image button as the edges kept unstretched.
const platform::EdgeInsets kButtonCaps{0, 10, 0, 10};
// The field and the room under it stay above the keyboard.
constexpr int kLiftMargin = 32;

// Each field is placed 2 px below its background's top and 6 px in from its left edge, so the
// background frames it.
void addInputBackground(QWidget* parent, int y) {
    auto* background = new platform::StretchedImageView(QStringLiteral("input_bg_w.png"), {}, parent);
    background->setGeometry(22, y, 276, 39);
    background->setFallbackColor(Qt::white);
}

// The tag is what textFieldShouldReturn reads: 0 is the user name field, and any other tag
// submits.
TextField* makeField(QWidget* parent, const QString& name, int y, const QString& placeholder, int tag) {
    auto* field = new TextField(parent);
    field->setObjectName(name);
    field->setGeometry(28, y, 248, 37);
    field->setFrame(false);
    field->setBackgroundImage(QString());
    field->setPlaceholderText(placeholder);
    field->setClearButtonWhileEditing(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setTag(tag);
    return field;
}

} // namespace

MoreBindTgVC::MoreBindTgVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MoreBindTgVC"));
    tg::setScreenBackground(this);
}

MoreBindTgVC::~MoreBindTgVC() = default;

// The form is a fixed 320 by 480 with rows 52 px apart (20, 72, 124). The third background lies
// under the button.
void MoreBindTgVC::viewDidLoad() {
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("bindForm"));
    m_content->setGeometry(0, 0, 320, 480);

    addInputBackground(m_content, 20);
    m_username = makeField(m_content, QStringLiteral("username"), 22, QStringLiteral("团购用户名"), 0);
    m_username->setReturnKeyType(TextField::ReturnKey::Next);
    m_username->setKeyboardType(TextField::Keyboard::Default);

    addInputBackground(m_content, 72);
    m_password = makeField(m_content, QStringLiteral("password"), 74, QStringLiteral("团购密码"), 1);
    m_password->setKeyboardType(TextField::Keyboard::Ascii);
    m_password->setSecureTextEntry(true);

    addInputBackground(m_content, 124);
    auto* button =
        new tg::ImageButton(QStringLiteral("登录并绑定"), QStringLiteral("btn_bg_o.png"), kButtonCaps, m_content);
    button->setObjectName(QStringLiteral("loginButton"));
    button->setTag(3);
    button->setGeometry(22, 124, 276, 39);
    connect(button, &QPushButton::clicked, this, &MoreBindTgVC::buttonPressed);
    m_loginButton = button;

    QLabel* note = platform::makeLabel(m_content, QStringLiteral("bindNote"), platform::systemFont(14),
                                       palette().color(QPalette::PlaceholderText));
    note->setGeometry(22, 166, 276, 29);
    note->setText(QStringLiteral("注:新注册会员的团购帐号与论坛帐号相同"));

    // The lift must exist before the field callbacks, since textFieldDidBeginEditing uses it
    // without a null check.
    m_lift = new tg::ContentLift(m_content, kLiftMargin);
    for (TextField* field : {m_username, m_password}) {
        field->onShouldReturn = [this](TextField* f) { return textFieldShouldReturn(f); };
        field->onDidBeginEditing = [this](TextField* f) { textFieldDidBeginEditing(f); };
        field->onDidEndEditing = [this](TextField*) {
            // Back down once neither field is edited.
            if (!m_username->isEditing() && !m_password->isEditing())
                m_lift->lower();
        };
    }
    m_username->becomeFirstResponder();
}

// The field gives up focus first, so a submit from the password field also puts the keyboard away
// before the request goes out.
bool MoreBindTgVC::textFieldShouldReturn(TextField* field) {
    field->resignFirstResponder();
    if (field->tag() == 0) {
        m_password->becomeFirstResponder();
        return false;
    }
    buttonPressed();
    return true;
}

// This uses the same margin as the screen's own lift, so it gives the value raiseFor would apply.
int MoreBindTgVC::keyboardLift(int fieldY, int viewHeight) {
    return tg::ContentLift::liftFor(fieldY, kLiftMargin, viewHeight);
}

// The lift reads 0 before viewDidLoad has created it.
int MoreBindTgVC::currentLift() const {
    return m_lift ? m_lift->lift() : 0;
}

void MoreBindTgVC::textFieldDidBeginEditing(TextField* field) {
    m_lift->raiseFor(field, height());
}

void MoreBindTgVC::resignTextField() {
    for (TextField* field : {m_username, m_password}) {
        if (field)
            field->resignFirstResponder();
    }
}

void MoreBindTgVC::mousePressEvent(QMouseEvent* event) {
    // A touch on the background puts the keyboard away.
    resignTextField();
    Screen::mousePressEvent(event);
}

// An empty m_username means the view is not loaded yet. The checks run in order, and only the
// first failing one shows its message: login, then user name, then password.
void MoreBindTgVC::buttonPressed() {
    if (m_binding || !m_username)
        return;
    const BaseAccount account = BaseAccount::getInstance();
    if (account.username().isEmpty() || account.usertoken().isEmpty()) {
        ProgressHud::showError(kNotLoggedIn);
        return;
    }
    if (m_username->text().isEmpty()) {
        ProgressHud::showError(kNoUserName);
        return;
    }
    if (m_password->text().isEmpty()) {
        ProgressHud::showError(kNoPassword);
        return;
    }

    // The form carries the forum login, the typed credentials and the client parameters, sent to
    // bindaccount.php with type 1.
    portal::Request request;
    request.server = portal::Server::GroupBuy;
    request.path = portal::endpoint::groupBuy(QStringLiteral("bindaccount.php"),
                                              portal::Query().add(QStringLiteral("type"), qint64(1)));
    request.preferCache = true;
    request.form = portal::RequestForm()
                       .addMLoginParams(account)
                       .set(QStringLiteral("tusername"), m_username->text())
                       .set(QStringLiteral("tpassword"), m_password->text())
                       .addClientParams()
                       .fields();
    request.write = true;
    // One tap, one binding.
    m_binding = true;
    m_loginButton->setEnabled(false);
    // Both callbacks hold only a guarded pointer and restore the button only while the screen
    // still exists.
    QPointer<MoreBindTgVC> self(this);
    portal::sendWithHud(
        request, this,
        [self](const QJsonValue& reply) {
            if (self) {
                self->m_binding = false;
                self->m_loginButton->setEnabled(true);
            }
            // This runs even when self is null, so a binding that succeeds after the user left is
            // still stored.
            handleReply(self, reply);
        },
        [self](const portal::Failure& failure) {
            if (self) {
                self->m_binding = false;
                self->m_loginButton->setEnabled(true);
            }
            platform::log::line(
                QStringLiteral("return json: %1 %2").arg(failure.response.statusCode).arg(failure.error.message));
            ProgressHud::showError(kNetworkFailure);
        });
}

// A binding counts only when the reply's error is at most 0 and the payload's uid is above 0. For
// example, error 0 with uid 12 succeeds, while error 1 with uid 12 is refused. The server's msg is
// shown when present, otherwise kRefused or kBound.
void MoreBindTgVC::handleReply(const QPointer<MoreBindTgVC>& self, const QJsonValue& reply) {
    platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
    const QJsonValue payload = portal::groupbuy::data(reply);
    const bool bound = json::integer(json::member(reply, QLatin1StringView("error"))) <= 0 &&
                       json::integer(json::member(payload, QLatin1StringView("uid"))) > 0;
    const QString message = json::text(json::member(payload, QLatin1StringView("msg")));
    if (!bound) {
        // A refusal looks like one; the fields stay as typed.
        ProgressHud::showError(failures::textOr(message, kRefused));
        return;
    }
    ProgressHud::showSuccess(failures::textOr(message, kBound));
    // Each value as the reply gives it, text or number; a missing one removes its key.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setObject(storedkeys::kTgBindUserId, json::member(payload, QLatin1StringView("uid")).toVariant());
    defaults.setObject(storedkeys::kTgBindUserName, json::member(payload, QLatin1StringView("username")).toVariant());
    defaults.setObject(storedkeys::kTgBindUserMobile, json::member(payload, QLatin1StringView("mobile")).toVariant());
    // A binding screen the user already left takes no other screen with it.
    platform::NavigationController* stack = self ? self->navigationController() : nullptr;
    // The screen pops only when it is still on top, so a screen the user opened since stays.
    if (stack && stack->topViewController() == self)
        stack->pop(true);
}
