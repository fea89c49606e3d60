// The photo picker: which sources answer here, how a chosen file is checked and scaled off the main
// thread, what the delegate hears for a pick, a cancel and a refused file, and the scripted picker.

#include <QtTest>

#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "platform/screens/ImagePicker.h"

using platform::ImagePicker;
using platform::PickedMedia;
using platform::ScriptedImagePicker;
using Source = ImagePicker::SourceType;

namespace {

// Records what a picker tells it, and dismisses the picker as a screen does (one gone is told nothing,
// and a call from it shows as an answer rather than a crash).
class Delegate : public QObject, public platform::ImagePickerDelegate {
public:
    // Every finished pick, in order of arrival, so tests can check the sizes and the path of each
    // one.
    QList<PickedMedia> picks;
    int cancels = 0;
    QStringList failures;
    // The thread the last pick arrived on, so a test can tell that a read done elsewhere still
    // answers on the test's own thread.
    QThread* thread = nullptr;

    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePicker* picker, const PickedMedia& info) override {
        picks.append(info);
        thread = QThread::currentThread();
        dismiss(picker);
    }
    void imagePickerControllerDidCancel(ImagePicker* picker) override {
        ++cancels;
        dismiss(picker);
    }
    void imagePickerControllerDidFail(ImagePicker* picker, const QString& message) override {
        failures.append(message);
        dismiss(picker);
    }
    // The sum of the three kinds of answer; tests use it to show that a picker answered exactly
    // once, or not at all.
    int answers() const { return int(picks.size()) + cancels + int(failures.size()); }

private:
    static void dismiss(ImagePicker* picker) {
        if (picker)
            picker->dismiss();
    }
};

// A plain RGB32 image of one colour; only its size matters to the checks, and the colour just
// keeps the pictures apart.
QImage picture(QSize size, const QColor& colour = Qt::darkCyan) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestImagePicker : public QObject {
    Q_OBJECT

private:
    // Every file a test writes lives here and goes when the test object is destroyed.
    QTemporaryDir m_dir;

    // Returns an empty string when the file can't be opened, which the callers'
    // QVERIFY(!path.isEmpty()) catches.
    QString file(const QString& name, const QByteArray& bytes) {
        QFile out(m_dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(bytes);
        return out.fileName();
    }

    QString pictureFile(const QString& name, QSize size, const char* format) {
        const QString path = m_dir.filePath(name);
        // The format is given outright, so the file's contents don't follow its name; this is how
        // "b.txt" comes to hold JPEG data.
        return picture(size).save(path, format) ? path : QString();
    }

private Q_SLOTS:
    void sources() {
        // Without a script, only the library and the saved album answer, and the camera does not.
        QVERIFY(!ImagePicker::isSourceTypeAvailable(Source::Camera));
        QVERIFY(ImagePicker::isSourceTypeAvailable(Source::PhotoLibrary));
        QVERIFY(ImagePicker::isSourceTypeAvailable(Source::SavedPhotosAlbum));
        {
            // While a ScriptedImagePicker is in scope, it decides which sources are available;
            // once it is gone, the defaults come back, as the last check shows.
            ScriptedImagePicker script;
            QVERIFY(!ImagePicker::isSourceTypeAvailable(Source::Camera));
            script.setAvailable(Source::Camera, true);
            script.setAvailable(Source::PhotoLibrary, false);
            QVERIFY(ImagePicker::isSourceTypeAvailable(Source::Camera));
            QVERIFY(!ImagePicker::isSourceTypeAvailable(Source::PhotoLibrary));
        }
        QVERIFY(!ImagePicker::isSourceTypeAvailable(Source::Camera));
    }

    void loadPicture_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        // An empty error means loading should succeed, and the size column then gives the expected
        // size after any scaling.
        QTest::addColumn<QString>("error");
        QTest::newRow("png") << "png" << QSize(300, 200) << "";
        QTest::newRow("jpeg under another name") << "jpeg-as-txt" << QSize(120, 160) << "";
        // The aspect ratio is kept: 2560×640 turns into kMaxSide by 320, and in the next row
        // 1000×2000 turns into 640 by kMaxSide, so in both cases the long side is held to
        // kMaxSide.
        QTest::newRow("wide, scaled") << "wide" << QSize(ImagePicker::kMaxSide, 320) << "";
        QTest::newRow("tall, scaled") << "tall" << QSize(640, ImagePicker::kMaxSide) << "";
        QTest::newRow("text") << "text" << QSize() << ImagePicker::kNotAPicture;
        // Only the ten bytes given are written, which are too few for a picture, so the load is
        // expected to fail with kNotAPicture.
        QTest::newRow("truncated jpeg") << "truncated" << QSize() << ImagePicker::kNotAPicture;
        QTest::newRow("missing") << "missing" << QSize() << ImagePicker::kUnreadable;
        QTest::newRow("over 20 MB") << "huge" << QSize() << ImagePicker::kTooLarge;
    }

    void loadPicture() {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(QString, error);
        QString path;
        if (kind == "png")
            path = pictureFile("a.png", {300, 200}, "PNG");
        else if (kind == "jpeg-as-txt")
            path = pictureFile("b.txt", {120, 160}, "JPG");
        else if (kind == "wide")
            path = pictureFile("c.png", {2560, 640}, "PNG");
        else if (kind == "tall")
            path = pictureFile("d.jpg", {1000, 2000}, "JPG");
        else if (kind == "text")
            path = file("e.jpg", "just some words");
        else if (kind == "truncated")
            path = file("f.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
        else if (kind == "missing")
            path = m_dir.filePath("nothing-here.jpg");
        else {
            // A single byte is written, then resize stretches the file to one byte over
            // kMaxFileBytes without writing the rest, so the size check alone has to refuse it.
            path = file("g.jpg", "x");
            QFile huge(path);
            QVERIFY(huge.resize(ImagePicker::kMaxFileBytes + 1));
        }
        QVERIFY(!path.isEmpty());
        const ImagePicker::Loaded loaded = ImagePicker::loadPicture(path);
        QCOMPARE(loaded.error, error);
        // An image comes back exactly when no error is expected.
        QCOMPARE(loaded.image.isNull(), !error.isEmpty());
        if (error.isEmpty())
            QCOMPARE(loaded.image.size(), size);
    }

    // A chosen file is read off the main thread; the delegate hears the outcome on it, later.
    void fileChoice() {
        ScriptedImagePicker script;
        Delegate delegate;
        // Made with new and owned by nobody in the test; the QPointer shows that the picker
        // deletes itself after being dismissed.
        auto* picker = new ImagePicker;
        QPointer<ImagePicker> alive(picker);
        picker->setDelegate(&delegate);
        picker->setAllowsEditing(true);
        // Presenting with no parent still registers the picker, and the script counts each
        // presentation.
        picker->present(nullptr);
        QVERIFY(picker->isPresented());
        QCOMPARE(ImagePicker::presentedPickers(), QList<ImagePicker*>{picker});
        QCOMPARE(script.presentations(), 1);

        picker->chooseFile(pictureFile("h.png", {2000, 1000}, "PNG"));
        // Right after the choice the picker is busy and no answer has come yet, so the delegate is
        // reached later, through the event loop.
        QVERIFY(picker->isBusy());
        QCOMPARE(delegate.answers(), 0);
        // Only one answer arrives, and it is the 2000×1000 file scaled down, which shows that this
        // second choice was dropped.
        picker->chooseImage(picture({10, 10})); // a second choice while busy is ignored
        QTRY_COMPARE(delegate.answers(), 1);
        QCOMPARE(delegate.thread, QThread::currentThread());
        // Because editing was allowed, the edited and the original image both come back, each
        // scaled to kMaxSide by 640.
        QCOMPARE(delegate.picks.first().editedImage.size(), QSize(ImagePicker::kMaxSide, 640));
        QCOMPARE(delegate.picks.first().originalImage.size(), QSize(ImagePicker::kMaxSide, 640));
        QVERIFY(delegate.picks.first().filePath.endsWith("h.png"));
        // The delegate's dismiss has already taken the picker off the presented list.
        QVERIFY(ImagePicker::presentedPickers().isEmpty());
        QTRY_VERIFY(!alive); // dismissed pickers go away
    }

    // The scripted steps answer presented pickers in order; editing decides whether an edited image comes.
    void scriptedSteps() {
        ScriptedImagePicker script;
        Delegate delegate;
        const QImage big = picture({1600, 1600}, Qt::red);
        // Each queued step answers one presentation, first in, first out; the four editing flags
        // below line up with these four steps.
        script.pickImage(big, picture({40, 30}, Qt::blue));
        script.cancel();
        script.pickFile(file("i.jpg", "not a picture"));
        script.pickImage(picture({20, 20}));
        // queued() counts the steps not yet used, and it falls to zero once all four pickers have
        // answered.
        QCOMPARE(script.queued(), 4);

        for (bool editing : {true, false, true, false}) {
            auto* picker = new ImagePicker;
            picker->setDelegate(&delegate);
            picker->setAllowsEditing(editing);
            const int before = delegate.answers();
            picker->present(nullptr);
            // Waiting for each answer before presenting the next picker keeps the steps and the
            // pickers matched in order.
            QTRY_COMPARE(delegate.answers(), before + 1);
        }
        QCOMPARE(script.queued(), 0);
        QCOMPARE(script.presentations(), 4);
        QCOMPARE(delegate.picks.size(), 2);
        // The 1600×1600 pick had editing on, so its original comes back held to kMaxSide and its
        // edited image comes back at 40×30 as given.
        QCOMPARE(delegate.picks.at(0).originalImage.size(), QSize(ImagePicker::kMaxSide, ImagePicker::kMaxSide));
        QCOMPARE(delegate.picks.at(0).editedImage.size(), QSize(40, 30));
        // The fourth step had editing off, so no edited image comes; its 20×20 original is under
        // kMaxSide and keeps its size.
        QVERIFY(delegate.picks.at(1).editedImage.isNull());
        QCOMPARE(delegate.picks.at(1).originalImage.size(), QSize(20, 20));
        QCOMPARE(delegate.cancels, 1);
        // The file step's "not a picture" contents lead to a failure rather than a pick.
        QCOMPARE(delegate.failures, QStringList{ImagePicker::kNotAPicture});
    }

    // A picker presented with nothing queued waits for the script.
    void waitsForAStep() {
        ScriptedImagePicker script;
        Delegate delegate;
        // The QPointer lets the test see that the waiting picker has not deleted itself.
        const QPointer<ImagePicker> picker = new ImagePicker;
        picker->setDelegate(&delegate);
        picker->present(nullptr);
        // The script's turn has come and gone, and no choice is being read.
        QVERIFY(testwait::queuedWorkRun());
        QCOMPARE(delegate.answers(), 0);
        QVERIFY(picker);
        QVERIFY(picker->isPresented());
        QVERIFY(!picker->isBusy());
        // A step queued after the picker was presented still answers it.
        script.cancel();
        QTRY_COMPARE(delegate.cancels, 1);
    }

    // Without a script nothing here takes a photo: the camera says so.
    void cameraSaysSo() {
        Delegate delegate;
        auto* picker = new ImagePicker;
        picker->setDelegate(&delegate);
        // With no ScriptedImagePicker alive, asking for the camera ends in a failure that carries
        // kCameraUnavailable.
        picker->setSourceType(Source::Camera);
        picker->present(nullptr);
        QTRY_COMPARE(delegate.failures, QStringList{ImagePicker::kCameraUnavailable});
    }

    // A picker gone while it reads tells nobody anything.
    void goneWhileReading() {
        ScriptedImagePicker script;
        Delegate delegate;
        auto* picker = new ImagePicker;
        picker->setDelegate(&delegate);
        picker->present(nullptr);
        picker->chooseFile(pictureFile("j.png", {1500, 1500}, "PNG"));
        // Deleting the picker while it is busy takes it off the presented list at once.
        delete picker;
        QVERIFY(ImagePicker::presentedPickers().isEmpty());
        // The read has ended and its continuation has run.
        QVERIFY(testwait::queuedWorkRun());
        // The read's result finds its picker gone, so no answer reaches the delegate.
        QCOMPARE(delegate.answers(), 0);
    }
};

QTEST_MAIN(TestImagePicker)
#include "tst_image_picker.moc"
