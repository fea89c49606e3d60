/*
 * Hands out screens of other areas through two openers that the app sets once, pushes a screen
 * onto the stack of the screen that pushes it, and styles a bar's title label. Each opener lives
 * in a function-local static, and a later set replaces an earlier one. push() runs prepareToPush()
 * before the stack's own push, so the back item and tint are already on the pushing screen when
 * the next screen appears.
 */
#include "common/Navigation.h"

#include <QApplication>
#include <algorithm>
#include <utility>

#include "common/AppColors.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Screen.h"
#include "platform/services/Device.h"

namespace navigation {

namespace {

// Made on first use, so a set call at start-up never meets an opener that has not been built yet.
MemberPageOpener& memberPageOpener() {
    static MemberPageOpener opener;
    return opener;
}

ThreadReaderOpener& threadReaderOpener() {
    static ThreadReaderOpener opener;
    return opener;
}

} // namespace

void setMemberPageOpener(MemberPageOpener opener) {
    memberPageOpener() = std::move(opener);
}

void setThreadReaderOpener(ThreadReaderOpener opener) {
    threadReaderOpener() = std::move(opener);
}

platform::Screen* memberPage(const QString& uid, const QString& name) {
    const MemberPageOpener& opener = memberPageOpener();
    // The assert stops only debug builds; a release build falls through to the null screen on the
    // next line.
    Q_ASSERT_X(opener, "navigation::memberPage", "no opener set: call registerScreenOpeners() at start-up");
    return opener ? opener(uid, name) : nullptr;
}

platform::Screen* threadReader(const QString& tid, const QString& title, const QString& fid) {
    const ThreadReaderOpener& opener = threadReaderOpener();
    Q_ASSERT_X(opener, "navigation::threadReader", "no opener set: call registerScreenOpeners() at start-up");
    return opener ? opener(tid, title, fid) : nullptr;
}

void prepareToPush(platform::Screen* from, BackItem style) {
    if (!from || style == BackItem::None)
        return;
    // From system version 7.0 on, WithTintBelow7 sets neither back item nor tint; below it, it
    // goes on exactly as WithTint.
    if (style == BackItem::WithTintBelow7 && !platform::Device::isBelowSystemVersion(7.0))
        return;
    // The back item shows the pushing screen's own title, not the title of the screen being
    // pushed.
    auto* back = new platform::BarButtonItem(from->title());
    back->setBackgroundImage(QStringLiteral("btn_navleft.png"), platform::EdgeInsets{0, 18, 0, 8});
    from->navigationItem().setBackItem(back);
    // WithoutTint stops here, after the back item, and leaves the bar's tint as it was.
    if (style == BackItem::WithoutTint)
        return;
    if (platform::NavigationController* stack = from->navigationController())
        stack->navigationBar()->setTintColor(appcolors::appOrange());
}

void push(platform::Screen* from, platform::Screen* next, BackItem style, bool hidesBottomBar) {
    // A null `from` also means no stack, so `next` is deleted below rather than leaked.
    platform::NavigationController* stack = from ? from->navigationController() : nullptr;
    if (!next)
        return;
    if (!stack) {
        delete next; // the pushed screen is owned by the stack it goes on
        return;
    }
    prepareToPush(from, style);
    next->setHidesBottomBarWhenPushed(hidesBottomBar);
    stack->push(next, true);
}

platform::ElidedLabel* titleLabel(QWidget* parent, const QString& objectName, int pixelSize, const QString& text,
                                  platform::ElidedLabel* label) {
    if (!label)
        label = new platform::ElidedLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // The floor is never above the font itself: a pixelSize smaller than the bar's smallest title
    // size becomes its own minimum, so the text is never enlarged.
    label->setMinimumFontSize(std::min(pixelSize, platform::NavigationBar::kSmallestTitleSize));
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    // With the white text, this lets the bar show through round the letters.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setText(text);
    return label;
}

} // namespace navigation
