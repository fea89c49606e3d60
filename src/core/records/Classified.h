#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One classified item of a category, its values as text as the reply gives them (a number in its
// decimal form); a missing value reads as an empty text.
struct ClassifiedItem {
    QString img_path; // the picture, an absolute address
    QString title;
    QString poster;
    QString addtime; // shown as the server gives it

    static ClassifiedItem fromJson(const QJsonValue& value);
    // The items of a list (a classifieds reply's data.infolist); anything but a list gives none, an
    // element that is no object is left out.
    static QList<ClassifiedItem> listFromJson(const QJsonValue& list);
    friend bool operator==(const ClassifiedItem&, const ClassifiedItem&) = default;
};
