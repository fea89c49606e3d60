#pragma once

#include <QList>

#include "app/groupbuy/TgAnnotation.h"
#include "core/records/DealRecords.h"
#include "platform/screens/Screen.h"
#include "platform/views/MapView.h"

class QLabel;

// The deal map: the deals the deal list showed when it was opened, as pins around the city, with the
// user's position. A pin's bubble opens the deal.
class TgMapVC : public platform::Screen, public platform::MapViewDelegate {
    Q_OBJECT
public:
    static constexpr double kSpanDegrees = 0.08;
    static inline const QString kPinIdentifier = QStringLiteral("myAnnotation");

    explicit TgMapVC(QWidget* parent = nullptr);
    ~TgMapVC() override;

    // The deals to show, as the deal list holds them now.
    void setPlist(const QList<TgDeal>& plist) { m_plist = plist; }
    const QList<TgDeal>& plist() const { return m_plist; }
    // The deal pins on the map.
    QList<TgAnnotation*> mapAnnotations() const { return m_mapAnnotations; }
    platform::MapView* mapView() const { return m_mapView; }
    // "暂无商家位置" over the map while no deal stands on it.
    QLabel* noPositionNote() const { return m_noPositionNote; }
    // The reading of the deals' place fields the pins were made with.
    TgAnnotation::Axes axes() const { return m_axes; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Lets go of the deals: pins on the map stay, no new ones are made.
    void didReceiveMemoryWarning() override;

    // The city, span 0.08 by 0.08 degrees.
    void gotoLocation();
    // The configured centre of the city.
    static platform::Coordinate cityCentre();

    // MapViewDelegate.
    platform::PinAnnotationView* mapViewViewForAnnotation(platform::MapView* mapView,
                                                          platform::MapAnnotation* annotation) override;
    void mapViewAnnotationViewForBubble(platform::MapView* mapView, platform::PinAnnotationView* view) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPins();
    void placeNote();

    QList<TgDeal> m_plist;
    QList<TgAnnotation*> m_mapAnnotations;
    platform::MapView* m_mapView = nullptr;
    QLabel* m_noPositionNote = nullptr;
    TgAnnotation::Axes m_axes = TgAnnotation::Axes::LongIsLatitude;
};
