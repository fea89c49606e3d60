#include "app/groupbuy/TgMapVC.h"

#include "app/groupbuy/TgAnnotation.h"
#include "app/groupbuy/TgDetailVC.h"
#include "common/Navigation.h"
#include "core/Config.h"
#include "platform/services/Log.h"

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
}

void TgMapVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    // The map is the screen's whole view.
    if (m_mapView)
        m_mapView->resize(size());
}

void TgMapVC::gotoLocation() {
    const Config& config = Config::instance();
    platform::CoordinateRegion region;
    region.center = {config.mapCenterLatitude, config.mapCenterLongitude};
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
}

void TgMapVC::showPins() {
    // Every deal with a usable position gets one pin, however often the screen appears.
    QList<platform::MapAnnotation*> old(m_mapAnnotations.cbegin(), m_mapAnnotations.cend());
    m_mapView->removeAnnotations(old);
    qDeleteAll(m_mapAnnotations);
    m_mapAnnotations.clear();
    for (qsizetype row = 0; row < m_plist.size(); ++row) {
        const TgDeal& deal = m_plist.at(row);
        const std::optional<platform::Coordinate> position = TgAnnotation::positionOf(deal);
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
