#include "platform/views/PullToRefresh.h"

#include "platform/views/ActivityIndicator.h"
#include "platform/views/TableView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace platform {

namespace {

constexpr qreal kDropRadius = 14;

} // namespace

PullToRefresh::PullToRefresh(TableView* table)
    : QWidget(table)
    , m_table(table)
    , m_bodyColor(0x9b, 0x9b, 0x9b)
    , m_skinColor(Qt::white) {
    setObjectName(QStringLiteral("pullToRefresh"));
    // Presses on the control go to the table underneath, so a drag can start anywhere.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinTimer.setInterval(ActivityIndicator::kStepInterval);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % ActivityIndicator::kSpokes;
        update();
    });
    if (table) {
        connect(table, &TableView::scrolled, this, &PullToRefresh::tableScrolled);
        connect(table, &TableView::dragReleased, this, &PullToRefresh::tableReleased);
        table->installEventFilter(this);
        m_watchedTable = table;
    }
    place();
    show();
}

void PullToRefresh::setBodyColor(const QColor& color) {
    m_bodyColor = color;
    update();
}

void PullToRefresh::setSkinColor(const QColor& color) {
    m_skinColor = color;
    update();
}

qreal PullToRefresh::pulledDistance() const {
    return m_table ? m_table->minimumContentOffset() - m_table->contentOffset() : 0;
}

void PullToRefresh::place() {
    if (!m_table) {
        return;
    }
    // Just above the content's top edge, so it comes into view as the content is pulled down.
    const int h = qMax(m_table->height(), 2 * kTriggerDistance);
    setGeometry(0, qRound(-m_table->contentOffset()) - h, m_table->width(), h);
    lower();
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    // Compared as a plain object: the table may be half destroyed when its last events arrive.
    if (watched == m_watchedTable && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void PullToRefresh::tableScrolled() {
    place();
    update();
    if (!m_table || m_state == State::Loading) {
        return;
    }
    if (!m_table->dataSource() || !m_table->isDragging()) {
        // A detached table cannot arm a refresh; after a release only the bounce is left.
        setState(State::Normal);
        return;
    }
    setState(pulledDistance() > kTriggerDistance ? State::Pulling : State::Normal);
}

void PullToRefresh::tableReleased() {
    if (m_state != State::Pulling) {
        return;
    }
    if (!m_table || !m_table->dataSource()) {
        setState(State::Normal);
        return;
    }
    // The table bounces back to its new top edge, which keeps the control in view while loading.
    startLoading();
}

void PullToRefresh::beginRefreshing() {
    if (m_state == State::Loading || !m_table || !m_table->dataSource()) {
        return;
    }
    startLoading();
    if (m_state == State::Loading && !m_table->isDragging()) {
        m_table->setContentOffset(-kTriggerDistance, true);
    }
}

void PullToRefresh::startLoading() {
    setState(State::Loading);
    m_table->setContentInsetTop(kTriggerDistance);
    // Copied: the continuation may replace itself or end the refresh at once.
    const std::function<void()> onRefresh = m_onRefresh;
    if (onRefresh) {
        onRefresh();
    }
}

void PullToRefresh::endRefreshing() {
    const bool wasLoading = m_state == State::Loading;
    setState(State::Normal);
    if (!m_table || !wasLoading) {
        return;
    }
    m_table->setContentInsetTop(0);
    if (!m_table->isDragging() && m_table->contentOffset() < 0) {
        m_table->setContentOffset(0, true);
    }
}

void PullToRefresh::setState(State state) {
    if (m_state == state) {
        return;
    }
    m_state = state;
    if (state == State::Loading) {
        m_spinTimer.start();
    } else {
        m_spinTimer.stop();
    }
    update();
    Q_EMIT stateChanged(state);
}

void PullToRefresh::paintEvent(QPaintEvent*) {
    if (!m_table) {
        return;
    }
    const qreal shown = qMin<qreal>(height(), -m_table->contentOffset());
    if (shown <= 1) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_state == State::Loading) {
        paintSpinner(painter, shown);
    } else {
        paintDrop(painter, shown);
    }
}

void PullToRefresh::paintDrop(QPainter& painter, qreal shown) {
    // A drop hangs from the top of the uncovered strip and stretches as the content is pulled; its
    // tail thins until the trigger distance is reached.
    const qreal progress = qMin<qreal>(1, shown / kTriggerDistance);
    const qreal cx = width() / 2.0;
    const qreal top = height() - shown;
    const qreal r1 = kDropRadius;
    const qreal cy1 = top + 6 + r1;
    const qreal stretch = qMax<qreal>(0, qMin<qreal>(shown, 1.6 * kTriggerDistance) - 2 * r1 - 12) * 0.6;
    const qreal r2 = r1 * (1 - 0.6 * progress);
    const qreal cy2 = cy1 + stretch;

    QPainterPath drop;
    drop.addEllipse(QPointF(cx, cy1), r1, r1);
    drop.addEllipse(QPointF(cx, cy2), r2, r2);
    QPainterPath neck;
    neck.moveTo(cx - r1, cy1);
    neck.quadTo(cx - r2, (cy1 + cy2) / 2, cx - r2, cy2);
    neck.lineTo(cx + r2, cy2);
    neck.quadTo(cx + r2, (cy1 + cy2) / 2, cx + r1, cy1);
    neck.closeSubpath();
    painter.fillPath(drop.united(neck), m_bodyColor);

    // The arrow turns over once letting go would refresh.
    painter.save();
    painter.translate(cx, cy1);
    painter.rotate(m_state == State::Pulling ? 180 : progress * 90);
    const qreal a = r1 * 0.55;
    painter.setPen(QPen(m_skinColor, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawArc(QRectF(-a, -a, 2 * a, 2 * a), 90 * 16, 270 * 16);
    QPainterPath head;
    head.moveTo(0, -a - 3.5);
    head.lineTo(4, -a);
    head.lineTo(0, -a + 3.5);
    painter.drawPath(head);
    painter.restore();
}

void PullToRefresh::paintSpinner(QPainter& painter, qreal shown) {
    const QPointF centre(width() / 2.0, height() - qMin<qreal>(shown, kTriggerDistance) / 2.0);
    ActivityIndicator::paintSpokes(painter, centre, {.inner = 6, .outer = 11, .width = 2.5}, m_bodyColor, m_spinStep);
}

} // namespace platform
