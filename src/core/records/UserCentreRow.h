#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include "core/records/ThreadListItem.h"

// A row of a user centre's list tab: a thread (threads, replies, favourites) or a friend.
struct UserCentreRow {
    // The tab whose rows are friends; the other tabs list threads.
    static constexpr int kFriendsTab = 3;

    ThreadListItem thread;
    QString fuid;
    QString fusername;
    QString dateline;

    // A friend's fields on the friends tab, else a thread's (its heights left at 0).
    static UserCentreRow fromJson(const QJsonValue& value, int tabtype);
    // The rows of a "readmyinfo" reply's activities for tab `tabtype`; anything but a list gives none, an
    // element that is no object none.
    static QList<UserCentreRow> listFromJson(const QJsonValue& activities, int tabtype);
    friend bool operator==(const UserCentreRow&, const UserCentreRow&) = default;
};
