// The yardstick for bench_startup: an empty Qt Widgets window of the app's size, shown offscreen, that
// prints the app's first-frame line on its first paint (after the frame, as the app does) and quits.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/FirstFrameLine.h"

namespace {

// The app window's size in points.
constexpr int kWidth = 320;
constexpr int kHeight = 568;

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (m_painted)
            return;
        m_painted = true;
        // Queued, as the app's window does: the frame is flushed before the line.
        QMetaObject::invokeMethod(
            this,
            [] {
                firstframe::printLine();
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            },
            Qt::QueuedConnection);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EmptyWindow window;
    window.setFixedSize(kWidth, kHeight);
    window.show();
    return app.exec();
}
