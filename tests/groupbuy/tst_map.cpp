/*
 * Tests the group-buy map screen. They cover how a deal's two text place fields become a pin
 * coordinate, which of the two readings of those fields the screen chooses, how pins, bubbles and
 * the no-position note behave, and the map's linear projection. Each test pushes a new TgMapVC
 * onto the fixture's stack through open(), after init() has set up a titled root screen and set
 * the configured centre to 36.06, 103.83; cleanup() takes the stack down again. Each data-driven
 * test pairs a _data slot with the slot of the same name, which uses QFETCH to read each row's
 * columns. The last test follows the real path from the deal list through a local sample portal.
 */
#include <QtTest>

#include <QLabel>
#include <QPushButton>

#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/groupbuy/TgAnnotation.h"
#include "app/groupbuy/TgDetailVC.h"
#include "app/groupbuy/TgMapVC.h"
#include "app/groupbuy/TgVC.h"
#include "core/Config.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/MapView.h"

using platform::Coordinate;
using platform::MapView;

namespace {

// Prices are fixed at 58 and 128, and the title is a fixed prefix plus the id. That lets a pin's
// title and subtitle be predicted from the id alone; only the id and the two place strings vary.
TgDeal deal(const QString& id, const QString& shopLong, const QString& shopLat) {
    TgDeal d;
    d.id = id;
    d.title = QStringLiteral("团购%1").arg(id);
    d.team_price = QStringLiteral("58");
    d.market_price = QStringLiteral("128");
    d.shop_long = shopLong;
    d.shop_lat = shopLat;
    return d;
}

using Axes = TgAnnotation::Axes;

// Six deals: four with a place, one without ("0"), one with a place that cannot be; shop_long holds the
// latitude.
QList<TgDeal> sampleDeals() {
    // Under the default reading, the usable places are at list positions 0, 1, 2 and 4. Position 3
    // has a zero field, and position 5 has a latitude of 360, which is beyond the pole.
    return {deal("11", "36.0611", "103.8343"), deal("12", "36.0702", "103.8251"), deal("13", "36.0560", "103.8420"),
            deal("14", "0", "103.8"),          deal("15", "36.0633", "103.8180"), deal("16", "360", "103.8")};
}

} // namespace

// Takes m_stack and the setUp/tearDown pair from ScreenFixture, which init() and cleanup() call
// around every test.
class TestMap : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so once tearDown destroys the screen the pointer reads null rather than
    // dangling; each open() replaces it.
    QPointer<TgMapVC> m_map;

    // The deals are set before the push. The tests rely on this, since right after open() returns
    // they read the pins without waiting. The title and bottom-bar flag match what the deal list's
    // map button sets, as checked in dealListOpensTheMap.
    TgMapVC* open(const QList<TgDeal>& deals) {
        m_map = new TgMapVC;
        m_map->setPlist(deals);
        m_map->setTitle(QStringLiteral("地图查看"));
        m_map->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_map, false);
        return m_map;
    }

    // Returns the pins' list positions in the order mapAnnotations() holds them. With
    // sampleDeals() this gives 0, 1, 2, 4, which shows that unplaced deals are skipped and that
    // rowid keeps the deal's own index rather than a compacted one.
    QList<int> rowids() const {
        QList<int> out;
        for (TgAnnotation* pin : m_map->mapAnnotations())
            out << pin->rowid();
        return out;
    }

private Q_SLOTS:
    void init() {
        // Config is a shared instance, so every test resets the same city centre here;
        // axesFollowTheCity overrides it per row.
        setUp(titledScreen(QStringLiteral("本城团购")));
        Config::instance().mapCenterLatitude = 36.06;
        Config::instance().mapCenterLongitude = 103.83;
    }

    void cleanup() { tearDown(); }

    // Under either reading both fields must read as non-zero degrees on the globe.
    void position_data() {
        // When longIsLongitude is false, shop_long holds the latitude and shop_lat the longitude;
        // when it is true, each field holds what its name says. The latitude and longitude columns
        // are only checked when placed is true.
        QTest::addColumn<QString>("shopLong");
        QTest::addColumn<QString>("shopLat");
        QTest::addColumn<bool>("longIsLongitude");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("in the city") << "36.0611"
                                     << "103.8343" << false << true << 36.0611 << 103.8343;
        QTest::newRow("southern, western") << "-33.86"
                                           << "-151.2" << false << true << -33.86 << -151.2;
        // Surrounding white space is trimmed before parsing.
        QTest::newRow("white space") << " 36.1 "
                                     << "103.8" << false << true << 36.1 << 103.8;
        // The bounds are inclusive: exactly 90 and -180 are accepted, while 90.5 and 180.01 below
        // are rejected.
        QTest::newRow("edges") << "90"
                               << "-180" << false << true << 90.0 << -180.0;
        // A zero in either field, whether written 0 or 0.0, means the deal has no place.
        QTest::newRow("long 0") << "0"
                                << "103.8" << false << false << 0.0 << 0.0;
        QTest::newRow("lat 0") << "36.1"
                               << "0" << false << false << 0.0 << 0.0;
        QTest::newRow("long 0.0") << "0.0"
                                  << "103.8" << false << false << 0.0 << 0.0;
        // A null string and an empty one are both rejected, as are the non-numeric, nan and inf
        // rows after them.
        QTest::newRow("missing") << QString() << "103.8" << false << false << 0.0 << 0.0;
        QTest::newRow("empty") << "36.1"
                               << "" << false << false << 0.0 << 0.0;
        QTest::newRow("not a number") << "北纬36"
                                      << "103.8" << false << false << 0.0 << 0.0;
        QTest::newRow("latitude beyond the pole") << "90.5"
                                                  << "103.8" << false << false << 0.0 << 0.0;
        QTest::newRow("longitude beyond") << "36.1"
                                          << "180.01" << false << false << 0.0 << 0.0;
        QTest::newRow("nan") << "nan"
                             << "103.8" << false << false << 0.0 << 0.0;
        QTest::newRow("infinite") << "36.1"
                                  << "inf" << false << false << 0.0 << 0.0;
        // The first row's strings are swapped between the fields and read by their names, which
        // gives the same coordinate.
        QTest::newRow("names' meaning") << "103.8343"
                                        << "36.0611" << true << true << 36.0611 << 103.8343;
        QTest::newRow("names' meaning, southern, western") << "-151.2"
                                                           << "-33.86" << true << true << -33.86 << -151.2;
        // 120.5 is only valid as a longitude. Under this reading it places, whereas read as a
        // latitude it would be beyond the pole.
        QTest::newRow("names' meaning, longitude past 90") << "120.5"
                                                           << "30.1" << true << true << 30.1 << 120.5;
        // Here shop_lat is the latitude, so 90.5 is rejected just as in the other reading.
        QTest::newRow("names' meaning, latitude beyond the pole") << "103.8"
                                                                  << "90.5" << true << false << 0.0 << 0.0;
        QTest::newRow("names' meaning, long 0") << "0"
                                                << "36.1" << true << false << 0.0 << 0.0;
    }

    void position() {
        QFETCH(QString, shopLong);
        QFETCH(QString, shopLat);
        QFETCH(bool, longIsLongitude);
        QFETCH(bool, placed);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        // positionOf is static and takes the reading explicitly, so the parsing rules are checked
        // without opening a screen.
        const std::optional<Coordinate> at = TgAnnotation::positionOf(
            deal("1", shopLong, shopLat), longIsLongitude ? Axes::LongIsLongitude : Axes::LongIsLatitude);
        QCOMPARE(at.has_value(), placed);
        if (at) {
            QCOMPARE(at->latitude, latitude);
            QCOMPARE(at->longitude, longitude);
        }
    }

    // The map opens on the city with the user's position; an empty list makes no pins.
    void emptyList() {
        // Even with no deals the map fills the screen's rect and keeps the configured region.
        open({});
        MapView* map = m_map->mapView();
        QVERIFY(map);
        QCOMPARE(map->geometry(), m_map->rect());
        QCOMPARE(map->region().center.latitude, 36.06);
        QCOMPARE(map->region().center.longitude, 103.83);
        QCOMPARE(map->region().span.latitudeDelta, 0.08);
        QCOMPARE(map->region().span.longitudeDelta, 0.08);
        QVERIFY(map->showsUserLocation());
        QVERIFY(map->userLocationView());
        QVERIFY(map->userLocationView()->isVisible());
        // The user location is expected at the configured centre latitude, 36.06, so here the
        // user's position coincides with the city centre.
        QCOMPARE(map->userLocation()->coordinate().latitude, 36.06);
        QVERIFY(map->annotations().isEmpty());
        QVERIFY(m_map->mapAnnotations().isEmpty());
    }

    // Every deal with a usable place gets a purple pin that drops in, tagged with its list position.
    void pins() {
        open(sampleDeals());
        QCOMPARE(rowids(), (QList<int>{0, 1, 2, 4}));
        MapView* map = m_map->mapView();
        QCOMPARE(map->annotations().size(), 4);
        // The fourth pin, at index 3, is the deal at list position 4 (id 15), because position 3
        // was skipped.
        TgAnnotation* pin = m_map->mapAnnotations().at(3);
        QCOMPARE(pin->title(), QStringLiteral("团购15"));
        // The subtitle takes market_price first and team_price second: 128 and 58 as set by
        // deal().
        QCOMPARE(pin->subtitle(), QStringLiteral("原价:128,团购价:58"));
        QCOMPARE(pin->adid(), QStringLiteral("15"));
        QCOMPARE(pin->coordinate().latitude, 36.0633);
        QCOMPARE(pin->coordinate().longitude, 103.8180);
        platform::PinAnnotationView* view = map->viewForAnnotation(pin);
        QVERIFY(view);
        // The view's tag is the rowid, 4, not the pin's index, 3. The bubble handler uses this tag
        // to find the deal.
        QCOMPARE(view->tag(), 4);
        QCOMPARE(view->pinColor(), platform::PinAnnotationView::PinColor::Purple);
        QVERIFY(view->animatesDrop());
        QCOMPARE(view->reuseIdentifier(), QStringLiteral("myAnnotation"));
        // The needle's tip lands on the deal's place.
        const QPointF point = map->pointForCoordinate(pin->coordinate());
        // QRect::bottom() is the last pixel row, top + height - 1, so bottom() + 1 is the row just
        // below the view and must equal the rounded projected y. QTRY_COMPARE polls, because the
        // pin drops in and only reaches that row when its animation ends.
        QTRY_COMPARE(view->geometry().bottom() + 1, qRound(point.y()));
        // QRect::center() uses the inclusive right edge, so a view of even width centred on the
        // point reports a centre one pixel to its left; hence the -1.
        QCOMPARE(view->geometry().center().x(), qRound(point.x()) - 1);
    }

    // Coming back from a deal leaves one pin per deal, and the map's delegate follows the screen.
    void reappearing() {
        open(sampleDeals());
        MapView* map = m_map->mapView();
        // The final counts check that coming back does not add a second set of pins or a second
        // set of pin views.
        QCOMPARE(map->delegate(), static_cast<platform::MapViewDelegate*>(m_map.data()));
        m_stack->push(titledScreen(QStringLiteral("团购详情")), false);
        QVERIFY(!map->delegate());
        m_stack->pop(false);
        QCOMPARE(map->delegate(), static_cast<platform::MapViewDelegate*>(m_map.data()));
        QCOMPARE(map->annotations().size(), 4);
        QCOMPARE(rowids(), (QList<int>{0, 1, 2, 4}));
        QCOMPARE(m_map->findChildren<platform::PinAnnotationView*>().size(), 4);
    }

    // A tap on a pin shows its bubble; a tap on the bubble opens that pin's deal.
    void bubbleTapOpensTheDeal() {
        open(sampleDeals());
        MapView* map = m_map->mapView();
        TgAnnotation* pin = m_map->mapAnnotations().at(3); // list position 4
        platform::PinAnnotationView* view = map->viewForAnnotation(pin);
        // Waits for the drop to finish, so the tap lands where the pin finally stands.
        QTRY_COMPARE(view->geometry().bottom() + 1, qRound(map->pointForCoordinate(pin->coordinate()).y()));
        uitest::tap(view);
        QVERIFY(map->bubble()->isVisible());
        QCOMPARE(map->selectedAnnotation(), pin);
        QCOMPARE(map->bubble()->findChild<QLabel*>(QStringLiteral("bubbleTitle"))->text(), QStringLiteral("团购15"));
        QCOMPARE(map->bubble()->findChild<QLabel*>(QStringLiteral("bubbleSubtitle"))->text(),
                 QStringLiteral("原价:128,团购价:58"));
        // The bubble tap turns the view's tag, 4, into plist position 4, and that deal's id, 15,
        // becomes the detail screen's tid.
        uitest::tap(map->bubble());

        auto* detail = qobject_cast<TgDetailVC*>(m_stack->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->tid(), QStringLiteral("15"));
        QCOMPARE(detail->title(), QStringLiteral("团购详情"));
        QVERIFY(detail->hidesBottomBarWhenPushed());
    }

    // A tag outside the list (the deals let go of after a memory warning) opens nothing.
    void bubbleOutOfRange() {
        open(sampleDeals());
        MapView* map = m_map->mapView();
        // After the warning plist is empty but the four pins stay, so every tag now lies outside
        // the list.
        m_map->didReceiveMemoryWarning();
        QVERIFY(m_map->plist().isEmpty());
        QCOMPARE(map->annotations().size(), 4);
        map->selectAnnotation(m_map->mapAnnotations().first());
        // The selected pin's tag is 0, which no longer indexes anything, so the map must stay on
        // top.
        map->tapBubble();
        QCOMPARE(m_stack->topViewController(), m_map.data());

        // A view built by hand and not held by the map lets the handler be called with any tag.
        // The tags are -1 below the list, 6 equal to the sample list's length, and 1000 far past
        // it, followed by a null view; none of these may push a screen.
        platform::PinAnnotationView stray(m_map->mapAnnotations().first(), QString());
        for (int tag : {-1, 6, 1000}) {
            stray.setTag(tag);
            m_map->mapViewAnnotationViewForBubble(map, &stray);
        }
        m_map->mapViewAnnotationViewForBubble(map, nullptr);
        QCOMPARE(m_stack->topViewController(), m_map.data());
    }

    // The reading of the place fields that puts the deals nearest the city is the one the pins follow, so
    // the shops stand on the map around its centre whichever way the server sends them.
    void axesFollowTheCity_data() {
        QTest::addColumn<double>("centreLatitude");
        QTest::addColumn<double>("centreLongitude");
        // Each entry is one deal's place strings, in list order. A pin's rowid indexes straight
        // back into this list.
        QTest::addColumn<QList<QStringList>>("places"); // shop_long, shop_lat of each deal
        QTest::addColumn<bool>("longIsLongitude");
        QTest::addColumn<int>("pins");
        const QList<QStringList> inTheCity = {
            {"36.0611", "103.8343"}, {"36.0702", "103.8251"}, {"36.0560", "103.8420"}};
        QList<QStringList> byTheNames;
        for (const QStringList& place : inTheCity)
            byTheNames.append({place.at(1), place.at(0)});
        QTest::newRow("long as the latitude") << 36.06 << 103.83 << inTheCity << false << 3;
        QTest::newRow("the names' meaning") << 36.06 << 103.83 << byTheNames << true << 3;
        // The added entries give no pin under either reading, and the names' reading is still
        // chosen.
        QTest::newRow("the names' meaning, shops without a place among them")
            << 36.06 << 103.83 << (byTheNames + QList<QStringList>{{"0", "0"}, {"0", "36.05"}, {"", ""}}) << true << 3;
        // One shop entered the other way round does not turn the others: it falls off the globe instead.
        QTest::newRow("the names' meaning, one shop the other way")
            << 36.06 << 103.83 << (byTheNames + QList<QStringList>{{"36.0633", "103.8180"}}) << true << 3;
        // Where both readings lie on the globe, nearness alone decides.
        QTest::newRow("both on the globe, long as the latitude")
            << 48.14 << 11.58 << QList<QStringList>{{"48.1371", "11.5754"}, {"48.15", "11.60"}} << false << 2;
        // The mirror of the previous row: the same two shops sent by the names' meaning must
        // switch the reading to LongIsLongitude.
        QTest::newRow("both on the globe, the names' meaning")
            << 48.14 << 11.58 << QList<QStringList>{{"11.5754", "48.1371"}, {"11.60", "48.15"}} << true << 2;
        // With nothing placed the default reading stays, and the note must show, as the last check
        // of axesFollowTheCity requires.
        QTest::newRow("nothing placed keeps long as the latitude")
            << 36.06 << 103.83 << QList<QStringList>{{"0", "0"}} << false << 0;
    }

    void axesFollowTheCity() {
        QFETCH(double, centreLatitude);
        QFETCH(double, centreLongitude);
        QFETCH(QList<QStringList>, places);
        QFETCH(bool, longIsLongitude);
        QFETCH(int, pins);
        // Set before open(), as in init(), so the screen's region and its choice of reading use
        // this centre.
        Config::instance().mapCenterLatitude = centreLatitude;
        Config::instance().mapCenterLongitude = centreLongitude;
        QList<TgDeal> deals;
        for (const QStringList& place : places)
            deals.append(deal(QString::number(deals.size() + 1), place.at(0), place.at(1)));
        open(deals);
        QCOMPARE(m_map->axes(), longIsLongitude ? Axes::LongIsLongitude : Axes::LongIsLatitude);
        QCOMPARE(m_map->mapAnnotations().size(), pins);
        MapView* map = m_map->mapView();
        QCOMPARE(map->annotations().size(), pins);
        // Every pin stands in the city the map shows, on the shop's own place.
        for (TgAnnotation* pin : m_map->mapAnnotations()) {
            const Coordinate at = pin->coordinate();
            // Half the span on either side of the centre is the region's edge, so a pin that
            // passes lies inside the shown region.
            QVERIFY2(std::abs(at.latitude - centreLatitude) < TgMapVC::kSpanDegrees / 2 &&
                         std::abs(at.longitude - centreLongitude) < TgMapVC::kSpanDegrees / 2,
                     qPrintable(QStringLiteral("%1,%2").arg(at.latitude).arg(at.longitude)));
            const QStringList place = places.at(pin->rowid());
            // Under LongIsLongitude the latitude comes from shop_lat at index 1; otherwise it
            // comes from shop_long at index 0.
            QCOMPARE(at.latitude, place.at(longIsLongitude ? 1 : 0).toDouble());
            QCOMPARE(at.longitude, place.at(longIsLongitude ? 0 : 1).toDouble());
            // A second check through the projection: the pin's point must also fall inside the map
            // widget.
            QVERIFY(map->rect().contains(map->pointForCoordinate(at).toPoint()));
        }
        QCOMPARE(m_map->noPositionNote()->isVisible(), pins == 0);
    }

    // A map without a single shop on it says so, rather than look as if the deals had not come.
    void noPositionNote_data() {
        QTest::addColumn<QList<TgDeal>>("deals");
        QTest::addColumn<bool>("noted");
        QTest::newRow("no deals") << QList<TgDeal>() << true;
        QTest::newRow("no deal with a place")
            << QList<TgDeal>{deal("1", "0", "0"), deal("2", "0", "103.8"), deal("3", "", "")} << true;
        // 360 and 200 are off the globe under both readings, and the other deal's text is not
        // numeric.
        QTest::newRow("places off the globe")
            << QList<TgDeal>{deal("1", "360", "200"), deal("2", "北纬36", "东经103")} << true;
        // Only the second deal has a place, and only when its fields are read by their names. The
        // screen must choose that reading, or the note would show.
        QTest::newRow("one deal placed") << QList<TgDeal>{deal("1", "0", "0"), deal("2", "103.8251", "36.0702")}
                                         << false;
        QTest::newRow("the sample deals") << sampleDeals() << false;
    }

    void noPositionNote() {
        QFETCH(QList<TgDeal>, deals);
        QFETCH(bool, noted);
        open(deals);
        QLabel* note = m_map->noPositionNote();
        QVERIFY(note);
        QCOMPARE(note->isVisible(), noted);
        // The note and the pins exclude each other: the note shows exactly when no pin was made.
        QCOMPARE(m_map->mapAnnotations().isEmpty(), noted);
        if (!noted)
            return;
        QCOMPARE(note->text(), QStringLiteral("暂无商家位置"));
        // Over the map, inside the window, its text whole.
        QVERIFY(m_map->rect().contains(note->geometry()));
        // The whole string's horizontalAdvance must fit the label's contents width, so no part of
        // the text is cut off.
        QVERIFY(note->fontMetrics().horizontalAdvance(note->text()) <= note->contentsRect().width());
        // childAt() returns the note at its own centre, which shows the note is the topmost widget
        // there, above the map.
        QCOMPARE(m_map->childAt(note->geometry().center()), static_cast<QWidget*>(note));
        // Its white text stands on a dark backing, not on the map's light ground.
        const QImage shot = m_map->grab(note->geometry()).toImage();
        // Samples a pixel two rows below the top edge, in the middle, where the backing rather
        // than the glyphs is expected.
        const QColor backing = shot.pixelColor(shot.width() / 2, 2);
        QVERIFY2(note->palette().color(QPalette::WindowText).lightness() > 200, "the text is not light");
        QVERIFY2(backing.lightness() < 128, qPrintable(backing.name()));
        // Still there on coming back.
        m_stack->push(titledScreen(QStringLiteral("团购详情")), false);
        m_stack->pop(false);
        QVERIFY(note->isVisible());
    }

    // The canvas: longitude across, latitude up, the region's centre in the middle.
    void projection_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QPointF>("point");
        // With centre 36, 103 and span 0.08, the region runs from 35.96 to 36.04 and from 102.96
        // to 103.04. So x = (longitude − 102.96) / 0.08 × 320 and y = (36.04 − latitude) / 0.08 ×
        // 480; the centre gives 160, 240.
        QTest::newRow("centre") << 36.0 << 103.0 << QPointF(160, 240);
        QTest::newRow("north-east corner") << 36.04 << 103.04 << QPointF(320, 0);
        QTest::newRow("south-west corner") << 35.96 << 102.96 << QPointF(0, 480);
        // y = (36.04 − 36.08) / 0.08 × 480 = −240, so points outside the region are not clamped.
        QTest::newRow("outside") << 36.08 << 103.0 << QPointF(160, -240);
    }

    void projection() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QPointF, point);
        // A bare MapView with no screen around it, so only the projection is under test. The
        // region is set with the second argument false.
        MapView map;
        map.resize(320, 480);
        map.setRegion({{36.0, 103.0}, {0.08, 0.08}}, false);
        const QPointF got = map.pointForCoordinate({latitude, longitude});
        // Compared within 1e-6 rather than exactly, and the message prints the point actually
        // computed.
        QVERIFY2(std::abs(got.x() - point.x()) < 1e-6 && std::abs(got.y() - point.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
    }

    // The deal list's map button opens the map with the deals it shows, against the sample portal.
    void dealListOpensTheMap() {
        // Serves the sample data found in SAMPLE_PORTAL_DATA_DIR. Both base URLs point at it, so
        // the list loads its deals from this server.
        SamplePortal portal(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(portal.start(0));
        const QUrl base = portal.baseUrl();
        Config::instance().forumBaseUrl = base;
        Config::instance().groupBuyBaseUrl = base;
        auto* list = new TgVC;
        list->setTitle(QStringLiteral("本城团购"));
        m_stack->push(list, false);
        // The deals arrive over the network, so the test waits for them before it looks for the
        // map button.
        QTRY_VERIFY(!list->list().isEmpty());
        auto* button = list->navigationItem().titleView()->findChild<QPushButton*>(QStringLiteral("mapButton"));
        QVERIFY(button);
        uitest::tap(button);

        auto* map = qobject_cast<TgMapVC*>(m_stack->topViewController());
        QVERIFY(map);
        QCOMPARE(map->title(), QStringLiteral("地图查看"));
        QVERIFY(map->hidesBottomBarWhenPushed());
        // The map must receive the same deals in the same order, compared by id.
        QCOMPARE(map->plist().size(), list->list().size());
        for (qsizetype i = 0; i < list->list().size(); ++i)
            QCOMPARE(map->plist().at(i).id, list->list().at(i).id);
        // The sample portal sends the fields by their names' meaning: its city's shops stand round the
        // city, all but the one without a place.
        QTRY_VERIFY(!map->mapAnnotations().isEmpty());
        QCOMPARE(map->axes(), Axes::LongIsLongitude);
        // One deal has no place, so there is one pin fewer than there are deals. Each pin lies
        // within 0.1 degrees of latitude and 0.15 of longitude of the centre set in init().
        QCOMPARE(map->mapAnnotations().size(), list->list().size() - 1);
        for (TgAnnotation* pin : map->mapAnnotations()) {
            QVERIFY(std::abs(pin->coordinate().latitude - 36.06) < 0.1);
            QVERIFY(std::abs(pin->coordinate().longitude - 103.83) < 0.15);
        }
        QVERIFY(!map->noPositionNote()->isVisible());
    }
};

// QTEST_MAIN supplies main() with the application object that the widgets need. The .moc include
// is required because the Q_OBJECT class TestMap is declared in this .cpp.
QTEST_MAIN(TestMap)
#include "tst_map.moc"
