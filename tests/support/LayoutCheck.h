#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a person would see wrong in the layout of a shown widget tree (a screen, a cell or the whole
// window), as readable findings ("path/of/widget (Class) «text»: why"), empty when nothing is:
// - a label's text (QLabel, the platform's eliding label, a navigation bar button) that does not fit its
//   frame and does not end in "…" (or in "…" and the label's kept ending);
// - a label's text cut by a container around it (a scrolling view's edge excepted);
// - two labels of one row (a table cell), of one screen's own views or of one overlay whose texts overlap;
// - a widget lying partly outside the window, and a scroll bar (a phone shows none).
// Only visible widgets count; a label with no text, a picture or rich text is not read.
namespace layoutcheck {

QStringList findings(const QWidget* root);

// The findings as one message for QVERIFY2, headed by `what`.
QString report(const QString& what, const QStringList& findings);

} // namespace layoutcheck
