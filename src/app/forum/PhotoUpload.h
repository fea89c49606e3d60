#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/AttachmentIds.h"
#include "core/Request.h"
#include "platform/net/HttpClient.h"
#include "platform/screens/ImagePicker.h"

class QWidget;

// Photos picked for the next post: in pick order, the last one picked, and whether they still go out
// with the next send. The reply bar and the composer share them.
class PendingPhotos {
public:
    const QList<QImage>& postPhotolist() const { return m_list; }
    QImage postPhoto() const { return m_last; }
    bool isupimage() const { return m_isupimage; }

    // A finished pick: appended, and the next send uploads it with the others.
    void add(const QImage& photo);
    // The next send uploads the photos first.
    bool uploadDue() const { return m_isupimage && !m_last.isNull(); }
    // After an accepted post: nothing pending.
    void clear();

private:
    QList<QImage> m_list;
    QImage m_last;
    bool m_isupimage = false;
};

namespace photoupload {

// Whose upload: its path, its file parts and its failure text differ.
enum class Flow { ReaderReply, NewThread, ComposerReply, Edit };

inline const QString kNotLoggedIn = QStringLiteral("请先登录");
inline const QString kRefused = QStringLiteral("上传图片失败");
// A failed upload, or a failed post after one.
QString networkFailureText(Flow flow);

// The typed text, an empty line, then one attachment tag per id, each on a line of its own.
QString messageWithTags(const QString& text, const QStringList& ids);
// The edited body, a line break and the one attachment tag of `id`.
QString messageWithTag(const QString& text, const QString& id);

// The upload's path with its query: board, thread (replies only), user, form hash, type and size.
QString uploadPath(Flow flow, const QString& fid, const QString& tid);
// The photos as the flow sends them: every photo as "Filedatatemp[]" named "pictemp<n>.jpg" from 0, or
// (an edit) the last photo alone as "Filedata" named "pictemp.jpg".
QList<platform::ImagePart> fileParts(Flow flow, const PendingPhotos& photos);

// Uploads the pending photos with `form` as the text parts. `accepted` gets the parsed ids; `failed` the
// text to show for a login refusal, a refused upload or a network failure. The upload is a write: it runs
// to its end when `context` goes, and both continuations run then too (reaching the screen through a
// QPointer); their HUD texts show over whatever screen the user is on.
portal::Handle send(Flow flow, const platform::Form& form, const QString& fid, const QString& tid,
                    const PendingPhotos& photos, QObject* context,
                    std::function<void(const AttachmentIds& ids)> accepted,
                    std::function<void(const QString& message)> failed);

} // namespace photoupload

// Opening the photo picker from the reply bar and the composer.
namespace photopicker {

// A picker on `source` over `screen`, editing allowed, reporting to `delegate`, presented. When the source
// is not available here it says so (the camera by the HUD's error text, the photo library by an alert)
// and returns null.
platform::ImagePicker* open(platform::ImagePicker::SourceType source, QWidget* screen, QObject* delegate);

// The photo of a finished pick: the edited picture, else the picked one; null when neither came.
QImage photoOf(const platform::PickedMedia& info);

} // namespace photopicker
