/*
 * Lists layout faults in a shown widget tree, such as texts cut without an ellipsis, texts clipped
 * by their containers, texts overlapping, widgets outside the window and scroll bars. findings
 * takes the root and all its descendants, skipping hidden widgets, separate windows and widgets
 * under a running animation. It reads each label-like widget with readLabel, which gives its full
 * text, the rect where it is drawn and why it does not fit. cutter then looks for an ancestor that
 * clips that rect. The visible text rects are grouped by groupOf and compared in pairs for
 * overlap, and report joins the findings into one message.
 */
#include "LayoutCheck.h"

#include <QAbstractAnimation>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QMap>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTextDocument>

#include "platform/screens/NavigationBar.h"
#include "platform/screens/Screen.h"
#include "platform/views/DragScroller.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/TableViewCell.h"

namespace layoutcheck {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// A text as read, whatever lines or spaces it is drawn with.
QString squeezed(QString text) {
    // Removes every whitespace character, so "Hello world" and "Hello\nworld" compare equal; a
    // text that is only wrapped or spaced differently is not counted as cut.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// A view that moves its content under a fixed frame: what its edge cuts off is scrolled away, not lost.
bool scrolls(const QWidget* widget) {
    // Checks the class name as a string, so the map and picker views need no header here; a
    // DragScroller counts only as a direct child.
    return widget->inherits("QAbstractScrollArea") ||
           widget->findChild<platform::DragScroller*>(QString(), Qt::FindDirectChildrenOnly) ||
           widget->inherits("platform::MapView") || widget->inherits("platform::PickerView");
}

QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Walks up from the widget and stops at root, so the path starts at root, e.g. "Home/cell/title
// (QLabel)". If root is not an ancestor, the walk goes on to the top widget.
QString pathOf(const QWidget* widget, const QWidget* root) {
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        parts.prepend(nameOf(w));
        if (w == root)
            break;
    }
    return QStringLiteral("%1 (%2)").arg(parts.join(QLatin1Char('/')),
                                         QString::fromLatin1(widget->metaObject()->className()));
}

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Maps only the top-left corner and keeps the size, which is enough because widgets are never
// rotated or scaled.
QRect inWindow(const QWidget* widget, const QRect& rect) {
    const QWidget* top = widget->window();
    return QRect(widget->mapTo(top, rect.topLeft()), rect.size());
}

// A label-like widget as read: its whole text, the text drawn, where it is drawn (label coordinates) and
// why it does not fit (empty when it does).
struct Reading {
    QString text;
    QRect drawn;
    QString cut;
};

// Returns false for anything that cannot be read: other widget types, empty texts, buttons with an
// image, and rich-text labels. The caller then skips the widget.
bool readLabel(const QWidget* widget, Reading& reading) {
    if (const auto* button = qobject_cast<const platform::BarButton*>(widget)) {
        if (button->text().isEmpty() || !button->imageName().isEmpty())
            return false;
        reading.text = button->text();
        const QString shown = button->shownText();
        // The drawn rect is the shown text's advance by one line height, centred in the button.
        const QSize size(button->fontMetrics().horizontalAdvance(shown), button->fontMetrics().height());
        reading.drawn = QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, size, button->rect());
        // A back button too narrow for any word shows its chevron alone.
        const bool chevronOnly = shown.isEmpty() && button->isBackStyle();
        if (!chevronOnly && squeezed(shown) != squeezed(reading.text) && !shown.endsWith(kEllipsis))
            reading.cut = QStringLiteral("shows \"%1\" without \"…\"").arg(shown);
        return true;
    }
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label || label->text().isEmpty())
        return false;
    reading.text = label->text();
    if (const auto* elided = qobject_cast<const platform::ElidedLabel*>(label)) {
        const QString shown = elided->shownText();
        reading.drawn = elided->shownTextRect();
        // A kept ending (a title's menu marker) stands whole after the "…".
        const bool marked = shown.endsWith(kEllipsis) ||
                            (!elided->keptEnding().isEmpty() && shown.endsWith(kEllipsis + elided->keptEnding()));
        if (squeezed(shown) != squeezed(reading.text) && !marked)
            reading.cut = QStringLiteral("shows \"%1\" without \"…\"").arg(shown);
        return true;
    }
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return false;
    // For a plain label, the text is measured in its contents rect, and the same alignment is used
    // to place it.
    const QRect room = label->contentsRect();
    const QFontMetrics metrics = label->fontMetrics();
    const int flags = int(label->alignment() & Qt::AlignHorizontal_Mask) | Qt::TextExpandTabs |
                      (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    // With word wrap the width is held to the room, so the text wraps and grows in height. Without
    // it, the 100000 px width keeps it on one line, so the width shows the overflow. Example: a
    // 120 px text in 80 px of room gives "needs 120 px across, has 80".
    const QSize needed =
        metrics.boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000), flags, reading.text)
            .size();
    reading.drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, room);
    // A text that already ends in "…" is taken as shortened on purpose and is never reported as
    // cut here.
    if (reading.text.endsWith(kEllipsis))
        return true;
    // Only a text on more than one line has its height checked, with 2 px of slack. For example,
    // two 17 px lines need 34 px: a room of 33 passes and a room of 31 is reported.
    const bool lines = needed.height() > metrics.height() + 1;
    if (needed.width() > room.width())
        reading.cut = QStringLiteral("needs %1 px across, has %2").arg(needed.width()).arg(room.width());
    else if (lines && needed.height() > room.height() + 2)
        reading.cut = QStringLiteral("needs %1 px of lines, has %2").arg(needed.height()).arg(room.height());
    return true;
}

// The label's text rect clipped by the label, in window coordinates, and the first container around it,
// short of a scrolling view, that cuts it.
const QWidget* cutter(const QWidget* label, const QRect& drawn, QRect& visible) {
    // The text is first clipped to the label, so overflow inside the label is left to readLabel.
    // An ancestor counts as cutting only if the clipped text reaches past its frame by more than 1
    // px.
    visible = inWindow(label, drawn & label->rect());
    // The walk stops at the window. The first scrolling ancestor ends it with no result, so
    // containers beyond a scroll view are never checked.
    for (const QWidget* w = label->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (scrolls(w))
            return nullptr;
        const QRect frame = inWindow(w, w->rect());
        if (!frame.adjusted(-1, -1, 1, 1).contains(visible))
            return w;
    }
    return nullptr;
}

// The part of a widget a person can see: its rect cut by every container around it.
QRect seen(const QWidget* widget, bool stopAtWindow) {
    QRect r = inWindow(widget, widget->rect());
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        // With stopAtWindow the window's own rect is not applied, so a widget that reaches past
        // the window keeps its full extent. findings uses this to compare it against the window.
        if (stopAtWindow && w->isWindow())
            break;
        r &= inWindow(w, w->rect());
    }
    return r;
}

// The labels whose texts must not overlap share a row, a screen's own views or an overlay.
const QWidget* groupOf(const QWidget* widget) {
    // Returns the nearest table cell or screen above the widget. Failing that, it returns the
    // topmost ancestor below the window, or the widget itself when it sits directly in the window.
    const QWidget* last = widget;
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const platform::TableViewCell*>(w) || qobject_cast<const platform::Screen*>(w))
            return w;
        if (w->isWindow())
            return last;
        last = w;
    }
    return last;
}

// Widgets that an animation moves now (a banner dropping in, a sheet rising): not laid out yet.
QSet<const QWidget*> movingWidgets(const QWidget* top) {
    QSet<const QWidget*> moving;
    for (const QAbstractAnimation* animation : top->findChildren<QAbstractAnimation*>()) {
        if (animation->state() != QAbstractAnimation::Running)
            continue;
        const auto* property = qobject_cast<const QPropertyAnimation*>(animation);
        // The widget moved is the property animation's target. For other animations, such as
        // groups, it is the animation's parent.
        const QObject* target = property && property->targetObject() ? property->targetObject() : animation->parent();
        if (target && target->isWidgetType())
            moving.insert(static_cast<const QWidget*>(target));
    }
    return moving;
}

// A widget counts as moving if it or any of its ancestors is being animated.
bool isMoving(const QWidget* widget, const QSet<const QWidget*>& moving) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (moving.contains(w))
            return true;
    }
    return false;
}

// A screen's title gives way to nothing: the back button shrinks to its chevron before the title is cut.
QString titleFinding(const platform::NavigationBar* bar, const QWidget* root) {
    const platform::ElidedLabel* title = bar->titleLabel();
    const platform::BarButton* back = bar->backButton();
    // A finding is made only when the title is shortened while the back button still shows a word.
    // A hidden title or button, or a back button reduced to its chevron, gives none.
    if (!title->isVisible() || bar->titleText().isEmpty() || title->showsWholeText())
        return QString();
    if (!back->isVisible() || back->shownText().isEmpty())
        return QString();
    return QStringLiteral("%1: the title \"%2\" shows as \"%3\" while the back button shows \"%4\"")
        .arg(pathOf(bar, root), bar->titleText(), title->shownText(), back->shownText());
}

} // namespace

QStringList findings(const QWidget* root) {
    QStringList found;
    if (!root)
        return found;
    const QWidget* top = root->window();
    const QRect windowRect = top->rect();
    // Root comes first, then every descendant at any depth, since findChildren searches
    // recursively.
    QList<const QWidget*> widgets{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        widgets.append(w);

    struct Placed {
        const QWidget* widget;
        QString text;
        QRect rect;
    };
    QMap<const QWidget*, QList<Placed>> groups;
    const QSet<const QWidget*> moving = movingWidgets(top);
    for (const QWidget* w : std::as_const(widgets)) {
        // Separate windows are skipped because they have their own coordinates. Moving widgets are
        // skipped until their animation ends.
        if (!w->isVisibleTo(top) || w->isWindow() || isMoving(w, moving))
            continue;
        if (const auto* bar = qobject_cast<const platform::NavigationBar*>(w)) {
            const QString title = titleFinding(bar, root);
            if (!title.isEmpty())
                found << title;
        }
        // Widgets clipped away entirely, such as rows scrolled out of view, get no further checks.
        // The navigation bar check above still runs for them.
        const QRect visible = seen(w, false);
        if (visible.isEmpty())
            continue;
        // A scroll bar is reported and then skipped; it is never read as a label.
        if (qobject_cast<const QScrollBar*>(w)) {
            found << QStringLiteral("%1: a scroll bar shows (a phone shows none)").arg(pathOf(w, root));
            continue;
        }
        const QRect shown = seen(w, true);
        if (!windowRect.contains(shown))
            found << QStringLiteral("%1: lies outside the window at %2").arg(pathOf(w, root), rectText(shown));

        Reading reading;
        if (!readLabel(w, reading))
            continue;
        const QString who = QStringLiteral("%1 \"%2\"").arg(pathOf(w, root), reading.text);
        if (!reading.cut.isEmpty())
            found << QStringLiteral("%1: cut, %2").arg(who, reading.cut);
        QRect textRect;
        if (const QWidget* edge = cutter(w, reading.drawn, textRect))
            found << QStringLiteral("%1: text at %2 cut by %3 at %4")
                         .arg(who, rectText(textRect), pathOf(edge, root), rectText(inWindow(edge, edge->rect())));
        // Only the visible part of the text takes part in the overlap check. Rects 1 px wide or
        // high are dropped, which matches the 1 px slack in the overlap test.
        textRect &= visible;
        if (textRect.width() > 1 && textRect.height() > 1)
            groups[groupOf(w)].append(Placed{w, reading.text, textRect});
    }
    // Each pair in a group is compared once, with i below j. Texts that merely touch, sharing a
    // strip 1 px wide, are not reported.
    for (const QList<Placed>& group : std::as_const(groups)) {
        for (qsizetype i = 0; i < group.size(); ++i) {
            for (qsizetype j = i + 1; j < group.size(); ++j) {
                const QRect both = group.at(i).rect & group.at(j).rect;
                if (both.width() > 1 && both.height() > 1)
                    found << QStringLiteral("%1 \"%2\" at %3: overlaps %4 \"%5\" at %6")
                                 .arg(pathOf(group.at(i).widget, root), group.at(i).text, rectText(group.at(i).rect),
                                      pathOf(group.at(j).widget, root), group.at(j).text, rectText(group.at(j).rect));
            }
        }
    }
    return found;
}

// Returns an empty string when there are no findings. Two findings under "Home" give "Home: 2
// layout fault(s)" followed by one indented line for each.
QString report(const QString& what, const QStringList& findings) {
    if (findings.isEmpty())
        return QString();
    return QStringLiteral("%1: %2 layout fault(s)\n  %3")
        .arg(what)
        .arg(findings.size())
        .arg(findings.join(QStringLiteral("\n  ")));
}

} // namespace layoutcheck
