#pragma once

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

#include "Waits.h"
#include "platform/screens/ProgressHud.h"

class QWidget;

namespace platform {
class ActionSheet;
class AlertView;
class NotificationBanner;
class Screen;
class Window;
} // namespace platform

// Helpers for screen tests: read overlays as a person sees them and tap through the same widgets.
namespace uitest {

// The HUD's text now (empty while it spins or is hidden).
QString hudText();

// The texts the HUD shows from its making on, seen as each comes: a text shows for a second only, and a
// wait for something else can end after it has gone.
class HudTextLog {
public:
    HudTextLog();
    ~HudTextLog();
    HudTextLog(const HudTextLog&) = delete;
    HudTextLog& operator=(const HudTextLog&) = delete;

    // The texts shown so far, oldest first (one showing once).
    QStringList texts() const;
    // The latest text shown so far (empty when none), and its look.
    QString last() const;
    platform::ProgressHud::Look lastLook() const;
    // Whether `text` showed; `look`, when given, receives the look it showed with first.
    bool saw(const QString& text, platform::ProgressHud::Look* look = nullptr) const;
    // How long `text` showed the first time it came (ms); -1 while it shows, or when it never came.
    qint64 shownMs(const QString& text) const;

private:
    struct Seen;
    std::shared_ptr<Seen> m_seen;
    QMetaObject::Connection m_connection;
};

// Waits until the HUD shows `text`, seeing every change of the HUD rather than its state at each poll: a
// text shows for a second only, and a main thread busy writing files can let that second pass between two
// polls. `look`, when given, receives the look the text was shown with. False on time-out, with a warning
// naming the texts that showed meanwhile. A shorter `timeoutMs` is for a check that the text does not show.
[[nodiscard]] bool waitForHudText(const QString& text, platform::ProgressHud::Look* look = nullptr,
                                  int timeoutMs = testwait::limitMs());

// The top-most shown alert of the key window, or null.
platform::AlertView* currentAlert();
// Taps the current alert's button with that title; false (with a warning naming what was there) when absent.
[[nodiscard]] bool tapAlertButton(const QString& title);

// The top-most shown action sheet of the key window, or null.
platform::ActionSheet* currentSheet();
[[nodiscard]] bool tapSheetButton(const QString& title);

// The banner showing now over the key window, or null.
platform::NotificationBanner* currentBanner();

// The screen a person looks at: the top modal or the root, followed down through containers' visible
// children. The key window when null.
platform::Screen* topScreen(platform::Window* window = nullptr);

// A mouse click at the centre of the widget.
void tap(QWidget* widget);
// A finger's tap on the centre of the widget, delivered through its window as the platform delivers it:
// the finger lifts where it pressed, on whatever lies there by then. False when the widget is not in a
// shown window.
[[nodiscard]] bool fingerTap(QWidget* widget);
// A click at `pos` of `root` delivered to whatever widget is hit there, as a finger would; false when
// nothing is there.
[[nodiscard]] bool tapAt(QWidget* root, QPoint pos);

// The first descendant with that object name (or root itself), or null.
QWidget* findByName(QWidget* root, const QString& objectName);

} // namespace uitest
