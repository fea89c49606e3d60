#include "UiHelpers.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QPushButton>
#include <QTest>

namespace uitest {

QString hudText() {
    return platform::ProgressHud::text();
}

platform::AlertView* currentAlert() {
    const auto alerts = platform::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

bool tapAlertButton(const QString& title) {
    platform::AlertView* alert = currentAlert();
    if (!alert) {
        qWarning("tapAlertButton(%s): no alert is shown", qPrintable(title));
        return false;
    }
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
    if (!window)
        window = platform::Window::keyWindow();
    if (!window)
        return nullptr;
    platform::Screen* screen = window->topModal();
    if (!screen)
        screen = window->rootScreen();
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
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

bool tapAt(QWidget* root, QPoint pos) {
    if (!root)
        return false;
    QWidget* target = root->childAt(pos);
    if (!target)
        target = root->rect().contains(pos) ? root : nullptr;
    if (!target)
        return false;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(root, pos));
    return true;
}

QWidget* findByName(QWidget* root, const QString& objectName) {
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    return root->findChild<QWidget*>(objectName);
}

} // namespace uitest
