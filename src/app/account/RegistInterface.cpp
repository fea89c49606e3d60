/*
 * Runs the registration form. The constructor builds four fields through addField, the terms check
 * box, the terms, register, login and close buttons, and an animation of the screen's own
 * position. buttonPressed checks the form and calls sendRegister. The reply's status either picks
 * a refusal text or starts a session with the new login, and then doRegOK emits registered() if
 * the screen still exists. Pressing return in a field moves the focus to the next field. Starting
 * to edit a field lifts the whole screen with m_lift, so the field sits above a keyboard taken to
 * be 216 px high. m_liftTarget holds where the screen is heading. The login and close buttons only
 * emit signals and leave the container to act on them.
 */
#include "app/account/RegistInterface.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>

#include "app/account/AccountViews.h"
#include "app/account/RegXYVC.h"
#include "common/FailureDisplay.h"
#include "core/Request.h"
#include "core/Session.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/Log.h"
#include "platform/views/StretchedImageView.h"

using accountviews::ImageButton;
using platform::ProgressHud;
using platform::TextField;

namespace {

// A fixed height, not one measured from the system keyboard.
constexpr int kKeyboardHeight = 216;
constexpr int kLiftMargin = 100;
constexpr int kLiftMs = 300;

// The refusal texts of the portal's registration statuses.
QString refusalText(qint64 status) {
    // Status 0 and any status not listed get the generic failure text. sendRegister passes 0 when
    // the session cannot start.
    switch (status) {
    case -1:
        return QStringLiteral("用户不合法");
    case -2:
        return QStringLiteral("包含不允许注册的词语");
    case -3:
        return QStringLiteral("用户名已经存在");
    case -4:
        return QStringLiteral("Email格式不正确");
    case -5:
        return QStringLiteral("此Email不允许注册");
    case -6:
        return QStringLiteral("该Email已经被注册");
    default:
        return QStringLiteral("注册失败");
    }
}

bool isMissingOrEmpty(const TextField* field) {
    // Only emptiness counts here: a field holding blanks passes, unlike the e-mail, which is
    // checked trimmed.
    return field->text().isEmpty();
}

} // namespace

RegistInterface::RegistInterface(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("RegistInterface"));
    // The terms start accepted, which matches the checked image that initInterface gives the check
    // box.
    m_agreenService = true;
    initInterface();
}

RegistInterface::~RegistInterface() = default;

// Each field lies inside its own frame image, placed 6 px right of the frame and 2 px down. With
// width 248 the field ends at 28 + 248 = 276, inside a frame that ends at 22 + 276 = 298.
TextField* RegistInterface::addField(int y, int width, const QString& placeholder, int tag, const QString& objectName) {
    auto* background = new platform::StretchedImageView(QStringLiteral("input_bg_w.png"), {}, this);
    background->setGeometry(22, y, 276, 39);
    auto* field = new TextField(this);
    field->setObjectName(objectName);
    field->setGeometry(28, y + 2, width, 37);
    // No fill of its own: the frame under it shows whole, as on the login screen.
    field->setBackgroundImage(QString());
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setReturnKeyType(TextField::ReturnKey::Next);
    field->setClearButtonWhileEditing(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The tag is what textFieldShouldReturn uses to decide which field takes the focus next.
    field->setTag(tag);
    // The callbacks capture this. The field is created with this screen as its parent, so it goes
    // away with the screen.
    field->onShouldReturn = [this](TextField* f) { return textFieldShouldReturn(f); };
    field->onDidBeginEditing = [this](TextField* f) { textFieldDidBeginEditing(f); };
    field->onDidEndEditing = [this](TextField* f) { textFieldDidEndEditing(f); };
    return field;
}

void RegistInterface::initInterface() {
    // Opaque, in the login screen's grey, so the login screen underneath does not show through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(222, 222, 222));
    setPalette(palette);

    auto* panel =
        new platform::StretchedImageView(QStringLiteral("account_bg_w.png"), platform::EdgeInsets{40, 0, 20, 0}, this);
    panel->setObjectName(QStringLiteral("accountBackground"));
    panel->setGeometry(0, 0, 320, 380);

    // The rows sit 52 px apart: y 28, 80, 132 and 184.
    m_nickname = addField(28, 248, QStringLiteral("用户名"), TagNickname, QStringLiteral("nicknameField"));
    m_password = addField(80, 248, QStringLiteral("用户密码"), TagPassword, QStringLiteral("passwordField"));
    m_password->setKeyboardType(TextField::Keyboard::Ascii);
    m_password->setSecureTextEntry(true);
    m_passwordre = addField(132, 248, QStringLiteral("重复输入密码"), TagPasswordRe, QStringLiteral("passwordreField"));
    m_passwordre->setKeyboardType(TextField::Keyboard::Ascii);
    m_passwordre->setSecureTextEntry(true);
    // As wide as the other fields, so it ends inside its frame.
    m_email = addField(184, 248, QStringLiteral("电子邮箱"), TagEmail, QStringLiteral("emailField"));
    m_email->setKeyboardType(TextField::Keyboard::Email);

    m_agreeButton = new ImageButton(QStringLiteral("同意服务协议"), this);
    m_agreeButton->setObjectName(QStringLiteral("agreeButton"));
    m_agreeButton->setGeometry(18, 234, 143, 26);
    m_agreeButton->setTitleColor(accountviews::lightGrey());
    m_agreeButton->setImage(QStringLiteral("btn_rempass_check.png"));
    connect(m_agreeButton, &QPushButton::clicked, this, [this] { agreenservice(); });

    m_viewreginfoButton = new ImageButton(QStringLiteral("查看协议"), this);
    m_viewreginfoButton->setObjectName(QStringLiteral("viewreginfoButton"));
    m_viewreginfoButton->setGeometry(200, 234, 98, 26);
    m_viewreginfoButton->setTitleColor(accountviews::lightGrey());
    connect(m_viewreginfoButton, &QPushButton::clicked, this, [this] { buttonPressed(TagViewTerms); });

    const platform::EdgeInsets buttonCaps{0, 10, 0, 10};
    m_registBtn = new ImageButton(QStringLiteral("注册"), this);
    m_registBtn->setObjectName(QStringLiteral("registBtn"));
    m_registBtn->setGeometry(22, 284, 126, 37);
    m_registBtn->setBackgroundImage(QStringLiteral("btn_bg_o.png"), buttonCaps);
    connect(m_registBtn, &QPushButton::clicked, this, [this] { buttonPressed(TagRegister); });

    m_loginButton = new ImageButton(QStringLiteral("登录"), this);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setGeometry(170, 284, 126, 37);
    m_loginButton->setBackgroundImage(QStringLiteral("btn_bg_g.png"), buttonCaps);
    connect(m_loginButton, &QPushButton::clicked, this, [this] { buttonPressed(TagLogin); });

    m_closeButton = new ImageButton(QString(), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(272, 8, 39, 38);
    m_closeButton->setImage(QStringLiteral("icon_close.png"));
    // The icon is drawn for the orange bar; this screen has none, so it shows in grey.
    m_closeButton->setImageTint(QColor(150, 150, 150));
    connect(m_closeButton, &QPushButton::clicked, this, [this] { buttonClose(); });

    // Animates this screen's own "pos" property. moveViewTo reuses this one animation for every
    // lift and return.
    m_lift = new QPropertyAnimation(this, "pos", this);
    m_lift->setDuration(kLiftMs);
}

void RegistInterface::agreenservice() {
    // The check box image follows the flag, and buttonPressed reads the flag before registering.
    m_agreenService = !m_agreenService;
    m_agreeButton->setImage(m_agreenService ? QStringLiteral("btn_rempass_check.png")
                                            : QStringLiteral("btn_rempass.png"));
    platform::log::line(m_agreenService ? QStringLiteral("yes") : QStringLiteral("no"));
}

void RegistInterface::buttonPressed(int tag) {
    platform::log::line(QStringLiteral("reg"));
    // The HUD is shown for every tag. Each branch that sends nothing must dismiss it; the register
    // path leaves it to the reply callbacks.
    ProgressHud::showFor(this);
    switch (tag) {
    case TagRegister: {
        QString failure;
        // The checks run in this order: terms, then password mismatch, then completeness. An empty
        // form reports it is incomplete, because two empty passwords match. A form with only the
        // first password filled in reports the mismatch first.
        if (!m_agreenService)
            failure = QStringLiteral("请勾选服务条款");
        else if (m_password->text() != m_passwordre->text())
            failure = QStringLiteral("两次输入的密码不一致");
        else if (isMissingOrEmpty(m_nickname) || isMissingOrEmpty(m_password) || isMissingOrEmpty(m_passwordre) ||
                 emailText().isEmpty())
            failure = QStringLiteral("注册资料填写不完整!");
        if (!failure.isEmpty()) {
            ProgressHud::dismiss();
            alert(failure);
            return;
        }
        sendRegister();
        return;
    }
    case TagLogin:
        ProgressHud::dismiss();
        // Editing ends before the container is asked to switch screens.
        resignFields();
        Q_EMIT loginRequested();
        return;
    case TagViewTerms: {
        ProgressHud::dismiss();
        // The terms screen is created without a parent and handed to presentModal.
        auto* terms = new RegXYVC;
        terms->setTitle(QStringLiteral("服务条款"));
        terms->setTypeid(2);
        presentModal(terms, true);
        return;
    }
    default:
        return;
    }
}

void RegistInterface::sendRegister() {
    portal::RequestForm form;
    form.set(QStringLiteral("username"), m_nickname->text());
    form.set(QStringLiteral("password"), m_password->text());
    form.set(QStringLiteral("email"), emailText());
    // The client parameters go in after the user's three fields.
    form.addClientParams();
    platform::log::line(QStringLiteral("dict:") + platform::log::describe(form.fields()));

    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("register"));
    request.form = form.fields();
    // A write: a reply that comes after the container closed still stores the new login.
    request.write = true;
    // The reply can arrive after this screen is gone, because the request is a write. The session
    // still starts; only the call to doRegOK needs the screen, so the QPointer guards it.
    const QPointer<RegistInterface> self(this);
    portal::send(
        request, this,
        [self, name = m_nickname->text()](const QJsonValue& reply) {
            platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
            const qint64 status = portal::plugin::statusValue(reply, true);
            // Any status below 1 is a refusal. For example, -3 gives the "user name exists" text
            // and 0 gives the generic one.
            if (status < 1) {
                ProgressHud::showError(refusalText(status));
                return;
            }
            // If the session cannot start from the reply's activities, the generic refusal text is
            // shown even though the portal accepted the registration.
            if (!Session::shared().startFromRegistration(portal::plugin::activities(reply), name)) {
                ProgressHud::showError(refusalText(0));
                return;
            }
            ProgressHud::showSuccess(QStringLiteral("注册成功"));
            if (self)
                self->doRegOK();
        },
        [](const portal::Failure& failure) {
            platform::log::line(QStringLiteral("return error: ") + failure.error.message);
            ProgressHud::showError(QStringLiteral("注册失败,请检查网络重试"));
        });
}

QString RegistInterface::emailText() const {
    // Blanks typed or pasted around the address are no part of it.
    return m_email->text().trimmed();
}

void RegistInterface::doRegOK() {
    resignFields();
    Q_EMIT registered();
}

void RegistInterface::buttonClose() {
    ProgressHud::dismiss();
    platform::log::line(QStringLiteral("close"));
    Q_EMIT closeRequested();
}

void RegistInterface::resignFields() {
    // Covers all four fields, whichever one has the focus.
    for (TextField* field : {m_nickname, m_password, m_passwordre, m_email})
        field->resignFirstResponder();
}

void RegistInterface::alert(const QString& text) {
    failures::showAlert(text);
}

bool RegistInterface::textFieldShouldReturn(TextField* field) {
    field->resignFirstResponder();
    // Return moves the focus from the name to the password, then to the repeated password, then to
    // the e-mail. Return in the e-mail field, or in any other tag, ends all editing.
    switch (field->tag()) {
    case TagNickname:
        m_password->becomeFirstResponder();
        break;
    case TagPassword:
        m_passwordre->becomeFirstResponder();
        break;
    case TagPasswordRe:
        m_email->becomeFirstResponder();
        break;
    default:
        resignFields();
        break;
    }
    return false;
}

void RegistInterface::textFieldDidBeginEditing(TextField* field) {
    // Keeps the field above the keyboard.
    const int b = height() - kKeyboardHeight;
    const int a = field->y() + kLiftMargin;
    if (a > b)
        moveViewTo(m_liftTarget - (a - b));
}

void RegistInterface::textFieldDidEndEditing(TextField*) {
    // Every end of editing animates the screen back to y 0.
    moveViewTo(0);
}

void RegistInterface::moveViewTo(int y) {
    // The target, not the position mid-animation, is where the next lift starts from.
    m_liftTarget = y;
    // The animation is stopped and restarted from the current position, so a lift that is still
    // running turns around without a jump.
    m_lift->stop();
    m_lift->setStartValue(pos());
    // Only y changes; the screen keeps its x.
    m_lift->setEndValue(QPoint(x(), y));
    m_lift->start();
}

void RegistInterface::mousePressEvent(QMouseEvent* event) {
    // A tap on empty space ends editing and is accepted, so it goes no further up to the
    // container.
    resignFields();
    event->accept();
}
