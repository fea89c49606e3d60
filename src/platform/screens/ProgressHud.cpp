#include "platform/screens/ProgressHud.h"

#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"
#include "platform/views/ActivityIndicator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

namespace platform {

namespace {

// The HUD is one thing a person sees, whichever window carries it; the widget only draws this state.
struct HudState {
    bool shown = false;
    ProgressHud::Look look = ProgressHud::Look::Spinner;
    QString text;
    quint64 generation = 0; // a newer state makes a pending auto-dismiss stale
    // The screen that asked for this HUD, if any; a spinner is drawn only while it is on screen.
    QPointer<Screen> owner;
    const void* ownerKey = nullptr;
    QMetaObject::Connection ownerWatch;
    QMetaObject::Connection ownerGone;
};

HudState& state() {
    static HudState s;
    return s;
}

QPointer<ProgressHud>& currentHud() {
    static QPointer<ProgressHud> hud;
    return hud;
}

// What a person sees: a spinner only over the screen it belongs to.
bool drawn() {
    const HudState& s = state();
    if (!s.shown)
        return false;
    if (s.look != ProgressHud::Look::Spinner || !s.ownerKey)
        return true;
    return s.owner && s.owner->isOnScreen();
}

void unwatchOwner() {
    HudState& s = state();
    QObject::disconnect(s.ownerWatch);
    QObject::disconnect(s.ownerGone);
    s.owner = nullptr;
    s.ownerKey = nullptr;
}

constexpr int kSpinnerBox = 80;
constexpr int kMaxTextWidth = 200;
constexpr int kPadding = 16;
constexpr int kIconSize = 28;
// The HUD keeps this far inside its window.
constexpr int kWindowMargin = 10;
// The flags a word-wrapping plain-text label draws with.
constexpr int kLabelFlags = Qt::TextWordWrap | Qt::AlignHCenter;

// The text as the HUD shows it within `width` and `height`: as it is when it fits; else broken into lines
// (inside a word too long for a line), as many lines as fit, the last ending in "…".
QString fittedText(const QString& text, const QFont& font, int width, int height) {
    const QFontMetrics metrics(font);
    const QRect natural = metrics.boundingRect(QRect(0, 0, width, 100000), kLabelFlags, text);
    if (natural.width() <= width && natural.height() <= height)
        return text;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    const int maxLines = std::max(1, height / std::max(1, metrics.lineSpacing()));
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A point of slack, so the label does not wrap a line again.
        line.setLineWidth(std::max(1, width - 1));
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width - 1);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ProgressHud::ProgressHud(QWidget* window)
    : QWidget(window) {
    setObjectName(QStringLiteral("progressHud"));
    Window::markAsOverlay(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("progressHudText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    QFont f = m_label->font();
    f.setPixelSize(15);
    m_label->setFont(f);
    m_spinTimer = new QTimer(this);
    m_spinTimer->setInterval(ActivityIndicator::kStepInterval);
    connect(m_spinTimer, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 360 / ActivityIndicator::kSpokes) % 360;
        update();
    });
    window->installEventFilter(this);
    QWidget::hide();
}

ProgressHud* ProgressHud::shared() {
    QWidget* host = Window::overlayHost();
    if (!host)
        return nullptr;
    ProgressHud* found = host->findChild<ProgressHud*>(QString(), Qt::FindDirectChildrenOnly);
    if (!found)
        found = new ProgressHud(host);
    if (currentHud() != found) {
        // The key window changed: the HUD moves with it.
        if (currentHud())
            currentHud()->QWidget::hide();
        currentHud() = found;
    }
    return found;
}

const ProgressHud::Asking*& ProgressHud::asking() {
    static const Asking* current = nullptr;
    return current;
}

ProgressHud::Asker ProgressHud::askerOf(QObject* object) {
    // The nearest screen that comes and goes by itself: one inside a screen that holds it as a plain view
    // (the login container's pages) comes and goes with that screen.
    Screen* found = nullptr;
    for (QObject* o = object; o; o = o->parent()) {
        auto* screen = qobject_cast<Screen*>(o);
        if (!screen)
            continue;
        found = screen;
        if (screen->parentScreen() || screen->presentingScreen())
            break;
    }
    return {found, found};
}

ProgressHud::Asking::Asking(const Asker& asker, Outcome outcome)
    : m_previous(asking())
    , m_asker(asker)
    , m_outcome(outcome) {
    auto* screen = qobject_cast<Screen*>(asker.screen.data());
    // A screen that is gone, or that the user had left when its reply came, shows nothing new.
    m_away = asker.key && (!screen || !screen->isOnScreen());
    asking() = this;
}

ProgressHud::Asking::~Asking() {
    asking() = m_previous;
}

ProgressHud::Asker ProgressHud::Asking::current() {
    const Asking* scope = asking();
    return scope ? scope->m_asker : Asker{};
}

bool ProgressHud::askerLeft() {
    const Asking* scope = asking();
    return scope && scope->m_away && scope->m_outcome != Outcome::Anywhere;
}

bool ProgressHud::outcomeOutlivesAsker() {
    const Asking* scope = asking();
    return scope && scope->m_away && scope->m_outcome == Outcome::Anywhere;
}

void ProgressHud::show() {
    const Asking* scope = asking();
    present(Look::Spinner, {}, scope ? scope->m_asker : Asker{});
}

void ProgressHud::showFor(QObject* asker) {
    present(Look::Spinner, {}, askerOf(asker));
}

void ProgressHud::showFor(const Asker& asker) {
    present(Look::Spinner, {}, asker);
}

void ProgressHud::showSuccess(const QString& text) {
    const Asking* scope = asking();
    present(Look::Success, text, scope ? scope->m_asker : Asker{});
}

void ProgressHud::showError(const QString& text) {
    const Asking* scope = asking();
    present(Look::Error, text, scope ? scope->m_asker : Asker{});
}

void ProgressHud::dismiss() {
    const HudState& s = state();
    if (const Asking* scope = asking()) {
        // A HUD another screen asked for stays; so does one of nobody when a left screen's late reply asks.
        if (s.ownerKey ? scope->m_asker.key && scope->m_asker.key != s.ownerKey : scope->m_away)
            return;
    }
    clear();
}

void ProgressHud::clear() {
    HudState& s = state();
    ++s.generation;
    unwatchOwner();
    s.shown = false;
    s.text.clear();
    s.look = Look::Spinner;
    sync();
}

bool ProgressHud::isShown() {
    return drawn();
}

QString ProgressHud::text() {
    return drawn() ? state().text : QString();
}

ProgressHud::Look ProgressHud::look() {
    return state().look;
}

void ProgressHud::present(Look look, const QString& text, Asker asker) {
    if (const Asking* scope = asking(); scope && scope->m_away) {
        if (look == Look::Spinner || scope->m_outcome != Outcome::Anywhere)
            return;
        // A write's outcome, over the screen the user is on now: it is no longer that left screen's.
        asker = {};
    }
    HudState& s = state();
    const quint64 generation = ++s.generation;
    s.shown = true;
    s.look = look;
    s.text = look == Look::Spinner ? QString() : text;
    unwatchOwner();
    s.owner = qobject_cast<Screen*>(asker.screen.data());
    s.ownerKey = s.owner ? asker.key : nullptr;
    if (look == Look::Spinner && s.owner) {
        // The spinner goes with its screen: when the user leaves it, and when it is gone.
        s.ownerWatch =
            QObject::connect(s.owner, &Screen::appearanceChanged, QCoreApplication::instance(), [generation] {
                const HudState& now = state();
                if (now.generation != generation)
                    return;
                if (now.owner && !now.owner->isOnScreen())
                    clear();
                else
                    sync();
            });
        s.ownerGone = QObject::connect(s.owner, &QObject::destroyed, QCoreApplication::instance(), [generation] {
            if (state().generation == generation)
                clear();
        });
    }
    if (look != Look::Spinner) {
        QTimer::singleShot(kTextDuration, QCoreApplication::instance(), [generation] {
            if (state().generation == generation)
                clear();
        });
    }
    sync();
}

void ProgressHud::sync() {
    ProgressHud* hud = drawn() ? shared() : currentHud().data();
    if (hud)
        hud->render();
}

void ProgressHud::render() {
    const HudState& s = state();
    if (!drawn()) {
        m_spinTimer->stop();
        QWidget::hide();
        Q_EMIT stateChanged();
        return;
    }
    m_label->setVisible(s.look != Look::Spinner);
    if (s.look == Look::Spinner)
        m_spinTimer->start();
    else
        m_spinTimer->stop();
    place();
    QWidget::show();
    raise();
    update();
    Q_EMIT stateChanged();
}

void ProgressHud::place() {
    QWidget* host = parentWidget();
    if (!host)
        return;
    QSize box(kSpinnerBox, kSpinnerBox);
    if (state().look != Look::Spinner) {
        // However long the server's message, the HUD stays inside the window: the text wraps, and what
        // does not fit ends in "…".
        const QRect room = host->rect().adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
        const int textWidth = std::max(1, std::min(kMaxTextWidth, room.width() - 2 * kPadding));
        const int textHeight = std::max(1, room.height() - (kPadding + kIconSize + 8 + kPadding));
        const QString shown = fittedText(state().text, m_label->font(), textWidth, textHeight);
        m_label->setText(shown);
        const QRect textRect = m_label->fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), kLabelFlags, shown);
        const int w = std::max(kSpinnerBox, std::min(textRect.width(), textWidth) + 2 * kPadding);
        const int h = kPadding + kIconSize + 8 + std::min(textRect.height(), textHeight) + kPadding;
        box = QSize(w, h);
        m_label->setGeometry(kPadding, kPadding + kIconSize + 8, w - 2 * kPadding,
                             std::min(textRect.height(), textHeight));
    }
    QRect r(QPoint(0, 0), box);
    r.moveCenter(host->rect().center());
    setGeometry(r);
}

bool ProgressHud::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.drawRoundedRect(rect(), 10, 10);

    const Look look = state().look;
    if (look == Look::Spinner) {
        ActivityIndicator::paintSpokes(painter, QRectF(rect()).center(), {}, Qt::white,
                                       m_spinAngle * ActivityIndicator::kSpokes / 360);
        return;
    }
    const QRectF icon(width() / 2.0 - kIconSize / 2.0, kPadding, kIconSize, kIconSize);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath mark;
    if (look == Look::Success) {
        mark.moveTo(icon.left() + 3, icon.center().y());
        mark.lineTo(icon.left() + 11, icon.bottom() - 5);
        mark.lineTo(icon.right() - 2, icon.top() + 5);
    } else {
        mark.moveTo(icon.topLeft() + QPointF(5, 5));
        mark.lineTo(icon.bottomRight() - QPointF(5, 5));
        mark.moveTo(icon.topRight() + QPointF(-5, 5));
        mark.lineTo(icon.bottomLeft() + QPointF(5, -5));
    }
    painter.drawPath(mark);
}

} // namespace platform
