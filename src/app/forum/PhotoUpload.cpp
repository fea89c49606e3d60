/*
 * Keeps the photos picked for a post in PendingPhotos and uploads them. The photoupload functions
 * build the upload address and the multipart file parts, send them through portal::sendUpload,
 * parse the reply into AttachmentIds and route the result to either the accepted or the failed
 * callback. Two helpers append attachment tags to a message. photopicker opens an image picker, or
 * reports that the source is unavailable, and picks the edited image over the original.
 */
#include "app/forum/PhotoUpload.h"

#include "core/BaseAccount.h"
#include "core/Request.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Log.h"

void PendingPhotos::add(const QImage& photo) {
    // Null images are dropped, so the list and the flag reflect only real photos.
    if (photo.isNull())
        return;
    m_list.append(photo);
    m_last = photo;
    // m_last follows the most recent add, and the flag turns on with the first real photo.
    m_isupimage = true;
}

void PendingPhotos::clear() {
    m_list.clear();
    m_last = QImage();
    m_isupimage = false;
}

namespace photoupload {

QString networkFailureText(Flow flow) {
    return flow == Flow::Edit ? QStringLiteral("编辑失败,检查网络或重试") : QStringLiteral("发贴失败,检查网络或重试");
}

// Example: text "hi" with ids 7 and 9 gives "hi", a blank line, then "[attach]7[/attach]" and
// "[attach]9[/attach]" on lines of their own. With no ids it gives "hi" followed by a newline.
QString messageWithTags(const QString& text, const QStringList& ids) {
    QString tags;
    for (const QString& id : ids)
        tags += QStringLiteral("\n[attach]%1[/attach]").arg(id);
    return text + QLatin1Char('\n') + tags;
}

QString messageWithTag(const QString& text, const QString& id) {
    // A single tag, with no blank line: "hi\n[attach]7[/attach]".
    return text + QStringLiteral("\n[attach]%1[/attach]").arg(id);
}

QString uploadPath(Flow flow, const QString& fid, const QString& tid) {
    // The account is read at call time for the uid and the hash.
    const BaseAccount account = BaseAccount::getInstance();
    portal::Query query;
    query.add(QStringLiteral("fid"), fid);
    // Only the two reply flows send a tid; the other flows send the fid alone.
    if (flow == Flow::ReaderReply || flow == Flow::ComposerReply)
        query.add(QStringLiteral("tid"), tid);
    query.add(QStringLiteral("uid"), account.user_id())
        .add(QStringLiteral("hash"), account.formhash())
        .add(QStringLiteral("type"), QStringLiteral("image"))
        .add(QStringLiteral("simple"), QStringLiteral("10"));
    return portal::endpoint::plugin(QStringLiteral("uploadfile"), query);
}

QList<platform::ImagePart> fileParts(Flow flow, const PendingPhotos& photos) {
    // An edit sends one part, the post photo, under "Filedata". Other flows send every pending
    // photo as "Filedatatemp[]", named pictemp0.jpg, pictemp1.jpg and so on.
    if (flow == Flow::Edit)
        return {{QStringLiteral("Filedata"), QStringLiteral("pictemp.jpg"), photos.postPhoto()}};
    QList<platform::ImagePart> parts;
    const QList<QImage>& list = photos.postPhotolist();
    for (qsizetype i = 0; i < list.size(); ++i)
        parts.append({QStringLiteral("Filedatatemp[]"), QStringLiteral("pictemp%1.jpg").arg(i), list.at(i)});
    return parts;
}

portal::Handle send(Flow flow, const platform::Form& form, const QString& fid, const QString& tid,
                    const PendingPhotos& photos, QObject* context,
                    std::function<void(const AttachmentIds& ids)> accepted,
                    std::function<void(const QString& message)> failed) {
    portal::Request request;
    request.path = uploadPath(flow, fid, tid);
    request.form = form;
    request.write = true;
    // The photos are stored once sent: the post that names them follows whatever screen goes, asking as
    // the screen that sent them.
    using platform::ProgressHud;
    // The asker is taken now, while the context is alive. Each callback then opens an Asking scope
    // with it, so its messages appear as from the sending screen wherever they end up.
    const ProgressHud::Asker asker = ProgressHud::askerOf(context);
    return portal::sendUpload(
        request, fileParts(flow, photos), context,
        [accepted, failed, asker](const QString& text) {
            ProgressHud::Asking asking(asker, ProgressHud::Outcome::Anywhere);
            platform::log::line(QStringLiteral("Success: ") + text.left(200));
            const AttachmentIds ids = AttachmentIds::parse(text);
            // Each of the three outcomes calls exactly one of the two callbacks.
            switch (ids.outcome) {
            case AttachmentIds::Outcome::Accepted:
                accepted(ids);
                return;
            case AttachmentIds::Outcome::NotLoggedIn:
                failed(kNotLoggedIn);
                return;
            case AttachmentIds::Outcome::Refused:
                failed(kRefused);
                return;
            }
        },
        [failed, flow, asker](const portal::Failure&) {
            ProgressHud::Asking asking(asker, ProgressHud::Outcome::Anywhere);
            // The failure's details are not used; the text depends only on the flow.
            failed(networkFailureText(flow));
        });
}

} // namespace photoupload

namespace photopicker {

platform::ImagePicker* open(platform::ImagePicker::SourceType source, QWidget* screen, QObject* delegate) {
    using Source = platform::ImagePicker::SourceType;
    // An unavailable source returns null: the camera reports through a HUD error, the library
    // through an alert. Callers must handle the null.
    if (!platform::ImagePicker::isSourceTypeAvailable(source)) {
        if (source == Source::Camera) {
            platform::ProgressHud::showError(platform::ImagePicker::kCameraUnavailable);
        } else {
            auto* alert = new platform::AlertView(QStringLiteral("Error accessing photo library"),
                                                  QStringLiteral("Device does not support a photo library"));
            alert->addButton(QStringLiteral("Drat!"), platform::AlertView::Role::Cancel);
            alert->show();
        }
        return nullptr;
    }
    auto* picker = new platform::ImagePicker(screen);
    picker->setDelegate(delegate);
    // Editing is allowed, so the picked media may carry an edited image for photoOf to prefer.
    picker->setAllowsEditing(true);
    picker->setSourceType(source);
    picker->present(screen, true);
    return picker;
}

QImage photoOf(const platform::PickedMedia& info) {
    // Falls back to the original when no edited image is present.
    return info.editedImage.isNull() ? info.originalImage : info.editedImage;
}

} // namespace photopicker
