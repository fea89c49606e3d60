#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/views/ElidedLabel.h"

class QLabel;
class QWidget;

namespace platform {

// The system face at a pixel size.
QFont systemFont(int pixelSize, bool bold = false);

// Starts reading the font database and finding the fallback fonts for Chinese text on a worker: a
// process's first text otherwise waits for both on the main thread. Called once at launch.
void startFontWarmUp();
// Waits until the warm-up is done: it reads the GUI's font database, which goes with the application.
void waitForFontWarmUp();

// Styles `label` as a named plain-text label on a clear background: the font, the text colour (an
// invalid colour keeps the palette's), one line centred vertically or, when it wraps, from the top.
QLabel* styleLabel(QLabel* label, const QString& name, const QFont& font, const QColor& color = {}, bool wraps = false);

// A new label in `parent`, styled as above: an ElidedLabel, so a text too long for its frame ends in "…"
// rather than being cut.
ElidedLabel* makeLabel(QWidget* parent, const QString& name, const QFont& font, const QColor& color = {},
                       bool wraps = false);

} // namespace platform
