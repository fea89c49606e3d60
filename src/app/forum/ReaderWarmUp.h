#pragma once

#include <QStringList>

// What the first thread reader of a run would otherwise do itself, done ahead on the main thread's idle
// turns: Qt keeps fonts per thread, so the reader's fonts are loaded and a sample laid out and painted
// here, from general material only (frequency lists of characters, punctuation, digits, Latin and emoji,
// never a sentence of a thread); the measurer's kept advances get the common characters; the reader's own
// pictures are decoded into the picture cache. The text workers load their fonts too. Each step is short,
// so no turn waits.
namespace readerwarmup {

// Starts the warm-up once in the run (later calls do nothing) and returns at once.
void start();
// Whether start() has been called in this run.
bool hasStarted();
// The texts the warm-up lays out, paints and measures.
QStringList material();
// Whether every step has run and every text worker has loaded its fonts.
bool isDone();

} // namespace readerwarmup
