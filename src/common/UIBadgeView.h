#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QWidget>

// A rounded count badge drawn beside a cell's text. Its frame is set by its owner and does not
// follow the text; the pill grows with the text inside that frame.
class UIBadgeView : public QWidget {
    Q_OBJECT
public:
    explicit UIBadgeView(QWidget* parent = nullptr);
    UIBadgeView(const QRect& frame, QWidget* parent = nullptr);

    QString badgeString() const { return m_badgeString; }
    void setBadgeString(const QString& text);

    // An invalid colour means the default blue fill.
    QColor badgeColor() const { return m_badgeColor; }
    void setBadgeColor(const QColor& color);
    QColor effectiveFill() const;

    QFont badgeFont() const { return m_font; }

    // Geometry of the drawing for the current text: the pill and the text box.
    qreal textWidth() const;
    QRectF pillRect() const;
    QRectF textRect() const;

    // The rounded-rectangle outline: tangent arcs of `radius` through the four corners.
    static QPainterPath roundedRectPath(const QRectF& rect, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_badgeString;
    QColor m_badgeColor;
    QFont m_font;
};
