#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <functional>

class QVariantAnimation;

namespace platform {

class Screen;

// The app's one top-level window, shaped like a phone: a status area on top, the root screen below it,
// modal screens stacked over the root, and overlays (HUD, banners, alerts, sheets) above everything.
class Window : public QWidget {
    Q_OBJECT
public:
    enum class Transition { CoverVertical, CrossDissolve };

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 568;
    static constexpr int kStatusBarHeight = 20;
    static constexpr int kAnimationMs = 250;

    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // The window last made key that still exists, or null.
    static Window* keyWindow();
    // Where overlays go: the key window, else the first visible top-level widget (a screen tested on its
    // own), else null.
    static QWidget* overlayHost();
    // The window of `over`, else the overlay host.
    static QWidget* overlayHostFor(QWidget* over);
    // Lays `overlay` over the whole of `host`; with no host (nothing on screen yet) the overlay is a window
    // of its own, phone-sized.
    static void cover(QWidget* overlay, QWidget* host);
    // The next number in the order overlays are shown or queued in.
    static quint64 nextOverlaySequence();
    // Marks a widget as an overlay, so it is never taken for a host itself.
    static void markAsOverlay(QWidget* widget);
    static bool isOverlay(const QWidget* widget);

    void makeKeyAndVisible();

    // Takes ownership; the previous root is deleted later.
    void setRootScreen(Screen* screen);
    Screen* rootScreen() const;

    // Presents over the top level (the root or the top modal) and takes ownership. The stack changes at
    // once; the appear and disappear hooks finish when the animation does.
    void presentModal(Screen* screen, Transition transition = Transition::CoverVertical, bool animated = true);
    // Dismisses the top modal; it is deleted later.
    void dismissModal(bool animated = true);
    Screen* topModal() const;
    QList<Screen*> modalStack() const;

    // The area under the status bar where screens live, in window coordinates.
    QRect contentRect() const;

    // Sends didReceiveMemoryWarning to every screen of the window.
    void simulateMemoryWarning();

    // True once the window has painted its first frame while shown.
    bool hasPaintedFirstFrame() const { return m_firstFramePainted; }

Q_SIGNALS:
    // Once, after the first frame painted while shown is done (on the event-loop turn after the paint),
    // so work that can wait for it does not hold the first frame back.
    void firstFramePainted();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Screen;
    struct Modal {
        QPointer<Screen> screen;
        Transition transition = Transition::CoverVertical;
    };

    void present(Screen* presenter, Screen* screen, Transition transition, bool animated);
    // Removes the modals from level `level` (1 = the first modal) upwards.
    void dismissFrom(int level, bool animated);
    // 0 for the root's level, n for the n-th modal, -1 when the screen is not in this window.
    int levelOf(const Screen* screen) const;
    Screen* levelRoot(int level) const;
    int topLevel() const;
    void pruneModals();
    void finishTransition();
    void runTransition(bool animated, std::function<void(qreal)> step, std::function<void()> done);

    QWidget* m_layer = nullptr;
    QPointer<Screen> m_root;
    QList<Modal> m_modals;
    QPointer<QVariantAnimation> m_transition;
    bool m_appeared = false;
    bool m_firstFramePainted = false;
};

// The overlays of type T showing over `window` (the overlay host when null), in the order they were shown.
// T keeps m_showing, m_host and m_sequence and names this function its friend.
template <class T> QList<T*> visibleOverlays(QWidget* window) {
    if (!window)
        window = Window::overlayHost();
    QList<T*> list;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        auto* overlay = qobject_cast<T*>(w);
        if (overlay && overlay->m_showing && overlay->m_host.data() == window)
            list << overlay;
    }
    std::sort(list.begin(), list.end(), [](T* a, T* b) { return a->m_sequence < b->m_sequence; });
    return list;
}

} // namespace platform
