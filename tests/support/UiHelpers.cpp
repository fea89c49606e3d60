/*
 * Helpers that read the HUD, alerts, action sheets and banners, find the screen on top, and send
 * clicks to widgets. HudTextLog keeps a shared Seen record that notes the HUD's state on every
 * stateChanged signal and again on each read, so a text that came and went between two polls is
 * still listed with its look and its times. waitForHudText() builds such a log for one wait. The
 * tap helpers deliver in different ways: tap() clicks the widget itself, fingerTap() presses and
 * releases through the window at the widget's centre, and tapAt() clicks whichever child lies at a
 * point.
 */
#include "UiHelpers.h"

#include "platform/screens/ActionSheet.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <memory>

namespace uitest {

QString hudText() {
    return platform::ProgressHud::text();
}

// One entry per showing: texts, looks, came and went share indices, so index i of each list
// describes the same showing.
struct HudTextLog::Seen {
    QStringList texts;
    QList<platform::ProgressHud::Look> looks;
    // When each text came and went (ms on the clock); -1 while it shows.
    QList<qint64> came;
    QList<qint64> went;
    QElapsedTimer clock;

    void note() {
        using platform::ProgressHud;
        const QString now = ProgressHud::text();
        // A showing goes on while its text and look are both unchanged and it has not gone yet;
        // the same text with a new look counts as a new showing.
        const bool same = !texts.isEmpty() && went.constLast() < 0 && texts.constLast() == now &&
                          looks.constLast() == ProgressHud::look();
        if (same)
            return;
        // Any change ends the open showing at the current time.
        if (!went.isEmpty() && went.constLast() < 0)
            went.last() = clock.elapsed();
        // An empty text (spinning or hidden) ends a showing but starts none. For example, text A
        // at 0 ms and then empty at 1000 ms gives A came 0 and went 1000, and shownMs() returns
        // 1000.
        if (now.isEmpty())
            return;
        texts << now;
        looks << ProgressHud::look();
        came << clock.elapsed();
        went << -1;
    }
};

// Seen is shared so that the connected lambda keeps its own reference to it.
HudTextLog::HudTextLog()
    : m_seen(std::make_shared<Seen>()) {
    using platform::ProgressHud;
    m_seen->clock.start();
    // Notes the state at the start, so a text that is already showing becomes the first entry.
    m_seen->note();
    // The HUD reports each change as it happens; without a window the readers below still see the state.
    if (ProgressHud* hud = ProgressHud::shared())
        m_connection = QObject::connect(hud, &ProgressHud::stateChanged, hud, [seen = m_seen] { seen->note(); });
}

HudTextLog::~HudTextLog() {
    // Stops the lambda's notes; Seen lives on only as long as some reference to it does.
    QObject::disconnect(m_connection);
}

QStringList HudTextLog::texts() const {
    // Each reader notes first, so a change that came without a signal still counts.
    m_seen->note();
    return m_seen->texts;
}

QString HudTextLog::last() const {
    m_seen->note();
    return m_seen->texts.isEmpty() ? QString() : m_seen->texts.constLast();
}

platform::ProgressHud::Look HudTextLog::lastLook() const {
    m_seen->note();
    // Spinner when no text has shown yet.
    return m_seen->looks.isEmpty() ? platform::ProgressHud::Look::Spinner : m_seen->looks.constLast();
}

bool HudTextLog::saw(const QString& text, platform::ProgressHud::Look* look) const {
    m_seen->note();
    // indexOf finds the first showing, so the look and the duration are those of the first time
    // the text came.
    const qsizetype index = m_seen->texts.indexOf(text);
    if (index < 0)
        return false;
    if (look)
        *look = m_seen->looks.at(index);
    return true;
}

qint64 HudTextLog::shownMs(const QString& text) const {
    m_seen->note();
    const qsizetype index = m_seen->texts.indexOf(text);
    // Also -1 while that first showing is still open.
    if (index < 0 || m_seen->went.at(index) < 0)
        return -1;
    return m_seen->went.at(index) - m_seen->came.at(index);
}

bool waitForHudText(const QString& text, platform::ProgressHud::Look* look, int timeoutMs) {
    const HudTextLog log;
    // The log sees every change, so the wait ends even when the text has gone again before the
    // predicate polls.
    if (QTest::qWaitFor([&log, &text] { return log.saw(text); }, timeoutMs))
        return log.saw(text, look);
    qWarning("waitForHudText(%s): the HUD showed [%s]", qPrintable(text),
             qPrintable(log.texts().join(QStringLiteral(", "))));
    return false;
}

platform::AlertView* currentAlert() {
    const auto alerts = platform::AlertView::visibleAlerts();
    // The last one listed is taken as the top-most.
    return alerts.isEmpty() ? nullptr : alerts.last();
}

bool tapAlertButton(const QString& title) {
    platform::AlertView* alert = currentAlert();
    if (!alert) {
        qWarning("tapAlertButton(%s): no alert is shown", qPrintable(title));
        return false;
    }
    // The first button with a matching title wins; a title that is not there gives -1.
    const int index = int(alert->buttonTitles().indexOf(title));
    if (index < 0) {
        qWarning("tapAlertButton(%s): the alert has %s", qPrintable(title),
                 qPrintable(alert->buttonTitles().join(QStringLiteral(", "))));
        return false;
    }
    tap(alert->button(index));
    return true;
}

platform::ActionSheet* currentSheet() {
    const auto sheets = platform::ActionSheet::visibleSheets();
    return sheets.isEmpty() ? nullptr : sheets.last();
}

bool tapSheetButton(const QString& title) {
    platform::ActionSheet* sheet = currentSheet();
    if (!sheet) {
        qWarning("tapSheetButton(%s): no action sheet is shown", qPrintable(title));
        return false;
    }
    const int index = int(sheet->buttonTitles().indexOf(title));
    if (index < 0) {
        qWarning("tapSheetButton(%s): the sheet has %s", qPrintable(title),
                 qPrintable(sheet->buttonTitles().join(QStringLiteral(", "))));
        return false;
    }
    tap(sheet->button(index));
    return true;
}

platform::NotificationBanner* currentBanner() {
    return platform::NotificationBanner::current();
}

platform::Screen* topScreen(platform::Window* window) {
    // Falls back to the key window when none is given; null when there is none.
    if (!window)
        window = platform::Window::keyWindow();
    if (!window)
        return nullptr;
    // A modal over the window wins over the root.
    platform::Screen* screen = window->topModal();
    if (!screen)
        screen = window->rootScreen();
    // Goes down through visibleChild until it reaches a screen without one, which is the one on
    // top.
    while (screen) {
        platform::Screen* child = screen->visibleChild();
        if (!child)
            break;
        screen = child;
    }
    return screen;
}

void tap(QWidget* widget) {
    if (!widget) {
        qWarning("uitest::tap: no widget");
        return;
    }
    // The click goes to the widget itself at its local centre, whatever lies over it.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

bool fingerTap(QWidget* widget) {
    // The top-level widget's windowHandle() is the window the events go through; null while it has
    // not been shown.
    QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    if (!window || !widget->isVisible()) {
        qWarning("uitest::fingerTap: no shown widget");
        return false;
    }
    // Mapped into top-level coordinates, because the window gets the point and decides which
    // widget is hit.
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool tapAt(QWidget* root, QPoint pos) {
    if (!root)
        return false;
    // childAt gives the deepest child under pos; when there is none, root itself takes the click
    // if pos lies inside it.
    QWidget* target = root->childAt(pos);
    if (!target)
        target = root->rect().contains(pos) ? root : nullptr;
    if (!target)
        return false;
    // The point is mapped from root's coordinates into the target's.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(root, pos));
    return true;
}

QWidget* findByName(QWidget* root, const QString& objectName) {
    if (!root)
        return nullptr;
    // Checked first because findChild searches only the descendants, never root itself.
    if (root->objectName() == objectName)
        return root;
    return root->findChild<QWidget*>(objectName);
}

} // namespace uitest
