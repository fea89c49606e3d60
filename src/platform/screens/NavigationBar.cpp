/*
 * Draws the bar across the top of a screen stack: a filled strip with a back button, left and
 * right items (each a BarButton or the item's own custom view) and a centred title label or title
 * view. setScreens watches the top and previous screens for title and navigation-item changes.
 * Each change runs refresh, which maps the items onto the buttons and picks the back label, then
 * relayout, which sizes the items, makes them give way to each other and to the title, and centres
 * the title. BarButton paints tinted text, a named picture, a chevron or a stretched background,
 * decoding pictures only at paint time. A shared fill override repaints every bar at once, while
 * the shared appearance only seeds bars as they are built.
 */
#include "platform/screens/NavigationBar.h"

#include "platform/screens/Screen.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

// Last fallback of effectiveFill, used when there is no override, background colour or bar tint.
const QColor kDefaultFill(247, 247, 247);
// Fallback when no valid tint is set; it is also each BarButton's tint until the bar applies its
// own.
const QColor kDefaultTint(0, 122, 255);
// The gap between the bar's edges and its items, and between the items and the title.
constexpr int kEdgeMargin = 6;
// Every button is this high; a custom view whose size has no height is also placed at this height.
constexpr int kButtonHeight = 30;
// Room kept to the left of a back button's text for its chevron, making that margin 18.
constexpr int kChevronWidth = 14;
// Marks an item the bar sized from its size hint.
constexpr const char* kSizedByBar = "navigationBarSizedIt";

// One slot shared by all bars; an empty optional means no override.
std::optional<QColor>& fillOverrideSlot() {
    static std::optional<QColor> fill;
    return fill;
}

} // namespace

// ---- BarButton

BarButton::BarButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(kDefaultTint) {
    // A button that takes no focus leaves the focus where it was, so tapping it does not take an
    // input's focus away.
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
}

// The pictures are only named here: a button that is never shown decodes nothing, and one that is
// decodes its picture on its first paint, at the size and pixel ratio it is painted at.
void BarButton::setImageName(const QString& imageName) {
    // The decoded picture is dropped only when the name changes, so setting the same name again
    // keeps it. The size hint depends on the picture, hence updateGeometry.
    if (imageName != m_imageName)
        m_image = QPixmap();
    m_imageName = imageName;
    updateGeometry();
    update();
}

// The caps are replaced on every call even when the name is unchanged; they can widen
// contentMargins.
void BarButton::setBackground(const QString& imageName, const EdgeInsets& caps) {
    if (imageName != m_backgroundName)
        m_background = QPixmap();
    m_backgroundName = imageName;
    m_backgroundCaps = caps;
    updateGeometry();
    update();
}

bool BarButton::hasBackgroundImage() const {
    // A background counts only when its name yields a non-empty picture size; otherwise the button
    // falls back to its chevron or plain text.
    return !imageSizeNamed(m_backgroundName).isEmpty();
}

QSize BarButton::imageSize() const {
    return imageSizeNamed(m_imageName);
}

void BarButton::setBackStyle(bool back) {
    m_backStyle = back;
    updateGeometry();
    update();
}

void BarButton::setTintColor(const QColor& color) {
    m_tint = color;
    update();
}

// Both margins start at 8. Background caps can widen them: caps of 12 on the left and 5 on the
// right give margins of 12 and 8. A back button with no background keeps 18 on the left for the
// chevron.
QMargins BarButton::contentMargins() const {
    int left = 8;
    int right = 8;
    if (hasBackgroundImage()) {
        left = std::max(left, m_backgroundCaps.left);
        right = std::max(right, m_backgroundCaps.right);
    } else if (m_backStyle) {
        left = kChevronWidth + 4;
    }
    return QMargins(left, 0, right, 0);
}

// The height is always 30 and the width at least 44. A picture taller than 30 counts at its width
// scaled to a height of 30: a 60×60 picture counts as 30, giving 8+30+8=46.
QSize BarButton::sizeHint() const {
    const QMargins margins = contentMargins();
    int content = 0;
    if (const QSize s = imageSize(); !s.isEmpty()) {
        content = s.height() > kButtonHeight ? s.width() * kButtonHeight / std::max(1, s.height()) : s.width();
    } else {
        // Whole characters need a point more than their advance when antialiased.
        content = fontMetrics().horizontalAdvance(text()) + 1;
    }
    return QSize(std::max(44, margins.left() + content + margins.right()), kButtonHeight);
}

// A back button's floor is its margins alone, 18+8=26, which is raised to 30. Another button with
// a 12 px "…" has a floor of 8+24+8=40. Either floor is capped at the size hint.
QSize BarButton::minimumSizeHint() const {
    // A back button can shrink to its chevron; any other button keeps room for a character and "…".
    const QMargins margins = contentMargins();
    const int content = m_backStyle ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 2;
    return QSize(std::min(sizeHint().width(), std::max(kButtonHeight, margins.left() + content + margins.right())),
                 kButtonHeight);
}

// relayout may make the button narrower than its hint, so the text is elided to whatever content
// width is left.
QString BarButton::shownText() const {
    const QString shown =
        fontMetrics().elidedText(text(), Qt::ElideRight, rect().marginsRemoved(contentMargins()).width());
    // A back button with no room for a word shows its chevron alone.
    if (m_backStyle && shown == QStringLiteral("\u2026"))
        return QString();
    return shown;
}

void BarButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = m_tint;
    // A disabled button is drawn at 35% alpha and a pressed one at 50%.
    if (!isEnabled())
        ink.setAlphaF(0.35f);
    else if (isDown())
        ink.setAlphaF(0.5f);

    // Pixmaps are decoded for this ratio and decoded again when a later paint uses another one,
    // for example after a move to a different screen.
    const qreal ratio = paintScale(painter, devicePixelRatioF());
    if (hasBackgroundImage()) {
        // Stretched from its own size: decoded at that size, in the pixels of this paint.
        if (m_background.isNull() || m_background.devicePixelRatio() != ratio)
            m_background = imageNamed(m_backgroundName, imageSizeNamed(m_backgroundName), ratio);
        drawStretched(painter, rect(), m_background, m_backgroundCaps);
    } else if (m_backStyle) {
        // The stroke runs from (11, cy−9) to (4, cy) to (11, cy+9), which lies inside the 18 px
        // left margin.
        QPainterPath chevron;
        const int cy = height() / 2;
        chevron.moveTo(kChevronWidth - 3, cy - 9);
        chevron.lineTo(4, cy);
        chevron.lineTo(kChevronWidth - 3, cy + 9);
        painter.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }
    const QRect content = rect().marginsRemoved(contentMargins());
    // The picture is shrunk to fit the content but never enlarged. It is decoded again when its
    // shown size or the ratio changes. A button with a picture draws no text.
    if (QSize s = imageSize(); !s.isEmpty()) {
        s.scale(content.size().boundedTo(s), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), s);
        target.moveCenter(content.center());
        if (m_image.isNull() || m_imageShownSize != s || m_image.devicePixelRatio() != ratio) {
            m_image = imageNamed(m_imageName, s, ratio);
            m_imageShownSize = s;
        }
        painter.drawPixmap(target, m_image);
        return;
    }
    painter.setPen(ink);
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, shownText());
}

// ---- NavigationBar

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
    setFixedHeight(kHeight);
    // The appearance is copied here, so changing it later does not reach bars that already exist.
    const NavigationBarAppearance& look = appearance();
    m_tint = look.tintColor;
    m_barTint = look.barTintColor;
    m_itemBackgroundName = look.buttonBackgroundImageName;
    m_itemBackgroundCaps = look.buttonBackgroundCapInsets;

    m_titleLabel = new ElidedLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("navigationTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setMinimumFontSize(kSmallestTitleSize);
    QFont f = m_titleLabel->font();
    f.setPixelSize(17);
    f.setBold(true);
    m_titleLabel->setFont(f);

    m_backButton = new BarButton(this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setBackStyle(true);
    m_leftButton = new BarButton(this);
    m_leftButton->setObjectName(QStringLiteral("leftBarButton"));
    m_rightButton = new BarButton(this);
    m_rightButton->setObjectName(QStringLiteral("rightBarButton"));
    // The buttons stay hidden until refresh decides which ones the top screen needs.
    m_backButton->hide();
    m_leftButton->hide();
    m_rightButton->hide();

    connect(m_backButton, &QAbstractButton::clicked, this, &NavigationBar::backTapped);
    // A click triggers whichever item refresh last stored; with none stored, nothing happens.
    connect(m_leftButton, &QAbstractButton::clicked, this, [this] {
        if (m_leftItem)
            m_leftItem->trigger();
    });
    connect(m_rightButton, &QAbstractButton::clicked, this, [this] {
        if (m_rightItem)
            m_rightItem->trigger();
    });
    applyTint();
}

NavigationBar::~NavigationBar() {
    // Drops the links to the watched screens so that a screen outliving the bar no longer calls
    // refresh.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
}

NavigationBarAppearance& NavigationBar::appearance() {
    static NavigationBarAppearance look;
    return look;
}

// Passing an empty optional clears the override. Every existing NavigationBar is found among all
// widgets and repainted.
void NavigationBar::setFillOverride(std::optional<QColor> color) {
    fillOverrideSlot() = color;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (auto* bar = qobject_cast<NavigationBar*>(w))
            bar->update();
    }
}

std::optional<QColor> NavigationBar::fillOverride() {
    return fillOverrideSlot();
}

void NavigationBar::setBarTintColor(const QColor& color) {
    m_barTint = color;
    update();
}

void NavigationBar::setTintColor(const QColor& color) {
    m_tint = color;
    applyTint();
}

void NavigationBar::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

// Precedence: the shared override, then the background colour, then the bar tint, then the default
// grey.
QColor NavigationBar::effectiveFill() const {
    if (const auto& fill = fillOverrideSlot())
        return *fill;
    if (m_background.isValid())
        return m_background;
    if (m_barTint.isValid())
        return m_barTint;
    return kDefaultFill;
}

QColor NavigationBar::effectiveTintColor() const {
    return m_tint.isValid() ? m_tint : kDefaultTint;
}

void NavigationBar::applyTint() {
    const QColor tint = effectiveTintColor();
    m_backButton->setTintColor(tint);
    m_leftButton->setTintColor(tint);
    m_rightButton->setTintColor(tint);
}

// The old links go first so that a screen no longer shown cannot refresh the bar. The previous
// screen is watched too, because its title can become the back label. Either screen may be null.
void NavigationBar::setScreens(Screen* top, Screen* previous) {
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_top = top;
    m_previous = previous;
    for (Screen* s : {top, previous}) {
        if (!s)
            continue;
        m_connections << connect(s, &Screen::titleChanged, this, &NavigationBar::refresh);
        m_connections << connect(&s->navigationItem(), &NavigationItem::changed, this, &NavigationBar::refresh);
    }
    refresh();
}

// The view shown before is only hidden when replaced, not deleted and not reparented back. A new
// view is reparented into the bar.
void NavigationBar::showCustom(QPointer<QWidget>& slot, QWidget* view) {
    if (slot && slot != view)
        slot->hide();
    slot = view;
    if (view) {
        if (view->parentWidget() != this)
            view->setParent(this);
        view->show();
    }
}

// A missing item hides both the button and any custom view. A custom view replaces the button.
// Otherwise the button takes the item's title, picture and state, and the item's own background or
// else the bar-wide one.
void NavigationBar::applyItem(BarButton* button, BarButtonItem* item, QPointer<QWidget>& shownCustom) {
    if (!item) {
        button->hide();
        showCustom(shownCustom, nullptr);
        return;
    }
    if (QWidget* custom = item->customView()) {
        button->hide();
        showCustom(shownCustom, custom);
        return;
    }
    showCustom(shownCustom, nullptr);
    button->setText(item->title());
    button->setImageName(item->imageName());
    if (!item->backgroundImageName().isEmpty())
        button->setBackground(item->backgroundImageName(), item->backgroundCapInsets());
    else
        button->setBackground(m_itemBackgroundName, m_itemBackgroundCaps);
    button->setEnabled(item->isEnabled());
    button->show();
}

void NavigationBar::refresh() {
    NavigationItem* nav = m_top ? &m_top->navigationItem() : nullptr;
    m_title = m_top ? m_top->title() : QString();
    m_leftItem = nav ? nav->leftItem() : nullptr;
    m_rightItem = nav ? nav->rightItem() : nullptr;
    applyItem(m_leftButton, m_leftItem, m_leftCustom);
    applyItem(m_rightButton, m_rightItem, m_rightCustom);

    // The back button shows only when there is a previous screen, no left item, and a top screen
    // whose item does not hide it. Its label comes from the back item's title, else the previous
    // screen's title, else a fixed fallback text.
    const bool back = m_previous && !m_leftItem && nav && !nav->hidesBackButton();
    if (back) {
        const BarButtonItem* backItem = m_previous->navigationItem().backItem();
        QString text = backItem ? backItem->title() : QString();
        if (text.isEmpty())
            text = m_previous->title();
        if (text.isEmpty())
            text = QStringLiteral("返回");
        m_backButton->setText(text);
        if (backItem)
            m_backButton->setBackground(backItem->backgroundImageName(), backItem->backgroundCapInsets());
        else
            m_backButton->setBackground({}, {});
        m_backButton->show();
    } else {
        m_backButton->hide();
    }

    QWidget* titleView = nav ? nav->titleView() : nullptr;
    // The filter moves to the new title view. Its remembered size is kept only when its owner had
    // already sized it explicitly; otherwise its size hint is used.
    if (titleView != m_titleView) {
        if (m_titleView)
            m_titleView->removeEventFilter(this);
        m_titleViewSize = QSize();
        if (titleView) {
            if (titleView->testAttribute(Qt::WA_Resized))
                m_titleViewSize = titleView->size();
            titleView->installEventFilter(this);
        }
    }
    showCustom(m_titleView, titleView);
    m_titleLabel->setVisible(!titleView);
    relayout();
}

bool NavigationBar::event(QEvent* event) {
    // A child's size hint changed (a title view's new text): place everything again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event) {
    // The title view's owner resized it (adjustSize after a new text): keep that size as its wish and
    // place it again between the items.
    if (watched == m_titleView && event->type() == QEvent::Resize && !m_placing) {
        m_titleViewSize = m_titleView->size();
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationBar::relayout() {
    const int h = height();
    // What an item asks for now: a button its current text or picture; a custom view the size its owner
    // gave it, else its size hint (a size the bar itself gave it is no wish of the owner's).
    auto byHint = [](QWidget* w) {
        // A custom view last sized by the bar is marked, so that size is not mistaken for its
        // owner's wish on the next pass.
        return qobject_cast<BarButton*>(w) || !w->testAttribute(Qt::WA_Resized) || w->property(kSizedByBar).toBool();
    };
    auto wanted = [&byHint](QWidget* w) { return byHint(w) ? w->sizeHint() : w->size(); };
    auto place = [h](QWidget* w, int x, QSize s) {
        // Each item is centred vertically and clipped to the bar's height; a zero height means 30.
        s.setHeight(std::min(s.height() > 0 ? s.height() : kButtonHeight, h));
        w->setGeometry(x, (h - s.height()) / 2, s.width(), s.height());
    };
    // The left slot takes the custom view first, then the left button, then the back button.
    QWidget* left = m_leftCustom ? m_leftCustom.data() : (m_leftButton->isVisibleTo(this) ? m_leftButton : nullptr);
    if (!left && m_backButton->isVisibleTo(this))
        left = m_backButton;
    QWidget* right =
        m_rightCustom ? m_rightCustom.data() : (m_rightButton->isVisibleTo(this) ? m_rightButton : nullptr);
    QSize leftSize = left ? wanted(left) : QSize();
    QSize rightSize = right ? wanted(right) : QSize();
    // The items share the bar: when both do not fit, the wider gives way down to half of the room; a
    // button then elides its text.
    const int room = std::max(0, width() - 2 * kEdgeMargin);
    // Example with a width of 320: room is 308, shared is 302 and half is 151. A left of 100 and a
    // right of 250 need 350, so the right shrinks to 202. A left and right of 200 each shrink to
    // 151 and 151.
    if (left && right) {
        const int shared = std::max(0, room - kEdgeMargin);
        if (leftSize.width() + rightSize.width() > shared) {
            const int half = shared / 2;
            if (leftSize.width() <= half)
                rightSize.setWidth(shared - leftSize.width());
            else if (rightSize.width() <= half)
                leftSize.setWidth(shared - rightSize.width());
            else {
                leftSize.setWidth(half);
                rightSize.setWidth(shared - half);
            }
        }
    } else {
        // A lone item is only kept inside the room.
        leftSize.setWidth(std::min(leftSize.width(), room));
        rightSize.setWidth(std::min(rightSize.width(), room));
    }
    // A title view that cannot be narrower than it is keeps its width: the items give way, the left
    // (the back button, which can show its chevron alone) first.
    const int titleMinimum = m_titleView ? m_titleView->minimumWidth() : 0;
    if (titleMinimum > 0) {
        const auto gapFor = [](QWidget* item) { return item ? kEdgeMargin : 0; };
        // The width that the items, their gaps and the title's minimum need beyond the room; the
        // left item gives first, then the right.
        int excess = (left ? leftSize.width() : 0) + (right ? rightSize.width() : 0) + gapFor(left) + gapFor(right) +
                     titleMinimum - room;
        for (auto [item, size] : {std::pair{left, &leftSize}, std::pair{right, &rightSize}}) {
            if (!item || excess <= 0)
                continue;
            const QSize hint = item->minimumSizeHint();
            // An item gives way only down to its minimum size hint; with no valid hint it keeps
            // its width.
            const int floor = hint.isValid() ? std::min(size->width(), hint.width()) : size->width();
            const int give = std::min(excess, size->width() - floor);
            size->setWidth(size->width() - give);
            excess -= give;
        }
    }
    // A screen's title wins over the title of the screen below: the back button gives way first, down to
    // its chevron, before the title is cut.
    if (!m_titleView && left == m_backButton && !m_title.isEmpty()) {
        const int titleWidth = m_titleLabel->fontMetrics().horizontalAdvance(m_title) + 1;
        // Example with a room of 308: a back button of 120 and a title of 200 with no right item
        // give 120+6+200−308=18, so the back button shrinks to 102, but never below its own
        // minimum.
        const int excess =
            leftSize.width() + kEdgeMargin + titleWidth + (right ? rightSize.width() + kEdgeMargin : 0) - room;
        const int floor = std::min(leftSize.width(), m_backButton->minimumSizeHint().width());
        if (excess > 0)
            leftSize.setWidth(leftSize.width() - std::min(excess, leftSize.width() - floor));
    }
    int leftEdge = kEdgeMargin;
    int rightEdge = width() - kEdgeMargin;
    if (left) {
        left->setProperty(kSizedByBar, byHint(left));
        place(left, kEdgeMargin, leftSize);
        leftEdge = left->geometry().right() + 1 + kEdgeMargin;
    }
    if (right) {
        right->setProperty(kSizedByBar, byHint(right));
        place(right, width() - kEdgeMargin - rightSize.width(), rightSize);
        rightEdge = right->geometry().left() - kEdgeMargin;
    }
    // The title stays centred on the bar while it fits between the items.
    const int half = std::max(0, std::min(width() / 2 - leftEdge, rightEdge - width() / 2));
    if (m_titleView) {
        QSize s = m_titleViewSize.isValid() ? m_titleViewSize : m_titleView->sizeHint();
        s = s.boundedTo(QSize(std::max(0, rightEdge - leftEdge + 1), h));
        QRect r(QPoint(0, 0), s);
        r.moveCenter(QPoint(width() / 2, h / 2));
        r.moveTop((h - s.height()) / 2); // a title view as high as the bar stays inside it
        // After centring, the title view is pushed back inside the gap between the items.
        if (r.left() < leftEdge)
            r.moveLeft(leftEdge);
        if (r.right() > rightEdge)
            r.moveRight(rightEdge);
        m_placing = true;
        m_titleView->setGeometry(r);
        m_placing = false;
    } else {
        int textWidth = m_titleLabel->fontMetrics().horizontalAdvance(m_title);
        QRect r;
        if (textWidth <= 2 * half)
            r = QRect(width() / 2 - half, 0, 2 * half, h);
        else
            r = QRect(leftEdge, 0, std::max(0, rightEdge - leftEdge), h);
        m_titleLabel->setGeometry(r);
        m_titleLabel->setText(m_title);
    }
    // The items stay on top, so nothing in the title's place can take their taps.
    for (QWidget* item : {left, right})
        if (item)
            item->raise();
}

void NavigationBar::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    // The override fills flat, without the bottom hairline.
    if (const auto& fill = fillOverrideSlot()) {
        painter.fillRect(rect(), *fill);
        return;
    }
    painter.fillRect(rect(), effectiveFill());
    // A 1 px black hairline at about 30% alpha is drawn only when no background colour was set.
    if (!m_background.isValid())
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 76));
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every position depends on the width, so the layout is redone on each resize.
    relayout();
}

} // namespace platform
