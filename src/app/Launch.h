#pragma once

class QApplication;

// The program entry's work: reads the command line (--config FILE, --open-url URL, --push-payload JSON),
// hands a URL to an already running instance, or launches the app and runs its main loop. While one
// instance runs, a second start only hands over its URL (or, without one, quits): one app per user.
//
// For start-up measurements, CITYPORTAL_FIRST_FRAME=print makes the app print one line on its first
// painted frame: "first frame: <ms> ms after process start, <ms> ms after load, <ms> ms of CPU" (counted
// from the kernel's start of the process, to its clock tick; from the loading of the program; and the
// processor time of all its threads, which the machine's load does not stretch). CITYPORTAL_FIRST_FRAME=quit
// prints the line and quits once the work held for the first frame is done. Unset, neither happens.
int runPortalApp(QApplication& app);
