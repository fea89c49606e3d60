/*
 * Shows annotations on a flat, gridded map widget. MapView keeps a list of entries pairing each
 * annotation with its pin view. For each annotation it asks the delegate for a view and otherwise
 * makes its own pin, or a UserDot for the user's position. pointForCoordinate() maps coordinates
 * linearly from the region's centre and span to pixels, and place() stands each pin on its point,
 * which placeAll() repeats after region changes and resizes. Tapping a pin selects it and shows a
 * shared bubble above it, and tapping the bubble hands that pin's view to the delegate.
 */
#include "platform/views/MapView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/services/Log.h"

namespace platform {

namespace {

// A dropping pin starts kDropHeight pixels above its place and bounces down to it over kDropMs
// milliseconds.
constexpr int kDropMs = 300;
constexpr int kDropHeight = 60;
constexpr int kDotSize = 14;
constexpr int kBubbleMaxWidth = 280;

// Red is also what any value outside the enum gets, since the switch only breaks and falls through
// to the final return.
QColor colorOf(PinAnnotationView::PinColor color) {
    switch (color) {
    case PinAnnotationView::PinColor::Green:
        return QColor(0x3c, 0xb3, 0x4a);
    case PinAnnotationView::PinColor::Purple:
        return QColor(0x8e, 0x44, 0xc4);
    case PinAnnotationView::PinColor::Red:
        break;
    }
    return QColor(0xe0, 0x3a, 0x2f);
}

// $CITYPORTAL_LOCATION as "latitude,longitude", when it names a place on the globe.
std::optional<Coordinate> locationFromEnvironment() {
    // An unset variable splits into a single empty part, so it fails the two-part check below.
    const QStringList parts = qEnvironmentVariable("CITYPORTAL_LOCATION").split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool latOk = false;
    bool lonOk = false;
    const double latitude = parts.at(0).trimmed().toDouble(&latOk);
    const double longitude = parts.at(1).trimmed().toDouble(&lonOk);
    // The negated comparisons also reject NaN, because every comparison with NaN is false; "91,10"
    // fails on latitude, "30.5,114.3" passes.
    if (!latOk || !lonOk || !(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180))
        return std::nullopt;
    return Coordinate{latitude, longitude};
}

QString describe(const Coordinate& c) {
    // Six decimals each, e.g. 30.5 and 114.3 give "30.500000,114.300000"; used for log lines and
    // the map's corner text.
    return QStringLiteral("%1,%2").arg(c.latitude, 0, 'f', 6).arg(c.longitude, 0, 'f', 6);
}

// The bubble over a selected pin: its title and subtitle, tapped as a whole.
class Bubble : public QWidget {
public:
    explicit Bubble(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("mapBubble"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0, 0, 0, 60));
        painter.setBrush(QColor(255, 255, 255, 240));
        // Inset by half a pixel so the one-pixel outline falls on whole pixels inside the widget
        // instead of being half clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Fires only when the release is still inside the bubble, so a press dragged off it taps
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The user's own position when the delegate draws nothing for it.
class UserDot : public QWidget {
public:
    explicit UserDot(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("userLocation"));
        resize(kDotSize, kDotSize);
        // The dot lets clicks pass through to the map beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor(0x1e, 0x7c, 0xf2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

MapAnnotation::MapAnnotation(QObject* parent)
    : QObject(parent) {}

MapAnnotation::~MapAnnotation() = default;

UserLocation::UserLocation(QObject* parent)
    : MapAnnotation(parent) {}

QString UserLocation::title() const {
    return QStringLiteral("我的位置");
}

PinAnnotationView::PinAnnotationView(MapAnnotation* annotation, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_annotation(annotation)
    , m_reuseIdentifier(reuseIdentifier) {
    setObjectName(QStringLiteral("pin"));
    resize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
}

void PinAnnotationView::setPinColor(PinColor color) {
    m_color = color;
    update();
}

void PinAnnotationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centerX = width() / 2.0;
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
    // The stem starts 4 pixels inside the round head, which is drawn afterwards and covers the
    // joint, and ends at the bottom edge, the point place() stands on the coordinate.
    painter.drawLine(QPointF(centerX, kWidth - 4), QPointF(centerX, height()));
    painter.setPen(QPen(colorOf(m_color).darker(130), 1));
    painter.setBrush(colorOf(m_color));
    painter.drawEllipse(QRectF(1, 1, kWidth - 2, kWidth - 2));
}

void PinAnnotationView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

MapViewDelegate::~MapViewDelegate() = default;

// Drawing nothing makes MapView fall back to its own pin, or to the dot for the user's position.
PinAnnotationView* MapViewDelegate::mapViewViewForAnnotation(MapView*, MapAnnotation*) {
    return nullptr;
}

void MapViewDelegate::mapViewAnnotationViewForBubble(MapView*, PinAnnotationView*) {}

MapView::MapView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mapView"));
    // One bubble is made here, hidden, and reused for every selection; its tap goes to
    // tapBubble().
    auto* bubble = new Bubble([this] { tapBubble(); }, this);
    auto* layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(2);
    m_bubbleTitle = new QLabel(bubble);
    m_bubbleTitle->setObjectName(QStringLiteral("bubbleTitle"));
    m_bubbleSubtitle = new QLabel(bubble);
    m_bubbleSubtitle->setObjectName(QStringLiteral("bubbleSubtitle"));
    for (QLabel* label : {m_bubbleTitle, m_bubbleSubtitle}) {
        label->setTextFormat(Qt::PlainText);
        // The labels let clicks through so a tap anywhere on the bubble reaches
        // Bubble::mouseReleaseEvent().
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    QFont font = m_bubbleTitle->font();
    font.setPixelSize(14);
    font.setBold(true);
    m_bubbleTitle->setFont(font);
    font.setPixelSize(12);
    font.setBold(false);
    m_bubbleSubtitle->setFont(font);
    bubble->hide();
    m_bubble = bubble;
}

MapView::~MapView() = default;

void MapView::setDelegate(MapViewDelegate* delegate) {
    m_delegate = delegate;
    // delegate() answers null whenever this cast gave nothing, so a delegate that is not a QObject
    // is never asked, even where the assertion is compiled out.
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    Q_ASSERT_X(!delegate || m_delegateObject, "MapView", "the delegate must be a QObject");
}

MapViewDelegate* MapView::delegate() const {
    return m_delegateObject ? m_delegate : nullptr;
}

void MapView::setShowsUserLocation(bool shows) {
    // Asking for the current state again changes nothing.
    if (shows == showsUserLocation())
        return;
    if (!shows) {
        // Removing the entry first deselects the position and deletes its dot before the
        // annotation object itself is deleted.
        removeAnnotations({m_userLocation});
        delete m_userLocation;
        m_userLocation = nullptr;
        return;
    }
    m_userLocation = new UserLocation(this);
    // A place in CITYPORTAL_LOCATION wins; otherwise the position starts at the current region's
    // centre, and the first setRegion() moves it there.
    const std::optional<Coordinate> fixed = locationFromEnvironment();
    m_userLocation->setCoordinate(fixed.value_or(m_region.center));
    addEntry(m_userLocation, true);
    log::line(QStringLiteral("map: showing the user's position at %1").arg(describe(m_userLocation->coordinate())));
}

void MapView::setRegion(const CoordinateRegion& region, bool) {
    // The unnamed flag is not used: the new region takes effect at once.
    m_region = region;
    // The user's position without a fixed place stands where the map first looks.
    if (!m_regionSet && m_userLocation && !locationFromEnvironment())
        m_userLocation->setCoordinate(region.center);
    // Set after the check, so only the first region moves the user's position; later regions leave
    // it where it stands.
    m_regionSet = true;
    log::line(QStringLiteral("map: region %1 span %2 x %3")
                  .arg(describe(region.center))
                  .arg(region.span.latitudeDelta)
                  .arg(region.span.longitudeDelta));
    // Every pin and the bubble move to the new projection, without a drop.
    placeAll();
    update();
}

void MapView::addAnnotations(const QList<MapAnnotation*>& annotations) {
    for (MapAnnotation* annotation : annotations) {
        // Null annotations and ones already on the map are skipped, so adding one twice gives one
        // pin; the log counts the list as passed in, skipped ones included.
        if (annotation && !viewForAnnotation(annotation))
            addEntry(annotation, false);
    }
    log::line(QStringLiteral("map: %1 pins added").arg(annotations.size()));
}

void MapView::addEntry(MapAnnotation* annotation, bool isUser) {
    Entry entry;
    entry.annotation = annotation;
    MapViewDelegate* asked = delegate();
    PinAnnotationView* view = asked ? asked->mapViewViewForAnnotation(this, annotation) : nullptr;
    if (view) {
        // A delegate's view is taken into the map as a child and wired to selection the same way
        // as the map's own pin.
        view->setParent(this);
        connect(view, &PinAnnotationView::tapped, this, [this, view] { selectAnnotation(view->annotation()); });
        entry.view = view;
    } else if (isUser) {
        // The user's entry keeps no view; the dot lives in m_userDot, so viewForAnnotation()
        // answers null for it and tapping it selects nothing.
        m_userDot = new UserDot(this);
    } else {
        // The map's own pin for an annotation the delegate draws nothing for.
        view = new PinAnnotationView(annotation, QString(), this);
        connect(view, &PinAnnotationView::tapped, this, [this, view] { selectAnnotation(view->annotation()); });
        entry.view = view;
    }
    m_entries.append(entry);
    // The first placement is the only one made with a drop, so a pin falls in once, when it is
    // added, if its view animates drops.
    place(entry, true);
    if (entry.view)
        entry.view->show();
    if (isUser && m_userDot) {
        m_userDot->show();
        // Lowered beneath the pins so they stay drawn on top of it.
        m_userDot->lower();
    }
}

void MapView::removeAnnotations(const QList<MapAnnotation*>& annotations) {
    // Walks backwards so removeAt() does not shift entries still to be visited.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const Entry& entry = m_entries.at(i);
        if (!annotations.contains(entry.annotation.data()))
            continue;
        // Deselects before deleting, so the bubble never stays up for a removed pin.
        if (m_selected == entry.annotation)
            selectAnnotation(nullptr);
        if (entry.annotation == m_userLocation)
            delete m_userDot.data();
        // Deleting the view also deletes any drop animation still running, since the animation is
        // its child.
        delete entry.view.data();
        m_entries.removeAt(i);
    }
}

QList<MapAnnotation*> MapView::annotations() const {
    QList<MapAnnotation*> out;
    for (const Entry& entry : m_entries) {
        // The user's position is left out, so callers see only the annotations added through
        // addAnnotations().
        if (entry.annotation && entry.annotation != m_userLocation)
            out.append(entry.annotation);
    }
    return out;
}

PinAnnotationView* MapView::viewForAnnotation(MapAnnotation* annotation) const {
    for (const Entry& entry : m_entries) {
        if (entry.annotation == annotation)
            return entry.view;
    }
    return nullptr;
}

QPointF MapView::pointForCoordinate(const Coordinate& c) const {
    // A zero or negative span counts as one degree, keeping the division defined.
    const double spanLon = m_region.span.longitudeDelta > 0 ? m_region.span.longitudeDelta : 1.0;
    const double spanLat = m_region.span.latitudeDelta > 0 ? m_region.span.latitudeDelta : 1.0;
    // The span fills the widget with north up: a 400-pixel-wide view with a longitude span of 0.02
    // centred on 114.30 puts 114.31 at 200 + 0.01 / 0.02 × 400 = 400, the right edge.
    const double x = width() / 2.0 + (c.longitude - m_region.center.longitude) / spanLon * width();
    const double y = height() / 2.0 - (c.latitude - m_region.center.latitude) / spanLat * height();
    return {x, y};
}

void MapView::place(const Entry& entry, bool drop) {
    if (!entry.annotation)
        return;
    const QPointF point = pointForCoordinate(entry.annotation->coordinate());
    if (entry.annotation == m_userLocation && m_userDot) {
        m_userDot->move(qRound(point.x() - kDotSize / 2.0), qRound(point.y() - kDotSize / 2.0));
        return;
    }
    PinAnnotationView* view = entry.view;
    if (!view)
        return;
    // The pin's bottom centre stands on the point: x centred on it, y lifted by the view's full
    // height.
    const QPoint target(qRound(point.x() - view->width() / 2.0), qRound(point.y()) - view->height());
    // A drop still under way would end where the pin stood before.
    for (QPropertyAnimation* running : view->findChildren<QPropertyAnimation*>(QStringLiteral("pinDrop")))
        running->stop();
    if (drop && view->animatesDrop()) {
        auto* animation = new QPropertyAnimation(view, "pos", view);
        animation->setObjectName(QStringLiteral("pinDrop"));
        animation->setDuration(kDropMs);
        animation->setStartValue(target - QPoint(0, kDropHeight));
        animation->setEndValue(target);
        animation->setEasingCurve(QEasingCurve::OutBounce);
        // The animation deletes itself when it ends or when a later place() stops it.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        view->move(target);
    }
}

void MapView::placeAll() {
    for (const Entry& entry : std::as_const(m_entries))
        place(entry, false);
    // The bubble follows its pin to the new position.
    placeBubble();
}

void MapView::selectAnnotation(MapAnnotation* annotation) {
    m_selected = annotation;
    // A pin with neither title nor subtitle still becomes m_selected but shows no bubble; null
    // deselects.
    if (!annotation || (annotation->title().isEmpty() && annotation->subtitle().isEmpty())) {
        m_bubble->hide();
        return;
    }
    m_bubbleTitle->setText(annotation->title());
    m_bubbleSubtitle->setText(annotation->subtitle());
    // An empty subtitle is hidden so the bubble shrinks to the title's height.
    m_bubbleSubtitle->setVisible(!annotation->subtitle().isEmpty());
    placeBubble();
    m_bubble->show();
    m_bubble->raise();
}

void MapView::placeBubble() {
    if (!m_selected)
        return;
    const QFontMetrics title(m_bubbleTitle->font());
    const QFontMetrics subtitle(m_bubbleSubtitle->font());
    // The bubble is the wider text plus 24 pixels, at most kBubbleMaxWidth: texts 100 and 80 wide
    // give 124, while a text 400 wide gives 280 and is elided to 260, inside the layout's 10-pixel
    // side margins.
    const int textWidth =
        qMax(title.horizontalAdvance(m_selected->title()), subtitle.horizontalAdvance(m_selected->subtitle()));
    const int width = qMin(kBubbleMaxWidth, textWidth + 24);
    // Long texts end with an ellipsis inside the bubble.
    m_bubbleTitle->setText(title.elidedText(m_selected->title(), Qt::ElideRight, width - 20));
    m_bubbleSubtitle->setText(subtitle.elidedText(m_selected->subtitle(), Qt::ElideRight, width - 20));
    // The height comes from the layout's size hint once the elided texts are set.
    m_bubble->resize(width, m_bubble->sizeHint().height());
    const QPointF point = pointForCoordinate(m_selected->coordinate());
    // Centred over the point but kept inside the map horizontally; vertically it sits 4 pixels
    // above the top of a pin of the standard height.
    const int x = qBound(0, qRound(point.x() - width / 2.0), qMax(0, this->width() - width));
    m_bubble->move(x, qRound(point.y()) - PinAnnotationView::kHeight - m_bubble->height() - 4);
}

void MapView::tapBubble() {
    if (!m_selected || !m_bubble->isVisible())
        return;
    PinAnnotationView* view = viewForAnnotation(m_selected);
    MapViewDelegate* asked = delegate();
    // Nothing is asked when the selection has no pin view, as for the user's position, or when
    // there is no delegate.
    if (view && asked)
        asked->mapViewAnnotationViewForBubble(this, view);
}

void MapView::viewWillAppear() {
    log::line(QStringLiteral("map: view will appear"));
}

void MapView::viewWillDisappear() {
    log::line(QStringLiteral("map: view will disappear"));
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf1, 0xef, 0xe6));
    // A grid every hundredth of a degree, so the projection can be read.
    painter.setPen(QColor(0xdd, 0xda, 0xcc));
    const double step = 0.01;
    // Lines are drawn only while there are fewer than 400 in each direction, so wide spans paint
    // no grid; a span of 0.05 gives about five lines each way.
    if (m_region.span.longitudeDelta > 0 && m_region.span.latitudeDelta > 0 &&
        m_region.span.longitudeDelta / step < 400 && m_region.span.latitudeDelta / step < 400) {
        const double west = m_region.center.longitude - m_region.span.longitudeDelta / 2;
        const double south = m_region.center.latitude - m_region.span.latitudeDelta / 2;
        for (double lon = std::ceil(west / step) * step; lon <= west + m_region.span.longitudeDelta; lon += step) {
            const qreal x = pointForCoordinate({m_region.center.latitude, lon}).x();
            painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
        for (double lat = std::ceil(south / step) * step; lat <= south + m_region.span.latitudeDelta; lat += step) {
            const qreal y = pointForCoordinate({lat, m_region.center.longitude}).y();
            painter.drawLine(QPointF(0, y), QPointF(width(), y));
        }
    }
    painter.setPen(QColor(0x99, 0x96, 0x88));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    // The centre's coordinates are written in the bottom-left corner.
    painter.drawText(rect().adjusted(6, 0, -6, -4), Qt::AlignLeft | Qt::AlignBottom, describe(m_region.center));
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The projection scales with the widget's size, so every pin and the bubble are placed again.
    placeAll();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    // A tap on the map itself puts the bubble away.
    if (event->button() == Qt::LeftButton)
        selectAnnotation(nullptr);
    QWidget::mouseReleaseEvent(event);
}

} // namespace platform
