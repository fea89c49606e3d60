#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace platform {

// The progress HUD: one per window, shown over the key window. It lets touches through, so the
// screen under it stays usable. Success and error texts dismiss themselves once there was time to read
// them (see textDuration). A write's outcome shows its whole time: a spinner asked for meanwhile waits
// under it, and a dismiss leaves it.
class ProgressHud : public QWidget {
    Q_OBJECT
public:
    enum class Look { Spinner, Success, Error };

    // The HUD of the key window (see Window::keyWindow), created on first use. Null when there is no
    // window at all; the static calls then still keep the state.
    static ProgressHud* shared();

    static void show();
    // The spinner of a request `asker` sent. It belongs to the screen holding `asker`: it shows while that
    // screen is on screen (always, for a screen outside a window) and goes when the user leaves the screen
    // or the screen goes.
    static void showFor(QObject* asker);
    // Takes the spinner away, and a text that is not a write's outcome.
    static void dismiss();
    // Takes away whatever shows, a write's outcome too: for a fresh start.
    static void reset();
    static void showSuccess(const QString& text);
    static void showError(const QString& text);

    // Who asks for a HUD: the screen holding an object, or nobody (a HUD of the whole window).
    struct Asker {
        QPointer<QObject> screen;
        const void* key = nullptr; // the screen's identity, still comparable once it is gone
    };
    static Asker askerOf(QObject* object);
    // The spinner of a request that `asker` sent.
    static void showFor(const Asker& asker);

    // Where the texts of a late reply show, once the user has left the screen that asked.
    enum class Outcome {
        OnItsScreen, // a read's texts are about its screen: they show nowhere else
        Anywhere,    // a write's outcome shows over whatever screen the user is on
    };

    // While one lives, the HUD calls made come from `asker` (a request's continuations): a spinner belongs
    // to its screen; a dismiss leaves alone a HUD another screen asked for; and when the screen had already
    // been left as the scope began (a late reply), no spinner it asks for is shown, nor any text unless
    // its outcome shows anywhere.
    class Asking {
    public:
        explicit Asking(const Asker& asker, Outcome outcome = Outcome::OnItsScreen);
        ~Asking();
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

        // Who asks in the innermost scope now, or nobody: a follow-up request sent from a continuation
        // without a screen of its own asks as that continuation's screen.
        static Asker current();

    private:
        const Asking* m_previous;
        Asker m_asker;
        Outcome m_outcome;
        bool m_away;
        friend class ProgressHud;
    };

    // True inside the continuations of a screen the user had left when its reply came (or that is gone):
    // nothing it asks for is shown, banners neither, unless its outcome shows anywhere.
    static bool askerLeft();
    // True inside the continuations of a write, whether or not its screen is still shown: its texts and
    // banners are its outcome, shown for their whole time over whatever screen the user is on.
    static bool tellingAnOutcome();

    // State as a person sees it.
    static bool isShown();
    static QString text();
    static Look look();

    // How long a text shows (ms): longer for a longer text, within a bound.
    static int textDuration(const QString& text);
    static constexpr int kMinTextDuration = 2000;
    static constexpr int kMaxTextDuration = 5000;

Q_SIGNALS:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ProgressHud(QWidget* window);
    static constexpr int kTextBaseDuration = 1200;
    static constexpr int kTextDurationPerCharacter = 100;

    static void present(Look look, const QString& text, Asker asker);
    // Takes the HUD away whoever asked for it.
    static void clear();
    static const Asking*& asking();
    static void sync();
    void render();
    void place();

    int m_spinAngle = 0;
    QTimer* m_spinTimer = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace platform
