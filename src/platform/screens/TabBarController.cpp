/*
 * Draws a bottom tab bar and switches which held screen is shown. The controller keeps m_screens
 * as guarded pointers, plus the selected index. The screens live in m_content, and the TabBar
 * above it has one TabButton per screen. A button's click calls tapTab, which runs the tap handler
 * if one is set and otherwise calls setSelectedIndex. A selection change brackets showing and
 * hiding with appearance transitions only while the controller itself appears, then refreshes the
 * buttons and emits selectedIndexChanged. The bar hides while the selected screen is a
 * NavigationController reporting its bottom bar hidden. A screen deleted from outside is dropped
 * through a queued destroyed connection.
 */
#include "platform/screens/TabBarController.h"

#include "platform/screens/NavigationController.h"
#include "platform/views/Images.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

namespace platform {

namespace {

// The largest icon square in pixels. The icon shrinks when the tab is too short.
constexpr int kIconSide = 30;
constexpr int kTitlePixelSize = 11;
constexpr int kIconTitleGap = 2;
// Low enough that the selected tab still reads as its own colour, high enough to show the texture.
constexpr qreal kPatternOpacity = 0.18;

// colors[0] is the top colour and colors[1] the bottom one. max(1, height) keeps the two gradient
// points apart even for a zero height.
QLinearGradient verticalGradient(int top, int height, const QColor (&colors)[2]) {
    QLinearGradient gradient(0, top, 0, top + std::max(1, height));
    gradient.setColorAt(0.0, colors[0]);
    gradient.setColorAt(1.0, colors[1]);
    return gradient;
}

// The icon's shape filled with the gradient: only the image's alpha counts, like a template image.
QImage tintedIcon(const QPixmap& source, int side, const QColor (&colors)[2], bool gloss) {
    // Fits the source into a side-by-side square keeping its aspect: a 60×40 source with side 30
    // becomes 30×20.
    const QSize size = source.deviceIndependentSize().toSize().scaled(side, side, Qt::KeepAspectRatio);
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(image.rect(), source);
    // SourceIn keeps only the alpha already drawn: the gradient replaces every colour of the icon.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), verticalGradient(0, size.height(), colors));
    if (gloss) {
        QLinearGradient shine(0, 0, 0, size.height() / 2.0);
        shine.setColorAt(0.0, QColor(255, 255, 255, 110));
        shine.setColorAt(1.0, QColor(255, 255, 255, 30));
        // SourceAtop puts the translucent white shine on the top half, only where the icon has
        // pixels.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRect(0, 0, size.width(), size.height() / 2), shine);
    }
    return image;
}

// One tab: draws its own fill, icon and title from the controller's look and the tab's item. Checked
// means selected; a click never toggles it, the controller decides.
class TabButton : public QAbstractButton {
public:
    TabButton(const TabBarController* controller, int index, QWidget* parent)
        : QAbstractButton(parent)
        , m_controller(controller)
        , m_index(index) {
        setObjectName(QStringLiteral("tabButton%1").arg(index));
        // Checkable, so isChecked carries the selected state that painting and the icon cache
        // read.
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Empty, so a click never changes the checked state: updateButtons sets it from m_selected.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent* event) override {
        Q_UNUSED(event);
        const TabBarController::Look& look = m_controller->look();
        // Fetched on every paint, so a changed item shows on the next repaint without extra
        // bookkeeping.
        const TabBarItem item = m_controller->itemAt(m_index);
        const bool selected = isChecked();
        QPainter painter(this);

        if (selected) {
            painter.fillRect(rect(), verticalGradient(0, height(), look.selectedTabColors));
            const QPixmap pattern = imageNamed(look.selectedTabPatternImageName);
            if (!pattern.isNull()) {
                painter.setOpacity(kPatternOpacity);
                painter.drawTiledPixmap(rect(), pattern);
                painter.setOpacity(1.0);
            }
        }
        // A one-pixel divider on the left edge of every tab but the first. A fully transparent
        // edge colour skips it.
        if (m_index > 0 && look.edgeColor.alpha() > 0)
            painter.fillRect(QRect(0, 0, 1, height()), look.edgeColor);
        if (selected && look.strokeColor.alpha() > 0) {
            painter.setPen(look.strokeColor);
            painter.setBrush(Qt::NoBrush);
            // Shrunk by one, so the outline's right and bottom lines fall inside the tab.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }

        QFont font = this->font();
        font.setPixelSize(kTitlePixelSize);
        const QFontMetrics metrics(font);
        const bool titles = m_controller->showsTitles();
        const int titleHeight = titles ? metrics.height() : 0;
        const int reserved = titles ? titleHeight + kIconTitleGap : 0;
        // With a tab 49 high and a 13-pixel line height, reserved is 15, side is min(30, 49-4-15)
        // = 30 and top is (49-30-15)/2 = 2, so the title starts at 34 and ends at 47.
        const int side = std::max(0, std::min(kIconSide, height() - 4 - reserved));
        // Icon and title form one block centred in the tab; without a title the icon alone is centred.
        const int top = std::max(0, (height() - side - reserved) / 2);

        if (side > 0) {
            const QImage icon = tinted(item.imageName, side, selected ? look.selectedIconColors : look.iconColors,
                                       !look.iconGlossHidden);
            if (!icon.isNull()) {
                // Centred across the tab and within the icon square, since the scaled icon may be
                // narrower or shorter than side.
                const int x = (width() - icon.width()) / 2;
                const int y = top + (side - icon.height()) / 2;
                painter.drawImage(QPoint(x, y), icon);
            }
        }
        if (titles && !item.title.isEmpty()) {
            painter.setFont(font);
            painter.setPen(selected ? look.selectedTitleColor : look.titleColor);
            // A 2-pixel margin on each side. Titles too wide are cut with an ellipsis.
            const QRect titleRect(2, top + side + kIconTitleGap, width() - 4, titleHeight);
            // Drawn as text, never interpreted: the title is plain text.
            painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
                             metrics.elidedText(item.title, Qt::ElideRight, titleRect.width()));
        }
    }

private:
    // The tinted icon, made on the first paint that shows it and again only when what it is made from
    // changes (a tab's two states each keep theirs).
    QImage tinted(const QString& imageName, int side, const QColor (&colors)[2], bool gloss) {
        // The key holds every input of the tinting, so any change of image, size, colours or gloss
        // makes a new icon.
        const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                                .arg(imageName)
                                .arg(side)
                                .arg(colors[0].rgba())
                                .arg(colors[1].rgba())
                                .arg(gloss);
        // One slot per checked state, so switching selection back and forth reuses both icons.
        Tinted& slot = m_icons[isChecked() ? 1 : 0];
        if (slot.key != key) {
            const QPixmap source = imageNamed(imageName);
            // A missing image is stored as a null image under its key, so it is not looked up
            // again on every paint.
            slot = {key, source.isNull() ? QImage() : tintedIcon(source, side, colors, gloss)};
        }
        return slot.image;
    }

    struct Tinted {
        QString key;
        QImage image;
    };

    const TabBarController* m_controller;
    int m_index;
    Tinted m_icons[2];
};

} // namespace

// The bar: the background behind all tabs and the row of tab buttons.
class TabBar : public QWidget {
public:
    explicit TabBar(TabBarController* controller)
        : QWidget(controller)
        , m_controller(controller) {
        setObjectName(QStringLiteral("tabBar"));
    }

    // Removes buttons from the end or appends new ones with the next index, so existing buttons
    // keep their index.
    void setCount(int count) {
        while (m_buttons.size() > count)
            delete m_buttons.takeLast();
        while (m_buttons.size() < count) {
            const int index = int(m_buttons.size());
            auto* button = new TabButton(m_controller, index, this);
            // The index is captured once; tapTab checks it against the current screen list.
            connect(button, &QAbstractButton::clicked, m_controller, [this, index] { m_controller->tapTab(index); });
            m_buttons.append(button);
            button->show();
        }
        layoutButtons();
    }

    QAbstractButton* button(int index) const {
        return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
    }
    int count() const { return int(m_buttons.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Tab edges depend on the width, so every resize lays the buttons out again.
        layoutButtons();
    }

    void paintEvent(QPaintEvent* event) override {
        Q_UNUSED(event);
        const TabBarController::Look& look = m_controller->look();
        QPainter painter(this);
        const QPixmap background = imageNamed(look.backgroundImageName);
        // A background image is stretched with no caps; without one, the bar gets the tabColors
        // gradient.
        if (!background.isNull())
            drawStretched(painter, rect(), background, EdgeInsets{});
        else
            painter.fillRect(rect(), verticalGradient(0, height(), look.tabColors));
    }

private:
    void layoutButtons() {
        const int n = int(m_buttons.size());
        for (int i = 0; i < n; ++i) {
            // Integer edges so the tabs cover the whole width with no gap.
            const int left = i * width() / n;
            const int right = (i + 1) * width() / n;
            m_buttons.at(i)->setGeometry(left, 0, right - left, height());
        }
    }

    TabBarController* m_controller;
    QList<TabButton*> m_buttons;
};

TabBarController::TabBarController(int barHeight, QWidget* parent)
    : Screen(parent)
    , m_barHeight(std::max(0, barHeight)) {
    setObjectName(QStringLiteral("tabBarController"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("tabContent"));
    // Created after m_content, so the bar is stacked above the screens.
    m_bar = new TabBar(this);
    relayout();
}

TabBarController::~TabBarController() {
    // The screens go first, while this object is whole; they must not call back into it on the way.
    disconnect(m_bottomBarConnection);
    for (const auto& screen : std::as_const(m_screens)) {
        if (screen)
            disconnect(screen, nullptr, this, nullptr);
    }
    // A guarded copy: a screen already freed while an earlier one was being deleted yields null,
    // and deleting null does nothing.
    const QList<QPointer<Screen>> screens = m_screens;
    m_screens.clear();
    for (const auto& screen : screens)
        delete screen.data();
}

void TabBarController::setViewControllers(const QList<Screen*>& screens) {
    QList<QPointer<Screen>> next;
    for (Screen* screen : screens) {
        // Nulls, this controller itself and repeats are skipped, so each screen holds exactly one
        // tab.
        if (screen && screen != this && !next.contains(screen))
            next.append(screen);
    }
    Screen* from = selectedViewController();
    const int oldIndex = m_selected;
    // The selected screen keeps its selection if it stays; otherwise the first tab is chosen. Old
    // [A,B,C] with B selected and new [C,B] gives 1; new [C,D] gives 0; an empty list gives -1.
    const int newIndex = next.isEmpty() ? -1 : std::max(0, int(next.indexOf(from)));
    Screen* to = newIndex >= 0 ? next.at(newIndex).data() : nullptr;

    QList<Screen*> dropped;
    for (const auto& screen : std::as_const(m_screens)) {
        if (!screen)
            continue;
        // Every old destroyed connection is removed, so each kept screen ends up with exactly one
        // after the loop below.
        disconnect(screen, &QObject::destroyed, this, nullptr);
        if (!next.contains(screen))
            dropped << screen;
    }
    m_screens = next;
    for (const auto& screen : std::as_const(m_screens)) {
        setParentScreen(screen, this);
        if (screen->parentWidget() != m_content)
            screen->setParent(m_content);
        if (screen != to)
            screen->hide();
        // Queued: while the signal runs the screen is half destroyed and its pointer not yet cleared.
        connect(
            screen, &QObject::destroyed, this, [this] { pruneDestroyed(); }, Qt::QueuedConnection);
    }

    const bool changes = from != to;
    // Hooks run only when the shown screen changes while this controller appears. They are
    // unanimated, and end after the new screen is shown.
    const bool onScreen = changes && isAppearing();
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, false);
        if (to)
            to->beginAppearanceTransition(true, false);
    }
    m_selected = newIndex;
    showSelected(from);
    rebuildTabs();
    if (onScreen) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    }
    for (Screen* screen : dropped) {
        // Unlinked before the deferred deletion, so a dropped screen no longer finds this
        // controller as its parent.
        setParentScreen(screen, nullptr);
        screen->hide();
        screen->deleteLater();
    }
    // Emits on a new screen or on a moved index: the same screen moving from index 2 to 0 still
    // emits.
    if (changes || oldIndex != m_selected)
        Q_EMIT selectedIndexChanged(m_selected);
}

QList<Screen*> TabBarController::viewControllers() const {
    QList<Screen*> list;
    for (const auto& screen : m_screens) {
        // Skips screens deleted but not yet pruned.
        if (screen)
            list << screen;
    }
    return list;
}

Screen* TabBarController::selectedViewController() const {
    return m_selected >= 0 && m_selected < m_screens.size() ? m_screens.at(m_selected).data() : nullptr;
}

void TabBarController::setSelectedIndex(int index) {
    // Ignores an out-of-range index, the current index and a deleted screen. An ignored call emits
    // nothing.
    if (index < 0 || index >= m_screens.size() || index == m_selected || !m_screens.at(index))
        return;
    Screen* from = selectedViewController();
    Screen* to = m_screens.at(index);
    const bool onScreen = isAppearing();
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    m_selected = index;
    showSelected(from);
    // The tab count is unchanged, so refreshing the checked states is enough.
    updateButtons();
    if (onScreen) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
    Q_EMIT selectedIndexChanged(index);
}

void TabBarController::showSelected(Screen* previous) {
    Screen* selected = selectedViewController();
    if (selected) {
        // Part of this container's view once it is loaded itself.
        if (isViewLoaded())
            selected->loadViewIfNeeded();
        // The new screen is raised before the previous one hides, so the content never shows
        // empty.
        selected->show();
        selected->raise();
    }
    if (previous && previous != selected)
        previous->hide();
    // Whether the bar hides depends on the selected screen, so the watch and the layout follow
    // every change.
    watchBottomBar();
    relayout();
}

bool TabBarController::isTabBarHidden() const {
    // Only a selected navigation stack can hide the bar.
    const auto* stack = qobject_cast<const NavigationController*>(selectedViewController());
    return stack && stack->isBottomBarHidden();
}

void TabBarController::applyLook() {
    m_bar->update();
    // Icon cache keys include the colours, so a repaint after a look change tints anew.
    for (int i = 0; i < m_bar->count(); ++i)
        m_bar->button(i)->update();
}

void TabBarController::tapTab(int index) {
    // Checked against the full list, including deleted screens not yet pruned.
    if (index < 0 || index >= m_screens.size())
        return;
    if (m_tapHandler) {
        // Copy first: the handler may replace itself.
        const auto handler = m_tapHandler;
        // A handler takes the place of the default selection; it can still call setSelectedIndex
        // itself.
        handler(index);
        return;
    }
    setSelectedIndex(index);
}

TabBarItem TabBarController::itemAt(int index) const {
    if (index < 0 || index >= m_screens.size() || !m_screens.at(index))
        return {};
    const Screen* screen = m_screens.at(index);
    // A stack whose root is still to be made stands for it with the root's item: showing a tab builds nothing.
    if (const auto* stack = qobject_cast<const NavigationController*>(screen); stack && stack->isRootBuilt()) {
        if (const Screen* root = stack->rootViewController()) {
            const TabBarItem& item = root->tabBarItem();
            if (!item.imageName.isEmpty() || !item.title.isEmpty())
                return item;
        }
    }
    return screen->tabBarItem();
}

QWidget* TabBarController::tabBar() const {
    return m_bar;
}

QAbstractButton* TabBarController::tabButton(int index) const {
    return m_bar->button(index);
}

void TabBarController::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    relayout();
}

void TabBarController::relayout() {
    const bool hidden = isTabBarHidden();
    // Clamped to the controller's height. At height 480 with a 49-pixel bar, the bar sits at y 431
    // and the content is 431 high; with the bar hidden the content is 480 high.
    const int barHeight = std::min(m_barHeight, height());
    m_bar->setGeometry(0, height() - barHeight, width(), barHeight);
    m_bar->setVisible(!hidden);
    m_bar->raise();
    m_content->setGeometry(0, 0, width(), hidden ? height() : height() - barHeight);
    // Every screen, not only the selected one, gets the content size, so a switch shows it at the
    // right size at once.
    for (const auto& screen : std::as_const(m_screens)) {
        if (screen)
            screen->setGeometry(m_content->rect());
    }
}

void TabBarController::rebuildTabs() {
    m_bar->setCount(int(m_screens.size()));
    updateButtons();
}

void TabBarController::updateButtons() {
    for (int i = 0; i < m_bar->count(); ++i) {
        QAbstractButton* button = m_bar->button(i);
        button->setChecked(i == m_selected);
        // The title is also set as the button's text, although painting reads it from itemAt.
        button->setText(itemAt(i).title);
        button->update();
    }
}

void TabBarController::watchBottomBar() {
    // Drops the previous stack's connection, so only the selected stack's changes trigger a
    // relayout.
    disconnect(m_bottomBarConnection);
    m_bottomBarConnection = {};
    if (auto* stack = qobject_cast<NavigationController*>(selectedViewController()))
        m_bottomBarConnection =
            connect(stack, &NavigationController::bottomBarHiddenChanged, this, [this] { relayout(); });
}

void TabBarController::pruneDestroyed() {
    // A tab's screen was deleted from outside: drop its tab and keep showing a live one.
    Screen* selected = selectedViewController();
    const int oldIndex = m_selected;
    m_screens.removeIf([](const QPointer<Screen>& screen) { return screen.isNull(); });
    int newIndex = int(m_screens.indexOf(selected));
    const bool lost = !selected;
    if (lost)
        newIndex = m_screens.isEmpty() ? -1 : std::min(std::max(oldIndex, 0), int(m_screens.size()) - 1);
    Screen* to = newIndex >= 0 ? m_screens.at(newIndex).data() : nullptr;
    // Only the new screen gets hooks: the deleted one cannot disappear any more.
    const bool onScreen = lost && to && isAppearing();
    if (onScreen)
        to->beginAppearanceTransition(true, false);
    m_selected = newIndex;
    // Nothing is passed to hide: a lost screen is gone, and a kept one is still the selection.
    showSelected(nullptr);
    rebuildTabs();
    if (onScreen)
        to->endAppearanceTransition();
    if (lost || oldIndex != m_selected)
        Q_EMIT selectedIndexChanged(m_selected);
}

} // namespace platform
