#pragma once

// The start-up measurement line, printed on a first painted frame by the app and by the bench's empty
// window alike, so the two are timed by the same clocks:
// "first frame: <ms> ms after process start, <ms> ms after load, <ms> ms of CPU" (counted from the
// kernel's start of the process, to its clock tick; from the loading of the program; and the processor
// time of all its threads, which the machine's load does not stretch). Needs only Qt Core.
namespace firstframe {

// Prints the line on standard output and flushes it.
void printLine();

} // namespace firstframe
