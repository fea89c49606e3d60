/*
 * Builds the login form under the screen's own bar and refills it from the session's remembered
 * login. Taps and Return keys are turned into actions through buttonPressed(). The question picker
 * sets m_questionId, which decides whether the answer field is enabled and whether an answer goes
 * into the form. Editing a field lifts the whole screen with a pos animation kept in m_lift, and
 * ending editing moves it back to 0. sendLogin() posts the form, and its reply starts the session
 * through Session whether or not the screen still exists; it touches the screen only through a
 * guarded pointer.
 */
#include "app/account/LoginInterface.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <optional>

#include "app/account/AccountViews.h"
#include "app/account/FindPWVC.h"
#include "common/FailureDisplay.h"
#include "core/Request.h"
#include "core/Session.h"
#include "core/sysconfig.h"
#include "platform/screens/PickerView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/Base64.h"
#include "platform/services/Log.h"
#include "platform/views/StretchedImageView.h"

using accountviews::ImageButton;
using platform::EdgeInsets;
using platform::ProgressHud;
using platform::StretchedImageView;
using platform::TextField;

namespace {

// Caps passed with the background images of the login and register buttons.
const EdgeInsets kButtonCaps{0, 10, 0, 10};

// Images of the remember-login switch in its on and off states; remuserpass() swaps between them
// as m_remember flips.
const QString kRemembered = QStringLiteral("btn_rempass_check.png");
const QString kNotRemembered = QStringLiteral("btn_rempass.png");

// Maps a login status below 1 to its message: -3, -2 and -1 each have their own text, and every
// other value, 0 included, falls to the generic failure text. That is why a failed session start
// asks for refusalText(0).
QString refusalText(qint64 status) {
    switch (status) {
    case -3:
        return QStringLiteral("安全提问回答错误");
    case -2:
        return QStringLiteral("密码错误");
    case -1:
        return QStringLiteral("用户不存在");
    default:
        return QStringLiteral("登录失败");
    }
}

} // namespace

// ---- LoginInterface

LoginInterface::LoginInterface(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("LoginInterface"));
    setTitle(QStringLiteral("登陆"));
}

LoginInterface::~LoginInterface() = default;

// Built on the first call and shared afterwards. The picker shows these rows in order and the row
// index is sent as questionid, so row 0 means no question and rows 1 to 7 are the questions
// dismissDatePicker() accepts.
const QStringList& LoginInterface::questionList() {
    static const QStringList rows = {
        QStringLiteral("安全提问(未设置请忽略)"),
        QStringLiteral("母亲的名字"),
        QStringLiteral("爷爷的名字"),
        QStringLiteral("父亲出生的城市"),
        QStringLiteral("你其中一位老师的名字"),
        QStringLiteral("你个人计算机的型号"),
        QStringLiteral("你最喜欢的餐馆名称"),
        QStringLiteral("驾驶执照最后四位数字"),
    };
    return rows;
}

void LoginInterface::viewDidLoad() {
    m_remember = true;
    // The form must exist before refillRememberedLogin(), which writes into m_username and
    // m_password.
    initInterface();
    refillRememberedLogin();
}

void LoginInterface::initInterface() {
    // The screen's own bar with the close button on it; the form sits under the bar, its frames
    // measured from the bar's bottom.
    m_bar = accountviews::makeTitleBar(this, QStringLiteral("登录"));
    m_bar->setGeometry(0, 0, 320, kBarHeight);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("loginContent"));
    m_content->setGeometry(0, kBarHeight, 320, 400);

    auto* background = new StretchedImageView(QStringLiteral("account_bg_w.png"), EdgeInsets{30, 0, 10, 0}, m_content);
    background->setGeometry(0, 0, 320, 320);

    // Each field sits on its own frame image, placed 2 px above and 6 px left of it at 276 by 39
    // around the field's 248 by 37. The three editing callbacks route every field back to this
    // screen's handlers.
    auto makeField = [this](int y, const QString& name, const QString& placeholder, int tag) {
        auto* frame = new StretchedImageView(QStringLiteral("input_bg_w.png"), {}, m_content);
        frame->setGeometry(22, y - 2, 276, 39);
        auto* field = new TextField(m_content);
        field->setObjectName(name);
        field->setGeometry(28, y, 248, 37);
        field->setBackgroundImage(QString());
        field->setFrame(false);
        field->setPlaceholderText(placeholder);
        field->setTag(tag);
        field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        field->setInputMethodHints(field->inputMethodHints() | Qt::ImhNoPredictiveText);
        field->onShouldReturn = [this](TextField* f) { return textFieldShouldReturn(f); };
        field->onDidBeginEditing = [this](TextField* f) { textFieldDidBeginEditing(f); };
        field->onDidEndEditing = [this](TextField* f) { textFieldDidEndEditing(f); };
        return field;
    };

    m_username = makeField(30, QStringLiteral("usernameField"), QStringLiteral("用户名"), TagUsername);
    m_username->setReturnKeyType(TextField::ReturnKey::Next);
    m_username->setKeyboardType(TextField::Keyboard::Default);
    m_username->setClearButtonWhileEditing(true);
    // Prefilled from the stored configuration; refillRememberedLogin() overwrites this when the
    // session remembers a name.
    m_username->setText(sysconfig::getUserName().toString());

    m_password = makeField(82, QStringLiteral("passwordField"), QStringLiteral("用户密码"), TagPassword);
    m_password->setReturnKeyType(TextField::ReturnKey::Done);
    m_password->setKeyboardType(TextField::Keyboard::Ascii);
    m_password->setClearButtonWhileEditing(true);
    m_password->setSecureTextEntry(true);

    m_question = makeField(134, QStringLiteral("answerField"), QStringLiteral("安全提问"), TagAnswer);
    m_question->setReturnKeyType(TextField::ReturnKey::Next);
    m_question->setKeyboardType(TextField::Keyboard::Default);
    // Disabled until the picker's Done accepts a question; taps in this rectangle go to
    // m_questionButton, which is created over the same frame.
    m_question->setEnabled(false);

    auto makeButton = [this](QWidget* parent, const QString& name, const QRect& frame, int tag) {
        auto* button = new ImageButton(QString(), parent);
        button->setObjectName(name);
        button->setGeometry(frame);
        // The tag is captured by value, so one slot serves every button made here and
        // buttonPressed() decides by it.
        connect(button, &QAbstractButton::clicked, this, [this, tag] { buttonPressed(tag); });
        return button;
    };

    // Invisible, over the answer field: opens the question picker.
    m_questionButton = makeButton(m_content, QStringLiteral("questionButton"), QRect(28, 134, 248, 37), TagQuestion);

    m_rempassButton = new ImageButton(QString(), m_content);
    m_rempassButton->setObjectName(QStringLiteral("rememberButton"));
    m_rempassButton->setGeometry(12, 184, 154, 28);
    m_rempassButton->setText(QStringLiteral("保存登录帐号"));
    m_rempassButton->setTitleColor(accountviews::lightGrey());
    m_rempassButton->setImage(kRemembered);
    // Not a tagged button: it toggles m_remember directly.
    connect(m_rempassButton, &QAbstractButton::clicked, this, &LoginInterface::remuserpass);

    m_forgetPassword = makeButton(m_content, QStringLiteral("forgetButton"), QRect(204, 184, 100, 28), TagForget);
    m_forgetPassword->setText(QStringLiteral("忘记密码"));
    m_forgetPassword->setTitleColor(accountviews::lightGrey());

    m_loginButton = makeButton(m_content, QStringLiteral("loginButton"), QRect(22, 234, 126, 37), TagLogin);
    m_loginButton->setText(QStringLiteral("登录"));
    m_loginButton->setBackgroundImage(QStringLiteral("btn_bg_o.png"), kButtonCaps);

    m_registButton = makeButton(m_content, QStringLiteral("registButton"), QRect(170, 234, 126, 37), TagRegist);
    m_registButton->setText(QStringLiteral("注册"));
    m_registButton->setBackgroundImage(QStringLiteral("btn_bg_g.png"), kButtonCaps);

    m_closeButton = new ImageButton(QString(), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(272, 8, 39, 38);
    m_closeButton->setImage(QStringLiteral("icon_close.png"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &LoginInterface::buttonClose);

    // The question picker: a dark toolbar with Done over the wheel, hidden until asked for.
    m_questionView = new QWidget(m_content);
    m_questionView->setObjectName(QStringLiteral("pickerPanel"));
    m_questionView->setGeometry(0, 180, 320, 216);
    m_questionView->setAutoFillBackground(true);
    // Taps on the panel stay there: only the screen's background closes it.
    m_questionView->setAttribute(Qt::WA_NoMousePropagation);
    m_selectDateToolBar = new QWidget(m_questionView);
    m_selectDateToolBar->setObjectName(QStringLiteral("pickerToolbar"));
    // 44 px high, matching the offset at which the picker starts below it.
    m_selectDateToolBar->setGeometry(0, 0, 320, 44);
    m_selectDateToolBar->setAutoFillBackground(true);
    QPalette bar = m_selectDateToolBar->palette();
    bar.setColor(QPalette::Window, QColor(0, 0, 0, 200));
    m_selectDateToolBar->setPalette(bar);
    auto* toolbarLayout = new QHBoxLayout(m_selectDateToolBar);
    toolbarLayout->setContentsMargins(8, 6, 8, 6);
    toolbarLayout->addStretch(1);
    auto* done = new ImageButton(QString(), m_selectDateToolBar);
    done->setObjectName(QStringLiteral("pickerDone"));
    done->setText(QStringLiteral("完成"));
    done->setFixedSize(60, 32);
    connect(done, &QAbstractButton::clicked, this, &LoginInterface::dismissDatePicker);
    toolbarLayout->addWidget(done);
    m_picker = new platform::PickerView(m_questionView);
    m_picker->setObjectName(QStringLiteral("questionPicker"));
    m_picker->setGeometry(0, 44, 320, 216);
    m_picker->setShowsSelectionIndicator(true);
    // The rows are questionList(), so a selected row index equals the question id.
    m_picker->setRows(questionList());
    m_picker->onDidSelectRow = [this](int row) { pickerViewDidSelectRow(row); };
    m_questionView->hide();

    // Raising the close button keeps it above the bar and the content panel, which are its
    // siblings on the screen.
    m_closeButton->raise();
    // Focus given here can be lost before the screen is in a window; showEvent() gives it again on
    // the first show.
    m_username->becomeFirstResponder();
}

void LoginInterface::refillRememberedLogin() {
    const std::optional<QString> name = Session::shared().rememberedName();
    // With no remembered name, the fields keep what initInterface() put there and no password is
    // read.
    if (!name)
        return;
    m_username->setText(*name);
    QPointer<LoginInterface> self(this);
    // The keyring answers later through a callback; the QPointer lets that answer be dropped when
    // the screen has been deleted meanwhile.
    Session::shared().readRememberedPassword([self](std::optional<QString> secret) {
        // Typing wins over a late answer from the keyring.
        if (self && secret && self->m_password->text().isEmpty())
            self->m_password->setText(*secret);
    });
}

bool LoginInterface::isPickerShown() const {
    // False before the panel is built.
    return m_questionView && !m_questionView->isHidden();
}

void LoginInterface::showPicker(bool shown) {
    if (!m_questionView)
        return;
    m_questionView->setVisible(shown);
    // Raising the panel keeps it above its siblings in m_content.
    if (shown)
        m_questionView->raise();
}

void LoginInterface::buttonPressed(int tag) {
    switch (tag) {
    case TagQuestion:
        // Editing ends first so no field keeps the focus while the panel shows.
        resignTextField();
        showPicker(true);
        break;
    case TagLogin:
        sendLogin();
        break;
    case TagRegist:
        ProgressHud::dismiss();
        resignTextField();
        Q_EMIT registrationRequested();
        break;
    case TagForget:
        ProgressHud::dismiss();
        // A new recovery screen is created on each tap and handed to presentModal(), with the HUD
        // dismissed first so it does not cover it.
        presentModal(new FindPWVC, true);
        break;
    default:
        break;
    }
}

void LoginInterface::remuserpass() {
    m_remember = !m_remember;
    m_rempassButton->setImage(m_remember ? kRemembered : kNotRemembered);
    // The new state is written to the log as yes or no.
    platform::log::line(m_remember ? QStringLiteral("yes") : QStringLiteral("no"));
}

void LoginInterface::dismissDatePicker() {
    m_username->resignFirstResponder();
    m_password->resignFirstResponder();
    showPicker(false);
    // Only rows 1 to 7 are questions, and they enable and focus the answer field. Row 0 clears and
    // disables it, so sendLogin() sends questionid 0 and no answer.
    if (m_questionId >= 1 && m_questionId <= 7) {
        m_question->setEnabled(true);
        m_question->becomeFirstResponder();
    } else {
        m_question->setEnabled(false);
        m_question->setText(QString());
        resignTextField();
    }
}

void LoginInterface::pickerViewDidSelectRow(int row) {
    const QStringList& rows = questionList();
    // Rows outside the list are ignored and leave m_questionId as it was.
    if (row < 0 || row >= rows.size())
        return;
    m_questionId = row;
    // Row 0 only resets the placeholder; disabling the field is left to dismissDatePicker().
    if (row == 0) {
        m_question->setPlaceholderText(QStringLiteral("安全提问"));
        return;
    }
    // For example, row 2 gives its question text followed by a colon as placeholder and enables
    // the field.
    m_question->setPlaceholderText(rows.at(row) + QStringLiteral(":"));
    m_question->setEnabled(true);
}

bool LoginInterface::textFieldShouldReturn(TextField* field) {
    field->resignFirstResponder();
    // Every field gives up focus first; the answer field then neither moves on nor logs in.
    if (field->tag() == TagUsername)
        m_password->becomeFirstResponder();
    else if (field->tag() == TagPassword)
        buttonPressed(TagLogin);
    return true;
}

void LoginInterface::textFieldDidBeginEditing(TextField* field) {
    // The field's top on screen, counted from where the screen stands once a running move has ended.
    const bool moving = m_lift && m_lift->state() != QAbstractAnimation::Stopped;
    const int top = moving ? m_lift->endValue().toPoint().y() : y();
    const int keyboardTop = height() - kKeyboardHeight;
    const int needed = field->mapTo(this, QPoint(0, 0)).y() + top + kFieldClearance;
    // For example, take a screen 400 high standing at y 0: the keyboard top is 400 - 216 = 184.
    // The answer field maps to 134 + 44 = 178, so needed is 178 + 0 + 32 = 210 and the screen
    // moves to 0 - (210 - 184) = -26. The name field needs 74 + 32 = 106 and stays put.
    if (needed > keyboardTop)
        moveForKeyboard(top - (needed - keyboardTop));
}

void LoginInterface::textFieldDidEndEditing(TextField*) {
    // Returns to y 0; when the screen never moved, moveForKeyboard() starts no animation.
    moveForKeyboard(0);
}

void LoginInterface::moveForKeyboard(int top) {
    // A running move is stopped where it stands and the new one starts from the current position,
    // so quick focus changes never stack two moves.
    if (m_lift) {
        m_lift->stop();
        m_lift = nullptr;
    }
    // Already at the target: no animation is made and m_lift stays null.
    if (y() == top)
        return;
    auto* lift = new QPropertyAnimation(this, "pos", this);
    lift->setObjectName(QStringLiteral("ResizeForKeyBoard"));
    lift->setDuration(kLiftDurationMs);
    lift->setStartValue(pos());
    lift->setEndValue(QPoint(x(), top));
    m_lift = lift;
    // DeleteWhenStopped frees the animation when it ends. m_lift is a QPointer, so it then reads
    // null and textFieldDidBeginEditing() falls back to y().
    lift->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoginInterface::resignTextField() {
    m_username->resignFirstResponder();
    m_password->resignFirstResponder();
    m_question->resignFirstResponder();
}

void LoginInterface::doLogin() {
    resignTextField();
    // Called from sendLogin()'s reply once the session has started.
    Q_EMIT loginSucceeded();
}

void LoginInterface::buttonClose() {
    ProgressHud::dismiss();
    platform::log::line(QStringLiteral("close"));
    Q_EMIT closeRequested();
}

void LoginInterface::alert(const QString& text) {
    failures::showAlert(text);
}

void LoginInterface::mousePressEvent(QMouseEvent* event) {
    resignTextField();
    showPicker(false);
    // Accepted so the press is not passed on to the parent widgets.
    event->accept();
}

void LoginInterface::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    // A focus given before the container went into the window is lost on the way; give it again.
    if (m_shownOnce || !m_username)
        return;
    m_shownOnce = true;
    // A field that already has focus keeps it.
    if (!m_password->hasFocus() && !m_question->hasFocus())
        m_username->becomeFirstResponder();
}

void LoginInterface::sendLogin() {
    const QString typedName = m_username->text();
    const QString password = m_password->text();
    // Either field being empty stops the request before the HUD shows; the question's answer is
    // not checked here.
    if (typedName.isEmpty() || password.isEmpty()) {
        ProgressHud::dismiss();
        alert(QStringLiteral("帐号密码不能为空!"));
        return;
    }
    ProgressHud::showFor(this);

    portal::RequestForm form;
    // The user name goes as Base64 of its UTF-8 bytes, the password as typed.
    form.set(QStringLiteral("username"), QString::fromLatin1(platform::base64::encode(typedName.toUtf8())));
    form.set(QStringLiteral("password"), password);
    // Question id 0 sends no answer. Any other id sends the answer, with a null text turned into
    // an empty string.
    if (m_questionId == 0) {
        form.set(QStringLiteral("questionid"), QStringLiteral("0"));
    } else {
        form.set(QStringLiteral("questionid"), QString::number(m_questionId));
        const QString answer = m_question->text();
        form.set(QStringLiteral("anser"), answer.isNull() ? QStringLiteral("") : answer);
    }
    form.addClientParams();

    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("login"));
    request.form = form.fields();
    request.preferCache = true;
    // The client logs the masked form and reply. A write: the reply starts the session even when the
    // container has been closed meanwhile; it touches the screen only while it is there.
    request.write = true;

    QPointer<LoginInterface> self(this);
    // Copied for the case where the screen is deleted before the reply arrives.
    const bool rememberAtSend = m_remember;
    portal::send(
        request, this,
        [self, rememberAtSend, password](const QJsonValue& reply) {
            const qint64 status = portal::plugin::statusValue(reply, true);
            // Any status below 1 is a refusal and leaves the session untouched.
            if (status < 1) {
                ProgressHud::showError(refusalText(status));
                return;
            }
            // The live switch wins while the screen stands, so a toggle during the request counts;
            // otherwise the value at send time is used.
            const bool remember = self ? self->m_remember : rememberAtSend;
            // A reply the session cannot start from is shown as the generic login failure.
            if (!Session::shared().startFromLogin(portal::plugin::activities(reply), password, remember)) {
                ProgressHud::showError(refusalText(0));
                return;
            }
            // Success is shown even when the screen is gone; doLogin() runs only while it stands.
            ProgressHud::showSuccess(QStringLiteral("登录成功"));
            if (self)
                self->doLogin();
        },
        [](const portal::Failure&) { ProgressHud::showError(QStringLiteral("登录失败,请检查网络后重试")); });
}
