#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// A board of the forum as the board list shows it; values in their text form.
struct BoardRecord {
    QString name;
    QString fid;
    QString fup;
    // "1": the board has sub-boards (a JSON number 1 reads the same).
    QString styleid;
    QString todayposts;

    bool hasSubBoards() const { return styleid == QLatin1String("1"); }

    // The name and today's posts are empty when missing, the ids null.
    static BoardRecord fromJson(const QJsonValue& value);
    friend bool operator==(const BoardRecord&, const BoardRecord&) = default;
};

// A section of the board list: its header and its boards.
struct BoardSection {
    QString name;
    QList<BoardRecord> forum;

    // The name (empty when missing) and the boards of `forum`; elements that are no object are left out.
    static BoardSection fromJson(const QJsonValue& value);
    // The sections of a "getfid" reply's activities; anything but a list gives none, an element that is
    // no object none.
    static QList<BoardSection> listFromJson(const QJsonValue& activities);
    friend bool operator==(const BoardSection&, const BoardSection&) = default;
};

// A thread type of a board ("getfidtypes"), offered by the composer's type menu.
struct ThreadType {
    QString id;
    QString name;

    // The name is empty when missing, the id null.
    static ThreadType fromJson(const QJsonValue& value);
    // The types of a "getfidtypes" reply's activities; anything but a list gives none, an element that is no
    // object keeps its place in the menu as a type with no name and no id.
    static QList<ThreadType> listFromJson(const QJsonValue& activities);
    friend bool operator==(const ThreadType&, const ThreadType&) = default;
};
