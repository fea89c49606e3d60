#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One thread of a list: a board's threads, the hot threads and the user centre's thread lists. The
// fields hold the reply's values as text (a number in its decimal form, a missing value as a null
// text); the summary is already decoded.
struct ThreadListItem {
    // The plugin's thread lists and the mobile API's hot threads name the same things differently.
    enum class Source {
        Thread,    // id, title, text, createdAt
        HotThread, // tid, subject, lastpost, dbdateline
    };

    QString id;
    QString title;
    // Base64 of percent-encoded UTF-8 on the wire, a number as its digits; empty when missing or undecodable.
    QString summary;
    QString author;
    QString authorid;
    QString createdAt;
    QString views;
    QString replies;

    // Heights of the title and the summary as a thread-list cell wraps them, filled in by the cell's
    // measuring once the item arrives so a long list lays out without measuring again; 0 until then.
    int titleHeight = 0;
    int summaryHeight = 0;

    // The record's fields, the summary decoded; the heights are left at 0.
    static ThreadListItem fromJson(const QJsonValue& value, Source source);
    // The records of a JSON list; anything but a list gives no items, an element that is no object none.
    static QList<ThreadListItem> listFromJson(const QJsonValue& list, Source source);
    friend bool operator==(const ThreadListItem&, const ThreadListItem&) = default;
};
