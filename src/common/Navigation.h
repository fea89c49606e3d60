#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {
class ElidedLabel;
class Screen;
} // namespace platform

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

// Screens of another area, made without including it: the app sets each opener once at start-up
// (registerScreenOpeners), and the caller pushes what it gets as it pushes its own screens. Without
// an opener that is a fault of the build: debug stops, release opens nothing (a null screen).
using MemberPageOpener = std::function<platform::Screen*(const QString& uid, const QString& name)>;
using ThreadReaderOpener =
    std::function<platform::Screen*(const QString& tid, const QString& title, const QString& fid)>;
void setMemberPageOpener(MemberPageOpener opener);
void setThreadReaderOpener(ThreadReaderOpener opener);
// The user centre's page of another member.
platform::Screen* memberPage(const QString& uid, const QString& name);
// The forum reader on a thread, titled `title`; a null `fid` tells it no board.
platform::Screen* threadReader(const QString& tid, const QString& title, const QString& fid = QString());

// A label of a bar's title view (and of what drops from it): white plain text, centred, on a clear
// background, in the system font of `pixelSize`. A text too long for the label is shown smaller, down to
// the bar's smallest title size, then ends in "…" (a kept ending, such as a menu's marker, stays whole
// after it). Styles `label` when given (a label of a subclass).
platform::ElidedLabel* titleLabel(QWidget* parent, const QString& objectName, int pixelSize, const QString& text,
                                  platform::ElidedLabel* label = nullptr);

} // namespace navigation
