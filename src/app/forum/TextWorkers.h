#pragma once

class QFont;
class QThreadPool;

// The worker threads that decode and measure text for the forum's lists and readers. Qt keeps fonts per
// thread, and loading them is what makes a fresh thread's first page slow: these threads stay alive for
// the whole run, so each loads its fonts once, and warmUp() has them do it ahead of the first page.
namespace textworkers {

// The pool: at most two threads (one on a single core), kept until the application ends.
QThreadPool* pool();
// Has every worker lay out a sample text in `font` (Chinese, Latin and emoji, so the fallback fonts load
// too) once in the run; later calls do nothing. Returns at once.
void warmUp(const QFont& font);
// Workers that have laid out text so far.
int warmedWorkers();

} // namespace textworkers
