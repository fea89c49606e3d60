/*
 * A busy wheel: a timer advances a step counter and repaints, and painting rotates a ring of
 * fading spokes by that step so the brightest spoke seems to circle. The widget stays hidden until
 * startAnimating shows and raises it, and stopAnimating hides it again, keeping the step.
 */
#include "platform/views/ActivityIndicator.h"

#include <QPainter>

namespace platform {

ActivityIndicator::ActivityIndicator(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("activityIndicator"));
    // A wheel over a picture or a list: taps go to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kStepInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wrapping at kSpokes keeps the angle within one turn.
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    hide();
}

void ActivityIndicator::startAnimating() {
    // Starting an active QTimer would restart it, so the guard keeps the tick cadence on repeated
    // calls.
    if (!m_timer.isActive())
        m_timer.start();
    show();
    raise();
}

void ActivityIndicator::stopAnimating() {
    m_timer.stop();
    hide();
}

void ActivityIndicator::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize ActivityIndicator::sizeHint() const {
    const Spokes spokes;
    // Adding the pen width to the outer radius leaves room for the round caps.
    const int side = int(2 * (spokes.outer + spokes.width));
    return {side, side};
}

void ActivityIndicator::paintSpokes(QPainter& painter, const QPointF& centre, const Spokes& spokes, const QColor& color,
                                    int step) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    for (int i = 0; i < kSpokes; ++i) {
        QColor spoke = color;
        // Spoke 0 gets 0.25 of the colour's own alpha, and spoke kSpokes-1 gets all of it.
        spoke.setAlphaF(color.alphaF() * (0.25f + 0.75f * float(i) / float(kSpokes - 1)));
        painter.setPen(QPen(spoke, spokes.width, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        // Adding the step shifts the whole fade pattern by one spoke per tick.
        painter.rotate((i + step) * 360.0 / kSpokes);
        // Spokes run from the inner to the outer radius, leaving the hub empty.
        painter.drawLine(QPointF(0, -spokes.inner), QPointF(0, -spokes.outer));
        painter.restore();
    }
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSpokes(painter, QRectF(rect()).center(), Spokes(), m_color, m_step);
}

} // namespace platform
