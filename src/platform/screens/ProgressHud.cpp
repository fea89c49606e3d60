#include "platform/screens/ProgressHud.h"

#include "platform/screens/NavigationBar.h"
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
#include <algorithm>

namespace platform {

namespace {

// The HUD is one thing a person sees, whichever window carries it; the widget only draws this state. It
// has two layers: a text, which shows while it lasts, and under it the spinner of a request under way.
struct HudState {
    // The spinner; drawn only while the screen that asked is on screen.
    bool spinning = false;
    QPointer<Screen> owner;
    const void* ownerKey = nullptr;
    QMetaObject::Connection ownerWatch;
    QMetaObject::Connection ownerGone;
    quint64 spinGeneration = 0; // a newer spinner makes the watch of an older one stale

    // The text over it.
    bool texting = false;
    ProgressHud::Look look = ProgressHud::Look::Success;
    QString text;
    const void* textKey = nullptr; // the screen that asked, or null
    // A write's outcome: it shows its whole time, whatever spinner or dismiss comes meanwhile.
    bool outcome = false;
    quint64 textGeneration = 0; // a newer text makes a pending auto-dismiss stale
};

HudState& state() {
    static HudState s;
    return s;
}

QPointer<ProgressHud>& currentHud() {
    static QPointer<ProgressHud> hud;
    return hud;
}

bool spinnerDrawn() {
    const HudState& s = state();
    return s.spinning && (!s.ownerKey || (s.owner && s.owner->isOnScreen()));
}

// What a person sees: a text, else a spinner over the screen it belongs to.
bool drawn() {
    return state().texting || spinnerDrawn();
}

void stopSpinner() {
    HudState& s = state();
    ++s.spinGeneration;
    QObject::disconnect(s.ownerWatch);
    QObject::disconnect(s.ownerGone);
    s.spinning = false;
    s.owner = nullptr;
    s.ownerKey = nullptr;
}

void dropText() {
    HudState& s = state();
    ++s.textGeneration;
    s.texting = false;
    s.outcome = false;
    s.textKey = nullptr;
    s.text.clear();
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

// Where a text may show in `host`: inside the window, below its status area and navigation bar.
QRect textRoom(const QWidget* host) {
    const int top = qobject_cast<const Window*>(host) ? Window::kStatusBarHeight + NavigationBar::kHeight : 0;
    return host->rect().adjusted(kWindowMargin, top + kWindowMargin, -kWindowMargin, -kWindowMargin);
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

bool ProgressHud::tellingAnOutcome() {
    const Asking* scope = asking();
    return scope && scope->m_outcome == Outcome::Anywhere;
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
    const Asking* scope = asking();
    // A HUD another screen asked for stays; so does one of nobody when a left screen's late reply asks.
    const auto mayTake = [scope](const void* key) {
        return !scope || (key ? !scope->m_asker.key || scope->m_asker.key == key : !scope->m_away);
    };
    const bool spinner = s.spinning && mayTake(s.ownerKey);
    // A write's outcome is not a spinner: it stays its whole time.
    const bool text = s.texting && !s.outcome && mayTake(s.textKey);
    if (spinner)
        stopSpinner();
    if (text)
        dropText();
    if (spinner || text)
        sync();
}

void ProgressHud::clear() {
    stopSpinner();
    dropText();
    sync();
}

void ProgressHud::reset() {
    clear();
}

int ProgressHud::textDuration(const QString& text) {
    return std::clamp(kTextBaseDuration + kTextDurationPerCharacter * int(text.size()), kMinTextDuration,
                      kMaxTextDuration);
}

bool ProgressHud::isShown() {
    return drawn();
}

QString ProgressHud::text() {
    return state().texting ? state().text : QString();
}

ProgressHud::Look ProgressHud::look() {
    return state().texting ? state().look : Look::Spinner;
}

void ProgressHud::present(Look look, const QString& text, Asker asker) {
    const Asking* scope = asking();
    if (scope && scope->m_away) {
        if (look == Look::Spinner || scope->m_outcome != Outcome::Anywhere)
            return;
        // A write's outcome, over the screen the user is on now: it is no longer that left screen's.
        asker = {};
    }
    HudState& s = state();
    auto* owner = qobject_cast<Screen*>(asker.screen.data());
    const void* key = owner ? asker.key : nullptr;
    if (look == Look::Spinner) {
        // A newer request replaces a plain text; a write's outcome stays over the spinner until its time is up.
        if (s.texting && !s.outcome)
            dropText();
        stopSpinner();
        s.spinning = true;
        s.owner = owner;
        s.ownerKey = key;
        const quint64 generation = s.spinGeneration;
        if (owner) {
            // The spinner goes with its screen: when the user leaves it, and when it is gone.
            s.ownerWatch =
                QObject::connect(owner, &Screen::appearanceChanged, QCoreApplication::instance(), [generation] {
                    const HudState& now = state();
                    if (now.spinGeneration != generation)
                        return;
                    if (now.owner && !now.owner->isOnScreen())
                        stopSpinner();
                    sync();
                });
            s.ownerGone = QObject::connect(owner, &QObject::destroyed, QCoreApplication::instance(), [generation] {
                if (state().spinGeneration != generation)
                    return;
                stopSpinner();
                sync();
            });
        }
        sync();
        return;
    }
    // A text ends the spinner under it: the request it stood for has answered.
    stopSpinner();
    dropText();
    s.texting = true;
    s.look = look;
    s.text = text;
    s.textKey = key;
    s.outcome = tellingAnOutcome();
    const quint64 generation = s.textGeneration;
    // Precise: a coarse timer of two seconds or more may end the text up to 5% before its time.
    QTimer::singleShot(textDuration(text), Qt::PreciseTimer, QCoreApplication::instance(), [generation] {
        if (state().textGeneration != generation)
            return;
        dropText();
        sync();
    });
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
    m_label->setVisible(s.texting);
    if (s.texting)
        m_spinTimer->stop();
    else
        m_spinTimer->start();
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
    if (state().texting) {
        // However long the server's message, the HUD stays inside the window: the text wraps, and what
        // does not fit ends in "…".
        const QRect room = textRoom(host);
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
    // A tall text keeps below the navigation bar, so the back button stays in sight.
    if (state().texting && r.top() < textRoom(host).top())
        r.moveTop(textRoom(host).top());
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

    const Look look = ProgressHud::look();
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
