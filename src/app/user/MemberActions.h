#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace platform {
class Screen;
}

// What a member page offers about the member it shows: the "用户操作" alert with the friend request and
// a new conversation. It lives as long as its page; a friend request once sent runs to its end.
class MemberActions : public QObject {
    Q_OBJECT
public:
    struct Member {
        QString uid;
        QString name;
    };
    // `member` is asked at each action; `failed` shows the page's own failure display.
    MemberActions(platform::Screen* page, std::function<Member()> member, std::function<void()> failed);

    // The "用户操作" alert.
    void offer();
    // The friend request to the member.
    void addFriend();
    // Opens a new conversation with the member.
    void sendMessage();

private:
    QPointer<platform::Screen> m_page;
    std::function<Member()> m_member;
    std::function<void()> m_failed;
};
