#include "app/groupbuy/TgMapVC.h"

#include "app/groupbuy/TgAnnotation.h"
#include "app/groupbuy/TgDetailVC.h"
#include "common/Navigation.h"
#include "core/Config.h"
#include "platform/services/Log.h"
#include "platform/views/Labels.h"

#include <QLabel>
#include <algorithm>

namespace {

constexpr int kNoteTop = 12;
constexpr int kNoteHeight = 28;
constexpr int kNotePadding = 14;

} // namespace

TgMapVC::TgMapVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgMapVC"));
}

TgMapVC::~TgMapVC() {
    if (m_mapView)
        m_mapView->setDelegate(nullptr);
}

void TgMapVC::viewDidLoad() {
    m_mapAnnotations.clear();
    m_mapView = new platform::MapView(this);
    m_mapView->setGeometry(0, 0, 320, 480);
    m_mapView->resize(size());
    m_mapView->setShowsUserLocation(true);
    gotoLocation();

    m_noPositionNote = platform::makeLabel(this, QStringLiteral("noPositionNote"), platform::systemFont(14));
    m_noPositionNote->setText(QStringLiteral("暂无商家位置"));
    m_noPositionNote->setAlignment(Qt::AlignCenter);
    m_noPositionNote->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(0, 0, 0, 150); color: white; border-radius: 6px; }"));
    // White text on the map's light ground needs its dark backing: the note is no clear label.
    m_noPositionNote->setAttribute(Qt::WA_TranslucentBackground, false);
    m_noPositionNote->setAttribute(Qt::WA_NoSystemBackground, false);
    m_noPositionNote->hide();
    placeNote();
}

void TgMapVC::placeNote() {
    if (!m_noPositionNote)
        return;
    const int wanted = m_noPositionNote->fontMetrics().horizontalAdvance(m_noPositionNote->text()) + 2 * kNotePadding;
    const int w = std::min(wanted, std::max(0, width() - 2 * kNotePadding));
    m_noPositionNote->setGeometry((width() - w) / 2, kNoteTop, w, kNoteHeight);
    m_noPositionNote->raise();
}

void TgMapVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    // The map is the screen's whole view.
    if (m_mapView)
        m_mapView->resize(size());
    placeNote();
}

platform::Coordinate TgMapVC::cityCentre() {
    const Config& config = Config::instance();
    return {config.mapCenterLatitude, config.mapCenterLongitude};
}

void TgMapVC::gotoLocation() {
    platform::CoordinateRegion region;
    region.center = cityCentre();
    region.span = {kSpanDegrees, kSpanDegrees};
    m_mapView->setRegion(region, true);
}

void TgMapVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    m_mapView->viewWillAppear();
    m_mapView->setDelegate(this);
}

void TgMapVC::viewWillDisappear(bool animated) {
    Screen::viewWillDisappear(animated);
    m_mapView->viewWillDisappear();
    m_mapView->setDelegate(nullptr);
}

void TgMapVC::viewDidAppear(bool animated) {
    Screen::viewDidAppear(animated);
    if (!m_plist.isEmpty())
        showPins();
    // Without a single shop on it the map would look as if the deals had not come.
    m_noPositionNote->setVisible(m_mapAnnotations.isEmpty());
    placeNote();
}

void TgMapVC::showPins() {
    // Every deal with a usable position gets one pin, however often the screen appears.
    QList<platform::MapAnnotation*> old(m_mapAnnotations.cbegin(), m_mapAnnotations.cend());
    m_mapView->removeAnnotations(old);
    qDeleteAll(m_mapAnnotations);
    m_mapAnnotations.clear();
    // The servers do not agree on which field is the latitude: the reading that puts the deals around the
    // city the map shows is the one they meant.
    m_axes = TgAnnotation::axesFor(m_plist, cityCentre());
    for (qsizetype row = 0; row < m_plist.size(); ++row) {
        const TgDeal& deal = m_plist.at(row);
        const std::optional<platform::Coordinate> position = TgAnnotation::positionOf(deal, m_axes);
        if (!position)
            continue;
        m_mapAnnotations.append(
            new TgAnnotation(*position, deal.title, TgAnnotation::subtitleOf(deal), deal.id, int(row), this));
    }
    m_mapView->addAnnotations(QList<platform::MapAnnotation*>(m_mapAnnotations.cbegin(), m_mapAnnotations.cend()));
}

void TgMapVC::didReceiveMemoryWarning() {
    Screen::didReceiveMemoryWarning();
    m_plist.clear();
}

platform::PinAnnotationView* TgMapVC::mapViewViewForAnnotation(platform::MapView*,
                                                               platform::MapAnnotation* annotation) {
    auto* pin = qobject_cast<TgAnnotation*>(annotation);
    platform::log::line(QStringLiteral("ttttL:%1").arg(annotation ? annotation->metaObject()->className() : "null"));
    if (!pin)
        return nullptr; // the user's position: the map draws its own
    platform::log::line(QStringLiteral("tttt2:%1").arg(pin->rowid()));
    auto* view = new platform::PinAnnotationView(pin, kPinIdentifier);
    view->setPinColor(platform::PinAnnotationView::PinColor::Purple);
    view->setAnimatesDrop(true);
    view->setTag(pin->rowid());
    return view;
}

void TgMapVC::mapViewAnnotationViewForBubble(platform::MapView*, platform::PinAnnotationView* view) {
    const int tag = view ? view->tag() : -1;
    platform::log::line(QStringLiteral("test:%1").arg(tag));
    // A pin of a list let go of, or of another list, opens nothing.
    if (tag < 0 || tag >= m_plist.size())
        return;
    auto* detail = new TgDetailVC;
    detail->setTid(m_plist.at(tag).id);
    detail->setTitle(QStringLiteral("团购详情"));
    navigation::push(this, detail, navigation::BackItem::None);
}
