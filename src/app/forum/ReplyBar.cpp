/*
 * Builds and runs the reply bar along the bottom of a thread reader. build() makes the parts once,
 * and resizeEvent() stretches them from a 320-wide layout. The keyboard rider moves the bar, and
 * the growing input reports its height changes through growingTextViewWillChangeHeight. The photo
 * button leads through an action sheet to an image picker, whose delegate callbacks land here and
 * fill m_photos. replyThread() checks, uploads pending photos first, then hands off to the static
 * sendReply() and judge(), which take a QPointer so their callbacks still run after the bar is
 * gone.
 */
#include "app/forum/ReplyBar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextEdit>

#include "app/forum/ThreadReader.h"
#include "common/FailureDisplay.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/KeyboardRider.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/views/ImageView.h"
#include "platform/views/StretchedImageView.h"

using platform::ProgressHud;

namespace {

const QString kPhotoIcon = QStringLiteral("icon_photo.png");
// The pictures keep these edges unscaled (stretched from their one middle row and column).
const platform::EdgeInsets kBackgroundCaps{22, 13, 17, 13};
const platform::EdgeInsets kInputFrameCaps{22, 13, 17, 26};
const platform::EdgeInsets kSendCaps{0, 13, 0, 13};
// These positions fit a 320-wide bar; the input and its frame add to their width whatever the bar
// has beyond 320.
constexpr int kInputX = 46;
constexpr int kInputY = 3;
constexpr int kInputWidth = 200;
constexpr int kSendWidth = 63;
constexpr int kSendHeight = 27;
constexpr int kSendRightGap = 6;  // the bar width less 69, less the button's width
constexpr int kSendBottomGap = 5; // 40 - 8 - 27: kept as the bar grows

// A button that draws nothing: the photo picture under it shows through.
class ClearButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Clicks still reach the button; only the drawing is skipped.
    void paintEvent(QPaintEvent*) override {}
};

// "回复": white bold title with a dark shadow above it, on the stretched send-button picture.
class SendButton : public QAbstractButton {
public:
    explicit SendButton(QWidget* parent)
        : QAbstractButton(parent)
        , m_background(platform::imageNamed(QStringLiteral("MessageEntrySendButton.png"))) {
        setText(QStringLiteral("回复"));
        QFont bold = font();
        bold.setPixelSize(18);
        bold.setBold(true);
        setFont(bold);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The title is drawn twice: first one pixel higher in black at alpha 102 as a shadow, then
    // white (235 grey while pressed) on top. While disabled, as during sending, everything is
    // drawn at 0.6 opacity.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!isEnabled())
            painter.setOpacity(0.6);
        platform::drawStretched(painter, rect(), m_background, kSendCaps);
        painter.setFont(font());
        painter.setPen(QColor(0, 0, 0, 102));
        painter.drawText(rect().translated(0, -1), Qt::AlignCenter, text());
        painter.setPen(isDown() ? QColor(235, 235, 235) : QColor(Qt::white));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QPixmap m_background;
};

} // namespace

// Only parented and sized to the reader's width by the bar height here; the parts and the
// placement wait for build().
ReplyBar::ReplyBar(ThreadReader* reader)
    : QWidget(reader)
    , m_reader(reader) {
    setObjectName(QStringLiteral("replyBar"));
    resize(reader->width(), ThreadReader::kReplyBarHeight);
}

ReplyBar::~ReplyBar() = default;

// isBuilt() tests m_textView, so a second call returns here. The rider is made before the input so
// that addInput() can register it.
void ReplyBar::build() {
    if (isBuilt())
        return;
    setGeometry(0, m_reader->height() - ThreadReader::kReplyBarHeight, m_reader->width(),
                ThreadReader::kReplyBarHeight);
    m_rider = new platform::KeyboardRider(this, m_reader);

    m_background =
        new platform::StretchedImageView(QStringLiteral("MessageEntryBackground.png"), kBackgroundCaps, this);
    m_background->setObjectName(QStringLiteral("replyBarBackground"));

    m_textView = new platform::GrowingTextView(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_rider->addInput(m_textView);
    // The input starts at the full bar height and is shrunk to its measured one-line height a few
    // lines below.
    m_textView->setGeometry(kInputX, kInputY, kInputWidth + (width() - 320), ThreadReader::kReplyBarHeight);
    m_textView->setContentInset({0, 5, 0, 5});
    QFont font = m_textView->font();
    font.setPixelSize(15);
    m_textView->setFont(font);
    m_textView->setMinNumberOfLines(1);
    m_textView->setMaxNumberOfLines(6);
    m_textView->setReturnKeyType(platform::TextField::ReturnKey::Go);
    // The view calls this before it takes its new height, so the bar can grow by the difference.
    m_textView->onWillChangeHeight = [this](platform::GrowingTextView* view, int height) {
        growingTextViewWillChangeHeight(view, height);
    };
    // The input's one-line height is its resting height, whatever the bar was built with.
    m_textView->resize(m_textView->width(), m_textView->measuredHeight());

    m_inputFrame =
        new platform::StretchedImageView(QStringLiteral("MessageEntryInputField.png"), kInputFrameCaps, this);
    m_inputFrame->setObjectName(QStringLiteral("inputFrame"));

    m_photovc = new platform::ImageView(this);
    m_photovc->setObjectName(QStringLiteral("photovc"));
    m_photovc->setContentMode(platform::ImageView::ContentMode::AspectFill);
    m_photovc->setPlaceholder(kPhotoIcon);
    // The 43×39 clear button placed below covers this 32×24 preview, so a tap on the photo opens
    // the sheet.
    m_photovc->setGeometry(8, 8, 32, 24);

    m_photoButton = new ClearButton(this);
    m_photoButton->setObjectName(QStringLiteral("photoButton"));
    m_photoButton->setGeometry(3, 0, 43, 39);
    connect(m_photoButton, &QAbstractButton::clicked, this, [this] { addPhoto(); });

    m_sendButton = new SendButton(this);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    connect(m_sendButton, &QAbstractButton::clicked, this, [this] { replyThread(); });

    // Touches that reach the reader's own view (its background, the bar's background) put the keyboard away.
    m_reader->installEventFilter(this);

    // Lays the parts out now with the current size; the geometry set at the top of build() came
    // before any part existed.
    QResizeEvent resized(size(), size());
    resizeEvent(&resized);
    show();
}

void ReplyBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before build() there are no parts to place.
    if (!isBuilt())
        return;
    const int w = width();
    const int h = height();
    // Background and input frame fill the bar; the input keeps its place and grows in width; the send
    // button keeps its distance to the right and bottom edges; the photo stays at the top left.
    m_background->setGeometry(0, 0, w, h);
    // The frame starts one pixel left of the input and is 8 wider. For a 375-wide bar: input
    // 200+55 = 255, frame 208+55 = 263.
    m_inputFrame->setGeometry(45, 0, 208 + (w - 320), h);
    // Only the width follows the bar; the height stays the one the growing view gave itself.
    m_textView->setGeometry(kInputX, kInputY, kInputWidth + (w - 320), m_textView->height());
    // For a 320×40 bar the button sits at (251, 8). A bar grown to 58 puts it at y 26, so it stays
    // 5 above the bottom edge.
    m_sendButton->setGeometry(w - kSendWidth - kSendRightGap, h - kSendHeight - kSendBottomGap, kSendWidth,
                              kSendHeight);
}

void ReplyBar::placeInView() {
    // Once built, the rider does the placing; before that the bar goes to the reader's bottom edge
    // at its current height.
    if (m_rider)
        m_rider->placeOnBottom(false);
    else
        setGeometry(0, m_reader->height() - height(), m_reader->width(), height());
}

int ReplyBar::lift() const {
    return m_rider ? m_rider->lift() : 0;
}

// ---- photos -----------------------------------------------------------------------------------------

void ReplyBar::addPhoto() {
    // The buttons get indexes 0 and 1 in the order added; the cancel index comes from the third
    // addButton().
    auto* sheet = new platform::ActionSheet(QStringLiteral("添加照片到贴子"));
    sheet->setObjectName(QStringLiteral("photoSheet"));
    sheet->addButton(QStringLiteral("直接拍照"));
    sheet->addButton(QStringLiteral("相册照片"));
    sheet->setCancelButtonIndex(sheet->addButton(QStringLiteral("取消")));
    sheet->setTag(kPhotoSheetTag);
    QPointer<ReplyBar> self(this);
    // The sheet can outlive the bar, so its click goes through a QPointer and is dropped once the
    // bar is gone.
    sheet->setOnButtonClicked([self, sheet](int index) {
        if (self)
            self->actionSheetClickedButtonAtIndex(sheet, index);
    });
    sheet->show();
}

void ReplyBar::actionSheetClickedButtonAtIndex(platform::ActionSheet* sheet, int index) {
    using Source = platform::ImagePicker::SourceType;
    if (!sheet || sheet->tag() != kPhotoSheetTag)
        return;
    // Only the two source buttons open a picker; cancel and any other index do nothing.
    if (index != 0 && index != 1)
        return;
    // While a picker is up, a second choice is ignored.
    if (m_picker && m_picker->isPresented())
        return;
    m_picker = photopicker::open(index == 0 ? Source::Camera : Source::PhotoLibrary, m_reader, this);
}

void ReplyBar::imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePicker* picker,
                                                                  const platform::PickedMedia& info) {
    // Clearing the picker first lets the next tap open a new one.
    m_picker = nullptr;
    // Without an edited picture the picked one serves; with neither, nothing changes.
    const QImage photo = photopicker::photoOf(info);
    if (!photo.isNull()) {
        m_photovc->setImage(photo);
        // The preview shows only the latest photo, while m_photos keeps every photo picked.
        m_photos.add(photo);
    }
    picker->dismiss(true);
}

void ReplyBar::imagePickerControllerDidCancel(platform::ImagePicker* picker) {
    // A cancelled pick changes nothing: what was pending stays pending.
    m_picker = nullptr;
    picker->dismiss(true);
}

void ReplyBar::imagePickerControllerDidFail(platform::ImagePicker* picker, const QString& message) {
    m_picker = nullptr;
    picker->dismiss(true);
    // The error appears after the picker starts going away.
    ProgressHud::showError(message);
}

void ReplyBar::clearPhotos() {
    m_photos.clear();
    m_photovc->setImage(QImage());
}

// ---- keyboard and growth ----------------------------------------------------------------------------

void ReplyBar::growingTextViewWillChangeHeight(platform::GrowingTextView* view, int height) {
    // The bar grows by the input's change. For example, a 40 bar with a 34 input going to 52 asks
    // for 58.
    m_rider->setBarHeight(this->height() + height - view->height());
}

void ReplyBar::touchesBegan() {
    // The input loses the focus before the rider drops the bar back to the bottom.
    resignTextView();
    m_rider->drop();
}

void ReplyBar::resignTextView() {
    if (m_textView)
        m_textView->resignFirstResponder();
}

bool ReplyBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_reader && event->type() == QEvent::MouseButtonPress)
        touchesBegan();
    // The press is passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

// ---- the reply --------------------------------------------------------------------------------------

void ReplyBar::setSending(bool sending) {
    m_sending = sending;
    // Before build() there is no button; only the flag changes.
    if (m_sendButton)
        m_sendButton->setEnabled(!sending);
}

void ReplyBar::replyThread() {
    // One tap, one reply: the button waits for the answer.
    if (m_sending || !isBuilt())
        return;
    const QString text = m_textView->text();
    const BaseAccount account = BaseAccount::getInstance();
    // A missing or empty id or token is no login.
    if (account.user_id().isEmpty() || account.usertoken().isEmpty()) {
        m_reader->alert(kNoLogin);
        return;
    }
    // A thread id whose integer value is zero or below stops the reply before any request.
    if (platform::json::integerOfText(m_reader->tid()) <= 0) {
        m_reader->alert(QStringLiteral("参数错误"));
        return;
    }
    if (text.isEmpty()) {
        ProgressHud::showError(kEmptyText);
        // The focus goes back to the input so the user can type at once.
        m_textView->becomeFirstResponder();
        return;
    }

    ProgressHud::showFor(this);
    // The flag is set before any request, so a second tap during the upload is refused.
    setSending(true);
    portal::RequestForm form;
    form.addLoginParams(account).addClientParams();
    const QString fid = m_reader->fid();
    const QString tid = m_reader->tid();

    // With no upload due, the reply carries only the text, and the path holds fid and tid.
    if (!m_photos.uploadDue()) {
        form.set(QStringLiteral("message"), text);
        platform::log::line(QStringLiteral("post:") + platform::log::describe(form.fields()));
        const QString path = portal::endpoint::plugin(
            QStringLiteral("reply"), portal::Query().add(QStringLiteral("fid"), fid).add(QStringLiteral("tid"), tid));
        sendReply(this, form.fields(), path, false);
        return;
    }

    // The upload callback copies the form, so the lambda is mutable for set() to change that copy.
    // The text is the one read at the tap; edits made during the upload are not sent.
    QPointer<ReplyBar> self(this);
    photoupload::send(
        photoupload::Flow::ReaderReply, form.fields(), fid, tid, m_photos, this,
        [self, form, text, fid, tid](const AttachmentIds& ids) mutable {
            form.set(QStringLiteral("message"), photoupload::messageWithTags(text, ids.ids));
            const QString path = portal::endpoint::plugin(
                QStringLiteral("reply"), portal::Query()
                                             .add(QStringLiteral("fid"), fid)
                                             .add(QStringLiteral("tid"), tid)
                                             .add(QStringLiteral("uid"), BaseAccount::getInstance().user_id())
                                             .add(QStringLiteral("attrid"), ids.attrid()));
            sendReply(self, form.fields(), path, true);
        },
        [self](const QString& message) {
            // The error shows even when the bar has gone meanwhile.
            if (self)
                self->setSending(false);
            ProgressHud::showError(message);
        });
}

// Static, so it works with a null self; self.data() is then null too, and only the HUD owner is
// missing.
void ReplyBar::sendReply(const QPointer<ReplyBar>& self, const platform::Form& form, const QString& path,
                         bool uploaded) {
    portal::Request request;
    request.path = path;
    request.form = form;
    request.write = true;
    portal::sendWithHud(
        request, self.data(),
        [self, uploaded](const QJsonValue& reply) {
            if (self)
                self->setSending(false);
            // Sending is cleared before the judging, so a refused reply can be tapped again at
            // once.
            judge(self, reply, uploaded);
        },
        [self, uploaded](const portal::Failure&) {
            if (self)
                self->setSending(false);
            // The text and the photos stay, so another tap sends them again.
            ProgressHud::showError(uploaded ? photoupload::networkFailureText(photoupload::Flow::ReaderReply)
                                            : kPlainReplyFailed);
        });
}

void ReplyBar::judge(const QPointer<ReplyBar>& self, const QJsonValue& reply, bool uploaded) {
    platform::log::line(QStringLiteral("section count:") + platform::log::describe(portal::plugin::activities(reply)));
    // Any other status counts as a refusal, with nothing in the bar changed.
    if (!portal::plugin::statusIsOne(reply, true)) {
        // Refused: the text and any photos stay for another try.
        ProgressHud::showError(kRefused);
        return;
    }
    // Over the reader, or over the window when the reader is gone.
    platform::NotificationBanner::show(self ? self->m_reader : nullptr, QStringLiteral("操作提示"),
                                       QStringLiteral("贴子回复成功!"), platform::NotificationBanner::Type::Success,
                                       1.0);
    // The banner still shows without the bar; emptying the bar needs one.
    if (self)
        self->showPosted(uploaded);
}

void ReplyBar::showPosted(bool uploaded) {
    // The signal goes out before the input is emptied. Only an uploaded reply clears the photos; a
    // plain reply leaves m_photos as it was.
    Q_EMIT replyPosted();
    resignTextView();
    m_textView->setText(QString());
    if (uploaded)
        clearPhotos();
    // With the focus gone, the rider returns the bar to the bottom.
    m_rider->drop();
}
