/*
 * Flattens the member object of a user-info reply into one MemberInfo by reading each field
 * through a dotted group and key path, each value as text.
 */
#include "core/records/MemberInfo.h"

#include "platform/services/Json.h"

namespace json = platform::json;

MemberInfo MemberInfo::fromJson(const QJsonValue& value) {
    // Each name gives its group and key, so "count.posts" is the `posts` member inside the `count`
    // object.
    const auto field = [&value](const char* path) { return json::text(json::path(value, QLatin1String(path))); };
    MemberInfo info;
    info.username = field("base.username");
    info.regdateymd = field("base.regdateymd");
    info.uid = field("base.uid");
    info.credits = field("base.credits");
    info.newpm = field("base.newpm");
    info.grouptitle = field("base.grouptitle");
    info.threads = field("count.threads");
    info.posts = field("count.posts");
    info.kFavnum = field("count.kFavnum");
    info.friends = field("count.friends");
    info.couponnum = field("tuan.couponnum");
    info.money = field("tuan.money");
    return info;
}
