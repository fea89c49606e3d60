#pragma once

#include <QList>
#include <QString>

#include "common/PagedList.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// One conversation of the list: the other member, the last message and its time.
struct ConversationItem {
    QString id;       // the conversation, the conversation screen's plid
    QString author;   // the other member's name
    QString authorid; // the other member's id
    QString title;    // decoded; empty when it does not decode
    QString createdAt;

    // The conversations of a "getnotic" reply's activities.pmlist; anything but a list gives none, an
    // element that is no object none.
    static QList<ConversationItem> listFromReply(const QJsonValue& reply);
};

// The member's private conversations ("getnotic"), refreshed by pulling; a row opens the conversation.
class MyMsgListVC : public platform::Screen {
    Q_OBJECT
public:
    explicit MyMsgListVC(QWidget* parent = nullptr);
    ~MyMsgListVC() override;

    void viewDidLoad() override;

    // The first load, when the view has loaded.
    void getMsg();
    // A plain alert: no title, the message and "确定".
    void alert(const QString& message);

    const QList<ConversationItem>& list() const { return m_list.rows(); }
    platform::TableView* msgtable() const { return m_list.table(); }
    platform::PullToRefresh* refreshControl() const { return m_list.refreshControl(); }
    PagedListCore* pagedList() { return &m_list; }

private:
    std::optional<portal::Request> request(PagedListCore::Load load);

    PagedList<ConversationItem> m_list;
};
