#include "app/user/MyMsgDetailVC.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include "app/user/StoredMember.h"
#include "common/FailureDisplay.h"
#include "core/Request.h"
#include "core/Session.h"
#include "core/records/Conversation.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/KeyboardRider.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"
#include "platform/views/StretchedImageView.h"

using platform::BubbleSide;
using platform::ProgressHud;
namespace json = platform::json;
namespace plog = platform::log;

namespace {

const QString kEmptyMessage = QStringLiteral("消息内容不能为空");
const QString kBadMember = QStringLiteral("参数错误");
const QString kSent = QStringLiteral("已经成功发送消息!");
// Shown when a send fails without a reply that says why.
const QString kSendFailed = QStringLiteral("发送失败,请检查网络后重试");
constexpr int kKeyboardAnimationMs = 250;

// The input bar: it tells its owner whenever it moves or changes size, so the parts inside and the table
// above follow.
class InputBar : public QWidget {
public:
    explicit InputBar(QWidget* parent)
        : QWidget(parent) {}
    std::function<void()> onGeometry;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onGeometry)
            onGeometry();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (onGeometry)
            onGeometry();
    }
};

// "发送": a white bold title with a dark shadow over the stretched button picture.
class SendButton : public QAbstractButton {
public:
    explicit SendButton(QWidget* parent)
        : QAbstractButton(parent)
        , m_background(platform::imageNamed(QStringLiteral("MessageEntrySendButton.png"))) {
        setText(QStringLiteral("发送"));
        QFont f = font();
        f.setPixelSize(18);
        f.setBold(true);
        setFont(f);
        setFocusPolicy(Qt::NoFocus);
        const QSize size = m_background.deviceIndependentSize().toSize();
        // Left cap 13, no top cap: the middle column stretches across, the whole height stretches down.
        m_caps = {0, 13, 0, std::max(0, size.width() - 14)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(isEnabled() ? (isDown() ? 0.8 : 1.0) : 0.5);
        platform::drawStretched(painter, rect(), m_background, m_caps);
        painter.setFont(font());
        QColor shadow(Qt::black);
        shadow.setAlphaF(0.4f);
        painter.setPen(shadow);
        painter.drawText(rect().translated(0, -1), Qt::AlignCenter, text());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QPixmap m_background;
    platform::EdgeInsets m_caps;
};

} // namespace

MyMsgDetailVC::MyMsgDetailVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MyMsgDetailVC"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_bubbleTable = new platform::BubbleTable(this);
    m_bubbleTable->setObjectName(QStringLiteral("bubbleTable"));
    // The messages are the member's own: they go with the login.
    platform::NotificationCenter::defaultCenter().addObserver(this, Session::kLoginEndedNotification,
                                                              [this](const QVariantMap&) {
                                                                  // A load still on its way is the
                                                                  // previous member's: it is dropped.
                                                                  ++m_loadGeneration;
                                                                  m_list = QJsonArray();
                                                                  m_bubbleData.clear();
                                                                  m_bubbleTable->reloadData();
                                                              });
}

MyMsgDetailVC::~MyMsgDetailVC() = default;

void MyMsgDetailVC::viewDidLoad() {
    Screen::viewDidLoad();
    m_bubbleData.clear();
    getMsg();
    // The bar follows the keyboard for as long as the screen exists.
    buildInputBar();
}

void MyMsgDetailVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    m_bubbleTable->setContentOffset(kAppearOffset);
}

void MyMsgDetailVC::buildInputBar() {
    auto* bar = new InputBar(this);
    bar->setObjectName(QStringLiteral("containerView"));
    m_containerView = bar;
    m_rider = new platform::KeyboardRider(bar, this);
    m_rider->setAnimationMs(kKeyboardAnimationMs);

    auto* background =
        platform::StretchedImageView::withLeftTopCaps(QStringLiteral("MessageEntryBackground.png"), 13, 22, bar);
    background->setObjectName(QStringLiteral("entryBackground"));

    m_textView = new platform::GrowingTextView(bar);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_rider->addInput(m_textView);
    m_textView->setGeometry(6, 3, 240, kBarHeight);
    m_textView->setContentInset({0, 5, 0, 5});
    QFont font = m_textView->font();
    font.setPixelSize(15);
    m_textView->setFont(font);
    m_textView->setMinNumberOfLines(kMinLines);
    m_textView->setMaxNumberOfLines(kMaxLines);
    m_textView->setReturnKeyType(platform::TextField::ReturnKey::Go);
    // The input's one-line height is its resting height, whatever the bar was built with.
    m_textView->resize(m_textView->width(), m_textView->measuredHeight());
    m_textView->onWillChangeHeight = [this](platform::GrowingTextView*, int height) {
        growingTextViewWillChangeHeight(height);
    };

    auto* frame =
        platform::StretchedImageView::withLeftTopCaps(QStringLiteral("MessageEntryInputField.png"), 13, 22, bar);
    frame->setObjectName(QStringLiteral("entryField"));

    auto* send = new SendButton(bar);
    send->setObjectName(QStringLiteral("sendButton"));
    connect(send, &QAbstractButton::clicked, this, [this] { sayPressed(); });
    m_sendButton = send;

    // The parts follow the bar: the pictures fill it, the input and the button keep their distances.
    bar->onGeometry = [this, bar, background, frame, send] {
        const int w = bar->width();
        const int h = bar->height();
        background->setGeometry(0, 0, w, h);
        m_textView->move(6, 3);
        m_textView->resize(std::max(0, w - 80), m_textView->height());
        frame->setGeometry(5, 0, std::max(0, w - 72), h);
        send->setGeometry(w - 69, 8, 63, 27);
        layoutTable();
    };
    // The bar starts one input line high: the input has taken its one-line height by now.
    bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
    bar->show();
}

void MyMsgDetailVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    if (m_rider)
        m_rider->placeOnBottom(false);
    layoutTable();
}

void MyMsgDetailVC::layoutTable() {
    // The conversation ends where the bar begins, so the last bubble is never under the bar.
    const int bottom = m_containerView ? m_containerView->y() : height();
    m_bubbleTable->setGeometry(0, 0, width(), std::max(0, bottom));
}

int MyMsgDetailVC::keyboardHeight() const {
    return m_rider ? m_rider->lift() : 0;
}

void MyMsgDetailVC::growingTextViewWillChangeHeight(int height) {
    if (!m_containerView || !m_textView)
        return;
    // The bar grows upward by what the input grows: its bottom edge stays put.
    m_rider->setBarHeight(m_containerView->height() + height - m_textView->height());
}

void MyMsgDetailVC::alert(const QString& message) {
    failures::showAlert(message);
}

void MyMsgDetailVC::getMsg() {
    // 1.
    m_list = QJsonArray();
    const usercentre::StoredMember member = usercentre::storedMember();
    if (!member.hasUid()) {
        usercentre::logNoLogin(member);
        alert(usercentre::kLoginFirst);
        return;
    }
    // 2.
    portal::RequestForm form;
    form.set(QStringLiteral("plid"), m_plid)
        .set(QStringLiteral("uid"), member.uid)
        .set(QStringLiteral("username"), member.name)
        .set(QStringLiteral("token"), member.token);
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("readnotic"));
    request.form = form.fields();
    const qint64 me = member.uidValue();
    const quint64 generation = m_loadGeneration;
    portal::sendWithHud(
        request, this,
        [this, me, generation](const QJsonValue& reply) {
            if (generation != m_loadGeneration) {
                ProgressHud::dismiss();
                return;
            }
            // 4. Whatever the status: a refused request simply shows no messages.
            m_list = json::list(json::path(reply, QLatin1String("activities.pmlist")));
            plog::line(QStringLiteral("section JSON:%1").arg(plog::describe(reply)));
            ProgressHud::dismiss();
            for (const ConversationMessage& message : ConversationMessage::listFromJson(m_list)) {
                // A message with nothing to read (missing, undecodable, blank) would be an empty bubble.
                if (message.text.trimmed().isEmpty())
                    continue;
                appendBubble(message.text, QDateTime::fromSecsSinceEpoch(message.createdAt),
                             message.authorid == me ? BubbleSide::Mine : BubbleSide::SomeoneElse);
            }
            m_bubbleTable->reloadData();
            m_bubbleTable->scrollToBottom(false);
        },
        [](const portal::Failure& failure) {
            // 5.
            plog::line(QStringLiteral("section error:%1").arg(failure.error.message));
            ProgressHud::dismiss();
        });
    // 3. Right after starting: the table reads this screen, 120 s between date headers, no avatars, the
    // other member's typing bubble at the end.
    m_bubbleTable->setBubbleDataSource(this);
    m_bubbleTable->setSnapInterval(120);
    m_bubbleTable->setShowAvatars(false);
    m_bubbleTable->setTypingBubble(platform::TypingBubble::SomeoneElse);
    m_bubbleTable->reloadData();
}

void MyMsgDetailVC::setSending(bool sending) {
    m_sending = sending;
    m_sendButton->setEnabled(!sending);
}

void MyMsgDetailVC::showSent(const QString& text) {
    appendBubble(text, QDateTime::currentDateTime(), BubbleSide::Mine);
    m_bubbleTable->reloadData();
    m_bubbleTable->scrollToBottom(false);
    m_textView->setText(QString());
    m_textView->resignFirstResponder();
}

void MyMsgDetailVC::appendBubble(const QString& text, const QDateTime& date, BubbleSide side) {
    m_bubbleData.append(platform::BubbleData{text, date, side, QImage()});
}

void MyMsgDetailVC::sayPressed() {
    // One tap, one message: a second tap while the first is on its way does nothing.
    if (m_sending)
        return;
    // 1.
    ProgressHud::showFor(this);
    const QString text = m_textView ? m_textView->text() : QString();
    // 2.
    if (text.isEmpty()) {
        alert(kEmptyMessage);
        ProgressHud::dismiss();
        return;
    }
    // 3.
    if (m_frienduid.isNull() || json::integerOfText(m_frienduid) <= 0) {
        alert(kBadMember);
        ProgressHud::dismiss();
        return;
    }
    // 4.
    const usercentre::StoredMember member = usercentre::storedMember();
    if (!member.hasUid()) {
        usercentre::logNoLogin(member);
        alert(usercentre::kLoginFirst);
        ProgressHud::dismiss();
        return;
    }
    // 5. The message goes as typed; the HUD stays up.
    plog::line(QStringLiteral("send pm touid %1").arg(m_frienduid));
    portal::RequestForm form;
    form.set(QStringLiteral("plid"), m_plid)
        .set(QStringLiteral("uid"), member.uid)
        .set(QStringLiteral("username"), member.name)
        .set(QStringLiteral("touid"), m_frienduid)
        .set(QStringLiteral("token"), member.token)
        .set(QStringLiteral("message"), text);
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("sendnotic"));
    request.form = form.fields();
    request.write = true;
    m_sending = true;
    m_sendButton->setEnabled(false);
    QPointer<MyMsgDetailVC> self(this);
    portal::sendWithHud(
        request, this,
        [self, text](const QJsonValue& reply) {
            if (self)
                self->setSending(false);
            // 6.
            plog::line(QStringLiteral("return jsonffff_addfans: %1").arg(plog::describe(reply)));
            if (portal::plugin::statusValue(reply, true) == 1) {
                ProgressHud::showSuccess(kSent);
                if (self)
                    self->showSent(text);
                return;
            }
            const QString info = json::text(json::member(reply, QLatin1String("info")));
            ProgressHud::showError(failures::textOr(info, kSendFailed));
        },
        [self](const portal::Failure& failure) {
            if (self)
                self->setSending(false);
            // 7.
            plog::line(QStringLiteral("error0:%1").arg(plog::describe(failure.response.url)));
            plog::line(QStringLiteral("error1:%1").arg(failure.response.statusCode));
            plog::line(QStringLiteral("error2:%1").arg(failure.error.message));
            const QString info = json::text(json::member(failure.json, QLatin1String("info")));
            ProgressHud::showError(failures::textOr(info, kSendFailed));
        });
}

int MyMsgDetailVC::rowsForBubbleTable(platform::BubbleTable*) {
    return int(m_bubbleData.size());
}

platform::BubbleData MyMsgDetailVC::bubbleTableViewDataForRow(platform::BubbleTable*, int row) {
    return row >= 0 && row < m_bubbleData.size() ? m_bubbleData.at(row) : platform::BubbleData();
}
