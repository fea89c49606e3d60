/*
 * Shows one photo at a time on a black full-screen page, with a toolbar at the bottom that holds
 * back and forward arrows, a "n/count" counter and an optional action button. The photos come from
 * two stored callbacks, one for the count and one for the address at an index, and they are asked
 * again every time a photo is shown. Every route to a photo (the arrows, swipes, setCurrentIndex
 * and reloadData) ends in showCurrent. That method starts the load in the image view, then chooses
 * between the spinner and the placeholder and updates the counter and the buttons. The photo
 * view's signals and the swipe filter feed back into the same state.
 */
#include "platform/screens/PhotoBrowser.h"

#include "platform/screens/ActionSheet.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/PrivateFiles.h"
#include "platform/views/ActivityIndicator.h"
#include "platform/views/ImageView.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace platform {

namespace {

// The photo view gets the whole height except this strip, and the toolbar and each of its buttons
// get exactly this height.
constexpr int kToolbarHeight = 44;
constexpr int kToolbarButtonWidth = 50;

// The button is a child of the toolbar and never takes focus, so clicking an arrow leaves keyboard
// focus where it was. The disabled style greys out an arrow at either end of the list.
QPushButton* makeToolbarButton(QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; font-size: 22px; }"
                                         "QPushButton:disabled { color: #555555; }"));
    return button;
}

} // namespace

PhotoBrowser::PhotoBrowser(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("photoBrowser"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    // Qt draws later siblings above earlier ones, so creating the spinner after the photo view
    // keeps it on top of the photo.
    m_photoView = new ImageView(this);
    m_photoView->setObjectName(QStringLiteral("photoView"));
    m_photoView->setContentMode(ImageView::ContentMode::AspectFit);
    // Lets eventFilter see mouse presses and releases on the photo, which is how swipes are
    // detected.
    m_photoView->installEventFilter(this);
    m_spinner = new ActivityIndicator(this);
    m_spinner->setObjectName(QStringLiteral("photoSpinner"));
    m_spinner->setColor(Qt::white);
    connect(m_photoView, &ImageView::imageLoaded, m_spinner, &ActivityIndicator::stopAnimating);
    // A failed load replaces the spinner with the placeholder. A successful load only stops the
    // spinner.
    connect(m_photoView, &ImageView::imageLoadFailed, this, &PhotoBrowser::showPlaceholder);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("photoToolbar"));
    m_toolbar->setAutoFillBackground(true);
    QPalette barPalette = m_toolbar->palette();
    barPalette.setColor(QPalette::Window, QColor(0, 0, 0, 200));
    m_toolbar->setPalette(barPalette);

    m_previous = makeToolbarButton(m_toolbar, QStringLiteral("previousPhoto"), QStringLiteral("‹"));
    m_next = makeToolbarButton(m_toolbar, QStringLiteral("nextPhoto"), QStringLiteral("›"));
    m_action = makeToolbarButton(m_toolbar, QStringLiteral("photoAction"), QStringLiteral("⇪"));
    // Stays hidden until setDisplayActionButton(true) is called.
    m_action->hide();
    connect(m_previous, &QPushButton::clicked, this, [this] { showPreviousPhoto(); });
    connect(m_next, &QPushButton::clicked, this, [this] { showNextPhoto(); });
    connect(m_action, &QPushButton::clicked, this, [this] { offerActions(); });

    m_counter = new QLabel(m_toolbar);
    m_counter->setObjectName(QStringLiteral("photoCounter"));
    // Plain text, so the counter is never read as markup.
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setAlignment(Qt::AlignCenter);
    QPalette counterPalette = m_counter->palette();
    counterPalette.setColor(QPalette::WindowText, Qt::white);
    m_counter->setPalette(counterPalette);

    auto* done = new BarButtonItem(QStringLiteral("完成"), [this] { dismissModal(true); });
    done->setObjectName(QStringLiteral("photoBrowserDone"));
    navigationItem().setRightItem(done);

    // Installs an empty list, so the page starts with no image, disabled arrows and a disabled
    // action button. relayout gives the first geometry before any resize arrives.
    setPhotos({});
    relayout();
}

PhotoBrowser::~PhotoBrowser() = default;

void PhotoBrowser::setDataSource(CountSource numberOfPhotos, PhotoSource photoAtIndex) {
    m_count = std::move(numberOfPhotos);
    m_photoAt = std::move(photoAtIndex);
    reloadData();
}

// The list is captured by value, so later changes to the caller's list never reach the browser.
// Each index outside it yields nothing.
void PhotoBrowser::setPhotos(const QList<QUrl>& photos) {
    setDataSource([photos] { return int(photos.size()); },
                  [photos](int index) -> std::optional<QUrl> {
                      if (index < 0 || index >= photos.size())
                          return std::nullopt;
                      return photos.at(index);
                  });
}

// Stores the image that showPlaceholder reads. If a load is still running, a failure that comes
// later picks up this new image.
void PhotoBrowser::setPlaceholder(const QImage& placeholder) {
    m_placeholder = placeholder;
    // A photo already given up on shows the new one.
    if (numberOfPhotos() > 0 && m_photoView->image().isNull() && !m_photoView->isLoading())
        showPlaceholder();
}

void PhotoBrowser::setPlaceholder(const QString& imageName) {
    setPlaceholder(ImageView::imageNamed(imageName));
}

void PhotoBrowser::setDisplayActionButton(bool display) {
    m_displayActionButton = display;
    m_action->setVisible(display);
    relayout();
}

int PhotoBrowser::numberOfPhotos() const {
    // A missing count callback and any negative answer both count as zero photos.
    return m_count ? std::max(0, m_count()) : 0;
}

std::optional<QUrl> PhotoBrowser::photoAt(int index) const {
    // The range is checked against a fresh count, so the source callback is only asked about
    // indices below the current count.
    if (!m_photoAt || index < 0 || index >= numberOfPhotos())
        return std::nullopt;
    return m_photoAt(index);
}

// An invalid index leaves m_current unchanged. With zero photos every index fails. Passing the
// current index shows that photo again.
bool PhotoBrowser::setCurrentIndex(int index) {
    if (index < 0 || index >= numberOfPhotos())
        return false;
    m_current = index;
    showCurrent();
    return true;
}

bool PhotoBrowser::showNextPhoto() {
    // For example, with 3 photos on index 2 this asks for index 3, which fails and returns false.
    return setCurrentIndex(m_current + 1);
}

bool PhotoBrowser::showPreviousPhoto() {
    return setCurrentIndex(m_current - 1);
}

void PhotoBrowser::reloadData() {
    m_current = 0;
    showCurrent();
}

QString PhotoBrowser::counterText() const {
    const int count = numberOfPhotos();
    // For example, index 1 of 5 photos gives "2/5".
    return count == 0 ? QString() : QStringLiteral("%1/%2").arg(m_current + 1).arg(count);
}

void PhotoBrowser::showCurrent() {
    const int count = numberOfPhotos();
    // Catches a source that shrank below the index shown. With zero photos the index stays at 0.
    if (m_current >= count)
        m_current = 0;
    const std::optional<QUrl> photo = photoAt(m_current);
    // A photo scaled to the page; the placeholder, when it comes to that, at its own size.
    m_photoView->setContentMode(ImageView::ContentMode::AspectFit);
    // A photo with no address clears both the image and the view's own placeholder, so the
    // previous photo does not remain on screen.
    if (photo) {
        m_photoView->setImageWithUrl(*photo);
    } else {
        m_photoView->setImage(QImage());
        m_photoView->setPlaceholder(QImage());
    }
    // A photo already in the cache is shown at once; only a missing one gets the placeholder.
    if (m_photoView->isLoading())
        m_spinner->startAnimating();
    else if (count > 0 && m_photoView->image().isNull())
        showPlaceholder();
    else
        m_spinner->stopAnimating();
    // The counter and the buttons are recomputed on every show, after the image state has been
    // settled.
    m_counter->setText(counterText());
    m_previous->setEnabled(m_current > 0);
    // For example, with 3 photos on index 2, back is enabled and forward is disabled.
    m_next->setEnabled(m_current + 1 < count);
    m_action->setEnabled(count > 0);
}

void PhotoBrowser::showPlaceholder() {
    m_spinner->stopAnimating();
    // Center mode shows the placeholder at its own size, not stretched to fill the page.
    m_photoView->setContentMode(ImageView::ContentMode::Center);
    m_photoView->setPlaceholder(m_placeholder);
}

void PhotoBrowser::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    // The data source may have changed while the browser was away.
    if (m_current >= numberOfPhotos())
        reloadData();
}

// The "photos" folder under the data location, used by saveCurrentPhoto.
QString PhotoBrowser::savedPhotosFolder() {
    return QDir(dataLocation()).filePath(QStringLiteral("photos"));
}

QString PhotoBrowser::saveCurrentPhoto() {
    // This saves whatever image the view holds now. Before anything has arrived it is null, so
    // nothing is saved.
    const QImage image = m_photoView->image();
    if (image.isNull())
        return QString();
    const QDir folder(savedPhotosFolder());
    if (!makePrivateFolder(folder.path()))
        return QString();
    // The time stamp includes milliseconds. Any clash that is left gets "-2", "-3" and so on
    // added, until a free name is found.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString path = folder.filePath(QStringLiteral("photo-%1.png").arg(stamp));
    for (int n = 2; QFile::exists(path); ++n)
        path = folder.filePath(QStringLiteral("photo-%1-%2.png").arg(stamp).arg(n));
    // The PNG is encoded in memory first, so writePrivateFile receives the whole file in one call.
    // A failure at any step returns an empty path.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || !writePrivateFile(path, png))
        return QString();
    return path;
}

void PhotoBrowser::offerActions() {
    if (numberOfPhotos() == 0)
        return;
    auto* sheet = new ActionSheet;
    sheet->addButton(QStringLiteral("保存图片"));
    sheet->setCancelButtonIndex(sheet->addButton(QStringLiteral("取消")));
    // The button at index 0 saves and index 1 cancels. The guarded pointer makes a choice that
    // comes after the browser is destroyed do nothing.
    QPointer<PhotoBrowser> self(this);
    sheet->setOnButtonClicked([self](int index) {
        if (!self || index != 0)
            return;
        if (self->saveCurrentPhoto().isEmpty())
            ProgressHud::showError(QStringLiteral("保存失败"));
        else
            ProgressHud::showSuccess(QStringLiteral("已保存"));
    });
    sheet->show();
}

void PhotoBrowser::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    relayout();
}

void PhotoBrowser::relayout() {
    const int w = width();
    const int h = height();
    m_photoView->setGeometry(0, 0, w, std::max(0, h - kToolbarHeight));
    const QSize wheel = m_spinner->sizeHint();
    // Places the spinner's preferred size so that its centre matches the centre of the photo view.
    m_spinner->setGeometry(
        QRect(QPoint(0, 0), wheel).translated(m_photoView->geometry().center() - QRect(QPoint(0, 0), wheel).center()));
    m_toolbar->setGeometry(0, std::max(0, h - kToolbarHeight), w, kToolbarHeight);
    m_previous->setGeometry(0, 0, kToolbarButtonWidth, kToolbarHeight);
    m_next->setGeometry(kToolbarButtonWidth, 0, kToolbarButtonWidth, kToolbarHeight);
    m_action->setGeometry(w - kToolbarButtonWidth, 0, kToolbarButtonWidth, kToolbarHeight);
    // Centred in the bar, clear of the arrows on the left and the action button on the right.
    const int side = 2 * kToolbarButtonWidth;
    // For example, with a width of 320 the counter starts at x 100 and is 120 wide. A narrow page
    // clamps the width to 0.
    m_counter->setGeometry(side, 0, std::max(0, w - 2 * side), kToolbarHeight);
}

// A left press records where it started, and the matching release decides the swipe. The event is
// never consumed, so the photo view still receives it.
bool PhotoBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_photoView) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_swiping = true;
                m_swipeStart = mouse->position().toPoint();
            }
        } else if (event->type() == QEvent::MouseButtonRelease && m_swiping) {
            m_swiping = false;
            const QPoint delta = static_cast<QMouseEvent*>(event)->position().toPoint() - m_swipeStart;
            // Mostly sideways and long enough: a finger drawn to the left brings the next photo.
            if (std::abs(delta.x()) >= kSwipeDistance && std::abs(delta.x()) > std::abs(delta.y())) {
                if (delta.x() < 0)
                    showNextPhoto();
                else
                    showPreviousPhoto();
            }
        }
    }
    return Screen::eventFilter(watched, event);
}

} // namespace platform
