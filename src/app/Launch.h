#pragma once

class QApplication;

// The program entry's work: reads the command line (--config FILE, --open-url URL, --push-payload JSON),
// hands a URL to an already running instance, or launches the app and runs its main loop. While one
// instance runs, a second start only hands over its URL (or, without one, quits): one app per user.
int runPortalApp(QApplication& app);
