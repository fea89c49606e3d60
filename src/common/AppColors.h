#pragma once

#include <QColor>

// The app's colours.
namespace appcolors {
// Fill of every navigation bar, the selected tab and the pull-to-refresh control.
inline QColor appOrange() {
    return QColor::fromRgbF(1.0f, 114.0f / 255.0f, 0.0f, 1.0f);
}
// The navigation bars' tint set once at start-up.
inline QColor startupBarTint() {
    return QColor::fromRgbF(1.0f, 214.0f / 255.0f, 0.0f, 1.0f);
}
// Default fill of the count badge.
inline QColor badgeBlue() {
    return QColor::fromRgbF(31.0f / 255.0f, 41.0f / 255.0f, 1.0f, 1.0f);
}
// Behind the cards of the thread, hot-thread and news lists.
inline QColor listGrey() {
    return QColor(0xee, 0xee, 0xee);
}
} // namespace appcolors
