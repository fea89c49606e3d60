#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>

namespace platform {

// A plain-text label that, as a phone's label does, never cuts its text silently: one line ends in "…"
// when the text is wider than the label; a word-wrapping label shows the lines its height holds, the last
// one ending in "…". It may first shrink its type down to a minimum size (a code a person must read
// whole). text() stays whole. A kept ending (" +" after a name) stays whole after the "…".
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString keptEnding() const { return m_keptEnding; }
    void setKeptEnding(const QString& ending);

    // 0 (the default): the type keeps its size. Otherwise a text that does not fit is shown in the largest
    // pixel size down to this one that holds it whole.
    int minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(int pixelSize);

    // The text as drawn in the label's contents rect (lines joined by "\n").
    QString shownText() const;
    // The lines as drawn, and the font they are drawn in.
    QStringList shownLines() const;
    QFont shownFont() const;
    // True when the whole text shows (nothing cut with "…").
    bool showsWholeText() const;
    // Where the drawn text lies, in the label's coordinates.
    QRect shownTextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        QFont font;
        bool whole = true;
    };
    Layout layoutText() const;
    Layout layoutIn(const QFont& font) const;

    QString m_keptEnding;
    int m_minimumFontSize = 0;
};

} // namespace platform
