#pragma once

#include "platform/screens/Screen.h"

#include <QList>
#include <QPoint>
#include <QUrl>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace platform {

class ActivityIndicator;
class ImageView;

// A full-screen viewer that pages through photos one at a time: swipe sideways or use the arrows, with a
// "1/3" counter. It asks its data source for the number of photos and the photo at an index each time it
// shows one, so it can sit on a list its owner rebuilds. Meant to be the root of its own navigation stack,
// presented modally; "完成" dismisses that stack. An optional action button offers to save the photo shown.
// While a photo loads a spinner turns over the black page; a photo that cannot be had shows the placeholder.
class PhotoBrowser : public Screen {
    Q_OBJECT
public:
    using CountSource = std::function<int()>;
    // The photo at an index, or nothing (also for an index not below the count).
    using PhotoSource = std::function<std::optional<QUrl>(int index)>;

    // A horizontal drag at least this long pages.
    static constexpr int kSwipeDistance = 40;

    explicit PhotoBrowser(QWidget* parent = nullptr);
    ~PhotoBrowser() override;

    // Both answers come from the caller; the browser shows index 0 again.
    void setDataSource(CountSource numberOfPhotos, PhotoSource photoAtIndex);
    // A fixed list of photos as the data source.
    void setPhotos(const QList<QUrl>& photos);

    // Shown in place of a photo that failed to load or has no usable address.
    void setPlaceholder(const QImage& placeholder);
    void setPlaceholder(const QString& imageName);
    QImage placeholder() const { return m_placeholder; }

    bool displayActionButton() const { return m_displayActionButton; }
    void setDisplayActionButton(bool display);

    int numberOfPhotos() const;
    std::optional<QUrl> photoAt(int index) const;
    // The index shown; 0 also when there are no photos.
    int currentIndex() const { return m_current; }
    // Shows the photo at `index` when it is one of the photos; false otherwise.
    bool setCurrentIndex(int index);
    bool showNextPhoto();
    bool showPreviousPhoto();
    // Asks the data source again and shows the first photo.
    void reloadData();

    // "2/5", or empty without photos.
    QString counterText() const;
    ImageView* photoView() const { return m_photoView; }
    // Turns while the photo shown is on its way.
    ActivityIndicator* spinner() const { return m_spinner; }

    // Saves the picture shown as a PNG under the data location's "photos" folder and returns its path;
    // empty when no picture has arrived yet or the file cannot be written.
    QString saveCurrentPhoto();
    static QString savedPhotosFolder();

    void viewWillAppear(bool animated) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrent();
    // The photo shown cannot come: the spinner stops and the placeholder takes its place.
    void showPlaceholder();
    void offerActions();
    void relayout();

    CountSource m_count;
    PhotoSource m_photoAt;
    int m_current = 0;
    bool m_displayActionButton = false;
    bool m_swiping = false;
    QPoint m_swipeStart;

    QImage m_placeholder;
    ImageView* m_photoView = nullptr;
    ActivityIndicator* m_spinner = nullptr;
    QWidget* m_toolbar = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_action = nullptr;
};

} // namespace platform
