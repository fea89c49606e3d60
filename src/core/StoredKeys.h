/*
 * Names the settings keys for the session and its preferences in one place, as Latin-1 views fixed
 * at compile time so UserDefaults can take them without building a string. Session writes the
 * login group at a login or registration and removes it at a logout, which leaves the remembered
 * login, kIsShowPpt and kForumIsRef in place.
 */
#pragma once

#include <QLatin1StringView>

// Keys of the stored settings, in one place.
namespace storedkeys {
inline constexpr QLatin1StringView kUserId{"userid"};
inline constexpr QLatin1StringView kUserName{"username"};
inline constexpr QLatin1StringView kToken{"token"};
inline constexpr QLatin1StringView kFormHash{"formhash"};
inline constexpr QLatin1StringView kGroupId{"groupid"};
inline constexpr QLatin1StringView kReadAccess{"readaccess"};
inline constexpr QLatin1StringView kSaltKey{"saltkey"};
inline constexpr QLatin1StringView kAuth{"auth"};
inline constexpr QLatin1StringView kCookiePre{"cookiepre"};
inline constexpr QLatin1StringView kPassword{"password"};
inline constexpr QLatin1StringView kTgBindUserId{"tg_bind_userid"};
inline constexpr QLatin1StringView kTgBindUserName{"tg_bind_username"};
inline constexpr QLatin1StringView kTgBindUserMobile{"tg_bind_usermobile"};
inline constexpr QLatin1StringView kSaveAccount{"save_account"};
// Session only ever writes this empty; the password itself goes to the keyring under the same
// text, Session::kSecretKey.
inline constexpr QLatin1StringView kSavePass{"save_pass"};
// "1" when the last login was remembered, "0" otherwise; any other value reads as not remembered.
inline constexpr QLatin1StringView kIsSavePw{"issavepw"};
inline constexpr QLatin1StringView kIsShowPpt{"isshowppt"};
inline constexpr QLatin1StringView kForumIsRef{"forum_isref"};
// Set to the current time at each logout.
inline constexpr QLatin1StringView kIsOutTime{"isOutTime"};
} // namespace storedkeys
