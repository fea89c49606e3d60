/*
 * Runs the More tab's menu: a grouped table of nine rows, five account rows and then four
 * info-page rows, whose titles menuTitles derives from the stored user id and binding id.
 * viewWillAppear rebuilds those titles and reloads, so the menu is current each time the tab
 * shows. didSelectRow maps each row to a pushed screen, a confirm sheet, the login container or
 * the version check. Sheets call back through member pointers behind a QPointer, and the login
 * container reports back through showDidContainer or showCancelContainer, which dismiss it.
 */
#include "app/more/MoreVC.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/groupbuy/MoreBindTgVC.h"
#include "app/more/MoreEditUserVC.h"
#include "app/more/MoreListCell.h"
#include "app/more/MoreSettingVC.h"
#include "app/more/MoreShowInfoVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "core/Session.h"
#include "core/StoredKeys.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/UrlOpener.h"
#include "platform/services/UserDefaults.h"

using platform::IndexPath;
using platform::ProgressHud;
using platform::TableView;
using platform::UserDefaults;

namespace {

constexpr int kFirstSectionRows = 5;
constexpr int kSecondSectionRows = 4;
const QColor kMenuGrey(224, 224, 224);
const QString kVersionCheckFailed = QStringLiteral("检测失败,请检查网络或重试");

// Row numbers of section 0 only; section 1 counts again from 0, and its rows become info type ids
// row + 1.
enum Row { EditUser = 0, LoginLogout = 1, Binding = 2, CheckVersion = 3, ClearCache = 4 };

// Reads a stored integer; the menu treats any value below 1 as absent.
qint64 storedInteger(QLatin1StringView key) {
    return UserDefaults::standard().integerForKey(key);
}

// Reads the live account record, not the stored user id that menuTitles uses.
bool accountHasUserId() {
    return !BaseAccount::getInstance().user_id().isEmpty();
}

} // namespace

platform::TabBarItem MoreVC::tabItem() {
    return {QStringLiteral("tabbar_more_g"), QStringLiteral("更多")};
}

MoreVC::MoreVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MoreVC"));
    setTitle(tabItem().title);
    tabBarItem() = tabItem();
}

MoreVC::~MoreVC() = default;

void MoreVC::viewDidLoad() {
    m_table = new TableView(TableView::Style::Grouped, this);
    m_table->setObjectName(QStringLiteral("moreTable"));
    m_table->setBackgroundColor(kMenuGrey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    // This screen answers the table both as data source and as delegate, through the four
    // overrides below.
    m_table->setDataSource(this);
    m_table->setDelegate(this);
}

void MoreVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    updateMenu();
}

// Titles in flat order: indexes 0 to 4 are section 0 and 5 to 8 section 1. Index 1 reads
// register/login while the stored user id is below 1 and logout otherwise; index 2 says whether a
// group-buy account is bound.
QStringList MoreVC::menuTitles() {
    using namespace storedkeys;
    return {
        QStringLiteral("修改资料"),
        storedInteger(kUserId) < 1 ? QStringLiteral("注册登录") : QStringLiteral("退出登录"),
        storedInteger(kTgBindUserId) < 1 ? QStringLiteral("团购帐号(未绑定)") : QStringLiteral("团购帐号(已绑定)"),
        QStringLiteral("检测新版"),
        QStringLiteral("清除缓存"),
        QStringLiteral("客服热线"),
        QStringLiteral("服务条款"),
        QStringLiteral("使用帮助"),
        QStringLiteral("关于我们"),
    };
}

void MoreVC::updateMenu() {
    m_morelist = menuTitles();
    // Before viewDidLoad there is no table yet; the titles are still kept for the first build.
    if (m_table)
        m_table->reloadData();
}

int MoreVC::numberOfSections(TableView*) {
    return 2;
}

int MoreVC::numberOfRows(TableView*, int section) {
    return section == 0 ? kFirstSectionRows : kSecondSectionRows;
}

platform::TableViewCell* MoreVC::cellForRow(TableView*, const IndexPath& indexPath) {
    // A fresh cell for every call, made with no reuse identifier.
    auto* cell = new MoreListCell;
    // Flattens the index path into m_morelist: section 1, row 2 becomes 5 + 2 = 7, the help title.
    // value() gives an empty string for an index past the end.
    const int index = indexPath.section == 0 ? indexPath.row : kFirstSectionRows + indexPath.row;
    QString text = m_morelist.value(index);
    // The login row follows the account record itself, which a login elsewhere may have changed.
    if (indexPath.section == 0 && indexPath.row == LoginLogout && accountHasUserId())
        text = QStringLiteral("退出登录");
    cell->title()->setText(text);
    return cell;
}

void MoreVC::prepareBackItem() {
    navigation::prepareToPush(this, navigation::BackItem::WithoutTint);
}

void MoreVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    table->deselectRow(indexPath);
    prepareBackItem();
    if (indexPath.section == 1) {
        // A row outside the four info pages does nothing.
        if (indexPath.row < 0 || indexPath.row >= kSecondSectionRows)
            return;
        auto* info = new MoreShowInfoVC;
        // Row 0 gives type 1 and row 3 gives type 4, which matches MoreShowInfoVC's refusal of ids
        // below 1.
        info->setTypeid(indexPath.row + 1);
        info->setTitle(m_morelist.value(kFirstSectionRows + indexPath.row));
        navigation::push(this, info, navigation::BackItem::None, true);
        return;
    }
    switch (indexPath.row) {
    case EditUser: {
        auto* edit = new MoreEditUserVC;
        edit->setTitle(QStringLiteral("修改用户密码"));
        // Unlike the other pushes from this menu, this one is not animated.
        navigation::push(this, edit, navigation::BackItem::None, false);
        return;
    }
    case LoginLogout:
        if (accountHasUserId()) {
            showLogoutSheet();
        } else {
            // Clears any progress display still up before the login container is presented.
            ProgressHud::dismiss();
            showLoginContainer();
        }
        return;
    case Binding:
        showBindingSheet();
        return;
    case CheckVersion:
        checkNewVersion();
        return;
    case ClearCache: {
        auto* settings = new MoreSettingVC;
        settings->setTitle(QStringLiteral("清除缓存"));
        navigation::push(this, settings, navigation::BackItem::None, true);
        return;
    }
    default:
        return;
    }
}

void MoreVC::showLogoutSheet() {
    showConfirmSheet(QStringLiteral("确认要退出吗?"), QStringLiteral("logoutSheet"), QStringLiteral("确认退出"),
                     kLogoutSheetTag, &MoreVC::logout);
}

void MoreVC::showBindingSheet() {
    showConfirmSheet(QStringLiteral("绑定团购帐号后将可以使用论坛帐号在手机端查看并使用自己的团购券、余额等信息，"
                                    "获得更完善的一体化使用体验"),
                     QStringLiteral("bindingSheet"), QStringLiteral("确认进入绑定操作"), kBindingSheetTag,
                     &MoreVC::openBinding);
}

void MoreVC::showConfirmSheet(const QString& title, const QString& objectName, const QString& confirmText, int tag,
                              void (MoreVC::*onConfirm)()) {
    auto* sheet = new platform::ActionSheet(title);
    sheet->setObjectName(objectName);
    // The confirm button is added first, so it gets index 0, which the click handler tests; cancel
    // gets index 1.
    sheet->setDestructiveButtonIndex(sheet->addButton(confirmText));
    sheet->setCancelButtonIndex(sheet->addButton(QStringLiteral("取消")));
    sheet->setTag(tag);
    // The sheet can answer after this screen has been destroyed; the QPointer turns that answer
    // into nothing.
    QPointer<MoreVC> self(this);
    sheet->setOnButtonClicked([self, sheet, onConfirm](int index) {
        if (!self)
            return;
        self->prepareBackItem();
        platform::log::line(QStringLiteral("select:%1,tag:%2").arg(index).arg(sheet->tag()));
        // Only index 0, the confirm button, runs the action; cancel still sets the back item and
        // logs.
        if (index == 0)
            (self->*onConfirm)();
    });
    sheet->show();
}

void MoreVC::logout() {
    // The plain progress display shows while the session logs out and is then replaced by the
    // success text.
    ProgressHud::show();
    Session::shared().logout();
    // The success text stays its full time; the login container comes up under it.
    ProgressHud::showSuccess(QStringLiteral("退出成功"));
    // Rebuilds the titles and reloads the table for the logged-out state before the login
    // container opens.
    updateMenu();
    showLoginContainer();
}

void MoreVC::showLoginContainer() {
    // One container at a time.
    if (m_loginContainer && presentedScreen() == m_loginContainer)
        return;
    // present is given the two outcome members; because m_loginContainer is a QPointer, it becomes
    // null once the container is destroyed.
    m_loginContainer = BaseAccontContainer::present(this, &MoreVC::showDidContainer, &MoreVC::showCancelContainer);
    m_loginContainer->setTitle(QStringLiteral("登录"));
}

void MoreVC::openBinding() {
    auto* bind = new MoreBindTgVC;
    bind->setTitle(QStringLiteral("绑定团购帐号"));
    navigation::push(this, bind, navigation::BackItem::None, true);
}

void MoreVC::showDidContainer() {
    platform::log::line(QStringLiteral("ok,login ok"));
    // The titles are refreshed only when the login left a user id in the account record.
    if (accountHasUserId())
        updateMenu();
    dismissModal(true);
    ProgressHud::showSuccess(QStringLiteral("登陆成功"));
    // A member without a bound group-buy account is taken to the binding at once.
    if (storedInteger(storedkeys::kTgBindUserId) < 1)
        openBinding();
}

void MoreVC::showCancelContainer() {
    dismissModal(true);
    ProgressHud::dismiss();
}

// Sends the login and version fields to the plugin's checknewversion endpoint. For a reply, a
// non-blank message shows as success. With no message, status 2 only dismisses the progress
// display, and any other status shows the failure text. Only status 2 goes on to the download
// address, which is parsed in strict mode and opened only if the opener accepts it; otherwise it
// is logged.
void MoreVC::checkNewVersion() {
    portal::RequestForm form;
    form.addMLoginParams(BaseAccount::getInstance());
    form.addVersionParams();
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("checknewversion"));
    request.form = form.fields();
    portal::sendWithHud(
        request, this,
        [](const QJsonValue& reply) {
            const QString msg = portal::plugin::msg(reply);
            if (!msg.trimmed().isEmpty())
                ProgressHud::showSuccess(msg);
            else if (portal::plugin::statusValue(reply) == 2)
                ProgressHud::dismiss();
            else // a reply that says nothing is no answer
                ProgressHud::showError(kVersionCheckFailed);
            // So a status-2 reply that also carries a message both shows that message and opens
            // the address.
            if (portal::plugin::statusValue(reply) != 2)
                return;
            // Only a well-formed web address leaves the app.
            const QUrl url(platform::json::text(platform::json::member(reply, QLatin1StringView("url"))).trimmed(),
                           QUrl::StrictMode);
            platform::UrlOpener& opener = platform::UrlOpener::shared();
            if (opener.canOpenUrl(url))
                opener.openUrl(url);
            else
                platform::log::line(QStringLiteral("download address refused: ") + platform::log::describe(url));
        },
        [](const portal::Failure&) { ProgressHud::showError(kVersionCheckFailed); });
}
