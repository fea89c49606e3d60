/*
 * Hands navigation two lambdas that build the user centre's member page and the forum's thread
 * reader, so other areas reach those screens without including their headers.
 */
#include "app/ScreenOpeners.h"

#include "app/forum/ThreadDetailVC.h"
#include "app/user/MyVC.h"
#include "common/Navigation.h"

void registerScreenOpeners() {
    navigation::setMemberPageOpener(
        [](const QString& uid, const QString& name) -> platform::Screen* { return MyVC::memberPage(uid, name); });
    navigation::setThreadReaderOpener(
        [](const QString& tid, const QString& title, const QString& fid) -> platform::Screen* {
            return ThreadDetailVC::forThread(tid, title, fid);
        });
}
