/*
 * Shows queued drop-down banners over a window. show builds a hidden banner as a direct child of
 * the window's overlay host, ties it to the asking screen when there is one, and presentNext shows
 * the oldest banner that may show, but only when none is showing. present lays out the labels,
 * hangs the banner under topInset and slides it down, masking what lies above that line; close
 * slides it back up, deletes it later and lets the next one show. An owned banner waits while its
 * screen is off screen and closes once that screen, having been seen, leaves or is destroyed.
 */
#include "platform/screens/NotificationBanner.h"

#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace platform {

namespace {

constexpr int kPadding = 10;

// The screen a person looks at in `host`, followed down through containers.
Screen* shownScreen(QWidget* host) {
    auto* window = qobject_cast<Window*>(host);
    Screen* screen = window ? (window->topModal() ? window->topModal() : window->rootScreen()) : nullptr;
    while (screen && screen->visibleChild())
        screen = screen->visibleChild();
    return screen;
}

} // namespace

NotificationBanner::NotificationBanner(QWidget* window, QString title, QString message, Type type, double duration,
                                       std::function<void()> onTap)
    : QWidget(window)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_type(type)
    , m_duration(duration)
    , m_onTap(std::move(onTap))
    , m_sequence(Window::nextOverlaySequence()) {
    setObjectName(QStringLiteral("notificationBanner"));
    Window::markAsOverlay(this);
    // Dark text on the light Message and Warning colours, white on Error and Success.
    const QColor ink = (type == Type::Message || type == Type::Warning) ? QColor(40, 40, 40) : QColor(Qt::white);

    m_titleLabel = new QLabel(m_title, this);
    m_titleLabel->setObjectName(QStringLiteral("bannerTitle"));
    m_messageLabel = new QLabel(m_message, this);
    m_messageLabel->setObjectName(QStringLiteral("bannerMessage"));
    for (QLabel* label : {m_titleLabel, m_messageLabel}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // The labels let presses through, so a tap anywhere on the banner reaches it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ink);
        label->setPalette(palette);
    }
    QFont bold = m_titleLabel->font();
    bold.setPixelSize(15);
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    QFont small = m_messageLabel->font();
    small.setPixelSize(13);
    m_messageLabel->setFont(small);
    m_messageLabel->setVisible(!m_message.isEmpty());

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer); // a banner shows its whole time, not up to 5% less
    connect(m_timer, &QTimer::timeout, this, &NotificationBanner::close);
    // Qualified because this class's static show hides QWidget's own; the banner stays hidden
    // until present.
    QWidget::hide();
}

NotificationBanner* NotificationBanner::show(QWidget* over, const QString& title, const QString& message, Type type,
                                             double durationSeconds, std::function<void()> onTap) {
    QWidget* window = Window::overlayHostFor(over);
    if (!window) {
        qWarning("NotificationBanner::show: no window to show \"%s\" in", qPrintable(title));
        return nullptr;
    }
    // A late reply for a screen the user has left tells nobody.
    if (ProgressHud::askerLeft())
        return nullptr;
    auto* banner = new NotificationBanner(window, title, message, type, durationSeconds, std::move(onTap));
    // A write's outcome belongs to no screen: it stays its whole time over whatever screen the user is on.
    QObject* asker = ProgressHud::tellingAnOutcome() ? nullptr : ProgressHud::askerOf(over).screen.data();
    // With no asker the cast gives null and the banner belongs to the window.
    if (auto* owner = qobject_cast<Screen*>(asker)) {
        banner->m_owner = owner;
        banner->m_owned = true;
        // If the owner is already on screen, leaving it will close the banner; otherwise the
        // banner waits for it.
        banner->m_ownerSeen = owner->isOnScreen();
        connect(owner, &Screen::appearanceChanged, banner, &NotificationBanner::ownerAppearanceChanged);
        connect(owner, &QObject::destroyed, banner, &NotificationBanner::close);
    }
    // This may show the new banner at once or leave it queued behind an older one.
    presentNext(window);
    return banner;
}

Screen* NotificationBanner::owner() const {
    return qobject_cast<Screen*>(m_owner.data());
}

bool NotificationBanner::mayShow() const {
    const Screen* screen = owner();
    // A window banner may always show; an owned one only while its owner is alive and on screen.
    return !m_owned || (screen && screen->isOnScreen());
}

void NotificationBanner::ownerAppearanceChanged() {
    // The owner coming on screen may present a waiting banner; leaving after it has been seen
    // closes it, while leaving before that keeps it queued.
    if (mayShow()) {
        m_ownerSeen = true;
        presentNext(parentWidget());
    } else if (m_ownerSeen) {
        close();
    }
}

QList<NotificationBanner*> NotificationBanner::all(QWidget* window) {
    if (!window)
        window = Window::overlayHost();
    if (!window)
        return {};
    QList<NotificationBanner*> list = window->findChildren<NotificationBanner*>(Qt::FindDirectChildrenOnly);
    // Closed banners are left out even while they still slide away.
    list.removeIf([](NotificationBanner* b) { return b->m_closed; });
    // Raising reorders children: queue order is the order of creation.
    std::sort(list.begin(), list.end(),
              [](NotificationBanner* a, NotificationBanner* b) { return a->m_sequence < b->m_sequence; });
    return list;
}

NotificationBanner* NotificationBanner::current(QWidget* window) {
    const auto list = all(window);
    for (NotificationBanner* b : list) {
        // Only one banner per window is presented and not closed at a time, so the first one found
        // is it.
        if (b->m_presented)
            return b;
    }
    return nullptr;
}

QColor NotificationBanner::backgroundColor() const {
    switch (m_type) {
    case Type::Message:
        return QColor(214, 214, 214);
    case Type::Warning:
        return QColor(255, 196, 42);
    case Type::Error:
        return QColor(208, 32, 42);
    case Type::Success:
        return QColor(72, 170, 76);
    }
    // Reached only for a value outside the enum.
    return QColor(214, 214, 214);
}

int NotificationBanner::topInset() const {
    QWidget* host = parentWidget();
    // Starts below the status area for a Window host, then moves down to the bottom of the
    // owner's, or else the shown screen's, navigation bar when that is lower.
    int top = qobject_cast<Window*>(host) ? Window::kStatusBarHeight : 0;
    Screen* screen = m_owned ? owner() : shownScreen(host);
    NavigationController* stack = screen ? screen->navigationController() : nullptr;
    if (!stack && screen)
        stack = qobject_cast<NavigationController*>(screen);
    if (stack && !stack->isNavigationBarHidden()) {
        NavigationBar* bar = stack->navigationBar();
        if (bar && bar->isVisibleTo(host))
            top = std::max(top, bar->mapTo(host, QPoint(0, bar->height())).y());
    }
    return top;
}

void NotificationBanner::place(int y) {
    // Out of sight it is one line below the top inset: an empty mask would show it whole.
    y = std::max(y, m_top - height() + 1);
    move(0, y);
    const int hidden = m_top - y;
    if (hidden <= 0) {
        clearMask();
        return;
    }
    // What would lie over the bar is cut away, so the bar stays in sight and takes its taps.
    setMask(QRegion(0, hidden, width(), height() - hidden));
}

void NotificationBanner::present() {
    QWidget* window = parentWidget();
    m_presented = true;
    const int w = window->width();
    const int textWidth = w - 2 * kPadding;
    const int titleHeight = m_titleLabel->heightForWidth(textWidth);
    int y = kPadding;
    m_titleLabel->setGeometry(kPadding, y, textWidth, titleHeight);
    y += titleHeight;
    if (!m_message.isEmpty()) {
        y += 4;
        const int messageHeight = m_messageLabel->heightForWidth(textWidth);
        m_messageLabel->setGeometry(kPadding, y, textWidth, messageHeight);
        y += messageHeight;
    }
    // A title 18 high and a message 32 high give y = 10 + 18 + 4 + 32 = 64, so h is 74; a short
    // banner is still 44 high.
    const int h = std::max(44, y + kPadding);
    const int top = topInset();
    m_top = top;
    resize(w, h);
    // It starts fully above the inset and slides down to hang at `top`.
    place(top - h);
    QWidget::show();
    raise();

    auto* slide = new QVariantAnimation(this);
    slide->setDuration(Window::kAnimationMs);
    slide->setStartValue(top - h);
    slide->setEndValue(top);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toInt()); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);

    // Seconds become milliseconds; 0 or less starts no timer.
    if (m_duration > 0)
        m_timer->start(int(m_duration * 1000));
}

void NotificationBanner::tap() {
    if (m_closed)
        return;
    // Taken out first: the continuation runs once, even if it taps again.
    auto onTap = std::move(m_onTap);
    // A moved-from std::function is left unspecified, so it is cleared outright.
    m_onTap = nullptr;
    if (onTap)
        onTap();
    close();
}

void NotificationBanner::close() {
    // The flag makes a timeout, a tap and the owner's destruction close it only once.
    if (m_closed)
        return;
    m_closed = true;
    m_timer->stop();
    QWidget* window = parentWidget();
    const bool wasPresented = m_presented;
    Q_EMIT closed();
    if (wasPresented) {
        // While it slides away, presses fall through to what lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* slide = new QVariantAnimation(this);
        slide->setDuration(Window::kAnimationMs);
        slide->setStartValue(y());
        slide->setEndValue(m_top - height());
        connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toInt()); });
        connect(slide, &QVariantAnimation::finished, this, &QObject::deleteLater);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
        // current skips closed banners, so the next one can show while this one slides away.
        presentNext(window);
    } else {
        // A banner never presented has nothing to slide away, so it goes at once.
        deleteLater();
    }
}

void NotificationBanner::presentNext(QWidget* window) {
    if (!window || current(window))
        return;
    // The oldest banner whose screen is on screen; the others wait for theirs.
    const auto queued = all(window);
    for (NotificationBanner* banner : queued) {
        if (banner->mayShow()) {
            banner->present();
            return;
        }
    }
}

void NotificationBanner::mousePressEvent(QMouseEvent* event) {
    // Accepted so that the release comes here too.
    event->accept();
}

void NotificationBanner::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release inside the banner counts, so dragging off before releasing does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void NotificationBanner::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    // A one-pixel line, darker than the fill, marks the bottom edge.
    painter.fillRect(QRect(0, height() - 1, width(), 1), backgroundColor().darker(130));
}

} // namespace platform
