#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One picture of the home screen's slideshow ("homepictext"), each value in its text form (a number and
// a string of digits alike); a missing value reads as an empty text.
struct FocusItem {
    QString picurl;
    QString title;
    QString id;
    QString fid;

    // The most pictures the slideshow shows: a page each, so a longer list only costs memory and time.
    static constexpr qsizetype kMaxItems = 30;

    static FocusItem fromJson(const QJsonValue& value);
    // The first kMaxItems pictures of a list; anything but a list gives none, an element that is no object
    // an empty item.
    static QList<FocusItem> listFromJson(const QJsonValue& list);
    friend bool operator==(const FocusItem&, const FocusItem&) = default;
};
