#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One article of the news list, its values as text as the reply gives them (a number in its decimal
// form); a missing value reads as an empty text.
struct NewsItem {
    QString title;
    QString text;
    QString spicurl;
    QString tid;
    QString fid;
    QString author;
    QString authorid;

    static NewsItem fromJson(const QJsonValue& value);
    // The items of a JSON list; anything but a list gives none, an element that is no object an empty item.
    static QList<NewsItem> listFromJson(const QJsonValue& list);
    friend bool operator==(const NewsItem&, const NewsItem&) = default;
};
