/*
 * Reads the stored login into a new BaseAccount value. getInstance() builds one through the
 * private constructor, and init() copies nine stored keys into its fields, so each call sees the
 * store as it is at that moment.
 */
#include "core/BaseAccount.h"

#include "core/StoredKeys.h"
#include "platform/services/UserDefaults.h"

using namespace storedkeys;

BaseAccount BaseAccount::getInstance() {
    BaseAccount account;
    account.init();
    return account;
}

void BaseAccount::init() {
    const platform::UserDefaults& store = platform::UserDefaults::standard();
    m_usertoken = store.stringForKey(kToken);
    m_username = store.stringForKey(kUserName);
    m_user_id = store.stringForKey(kUserId);
    m_formhash = store.stringForKey(kFormHash);
    m_auth = store.stringForKey(kAuth);
    m_cookepre = store.stringForKey(kCookiePre);
    m_groupid = store.stringForKey(kGroupId);
    m_readaccess = store.stringForKey(kReadAccess);
    m_saltsky = store.stringForKey(kSaltKey);
}
