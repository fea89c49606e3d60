#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace platform {
class Screen;
}

// How a screen pushes another: an optional back item with the stretched "btn_navleft.png" and an
// app-orange tint, then the push, animated, with the tab bar hidden unless the caller keeps it.
namespace navigation {

enum class BackItem {
    WithTint,       // back item and tint on every system version
    WithTintBelow7, // both only below system version 7.0
    WithoutTint,    // back item only
    None,           // neither
};

// Step one: the back item titled with the pushing screen's own title, and the bar's tint.
void prepareToPush(platform::Screen* from, BackItem style);

// All three steps. Takes `next`; it is deleted when `from` has no navigation stack.
void push(platform::Screen* from, platform::Screen* next, BackItem style, bool hidesBottomBar = true);

// A label of a bar's title view (and of what drops from it): white plain text, centred, on a clear
// background, in the system font of `pixelSize`. Styles `label` when given (a label of a subclass).
QLabel* titleLabel(QWidget* parent, const QString& objectName, int pixelSize, const QString& text,
                   QLabel* label = nullptr);

} // namespace navigation
