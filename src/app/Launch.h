#pragma once

class QApplication;

// The program entry's work: reads the command line (--config FILE, --open-url URL, --push-payload JSON),
// hands a URL to an already running instance, or launches the app and runs its main loop.
int runPortalApp(QApplication& app);
