#pragma once

#include <QJsonValue>
#include <QString>

// The member of the user centre's header: the `activities` of a "getuserinfo" reply, its groups `base`,
// `count` and `tuan` flattened. Every value is read as text; a missing one (or one of the wrong kind, or
// whose group is no object) is a null QString.
struct MemberInfo {
    // base
    QString username;
    QString regdateymd;
    QString uid;
    QString credits;
    QString newpm; // unread private messages
    QString grouptitle;
    // count
    QString threads;
    QString posts;
    QString kFavnum; // favourites
    QString friends;
    // tuan
    QString couponnum; // group-buy coupons
    QString money;     // group-buy balance

    static MemberInfo fromJson(const QJsonValue& value);
    friend bool operator==(const MemberInfo&, const MemberInfo&) = default;
};
