/*
 * Runs the password-change form. viewDidLoad stacks four borderless text fields on stretched
 * backgrounds, with the name filled from stored defaults and read only, and adds a submit button.
 * Field callbacks chain the return key from field to field and lift the whole screen with a
 * position animation so the edited field stays above a fixed-height keyboard. buttonPressed
 * applies its checks in order and shows the first failure; only when all pass does sendChange post
 * "user_edit" with the login params. A status of 1 in the reply hands the new credentials to
 * Session.
 */
#include "app/more/MoreEditUserVC.h"

#include <QMouseEvent>
#include <QPropertyAnimation>

#include "app/account/AccountViews.h"
#include "common/FailureDisplay.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "core/Session.h"
#include "core/StoredKeys.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/Log.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/StretchedImageView.h"

using platform::ProgressHud;
using platform::TextField;

namespace {

constexpr int kFieldX = 28;
constexpr int kFieldWidth = 248;
constexpr int kFieldHeight = 37;
constexpr int kRowStep = 52;
// Rows start 15 points down and 52 apart: backgrounds at y 15, 67, 119 and 171, each field 2
// points lower.
constexpr int kFirstBackgroundY = 15;
// How far below a field's top the keyboard must stay clear.
constexpr int kLiftMargin = 32;

} // namespace

MoreEditUserVC::MoreEditUserVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MoreEditUserVC"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(palette);
}

MoreEditUserVC::~MoreEditUserVC() = default;

TextField* MoreEditUserVC::addField(int y, const QString& placeholder, int tag, const QString& objectName) {
    // The background is 276×39 at x 22, and the 248×37 field sits inside it, 6 points from the
    // left and 2 from the top.
    auto* background = new platform::StretchedImageView(QStringLiteral("input_bg_w.png"), {}, this);
    background->setGeometry(22, y, 276, 39);
    auto* field = new TextField(this);
    field->setObjectName(objectName);
    field->setGeometry(kFieldX, y + 2, kFieldWidth, kFieldHeight);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setReturnKeyType(TextField::ReturnKey::Done);
    field->setKeyboardType(TextField::Keyboard::Ascii);
    field->setClearButtonWhileEditing(true);
    // Every field starts as a masked ASCII password field with a Done key; viewDidLoad overrides
    // these for the name field.
    field->setSecureTextEntry(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setTag(tag);
    field->onShouldReturn = [this](TextField* f) { return textFieldShouldReturn(f); };
    field->onDidBeginEditing = [this](TextField* f) { textFieldDidBeginEditing(f); };
    field->onDidEndEditing = [this](TextField* f) { textFieldDidEndEditing(f); };
    return field;
}

void MoreEditUserVC::viewDidLoad() {
    m_username = addField(kFirstBackgroundY, QStringLiteral("用户名"), TagUsername, QStringLiteral("username"));
    m_username->setReturnKeyType(TextField::ReturnKey::Next);
    m_username->setKeyboardType(TextField::Keyboard::Default);
    m_username->setSecureTextEntry(false);
    // The name comes from stored defaults and is only shown; it is still sent as "tusername" in
    // the change request.
    m_username->setReadOnly(true);
    // A name that cannot be typed again is not offered for clearing either.
    m_username->setClearButtonWhileEditing(false);
    m_username->setText(platform::UserDefaults::standard().stringForKey(storedkeys::kUserName));

    m_oldpassword = addField(kFirstBackgroundY + kRowStep, QStringLiteral("用户当前密码"), TagOldPassword,
                             QStringLiteral("oldpassword"));
    m_password = addField(kFirstBackgroundY + 2 * kRowStep, QStringLiteral("输入新密码"), TagPassword,
                          QStringLiteral("password"));
    m_passwordre = addField(kFirstBackgroundY + 3 * kRowStep, QStringLiteral("重复输入新密码"), TagPasswordRe,
                            QStringLiteral("passwordre"));

    auto* submit = new accountviews::ImageButton(QStringLiteral("提交修改"), this);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setGeometry(22, 223, 276, 37);
    submit->setBackgroundImage(QStringLiteral("btn_bg_o.png"), platform::EdgeInsets{0, 10, 0, 10});
    connect(submit, &QPushButton::clicked, this, [this] { buttonPressed(); });
    m_submit = submit;

    // The animation moves the screen's own position, so the whole form, submit button included,
    // slides up and down together.
    m_lift = new QPropertyAnimation(this, "pos", this);
    m_lift->setObjectName(QStringLiteral("ResizeForKeyBoard"));
    m_lift->setDuration(kLiftMs);

    // The read-only name field takes focus first, and its Next key moves on to the current
    // password.
    m_username->becomeFirstResponder();
}

bool MoreEditUserVC::textFieldShouldReturn(TextField* field) {
    field->resignFirstResponder();
    // Focus leaves the field before the next one takes it; only the last field, or any tag not
    // listed, submits, and it alone returns true.
    switch (field->tag()) {
    case TagUsername:
        m_oldpassword->becomeFirstResponder();
        return false;
    case TagOldPassword:
        m_password->becomeFirstResponder();
        return false;
    case TagPassword:
        m_passwordre->becomeFirstResponder();
        return false;
    default:
        buttonPressed();
        return true;
    }
}

void MoreEditUserVC::textFieldDidBeginEditing(TextField* field) {
    // Keeps the field above the keyboard.
    const int lift = field->y() + kLiftMargin - (height() - kKeyboardHeight);
    if (lift >= 1)
        moveViewTo(-lift);
}

void MoreEditUserVC::textFieldDidEndEditing(TextField*) {
    // The screen comes back down when the keyboard goes; the next field lifts it again when it needs to.
    moveViewTo(0);
}

void MoreEditUserVC::moveViewTo(int y) {
    // A repeat request for a place the view already rests at is skipped; if the view is still
    // moving, or is elsewhere, the animation restarts.
    if (y == m_liftTarget && m_lift->state() != QAbstractAnimation::Running && pos().y() == y)
        return;
    m_liftTarget = y;
    // Starting from the present position lets a reversal in mid-move continue smoothly instead of
    // jumping back to an end value.
    m_lift->stop();
    m_lift->setStartValue(pos());
    m_lift->setEndValue(QPoint(x(), y));
    m_lift->start();
}

void MoreEditUserVC::mousePressEvent(QMouseEvent* event) {
    // A touch beside the fields puts the keyboard away, whichever field has it.
    for (TextField* field : {m_username, m_oldpassword, m_password, m_passwordre}) {
        if (field)
            field->resignFirstResponder();
    }
    // The press is accepted, so it goes no further than this screen.
    event->accept();
}

void MoreEditUserVC::buttonPressed() {
    const BaseAccount account = BaseAccount::getInstance();
    QString failure;
    // The first failing check wins: no login, empty name, empty current password, empty new
    // password, then a mismatch between the new password and its repeat.
    if (account.username().isEmpty() || account.usertoken().isEmpty())
        failure = QStringLiteral("请登录后操作");
    else if (m_username->text().isEmpty())
        failure = QStringLiteral("用户名不能为空");
    else if (m_oldpassword->text().isEmpty())
        failure = QStringLiteral("当前密码不能为空");
    else if (m_password->text().isEmpty())
        failure = QStringLiteral("新密码不能为空");
    else if (m_password->text() != m_passwordre->text())
        failure = QStringLiteral("新密码与重复输入新密码不一致");
    if (!failure.isEmpty()) {
        ProgressHud::showError(failure);
        return;
    }
    sendChange();
}

void MoreEditUserVC::sendChange() {
    portal::RequestForm form;
    form.addMLoginParams(BaseAccount::getInstance());
    form.set(QStringLiteral("tusername"), m_username->text());
    form.set(QStringLiteral("tpasswordold"), m_oldpassword->text());
    form.set(QStringLiteral("tpasswordnew"), m_password->text());
    form.addClientParams();

    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("user_edit"));
    request.form = form.fields();
    request.preferCache = true;
    request.write = true;
    // Name and new password are captured as sent, so the reply stores those values even if the
    // fields are edited while the request runs.
    const QString name = m_username->text();
    const QString newPassword = m_password->text();
    portal::sendWithHud(
        request, this,
        [name, newPassword](const QJsonValue& reply) {
            platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
            ProgressHud::dismiss();
            // Only a status of exactly 1 counts as success; any other reply shows its message, or
            // the fallback text when there is none.
            if (portal::plugin::statusValue(reply) == 1) {
                Session::shared().passwordChanged(name, newPassword);
                ProgressHud::showSuccess(QStringLiteral("修改成功,请用新密码重新登录"));
            } else {
                ProgressHud::showError(failures::textOr(portal::plugin::msg(reply), failures::kNoData));
            }
        },
        [](const portal::Failure& failure) {
            platform::log::line(
                QStringLiteral("return json: %1 %2").arg(platform::log::describe(failure.json), failure.error.message));
            ProgressHud::showError(QStringLiteral("登录失败,请检查网络后重试"));
        });
}
