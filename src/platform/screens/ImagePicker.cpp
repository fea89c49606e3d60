/*
 * Runs image picking by one of two paths. The first is a window-modal file dialog whose chosen
 * file is loaded on a worker thread; the second, used while a ScriptedImagePicker exists, is a
 * queue of scripted choices served on later event-loop turns. present adds the picker to a
 * process-wide list and starts one of the paths. Each outcome ends in deliver, fail or cancel,
 * which pass it to the delegate or, when there is no delegate, call dismiss. dismiss removes the
 * picker from the list, closes the dialog and deletes the picker later. Results from worker
 * threads are dropped through a QPointer check if the picker is gone by then.
 */
#include "platform/screens/ImagePicker.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QtConcurrentRun>

namespace platform {

namespace {

// List of presented pickers. A deleted picker's QPointer entry becomes null, and presentedPickers
// skips such entries.
QList<QPointer<ImagePicker>>& presented() {
    static QList<QPointer<ImagePicker>> pickers;
    return pickers;
}

// The one live script, set by the ScriptedImagePicker constructor and cleared by its destructor.
ScriptedImagePicker*& activeScript() {
    static ScriptedImagePicker* script = nullptr;
    return script;
}

} // namespace

// ---- ImagePicker ------------------------------------------------------------------------------------

bool ImagePicker::isSourceTypeAvailable(SourceType type) {
    // While a script is live it decides; otherwise every source except the camera counts as
    // available.
    if (ScriptedImagePicker* script = activeScript())
        return script->isAvailable(type);
    return type != SourceType::Camera;
}

ImagePicker::ImagePicker(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("imagePicker"));
}

ImagePicker::~ImagePicker() {
    // Removes itself from the list even if dismiss never ran, and schedules any dialog still open
    // for deletion.
    presented().removeAll(this);
    if (m_chooser)
        m_chooser->deleteLater();
}

ImagePickerDelegate* ImagePicker::target() const {
    // Null when the delegate is unset, gone or not an ImagePickerDelegate; a null target makes
    // results dismiss the picker instead.
    return dynamic_cast<ImagePickerDelegate*>(m_delegate.data());
}

QList<ImagePicker*> ImagePicker::presentedPickers() {
    QList<ImagePicker*> out;
    for (const QPointer<ImagePicker>& picker : presented()) {
        if (picker && picker->isPresented())
            out.append(picker);
    }
    return out;
}

void ImagePicker::present(QWidget* over, bool animated) {
    Q_UNUSED(animated);
    if (m_presented)
        return;
    // The picker is listed and announced before either path starts, so it is already in
    // presentedPickers when its result arrives.
    m_presented = true;
    presented().append(this);
    Q_EMIT presentedChanged(true);
    if (ScriptedImagePicker* script = activeScript()) {
        script->serve(this);
        return;
    }
    if (m_sourceType == SourceType::Camera) {
        // Nothing here can take a photo; say so on the next turn, as a person's choice would arrive.
        QMetaObject::invokeMethod(
            this, [this] { fail(kCameraUnavailable); }, Qt::QueuedConnection);
        return;
    }
    auto* chooser = new QFileDialog(over ? over->window() : nullptr, QStringLiteral("相册照片"));
    chooser->setObjectName(QStringLiteral("imagePickerChooser"));
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setNameFilters(
        {QStringLiteral("照片 (*.jpg *.jpeg *.png *.bmp *.gif *.webp)"), QStringLiteral("所有文件 (*)")});
    chooser->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // A chosen file goes to chooseFile; closing the dialog without one cancels.
    connect(chooser, &QFileDialog::fileSelected, this, &ImagePicker::chooseFile);
    connect(chooser, &QDialog::rejected, this, &ImagePicker::cancel);
    m_chooser = chooser;
    chooser->open(); // window-modal, returns at once
}

void ImagePicker::dismiss(bool animated) {
    Q_UNUSED(animated);
    if (!m_presented)
        return;
    m_presented = false;
    presented().removeAll(this);
    if (m_chooser) {
        // Disconnected first, so the dialog's rejected signal on closing cannot reach cancel for a
        // picker that is already being dismissed.
        m_chooser->disconnect(this);
        m_chooser->close();
    }
    Q_EMIT presentedChanged(false);
    deleteLater();
}

void ImagePicker::chooseFile(const QString& path) {
    // m_busy drops a second choice while a load is still running.
    if (!m_presented || m_busy)
        return;
    const QFileInfo info(path);
    // An oversized file fails here, on the GUI thread, without starting a load; loadPicture checks
    // the size again.
    if (info.isFile() && info.size() > kMaxFileBytes) {
        fail(kTooLarge);
        return;
    }
    m_busy = true;
    const bool editing = m_allowsEditing;
    // The application, not the picker, carries the continuation: the picker may be gone by then.
    QPointer<ImagePicker> self(this);
    // Runs with loadPicture's default maxSide. When editing was allowed at the time of choosing,
    // the loaded image also serves as the edited image.
    QtConcurrent::run([path] {
        return loadPicture(path);
    }).then(QCoreApplication::instance(), [self, path, editing](const Loaded& loaded) {
        if (!self)
            return;
        self->m_busy = false;
        if (loaded.image.isNull()) {
            self->fail(loaded.error);
            return;
        }
        self->deliver(PickedMedia{loaded.image, editing ? loaded.image : QImage(), path});
    });
}

void ImagePicker::chooseImage(const QImage& original, const QImage& edited) {
    if (!m_presented || m_busy)
        return;
    m_busy = true;
    const bool editing = m_allowsEditing;
    QPointer<ImagePicker> self(this);
    // Scales both images on a worker; the edited one is kept only if editing was allowed when the
    // choice was made.
    QtConcurrent::run([original, edited] {
        return std::make_pair(scaledToFit(original), scaledToFit(edited));
    }).then(QCoreApplication::instance(), [self, editing](const std::pair<QImage, QImage>& scaled) {
        if (!self)
            return;
        self->m_busy = false;
        self->deliver(PickedMedia{scaled.first, editing ? scaled.second : QImage(), QString()});
    });
}

void ImagePicker::cancel() {
    // Results, failures and cancels are ignored once dismissed. With a delegate, the delegate
    // decides whether to dismiss; without one, the picker dismisses itself.
    if (!m_presented)
        return;
    if (ImagePickerDelegate* delegate = target())
        delegate->imagePickerControllerDidCancel(this);
    else
        dismiss();
}

void ImagePicker::deliver(const PickedMedia& media) {
    if (!m_presented)
        return;
    if (ImagePickerDelegate* delegate = target())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(this, media);
    else
        dismiss();
}

void ImagePicker::fail(const QString& message) {
    if (!m_presented)
        return;
    if (ImagePickerDelegate* delegate = target())
        delegate->imagePickerControllerDidFail(this, message);
    else
        dismiss();
}

ImagePicker::Loaded ImagePicker::loadPicture(const QString& path, int maxSide) {
    const QFileInfo info(path);
    // Checks run cheapest first: file and readability, then size, then the content. A file that
    // cannot be read gives kUnreadable; readable bytes that are no image give kNotAPicture.
    if (!info.isFile() || !info.isReadable())
        return {QImage(), kUnreadable};
    if (info.size() > kMaxFileBytes)
        return {QImage(), kTooLarge};
    QImageReader reader(path);
    // What the bytes are, not what the name says.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {QImage(), kNotAPicture};
    const QSize size = reader.size();
    // A large image is decoded straight at reduced size; for example, 8000×6000 with a maxSide of
    // 2000 is read as 2000×1500. scaledToFit afterwards catches images whose size the reader could
    // not report.
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {QImage(), reader.error() == QImageReader::DeviceError ? kUnreadable : kNotAPicture};
    return {scaledToFit(image, maxSide), QString()};
}

QImage ImagePicker::scaledToFit(const QImage& image, int maxSide) {
    // Null images and images that already fit are returned as they are; otherwise the aspect is
    // kept, so 3000×1000 with a maxSide of 1500 becomes 1500×500.
    if (image.isNull() || (image.width() <= maxSide && image.height() <= maxSide))
        return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// ---- ScriptedImagePicker ----------------------------------------------------------------------------

ScriptedImagePicker::ScriptedImagePicker() {
    // Only one script may be live at a time; a second script made while one exists trips the
    // assert in debug builds and replaces the first otherwise.
    Q_ASSERT(activeScript() == nullptr);
    activeScript() = this;
}

ScriptedImagePicker::~ScriptedImagePicker() {
    // Clears the slot only if it still points here.
    if (activeScript() == this)
        activeScript() = nullptr;
}

ScriptedImagePicker* ScriptedImagePicker::active() {
    return activeScript();
}

void ScriptedImagePicker::pickImage(const QImage& original, const QImage& edited) {
    enqueue({Step::Kind::Image, original, edited, QString()});
}

void ScriptedImagePicker::pickFile(const QString& path) {
    enqueue({Step::Kind::File, QImage(), QImage(), path});
}

void ScriptedImagePicker::cancel() {
    enqueue({Step::Kind::Cancel, QImage(), QImage(), QString()});
}

void ScriptedImagePicker::setAvailable(ImagePicker::SourceType type, bool available) {
    if (type == ImagePicker::SourceType::Camera)
        m_cameraAvailable = available;
    else
        m_libraryAvailable = available;
}

bool ScriptedImagePicker::isAvailable(ImagePicker::SourceType type) const {
    return type == ImagePicker::SourceType::Camera ? m_cameraAvailable : m_libraryAvailable;
}

void ScriptedImagePicker::enqueue(Step step) {
    // Every step tries to be served at once: steps queued before any picker presents wait in
    // m_steps, and steps queued later meet a waiting picker.
    m_steps.append(std::move(step));
    serve(nullptr);
}

void ScriptedImagePicker::serve(ImagePicker* picker) {
    if (picker) {
        // Counts every presentation the script has served.
        ++m_presentations;
        m_waiting.append(picker);
    }
    // A choice arrives on a later turn, as a person's would; the script may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // The script is looked up again when this runs rather than captured, so a script
            // destroyed in between stops the work.
            ScriptedImagePicker* script = activeScript();
            if (!script)
                return;
            // Drops pickers that were deleted or dismissed while waiting.
            script->m_waiting.removeIf([](const QPointer<ImagePicker>& p) { return !p || !p->isPresented(); });
            // Pickers and steps pair first-in, first-out: with two pickers waiting and one step,
            // only the first picker is served, and the second waits for the next step.
            while (!script->m_waiting.isEmpty() && !script->m_steps.isEmpty()) {
                ImagePicker* target = script->m_waiting.takeFirst();
                const Step step = script->m_steps.takeFirst();
                switch (step.kind) {
                case Step::Kind::Image:
                    target->chooseImage(step.original, step.edited);
                    break;
                case Step::Kind::File:
                    target->chooseFile(step.path);
                    break;
                case Step::Kind::Cancel:
                    target->cancel();
                    break;
                }
            }
        },
        Qt::QueuedConnection);
}

} // namespace platform
