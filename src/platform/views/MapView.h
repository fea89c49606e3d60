#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

namespace platform {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
};

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};

struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
};

// Something that stands at a place on the map: a pin's position and the texts of its bubble.
class MapAnnotation : public QObject {
    Q_OBJECT
public:
    explicit MapAnnotation(QObject* parent = nullptr);
    ~MapAnnotation() override;
    virtual Coordinate coordinate() const = 0;
    virtual QString title() const { return {}; }
    virtual QString subtitle() const { return {}; }
};

// The user's own position, which the map shows when asked to.
class UserLocation : public MapAnnotation {
    Q_OBJECT
public:
    explicit UserLocation(QObject* parent = nullptr);
    Coordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(const Coordinate& coordinate) { m_coordinate = coordinate; }
    QString title() const override;

private:
    Coordinate m_coordinate;
};

// A pin standing on the map for an annotation; its needle's tip is the annotation's point.
class PinAnnotationView : public QWidget {
    Q_OBJECT
public:
    enum class PinColor { Red = 0, Green = 1, Purple = 2 };
    static constexpr int kWidth = 18;
    static constexpr int kHeight = 28;

    PinAnnotationView(MapAnnotation* annotation, const QString& reuseIdentifier, QWidget* parent = nullptr);

    MapAnnotation* annotation() const { return m_annotation; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    PinColor pinColor() const { return m_color; }
    void setPinColor(PinColor color);
    bool animatesDrop() const { return m_animatesDrop; }
    void setAnimatesDrop(bool drops) { m_animatesDrop = drops; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<MapAnnotation> m_annotation;
    QString m_reuseIdentifier;
    PinColor m_color = PinColor::Red;
    bool m_animatesDrop = false;
    int m_tag = 0;
};

class MapView;

// What the map asks of its delegate.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate();
    // The pin for an annotation; null lets the map draw its own (for the user's position, a blue dot).
    virtual PinAnnotationView* mapViewViewForAnnotation(MapView* mapView, MapAnnotation* annotation);
    // The bubble of a pin was tapped.
    virtual void mapViewAnnotationViewForBubble(MapView* mapView, PinAnnotationView* view);
};

// Stand-in for the map service's map view. There are no tiles here: a plain canvas on which the visible
// region is projected linearly (longitude across, latitude up), with pins, their bubbles and the user's
// position. Each change of region and each pin added is written as a log line.
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // The delegate must be a QObject; the map forgets it when that object is gone.
    void setDelegate(MapViewDelegate* delegate);
    MapViewDelegate* delegate() const;

    // The user's position stands at $CITYPORTAL_LOCATION ("latitude,longitude") when set, else at the
    // centre of the region the map shows when it is switched on.
    void setShowsUserLocation(bool shows);
    bool showsUserLocation() const { return m_userLocation != nullptr; }
    UserLocation* userLocation() const { return m_userLocation; }

    void setRegion(const CoordinateRegion& region, bool animated);
    CoordinateRegion region() const { return m_region; }

    // Annotations are not owned; one that is deleted leaves the map with its pin.
    void addAnnotations(const QList<MapAnnotation*>& annotations);
    void removeAnnotations(const QList<MapAnnotation*>& annotations);
    // The annotations added, without the user's position.
    QList<MapAnnotation*> annotations() const;
    // The pin standing for an annotation (the user's position included), or null.
    PinAnnotationView* viewForAnnotation(MapAnnotation* annotation) const;
    // The user's blue dot when the delegate gave no view for it, or null.
    QWidget* userLocationView() const { return m_userDot; }

    // Shows the annotation's bubble (its title and subtitle) above its pin; null hides the bubble.
    void selectAnnotation(MapAnnotation* annotation);
    MapAnnotation* selectedAnnotation() const { return m_selected; }
    QWidget* bubble() const { return m_bubble; }
    // What a tap on the bubble does.
    void tapBubble();

    // Told by the screen showing the map.
    void viewWillAppear();
    void viewWillDisappear();

    // Where a coordinate falls on the canvas.
    QPointF pointForCoordinate(const Coordinate& coordinate) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Entry {
        QPointer<MapAnnotation> annotation;
        QPointer<PinAnnotationView> view;
    };
    void addEntry(MapAnnotation* annotation, bool isUser);
    void place(const Entry& entry, bool drop);
    void placeAll();
    void placeBubble();

    CoordinateRegion m_region;
    bool m_regionSet = false;
    QList<Entry> m_entries;
    UserLocation* m_userLocation = nullptr;
    QPointer<QWidget> m_userDot;
    QPointer<QObject> m_delegateObject;
    MapViewDelegate* m_delegate = nullptr;
    QPointer<MapAnnotation> m_selected;
    QWidget* m_bubble = nullptr;
    QLabel* m_bubbleTitle = nullptr;
    QLabel* m_bubbleSubtitle = nullptr;
};

} // namespace platform
