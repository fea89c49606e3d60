/*
 * Gives labels the app's look: a font taken from the application's at a pixel size, plain-text
 * styling with an optional colour and wrapping, and an ElidedLabel made and styled in one step. It
 * also starts a font warm-up task on Qt's global thread pool, which waitForFontWarmUp() then waits
 * on.
 */
#include "platform/views/Labels.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QThreadPool>

#include "platform/views/ElidedLabel.h"

namespace platform {

QFont systemFont(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void waitForFontWarmUp() {
    // Waits for every task on the global pool, not only the warm-up, so it returns once all work
    // started there has finished.
    QThreadPool::globalInstance()->waitForDone();
}

void startFontWarmUp() {
    QThreadPool::globalInstance()->start([] {
        QFontDatabase::families();
        QFont font;
        font.setPixelSize(17);
        QFontMetrics(font).horizontalAdvance(QStringLiteral("首页 Home"));
    });
}

QLabel* styleLabel(QLabel* label, const QString& name, const QFont& font, const QColor& color, bool wraps) {
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setWordWrap(wraps);
    // Wrapped text starts at the top so extra lines grow downward, while a single line stays
    // centred in its frame.
    label->setAlignment(wraps ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

ElidedLabel* makeLabel(QWidget* parent, const QString& name, const QFont& font, const QColor& color, bool wraps) {
    auto* label = new ElidedLabel(parent);
    styleLabel(label, name, font, color, wraps);
    return label;
}

} // namespace platform
