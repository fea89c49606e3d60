#pragma once

#include <QList>
#include <QString>

#include "common/PagedList.h"
#include "core/records/Conversation.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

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
