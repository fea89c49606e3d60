/*
 * Starts the Qt application, sets its name and version, then hands control to runPortalApp.
 */
#include <QApplication>

#include "app/Launch.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cityportal"));
    QApplication::setApplicationVersion(QStringLiteral("1.4"));
    return runPortalApp(app);
}
