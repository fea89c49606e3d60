/*
 * Runs the password-recovery screen. A phone number first gets an SMS code from a PasswordRecovery
 * back end, whose reply supplies a vid; the code, the vid and a twice-typed new password then
 * reset the password. Both requests go through runStep, which delivers the reply to a member
 * handler only while the screen still exists. The back end is the one set on this instance, else
 * the shared default, else a new PortalPasswordRecovery. Editing a low field animates the whole
 * screen upward to clear an assumed keyboard, and ending the edit moves it back.
 */
#include "app/account/FindPWVC.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>

#include "app/account/AccountViews.h"
#include "app/account/PasswordRecovery.h"
#include "common/FailureDisplay.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/Log.h"
#include "platform/views/StretchedImageView.h"

using accountviews::ImageButton;
using platform::ProgressHud;
using platform::TextField;

namespace {

constexpr int kBarHeight = 44;
constexpr int kKeyboardHeight = 216;
constexpr int kLiftMargin = 100;
constexpr int kLiftMs = 300;

// Process-wide default back end for newly built screens. It stays empty until setDefaultRecovery
// is called, and each screen then makes its own PortalPasswordRecovery.
std::shared_ptr<PasswordRecovery>& defaultRecovery() {
    static std::shared_ptr<PasswordRecovery> recovery;
    return recovery;
}

} // namespace

FindPWVC::FindPWVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("FindPWVC"));
    setTitle(QStringLiteral("找回密码"));
    m_recovery = defaultRecovery();
    if (!m_recovery)
        m_recovery = std::make_shared<PortalPasswordRecovery>();
}

FindPWVC::~FindPWVC() = default;

void FindPWVC::setRecovery(std::shared_ptr<PasswordRecovery> recovery) {
    // A null argument falls back to a fresh PortalPasswordRecovery, so m_recovery is never null
    // afterwards.
    m_recovery = recovery ? std::move(recovery) : std::make_shared<PortalPasswordRecovery>();
}

void FindPWVC::setDefaultRecovery(std::shared_ptr<PasswordRecovery> recovery) {
    // Affects only screens built afterwards; existing screens keep the pointer they copied in
    // their constructor.
    defaultRecovery() = std::move(recovery);
}

void FindPWVC::viewDidLoad() {
    initInterface();
}

// Each field sits over a stretched input picture 12 px wider. The repeat-password field gets a
// Done key and the rest get Next, and all three editing callbacks route to this screen's handlers.
TextField* FindPWVC::addField(int y, int width, const QString& placeholder, int tag, const QString& objectName) {
    auto* background = new platform::StretchedImageView(QStringLiteral("input_bg_w.png"), {}, this);
    background->setGeometry(22, y, width + 12, 39);
    auto* field = new TextField(this);
    field->setObjectName(objectName);
    field->setGeometry(28, y + 2, width, 37);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setReturnKeyType(tag == TagPasswordRe ? TextField::ReturnKey::Done : TextField::ReturnKey::Next);
    field->setClearButtonWhileEditing(true);
    field->setTag(tag);
    field->onShouldReturn = [this](TextField* f) { return textFieldShouldReturn(f); };
    field->onDidBeginEditing = [this](TextField* f) { textFieldDidBeginEditing(f); };
    field->onDidEndEditing = [this](TextField* f) { textFieldDidEndEditing(f); };
    return field;
}

void FindPWVC::initInterface() {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(222, 222, 222));
    setPalette(palette);

    QLabel* titleLabel = nullptr;
    QWidget* bar = accountviews::makeTitleBar(this, title(), &titleLabel);
    bar->setGeometry(0, 0, 320, kBarHeight);
    connect(this, &Screen::titleChanged, titleLabel, &QLabel::setText);

    auto* panel =
        new platform::StretchedImageView(QStringLiteral("account_bg_w.png"), platform::EdgeInsets{40, 0, 20, 0}, this);
    panel->setGeometry(0, kBarHeight, 320, 300);

    // Rows are 52 px apart, starting 20 px under the bar. The phone field is narrower, leaving x
    // 218 to 298 on its row for the get-code button.
    const int top = kBarHeight + 20;
    m_phone = addField(top, 172, QStringLiteral("注册时填写的手机号码"), TagPhone, QStringLiteral("phone"));
    m_phone->setKeyboardType(TextField::Keyboard::Phone);
    m_vcodeTF = addField(top + 52, 264, QStringLiteral("短信验证码"), TagCode, QStringLiteral("vcodeTF"));
    m_vcodeTF->setKeyboardType(TextField::Keyboard::NumberPad);
    m_passwdTF = addField(top + 104, 264, QStringLiteral("新密码"), TagPassword, QStringLiteral("passwdTF"));
    m_passwdTF->setKeyboardType(TextField::Keyboard::Ascii);
    m_passwdTF->setSecureTextEntry(true);
    m_passwdReTF = addField(top + 156, 264, QStringLiteral("重复新密码"), TagPasswordRe, QStringLiteral("passwdReTF"));
    m_passwdReTF->setKeyboardType(TextField::Keyboard::Ascii);
    m_passwdReTF->setSecureTextEntry(true);

    const platform::EdgeInsets buttonCaps{0, 10, 0, 10};
    m_getCodeBtn = new ImageButton(QStringLiteral("获取验证码"), this);
    m_getCodeBtn->setObjectName(QStringLiteral("getCodeBtn"));
    m_getCodeBtn->setGeometry(218, top, 80, 39);
    m_getCodeBtn->setBackgroundImage(QStringLiteral("btn_bg_g.png"), buttonCaps);
    connect(m_getCodeBtn, &QPushButton::clicked, this, [this] { getCode(); });

    m_submitok = new ImageButton(QStringLiteral("确定"), this);
    m_submitok->setObjectName(QStringLiteral("submitok"));
    m_submitok->setGeometry(22, top + 216, 276, 39);
    m_submitok->setBackgroundImage(QStringLiteral("btn_bg_o.png"), buttonCaps);
    connect(m_submitok, &QPushButton::clicked, this, [this] { postPW(); });

    m_closeButton = new ImageButton(QString(), bar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(272, 3, 39, 38);
    m_closeButton->setImage(QStringLiteral("icon_close.png"));
    connect(m_closeButton, &QPushButton::clicked, this, [this] { buttonClose(); });

    // Animates this screen's own position, so the whole page moves for the keyboard.
    m_lift = new QPropertyAnimation(this, "pos", this);
    m_lift->setDuration(kLiftMs);
}

void FindPWVC::getCode() {
    const QString phone = m_phone->text();
    // An empty phone number never reaches the back end; any spinner already up is dismissed before
    // the alert.
    if (phone.isEmpty()) {
        ProgressHud::dismiss();
        alert(QStringLiteral("手机号码不能为空!"));
        return;
    }
    ProgressHud::showFor(this);
    runStep(
        [recovery = m_recovery, phone](PasswordRecovery::Done done) { recovery->requestCode(phone, std::move(done)); },
        &FindPWVC::handleCodeResult);
}

void FindPWVC::postPW() {
    // The checks run in this order, so only the first problem found is shown: empty password,
    // empty repeat, empty code, then mismatch.
    QString failure;
    if (m_passwdTF->text().isEmpty())
        failure = QStringLiteral("密码不能为空!");
    else if (m_passwdReTF->text().isEmpty())
        failure = QStringLiteral("重复密码不能为空!");
    else if (m_vcodeTF->text().isEmpty())
        failure = QStringLiteral("验证码不能为空!");
    else if (m_passwdTF->text() != m_passwdReTF->text())
        failure = QStringLiteral("两次输入的密码不一致");
    if (!failure.isEmpty()) {
        ProgressHud::dismiss();
        alert(failure);
        return;
    }
    ProgressHud::showFor(this);
    // Captures the vid and the texts by value at submission. Passing showResetOutcome lets a
    // reset's result still be reported after the screen has closed.
    runStep([recovery = m_recovery, vid = m_vid, code = m_vcodeTF->text(), password = m_passwdTF->text()](
                PasswordRecovery::Done done) { recovery->resetPassword(vid, code, password, std::move(done)); },
            &FindPWVC::handleResetResult, [](const QVariantMap& result) { showResetOutcome(result); });
}

void FindPWVC::runStep(const std::function<void(PasswordRecovery::Done)>& step, Handler handler,
                       void (*withoutScreen)(const QVariantMap&)) {
    // The reply may arrive after the screen is destroyed, and the QPointer is null then. The asker
    // captured now ties the spinner to this screen.
    const QPointer<FindPWVC> self(this);
    const ProgressHud::Asker asker = ProgressHud::askerOf(this);
    const ProgressHud::Outcome outcome =
        withoutScreen ? ProgressHud::Outcome::Anywhere : ProgressHud::Outcome::OnItsScreen;
    step([self, handler, withoutScreen, asker, outcome](const QVariantMap& result) {
        // What the result shows or dismisses is this screen's; a spinner another screen asked for stays.
        ProgressHud::Asking asking(asker, outcome);
        if (!self) {
            // The screen is gone: nothing of it is touched. A write's outcome still shows.
            if (withoutScreen)
                withoutScreen(result);
            else
                ProgressHud::dismiss();
            return;
        }
        (self.data()->*handler)(result);
        Q_EMIT self->stepHandled();
    });
}

void FindPWVC::handleCodeResult(const QVariantMap& result) {
    // A state of 1 means success, and the vid from data.vid is kept for the later reset. Any other
    // state shows the reply's msg.
    if (PasswordRecovery::stateOf(result) == 1) {
        m_vid = result.value(QStringLiteral("data")).toMap().value(QStringLiteral("vid")).toString();
        ProgressHud::showSuccess(QStringLiteral("已经发送验证码,请收到后输入验证码"));
        return;
    }
    ProgressHud::dismiss();
    alert(result.value(QStringLiteral("msg")).toString());
}

void FindPWVC::handleResetResult(const QVariantMap& result) {
    // Closes the screen only after a successful reset; a failure leaves the entered values in
    // place for another try.
    if (showResetOutcome(result))
        dismissModal(true);
}

bool FindPWVC::showResetOutcome(const QVariantMap& result) {
    if (PasswordRecovery::stateOf(result) == 1) {
        ProgressHud::showSuccess(QStringLiteral("密码设置成功,请返回重新登录."));
        return true;
    }
    ProgressHud::dismiss();
    failures::showAlert(result.value(QStringLiteral("msg")).toString());
    return false;
}

void FindPWVC::buttonClose() {
    ProgressHud::dismiss();
    dismissModal(true);
}

void FindPWVC::alert(const QString& text) {
    failures::showAlert(text);
}

void FindPWVC::resignFields() {
    for (TextField* field : {m_phone, m_vcodeTF, m_passwdTF, m_passwdReTF})
        field->resignFirstResponder();
}

// Return moves focus down the fields in order; on the repeat-password field it submits instead.
bool FindPWVC::textFieldShouldReturn(TextField* field) {
    platform::log::line(QStringLiteral("tf_tag:%1").arg(field->tag()));
    field->resignFirstResponder();
    switch (field->tag()) {
    case TagPhone:
        m_vcodeTF->becomeFirstResponder();
        break;
    case TagCode:
        m_passwdTF->becomeFirstResponder();
        break;
    case TagPassword:
        m_passwdReTF->becomeFirstResponder();
        break;
    case TagPasswordRe:
        postPW();
        break;
    default:
        break;
    }
    return false;
}

void FindPWVC::textFieldDidBeginEditing(TextField* field) {
    // Example on a 480-high screen: b is 264, and the repeat field at y 220 gives a = 320, so the
    // target drops by 56, for instance from 0 to -56.
    const int b = height() - kKeyboardHeight;
    const int a = field->y() + kLiftMargin;
    if (a > b)
        moveViewTo(m_liftTarget - (a - b));
}

void FindPWVC::textFieldDidEndEditing(TextField*) {
    // Ending editing in any field sends the screen back to y 0.
    moveViewTo(0);
}

// Restarts from the current position, so a lift interrupted mid-animation heads smoothly to the
// new target. m_liftTarget holds the destination, not the current y.
void FindPWVC::moveViewTo(int y) {
    m_liftTarget = y;
    m_lift->stop();
    m_lift->setStartValue(pos());
    m_lift->setEndValue(QPoint(x(), y));
    m_lift->start();
}

// A tap on empty screen area ends editing in all four fields.
void FindPWVC::mousePressEvent(QMouseEvent* event) {
    resignFields();
    event->accept();
}
