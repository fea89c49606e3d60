#pragma once

#include <QPointer>
#include <QString>

#include "app/account/BaseAccontContainer.h"
#include "app/user/UserCentreHeader.h"
#include "common/PagedList.h"
#include "core/records/MemberInfo.h"
#include "core/records/UserCentreRow.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

class MemberActions;

// The user centre: the My tab's root, showing the logged-in member, and the member page other screens
// push for any member (setUid, setTargetusername). A header with the member's avatar, name, date and
// counters ("getuserinfo") sits over five list tabs of the member's threads, replies, favourites, friends
// and credits ("readmyinfo"). The own page offers the private messages and the coupons; a member page
// offers the member actions. Without a stored login it shows a banner that opens the login container.
class MyVC : public platform::Screen {
    Q_OBJECT
public:
    // Tags of the header buttons.
    using enum UserCentreHeader::Tag;

    explicit MyVC(QWidget* parent = nullptr);
    // The tab bar item the tab frame shows for this screen as a tab's root, also before one is made.
    static platform::TabBarItem tabItem();
    ~MyVC() override;

    // An author's page: the member's id and name, titled "查看<name>的信息".
    static MyVC* memberPage(const QString& uid, const QString& name);

    // Inputs of a member page, set before the push; unset for the own page.
    void setUid(const QString& uid) { m_uid = uid; }
    void setTargetusername(const QString& name) { m_targetusername = name; }
    QString uid() const { return m_uid; }
    QString targetusername() const { return m_targetusername; }
    // Set when the view loads: the opener gave no member name, so this is the own page.
    bool ismyself() const { return m_ismyself; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The login banner; its tap opens the login container.
    void nologinerrors();
    // Builds the header and sends the first header request.
    void initvc();
    // Sends the second header request.
    void updateinfo();
    // A header button by its tag: the list tabs, the messages, the coupons.
    void buttonPressed(int tag);
    // The network-failure banner of every request of the screen.
    void showerrors();
    // A plain alert: no title, the message and "确定".
    void alert(const QString& message);

    // Presents the login container (one at most); this screen hears how it ends.
    void showLogin();
    BaseAccontContainer* container() const { return m_container; }
    // The login container's two outcomes.
    void showDidContainer();
    void showCancelContainer();

    // Loads list tab `tabtype` at the current page, when the tab's rule lets it load.
    void getTablist(int tabtype);
    // The current tab from its first page, in place of its rows (after a header reply and a login).
    void reloadTab();
    // Whether tab `tabtype` is ever asked for: threads and replies always, favourites and friends only on
    // the logged-in member's own page, credits never.
    bool tabLoads(int tabtype) const;
    // Whether tab `tabtype` offers "查看更多".
    static bool tabPages(int tabtype);
    // The "查看更多" footer: the next page of the current tab.
    void updateTableRows();

    // Whether the header uses the own layout (messages, coupons, orders, balance) rather than the member
    // layout (group line).
    bool usesOwnLayout() const;

    // State.
    const MemberInfo& info() const { return m_info; }
    const QList<UserCentreRow>& list() const { return m_list.rows(); }
    int tabtype() const { return m_tabtype; }
    int page() const { return m_list.page(); }
    const PagedListCore* pagedList() const { return &m_list; }

    platform::TableView* threadtable() const { return m_list.table(); }
    // The header, or null before it is built.
    UserCentreHeader* header() const { return m_header; }
    // What a member page offers in its action sheet.
    MemberActions* actions() const { return m_actions; }

private:
    enum class HeaderRequest { First, Second };

    // Own page: the member shown is the stored login. Member page: an unset or non-positive uid and an
    // unset name are filled from the stored login.
    void settleMember();
    void sendHeaderRequest(HeaderRequest which);
    void applyHeaderReply(HeaderRequest which, const QJsonValue& reply);
    void moveMarker(int tabtype);
    void showFooter(bool shown);
    std::optional<portal::Request> listRequest(PagedListCore::Load load, int page);
    // A list reply with a status below 1: the screen's own display; true when it was one.
    bool listRefused(const QJsonValue& reply);

    QString m_uid;
    QString m_targetusername;
    bool m_ismyself = true;

    MemberInfo m_info;
    int m_tabtype = 0;

    QPointer<BaseAccontContainer> m_container;
    QPointer<UserCentreHeader> m_header;
    MemberActions* m_actions = nullptr;
    // Last: the table goes before the screen.
    PagedList<UserCentreRow> m_list;
};
