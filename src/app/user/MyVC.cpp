/*
 * Shows the user centre, either for the logged-in member or for another member: a header filled
 * from the "getuserinfo" plugin, and a table of rows from "readmyinfo" whose kind depends on the
 * chosen tab (m_tabtype 0 to 4). Tab 0 is the friends tab, with MyFriendListCell rows; the others
 * show threads with ThreadListCell. Before each request, settleMember fixes m_uid and
 * m_targetusername from the stored member, taking them whole on the member's own page.
 * viewDidAppear rebuilds the header and sends two header requests each time; a reply with status 1
 * fills the header and reloads the current tab. Refused replies that say the login expired end the
 * session and present a login container, of which there is at most one.
 */
#include "app/user/MyVC.h"

#include <QLabel>

#include "app/forum/ThreadListCell.h"
#include "app/groupbuy/TgMyCouponVC.h"
#include "app/user/MemberActions.h"
#include "app/user/MyFriendListCell.h"
#include "app/user/MyMsgListVC.h"
#include "app/user/StoredMember.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "core/Session.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/views/ImageView.h"

using Load = PagedListCore::Load;
using platform::NotificationBanner;
using platform::ProgressHud;
namespace json = platform::json;
namespace plog = platform::log;

namespace {

const QString kPleaseLogin = QStringLiteral("请登录后访问");
const QString kBannerTitle = QStringLiteral("友情提示");
const QString kBannerText = QStringLiteral("请登录后访问本页,点击本提示进入登录");
// The login banner stays 20 seconds unless it is tapped.
constexpr double kBannerSeconds = 20.0;
// The server's words for an expired login, and what the screen says instead.
const QString kExpiredMsg = QStringLiteral("请登录后查看");
const QString kExpiredText = QStringLiteral("需要重新登录后才能访问此页面");
const QString kGuest = QStringLiteral("游客");

// Used both in the list's settings and again in initvc, so a rebuilt header keeps the same table
// colour.
const QColor kTableGrey(212, 212, 212);
// The "查看更多" footer's height while it is shown.
constexpr int kFooterHeight = 100;

} // namespace

// The same item gives the screen its title and its tab bar entry.
platform::TabBarItem MyVC::tabItem() {
    return {QStringLiteral("tabbar_my_g"), QStringLiteral("我的")};
}

// The list here has no pull-to-refresh, shows a user-centre banner when the first load fails, and
// is emptied when the login ends.
MyVC::MyVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("threadtable"),
                    .background = kTableGrey,
                    .pullToRefresh = false,
                    .firstLoadBanner = failures::ErrorBanner::UserCentre,
                    .endsWithLogin = true}) {
    setObjectName(QStringLiteral("MyVC"));
    setTitle(tabItem().title);
    tabBarItem() = tabItem();
    m_list.setRequest([this](Load load, int page) { return listRequest(load, page); });
    // listRefused shows a refusal itself and reports it by returning true; any status of 1 or more
    // is not a refusal.
    m_list.setRefusalShown([this](Load, const QJsonValue& reply) { return listRefused(reply); });
    // A reply applies to the tab that asked for it: choosing a tab drops what was under way.
    m_list.setRows([this](Load, const QJsonValue& reply) {
        // Rows are parsed for the tab that is current when the reply is handled.
        QList<UserCentreRow> rows = UserCentreRow::listFromJson(portal::plugin::activities(reply), m_tabtype);
        // A thread row is measured as its cell wraps it.
        if (m_tabtype != UserCentreRow::kFriendsTab) {
            for (UserCentreRow& row : rows)
                ThreadListCell::measure(row.thread);
        }
        platform::log::line(QStringLiteral("return info:%1, %2").arg(m_list.page()).arg(rows.size()));
        return rows;
    });
    // After each load the footer is shown only for tabs 0 and 1, the only tabs with more pages.
    m_list.setOnLoaded([this](Load) { showFooter(tabPages(m_tabtype)); });
    // The friends tab shows friends, the other tabs threads.
    m_list
        .setCells<MyFriendListCell>([](MyFriendListCell& cell, const UserCentreRow& row, int) {
            cell.friendName()->setText(row.fusername);
            cell.timeymd()->setText(QStringLiteral("于%1加为好友").arg(row.dateline));
            cell.avatar()->setImageWithUrl(portal::endpoint::avatar(row.fuid), QStringLiteral("noavatar72.png"));
        })
        .when([this](const UserCentreRow&, int) { return m_tabtype == UserCentreRow::kFriendsTab; });
    m_list.addCells<ThreadListCell>([](ThreadListCell& cell, const UserCentreRow& row, int index) {
        cell.fill(row.thread, index, ThreadListCellStyle::userCentre());
    });
    m_list.setRowHeight([this](const UserCentreRow& row, int) -> qreal {
        if (m_tabtype == UserCentreRow::kFriendsTab)
            return MyFriendListCell::kRowHeight;
        // Thread rows take their height from the same style their cells are filled with.
        return ThreadListCell::rowHeight(row.thread, ThreadListCellStyle::userCentre());
    });
    m_list.setOnSelect([this](const UserCentreRow& row, int) {
        if (m_tabtype == UserCentreRow::kFriendsTab) {
            // A friend opens another user centre for that friend, titled with the friend's name.
            MyVC* page = memberPage(row.fuid, row.fusername);
            page->setTitle(QStringLiteral("好友%1的信息").arg(row.fusername));
            navigation::push(this, page, navigation::BackItem::WithTintBelow7);
            return;
        }
        navigation::push(this, navigation::threadReader(row.thread.id, row.thread.title),
                         navigation::BackItem::WithTintBelow7);
    });
    // The actions read the member from m_uid and m_targetusername when each one runs, and a failed
    // friend request shows this screen's error banner.
    m_actions = new MemberActions(
        this,
        [this] {
            return MemberActions::Member{m_uid, m_targetusername};
        },
        [this] { showerrors(); });
}

MyVC::~MyVC() = default;

// A non-null name here makes the new page count as another member's page in viewDidLoad.
MyVC* MyVC::memberPage(const QString& uid, const QString& name) {
    auto* page = new MyVC;
    page->setUid(uid);
    page->setTargetusername(name);
    page->setTitle(QStringLiteral("查看%1的信息").arg(name));
    return page;
}

void MyVC::viewDidLoad() {
    Screen::viewDidLoad();
    // A page opened without a member's name is the logged-in member's own.
    m_ismyself = m_targetusername.isNull();
    // An account id below 1 counts as logged out; the header and the list are then left unbuilt.
    if (json::integerOfText(BaseAccount::getInstance().user_id()) < 1) {
        ProgressHud::showError(kPleaseLogin);
        nologinerrors();
    } else {
        initvc();
    }
}

void MyVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    const qint64 accountUid = json::integerOfText(BaseAccount::getInstance().user_id());
    // The banner is offered, but the member is still settled and the action button still decided
    // below.
    if (accountUid < 1)
        nologinerrors();
    // Another member's page offers the member actions.
    settleMember();
    const qint64 shown = json::integerOfText(m_uid);
    // For example, with account 12, a page showing uid 34 gets the action button, while a page
    // showing 12, 0 or no uid has it removed.
    if (shown > 0 && shown != accountUid) {
        auto* item = platform::BarButtonItem::withImage(QStringLiteral("icon_action"), [this] { m_actions->offer(); });
        item->setObjectName(QStringLiteral("memberActions"));
        navigationItem().setRightItem(item);
    } else {
        navigationItem().setRightItem(nullptr);
    }
}

void MyVC::viewDidAppear(bool animated) {
    Screen::viewDidAppear(animated);
    // Every appearance rebuilds the header and sends the "First" header request, then updateinfo
    // sends the "Second".
    initvc();
    updateinfo();
}

void MyVC::settleMember() {
    const usercentre::StoredMember member = usercentre::storedMember();
    if (m_ismyself) {
        m_uid = member.uid;
        m_targetusername = member.name;
        return;
    }
    // Another member's page keeps its own uid unless it is null or below 1, and its name unless it
    // is null.
    if (m_uid.isNull() || json::integerOfText(m_uid) < 1)
        m_uid = member.uid;
    if (m_targetusername.isNull())
        m_targetusername = member.name;
}

// The own-member header layout is used when no valid uid is shown or the shown uid is the
// account's own.
bool MyVC::usesOwnLayout() const {
    const qint64 shown = json::integerOfText(m_uid);
    return m_uid.isNull() || shown < 1 || shown == json::integerOfText(BaseAccount::getInstance().user_id());
}

void MyVC::nologinerrors() {
    // The gate runs on the first load and before every appearance: one banner at a time is enough.
    for (NotificationBanner* banner : NotificationBanner::all(window())) {
        if (banner->title() == kBannerTitle && banner->message() == kBannerText)
            return;
    }
    QPointer<MyVC> self(this);
    NotificationBanner::show(this, kBannerTitle, kBannerText, NotificationBanner::Type::Message, kBannerSeconds,
                             [self] {
                                 if (self)
                                     self->showLogin();
                             });
}

void MyVC::showLogin() {
    // One login container at most, however many expired replies or banner taps ask for it.
    if (m_container)
        return;
    // The two members are called when the container finishes with a login or is cancelled.
    m_container = BaseAccontContainer::present(this, &MyVC::showDidContainer, &MyVC::showCancelContainer);
}

void MyVC::showDidContainer() {
    plog::line(QStringLiteral("ok,login ok"));
    // A closed container is on its way out: the next ask presents a new one.
    m_container = nullptr;
    dismissModal(true);
    // The tab is reloaded only when the login produced a real account id.
    if (json::integerOfText(BaseAccount::getInstance().user_id()) > 0)
        reloadTab();
    ProgressHud::showSuccess(QStringLiteral("登陆成功"));
    initvc();
}

void MyVC::showCancelContainer() {
    m_container = nullptr;
    dismissModal(true);
    ProgressHud::dismiss();
}

void MyVC::initvc() {
    // The header, built anew.
    auto* header = new UserCentreHeader(usesOwnLayout());
    connect(header, &UserCentreHeader::buttonPressed, this, &MyVC::buttonPressed);
    m_header = header;
    // The rebuilt header keeps the tab chosen before.
    moveMarker(m_tabtype);

    threadtable()->setTableHeaderView(header);
    threadtable()->setBackgroundColor(kTableGrey);
    // The list goes back onto the table here, after a refusal or a failed header reply may have
    // detached it.
    m_list.attach();
    threadtable()->reloadData();

    // The member's figures asked for anew.
    m_info = MemberInfo();
    settleMember();
    sendHeaderRequest(HeaderRequest::First);
}

void MyVC::updateinfo() {
    m_info = MemberInfo();
    settleMember();
    sendHeaderRequest(HeaderRequest::Second);
}

void MyVC::sendHeaderRequest(HeaderRequest which) {
    portal::RequestForm form;
    form.set(QStringLiteral("username"), m_targetusername).set(QStringLiteral("uid"), m_uid);
    form.addMLoginParams(BaseAccount::getInstance());
    form.addClientParams();
    if (which == HeaderRequest::Second)
        plog::line(QStringLiteral("post userinfo:%1").arg(plog::describe(form.fields())));
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("getuserinfo"));
    request.form = form.fields();
    portal::sendWithHud(
        request, this, [this, which](const QJsonValue& reply) { applyHeaderReply(which, reply); },
        [this, which](const portal::Failure& failure) {
            // Only the first request logs the failure's details; both dismiss the HUD and show the
            // error banner.
            if (which == HeaderRequest::First) {
                plog::line(QStringLiteral("error:%1").arg(failure.error.message));
                plog::line(QStringLiteral("json:%1").arg(plog::describe(failure.json)));
                plog::line(QStringLiteral("response:%1").arg(failure.response.statusCode));
            }
            ProgressHud::dismiss();
            showerrors();
        });
}

void MyVC::applyHeaderReply(HeaderRequest which, const QJsonValue& reply) {
    const qint64 status = portal::plugin::statusValue(reply);
    const QString msg = portal::plugin::msg(reply);
    ProgressHud::dismiss();
    // A status below 1, missing included, shows the server's message and takes the list off the
    // table.
    if (status < 1) {
        alert(msg);
        m_list.detach();
        return;
    }
    m_info = MemberInfo::fromJson(portal::plugin::activities(reply));
    if (status == 1) {
        if (m_header)
            m_header->fill(m_info);
        // A uid in the reply replaces the one the page started with, and the tab reload then uses
        // it.
        if (!m_info.uid.isNull())
            m_uid = m_info.uid;
        // The tab from its first page again: the rows are replaced, never repeated.
        reloadTab();
        return;
    }
    // 2 or more: refused with a reason.
    if (which == HeaderRequest::First) {
        ProgressHud::showError(failures::textOr(msg, failures::kNoData));
        return;
    }
    // An expired login ends like a logout: the member's lists go (before the text, which they leave alone).
    if (msg == kExpiredMsg)
        Session::shared().loginEnded();
    ProgressHud::showError(msg == kExpiredMsg ? kExpiredText : failures::textOr(msg, failures::kNoData));
    // The header's name is replaced by the guest text while the member cannot be shown.
    if (QLabel* name = m_header ? m_header->label(QStringLiteral("myuser")) : nullptr)
        name->setText(kGuest);
    threadtable()->reloadData();
}

void MyVC::showFooter(bool shown) {
    // The footer keeps its place in the table only while it is shown.
    QWidget* footer = threadtable()->tableFooterView();
    if (!footer)
        return;
    // Hiding only the direct children and setting the height to 0 or 100 leaves the footer in the
    // table without taking space.
    for (QWidget* child : footer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(shown);
    footer->resize(footer->width(), shown ? kFooterHeight : 0);
}

void MyVC::moveMarker(int tabtype) {
    if (m_header)
        m_header->moveMarker(tabtype);
}

void MyVC::buttonPressed(int tag) {
    switch (tag) {
    case TagMessages: {
        // Nothing of the list changes: it is loaded again when the screen comes back.
        auto* messages = new MyMsgListVC;
        messages->setTitle(QStringLiteral("消息"));
        navigation::push(this, messages, navigation::BackItem::WithoutTint);
        return;
    }
    case TagCoupons: {
        auto* coupons = new TgMyCouponVC;
        coupons->setTitle(QStringLiteral("我的团购券"));
        navigation::push(this, coupons, navigation::BackItem::WithoutTint);
        return;
    }
    default:
        break;
    }
    // Tags from TagThreads to TagCredits map to tabs: TagThreads + 2 becomes tab 2, and tags
    // outside that range change nothing.
    if (tag < TagThreads || tag > TagCredits)
        return;
    // The chosen tab shows nothing until its own rows come; a reply for the tab before is dropped.
    m_list.clear();
    settleMember();
    m_tabtype = tag - TagThreads;
    moveMarker(m_tabtype);
    showFooter(tabPages(m_tabtype));
    if (tabLoads(m_tabtype))
        m_list.reload();
}

bool MyVC::tabLoads(int tabtype) const {
    switch (tabtype) {
    // Tabs 0 and 1 always load. Tabs 2 and 3 load only when the page's name equals the stored
    // member's non-empty name, so only on the member's own page. Tab 4 and any other value never
    // load.
    case 0:
    case 1:
        return true;
    case 2:
    case 3: {
        const QString stored = usercentre::storedMember().name;
        return !stored.isEmpty() && m_targetusername == stored;
    }
    default:
        return false;
    }
}

bool MyVC::tabPages(int tabtype) {
    // Only the tabs that always load have further pages and a footer.
    return tabtype == 0 || tabtype == 1;
}

void MyVC::getTablist(int tabtype) {
    settleMember();
    if (tabtype != m_tabtype) {
        m_list.clear();
        // Out-of-range tabs are clamped: 7 becomes 4 and -1 becomes 0; tab 4 then never loads.
        m_tabtype = std::clamp(tabtype, 0, 4);
        moveMarker(m_tabtype);
        showFooter(tabPages(m_tabtype));
    }
    if (tabLoads(m_tabtype))
        m_list.loadPage();
    else
        m_list.clear();
}

void MyVC::reloadTab() {
    settleMember();
    if (tabLoads(m_tabtype))
        m_list.reload();
    else
        m_list.clear();
}

void MyVC::updateTableRows() {
    // More pages are asked for only on a tab that both loads and pages.
    if (tabLoads(m_tabtype) && tabPages(m_tabtype))
        m_list.loadMore();
}

std::optional<portal::Request> MyVC::listRequest(Load load, int page) {
    // No pull here, and a tab that is never asked for sends nothing.
    if (load == Load::Refresh || !tabLoads(m_tabtype))
        return std::nullopt;
    settleMember();
    portal::RequestForm form;
    form.addMLoginParams(BaseAccount::getInstance());
    form.set(QStringLiteral("tuid"), m_uid).set(QStringLiteral("tusername"), m_targetusername);
    plog::line(QStringLiteral("dict:%1").arg(plog::describe(form.fields())));
    portal::Request request;
    request.path = portal::endpoint::plugin(
        QStringLiteral("readmyinfo"),
        portal::Query().add(QStringLiteral("infotype"), qint64(m_tabtype)).add(QStringLiteral("page"), qint64(page)));
    request.form = form.fields();
    return request;
}

bool MyVC::listRefused(const QJsonValue& reply) {
    if (portal::plugin::statusValue(reply) >= 1)
        return false;
    const QString msg = portal::plugin::msg(reply);
    // Only this exact message counts as an expired login: the session ends, the reason is shown
    // and the login container is presented.
    if (msg == kExpiredMsg) {
        Session::shared().loginEnded();
        ProgressHud::showError(kExpiredText);
        showLogin();
    } else {
        ProgressHud::showError(failures::textOr(msg, failures::kNoData));
    }
    if (QLabel* name = m_header ? m_header->label(QStringLiteral("myuser")) : nullptr)
        name->setText(kGuest);
    // The list stays off the table until initvc attaches it again.
    m_list.detach();
    return true;
}

void MyVC::showerrors() {
    QPointer<MyVC> self(this);
    // The banner says the member is asked for again, so it is.
    failures::showErrorBanner(this, failures::ErrorBanner::UserCentre, [self] {
        if (self)
            self->updateinfo();
    });
}

void MyVC::alert(const QString& message) {
    failures::showAlert(message);
}
