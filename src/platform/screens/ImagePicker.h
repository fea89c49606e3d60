#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QFileDialog;
class QWidget;

namespace platform {

class ImagePicker;

// What a finished pick hands over. The edited image is set when editing is allowed.
struct PickedMedia {
    QImage originalImage;
    QImage editedImage;
    QString filePath; // the chosen file, when the picture came from one
};

// Adopted by whoever presents a picker. A picker never closes itself: the delegate dismisses it.
class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePicker* picker, const PickedMedia& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePicker* picker) = 0;
    // The chosen file cannot be used (not a picture, too large, unreadable); `message` says why.
    virtual void imagePickerControllerDidFail(ImagePicker* picker, const QString& message) = 0;
};

// The photo picker: the photo library is a file chooser; this desktop has no camera. A chosen picture is
// checked and scaled on a worker thread before the delegate gets it, so a large photo never holds up
// the screen.
class ImagePicker : public QObject {
    Q_OBJECT
public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

    static inline const QString kCameraUnavailable = QStringLiteral("当前系统无法使用掇像设备");
    static inline const QString kNotAPicture = QStringLiteral("所选文件不是图片,请选择JPG或PNG照片");
    static inline const QString kTooLarge = QStringLiteral("图片太大,请选择20MB以内的照片");
    static inline const QString kUnreadable = QStringLiteral("无法读取所选照片");
    static constexpr qint64 kMaxFileBytes = 20LL * 1024 * 1024;
    // A picked picture is scaled to fit this many pixels a side.
    static constexpr int kMaxSide = 1280;

    static bool isSourceTypeAvailable(SourceType type);

    explicit ImagePicker(QObject* parent = nullptr);
    ~ImagePicker() override;

    // The delegate; it hears nothing unless it adopts ImagePickerDelegate. Not owned.
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* delegate() const { return m_delegate; }

    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType type) { m_sourceType = type; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }

    // Shows the chooser over the window of `over`. Under a ScriptedImagePicker no chooser opens.
    void present(QWidget* over, bool animated = true);
    // Closes the chooser; the picker deletes itself later.
    void dismiss(bool animated = true);
    bool isPresented() const { return m_presented; }

    // What a choice does (the chooser and the scripted picker call these). A file is refused above
    // kMaxFileBytes or when it is no picture; a picture is scaled on a worker thread; the delegate hears
    // the outcome on the main thread.
    void chooseFile(const QString& path);
    void chooseImage(const QImage& original, const QImage& edited = {});
    void cancel();
    // A choice is being read or scaled.
    bool isBusy() const { return m_busy; }

    // The pickers presented now, oldest first.
    static QList<ImagePicker*> presentedPickers();

    // Reads a picture file scaled to fit `maxSide` a side; on failure the image is null and `error` says
    // why. Runs on any thread.
    struct Loaded {
        QImage image;
        QString error;
    };
    static Loaded loadPicture(const QString& path, int maxSide = kMaxSide);
    // The picture scaled down to fit `maxSide` a side (a smaller one stays as it is).
    static QImage scaledToFit(const QImage& image, int maxSide = kMaxSide);

Q_SIGNALS:
    void presentedChanged(bool presented);

private:
    ImagePickerDelegate* target() const;
    void deliver(const PickedMedia& media);
    void fail(const QString& message);

    QPointer<QObject> m_delegate;
    SourceType m_sourceType = SourceType::PhotoLibrary;
    bool m_allowsEditing = false;
    bool m_presented = false;
    bool m_busy = false;
    QPointer<QFileDialog> m_chooser;
};

// Stands in for the person at the picker in tests. While one lives, a presented picker opens no file
// chooser: it takes the next queued choice on a later event-loop turn, or waits for one.
class ScriptedImagePicker {
public:
    ScriptedImagePicker();
    ~ScriptedImagePicker();
    ScriptedImagePicker(const ScriptedImagePicker&) = delete;
    ScriptedImagePicker& operator=(const ScriptedImagePicker&) = delete;

    static ScriptedImagePicker* active();

    // The next choices, in order.
    void pickImage(const QImage& original, const QImage& edited = {});
    void pickFile(const QString& path);
    void cancel();

    // Whether a source answers here (by default the photo library does and the camera does not).
    void setAvailable(ImagePicker::SourceType type, bool available);
    bool isAvailable(ImagePicker::SourceType type) const;

    // How many pickers were presented while this script lived.
    int presentations() const { return m_presentations; }
    int queued() const { return int(m_steps.size()); }

private:
    friend class ImagePicker;
    struct Step {
        enum class Kind { Image, File, Cancel } kind;
        QImage original;
        QImage edited;
        QString path;
    };
    void enqueue(Step step);
    // A presented picker asks for its choice.
    void serve(ImagePicker* picker);

    QList<Step> m_steps;
    QList<QPointer<ImagePicker>> m_waiting;
    bool m_cameraAvailable = false;
    bool m_libraryAvailable = true;
    int m_presentations = 0;
};

} // namespace platform
