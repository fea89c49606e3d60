#pragma once

#include <QLabel>
#include <QRect>
#include <QString>

namespace platform {

// A one-line plain-text label that, as a phone's label does, ends its text in "…" when the text is wider
// than the label; text() stays whole. A kept ending (" +" after a name) stays whole after the "…".
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString keptEnding() const { return m_keptEnding; }
    void setKeptEnding(const QString& ending);

    // The text as drawn in the label's contents rect.
    QString shownText() const;
    // Where the drawn text lies, in the label's coordinates.
    QRect shownTextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_keptEnding;
};

} // namespace platform
