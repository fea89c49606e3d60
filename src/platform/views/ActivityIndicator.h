#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace platform {

// The phone's spinning wheel: twelve spokes turning, the leading one brightest. The widget shows while it
// animates and hides when stopped; paintSpokes() draws the same wheel inside other controls (the HUD, the
// pull-to-refresh), so every spinner of the app looks alike.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpokes = 12;
    static constexpr int kStepInterval = 80; // ms per twelfth of a turn

    // The wheel's size: spokes run from `inner` to `outer` points from the centre.
    struct Spokes {
        qreal inner = 10;
        qreal outer = 18;
        qreal width = 3;
    };

    explicit ActivityIndicator(QWidget* parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer.isActive(); }

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The wheel around `centre` at turning step `step` (0 .. kSpokes - 1).
    static void paintSpokes(QPainter& painter, const QPointF& centre, const Spokes& spokes, const QColor& color,
                            int step);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    QColor m_color = Qt::white;
    int m_step = 0;
};

} // namespace platform
