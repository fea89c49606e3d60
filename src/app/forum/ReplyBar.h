#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "app/forum/PhotoUpload.h"
#include "platform/screens/ImagePicker.h"

class QAbstractButton;
class ThreadReader;

namespace platform {
class ActionSheet;
class GrowingTextView;
class ImageView;
class KeyboardRider;
} // namespace platform

// The reader's reply bar along the bottom of its view: a growing text input, the photo button showing
// the last picked photo, and "回复". It rides on the keyboard while its input has the focus and grows
// with the text with its bottom edge kept, holds the photos picked for the next reply, uploads them
// before the reply, and sends the reply to the reader's thread.
class ReplyBar : public QWidget, public platform::ImagePickerDelegate {
    Q_OBJECT
public:
    static constexpr int kPhotoSheetTag = 99;
    static inline const QString kNoLogin = QStringLiteral("请登录后发贴");
    static inline const QString kEmptyText = QStringLiteral("回复内容不能为空");
    static inline const QString kRefused = QStringLiteral("回复失败");
    static inline const QString kPlainReplyFailed = QStringLiteral("回复失败,检查网络或重试");

    explicit ReplyBar(ThreadReader* reader);
    ~ReplyBar() override;

    // Builds the parts and starts following the keyboard; once.
    void build();
    bool isBuilt() const { return m_textView != nullptr; }

    // On the bottom of the reader's view at the bar's height, above the keyboard while it carries the bar.
    void placeInView();
    // The keyboard's height while the bar rides on it, else 0.
    int lift() const;

    // The photo button: the photo sheet.
    void addPhoto();
    void actionSheetClickedButtonAtIndex(platform::ActionSheet* sheet, int index);
    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePicker* picker,
                                                            const platform::PickedMedia& info) override;
    void imagePickerControllerDidCancel(platform::ImagePicker* picker) override;
    void imagePickerControllerDidFail(platform::ImagePicker* picker, const QString& message) override;

    // The input is about to take `height`: the bar grows by as much, its bottom edge kept.
    void growingTextViewWillChangeHeight(platform::GrowingTextView* view, int height);
    // A touch on the reader's own view: the keyboard goes and the bar returns to the bottom.
    void touchesBegan();
    void resignTextView();

    // "回复": checks, the photo upload when photos are pending, then the reply.
    void replyThread();

    platform::GrowingTextView* textView() const { return m_textView; }
    platform::ImageView* photovc() const { return m_photovc; }
    QAbstractButton* photoButton() const { return m_photoButton; }
    QAbstractButton* sendButton() const { return m_sendButton; }
    platform::ImagePicker* picker() const { return m_picker; }
    const PendingPhotos& photos() const { return m_photos; }
    // A reply (and its upload) is under way; the send button waits for it.
    bool isSending() const { return m_sending; }

Q_SIGNALS:
    // The portal took the reply: the reader shows the thread's last page with it.
    void replyPosted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The reply, and how its answer is judged: both run on when the reader has gone meanwhile.
    static void sendReply(const QPointer<ReplyBar>& self, const platform::Form& form, const QString& path,
                          bool uploaded);
    static void judge(const QPointer<ReplyBar>& self, const QJsonValue& reply, bool uploaded);
    // An accepted reply: the reader shows its last page, the bar empties.
    void showPosted(bool uploaded);
    void clearPhotos();
    void setSending(bool sending);

    ThreadReader* m_reader;
    platform::KeyboardRider* m_rider = nullptr;
    QWidget* m_background = nullptr;
    QWidget* m_inputFrame = nullptr;
    platform::GrowingTextView* m_textView = nullptr;
    platform::ImageView* m_photovc = nullptr;
    QAbstractButton* m_photoButton = nullptr;
    QAbstractButton* m_sendButton = nullptr;
    QPointer<platform::ImagePicker> m_picker;
    PendingPhotos m_photos;
    bool m_sending = false;
};
