#include "app/user/MyVC.h"

#include <QAbstractButton>
#include <QLabel>

#include "app/forum/ThreadListCell.h"
#include "app/groupbuy/TgMyCouponVC.h"
#include "app/user/MyFriendListCell.h"
#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyMsgListVC.h"
#include "app/user/StoredMember.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "core/Session.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"
#include "platform/views/StretchedImageView.h"
#include "platform/views/TableViewCell.h"

using Load = PagedListCore::Load;
using platform::IndexPath;
using platform::NotificationBanner;
using platform::ProgressHud;
using platform::TableView;
namespace json = platform::json;
namespace plog = platform::log;

namespace {

const QString kPleaseLogin = QStringLiteral("请登录后访问");
const QString kBannerTitle = QStringLiteral("友情提示");
const QString kBannerText = QStringLiteral("请登录后访问本页,点击本提示进入登录");
constexpr double kBannerSeconds = 20.0;
// The server's words for an expired login, and what the screen says instead.
const QString kExpiredMsg = QStringLiteral("请登录后查看");
const QString kExpiredText = QStringLiteral("需要重新登录后才能访问此页面");
const QString kGuest = QStringLiteral("游客");

const QColor kGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor kLightGrey = QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
const QColor kTableGrey(212, 212, 212);
// The "查看更多" footer's height while it is shown.
constexpr int kFooterHeight = 100;

// The header's invisible buttons: the captions and counters under them show through.
class ClearButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& frame, const QString& text, int pixelSize,
                  const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    QLabel* label = platform::makeLabel(parent, name, platform::systemFont(pixelSize), color);
    label->setGeometry(frame);
    label->setText(text);
    label->setAlignment(alignment);
    return label;
}

// The name and the registration date share a line: the date keeps its whole text at the line's right end
// and the name takes what is left, ending in "…" when longer, so the two never overlap.
void placeNameLine(QLabel* name, QLabel* date) {
    if (!name || !date)
        return;
    constexpr int kLeft = 100;
    constexpr int kRight = 310;
    constexpr int kGap = 8;
    constexpr int kNameMinimum = 60;
    const int dateWidth =
        std::min(kRight - kLeft - kGap - kNameMinimum, date->fontMetrics().horizontalAdvance(date->text()) + 1);
    date->setGeometry(kRight - dateWidth, 20, dateWidth, 21);
    name->setGeometry(kLeft, 20, date->x() - kGap - kLeft, 21);
}

// Where the list-tab marker is centred for each tab.
QPoint markerCentre(int tabtype) {
    return QPoint(32 + 64 * std::clamp(tabtype, 0, 4), 123);
}

QString pathText(const QJsonObject& info, QLatin1StringView path) {
    return json::text(json::path(info, path));
}

} // namespace

platform::TabBarItem MyVC::tabItem() {
    return {QStringLiteral("tabbar_my_g"), QStringLiteral("我的")};
}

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
    m_list.setRefusalShown([this](Load, const QJsonValue& reply) { return listRefused(reply); });
    // A reply applies to the tab that asked for it: choosing a tab drops what was under way.
    m_list.setRows([this](Load, const QJsonValue& reply) {
        QList<UserCentreRow> rows = UserCentreRow::listFromJson(portal::plugin::activities(reply), m_tabtype);
        // A thread row is measured as its cell wraps it.
        if (m_tabtype != UserCentreRow::kFriendsTab) {
            for (UserCentreRow& row : rows)
                ThreadListCell::measure(row.thread);
        }
        platform::log::line(QStringLiteral("return info:%1, %2").arg(m_list.page()).arg(rows.size()));
        return rows;
    });
    m_list.setOnLoaded([this](Load) { showFooter(tabPages(m_tabtype)); });
}

MyVC::~MyVC() = default;

MyVC* MyVC::memberPage(const QString& uid, const QString& name) {
    auto* page = new MyVC;
    page->setUid(uid);
    page->setTargetusername(name);
    page->setTitle(QStringLiteral("查看%1的信息").arg(name));
    return page;
}

void MyVC::viewDidLoad() {
    Screen::viewDidLoad();
    // 1.
    m_ismyself = m_targetusername.isNull();
    // 2.
    if (json::integerOfText(BaseAccount::getInstance().user_id()) < 1) {
        ProgressHud::showError(kPleaseLogin);
        nologinerrors();
    } else {
        initvc();
    }
}

void MyVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    // 1.
    const qint64 accountUid = json::integerOfText(BaseAccount::getInstance().user_id());
    if (accountUid < 1)
        nologinerrors();
    // 2. Another member's page offers the member actions.
    settleMember();
    const qint64 shown = json::integerOfText(m_uid);
    if (shown > 0 && shown != accountUid) {
        auto* item = platform::BarButtonItem::withImage(QStringLiteral("icon_action"), [this] { mgUser(); });
        item->setObjectName(QStringLiteral("memberActions"));
        navigationItem().setRightItem(item);
    } else {
        navigationItem().setRightItem(nullptr);
    }
}

void MyVC::viewDidAppear(bool animated) {
    Screen::viewDidAppear(animated);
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
    if (m_uid.isNull() || json::integerOfText(m_uid) < 1)
        m_uid = member.uid;
    if (m_targetusername.isNull())
        m_targetusername = member.name;
}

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
    auto* container = new BaseAccontContainer;
    connect(container, &BaseAccontContainer::loginSucceeded, this, &MyVC::showDidContainer);
    connect(container, &BaseAccontContainer::closeRequested, this, &MyVC::showCancelContainer);
    m_container = container;
    presentModal(container, true);
}

void MyVC::showDidContainer() {
    plog::line(QStringLiteral("ok,login ok"));
    // A closed container is on its way out: the next ask presents a new one.
    m_container = nullptr;
    dismissModal(true);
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
    // 1. The header, built anew.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("myHeader"));
    header->setFixedSize(320, kHeaderHeight);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Qt::white);
    header->setPalette(palette);

    auto* avatar = new platform::ImageView(header);
    avatar->setObjectName(QStringLiteral("avtar"));
    avatar->setGeometry(20, 20, 64, 64);
    avatar->setAutoFillBackground(true);
    QPalette red = avatar->palette();
    red.setColor(QPalette::Window, Qt::red);
    avatar->setPalette(red);
    avatar->setPlaceholder(QStringLiteral("icon_noavatar_dz"));

    QLabel* name = makeLabel(header, QStringLiteral("myuser"), QRect(100, 20, 120, 21), QString(), 18, Qt::black);
    QLabel* date = makeLabel(header, QStringLiteral("userregdate"), QRect(210, 20, 120, 21),
                             QStringLiteral("创建于%1").arg(QStringLiteral("2012-00-00")), 12, kLightGrey);
    placeNameLine(name, date);
    auto* separator = new platform::StretchedImageView(QStringLiteral("line_lighgray_h"), {}, header);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setGeometry(0, kTabY, 320, 1);

    const auto addButton = [this, header](int tag, const QRect& frame) {
        auto* button = new ClearButton(header);
        button->setObjectName(QStringLiteral("headerButton%1").arg(tag));
        button->setProperty("tag", tag);
        button->setGeometry(frame);
        connect(button, &QAbstractButton::clicked, this, [this, tag] { buttonPressed(tag); });
        return button;
    };

    if (usesOwnLayout()) {
        const QStringList captions = {QStringLiteral("消息"), QStringLiteral("团购券"), QStringLiteral("订单"),
                                      QStringLiteral("余额")};
        for (int i = 0; i < 4; ++i) {
            const int x = 90 + 55 * i;
            makeLabel(header, QStringLiteral("top%1num").arg(i + 1), QRect(x, 45, 55, 23), QStringLiteral("0"), 14,
                      kGrey, Qt::AlignCenter);
            if (i > 0) {
                auto* divider = new platform::StretchedImageView(QStringLiteral("line_lighgray_v"), {}, header);
                divider->setGeometry(x, 50, 1, 38);
            }
            makeLabel(header, QStringLiteral("top%1name").arg(i + 1), QRect(x, 65, 55, 23), captions.at(i), 14, kGrey,
                      Qt::AlignCenter);
        }
        addButton(TagMessages, QRect(90, 45, 55, 45));
        addButton(TagCoupons, QRect(145, 45, 55, 45));
    } else {
        makeLabel(header, QStringLiteral("grouptitletext"), QRect(100, 65, 155, 23), QStringLiteral("等级:"), 14,
                  kGrey);
    }

    auto* marker =
        new platform::StretchedImageView(QStringLiteral("tab_lightgray_h"), platform::EdgeInsets{1, 1, 0, 1}, header);
    marker->setObjectName(QStringLiteral("btnselected"));
    marker->setGeometry(0, kTabY, kTabWidth, 38);
    const QStringList tabs = {QStringLiteral("主题"), QStringLiteral("回复"), QStringLiteral("收藏"),
                              QStringLiteral("好友"), QStringLiteral("积分")};
    for (int i = 0; i < 5; ++i) {
        const int x = kTabWidth * i;
        makeLabel(header, QStringLiteral("btn%1name").arg(i + 1), QRect(x, kTabY, kTabWidth, 23), tabs.at(i), 14, kGrey,
                  Qt::AlignCenter);
        makeLabel(header, QStringLiteral("btn%1num").arg(i + 1), QRect(x, kTabY + 20, kTabWidth, 15),
                  QStringLiteral("0"), 13, kGrey, Qt::AlignCenter);
        addButton(TagThreads + i, QRect(x, kTabY, kTabWidth, 38));
    }

    m_header = header;
    // The rebuilt header keeps the tab chosen before.
    moveMarker(m_tabtype);

    // 3.
    threadtable()->setTableHeaderView(header);
    threadtable()->setBackgroundColor(kTableGrey);
    attachTable();
    threadtable()->reloadData();

    // 4.-5.
    m_info = QJsonObject();
    settleMember();
    sendHeaderRequest(HeaderRequest::First);
}

void MyVC::updateinfo() {
    m_info = QJsonObject();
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
    if (status < 1) {
        alert(msg);
        detachTable();
        return;
    }
    m_info = json::object(portal::plugin::activities(reply));
    if (status == 1) {
        fillHeader();
        const QString shown = pathText(m_info, QLatin1String("base.uid"));
        if (!shown.isNull())
            m_uid = shown;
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
    if (QLabel* name = headerLabel(QStringLiteral("myuser")))
        name->setText(kGuest);
    threadtable()->reloadData();
}

void MyVC::fillHeader() {
    // A value the reply lacks leaves its label as it was.
    const auto set = [this](const QString& label, const QString& text) {
        QLabel* target = headerLabel(label);
        if (target && !text.isNull())
            target->setText(text);
    };
    const auto field = [this](const char* path) { return pathText(m_info, QLatin1String(path)); };
    const auto formatted = [](const QString& format, const QString& value) {
        return value.isNull() ? QString() : format.arg(value);
    };
    // 1.
    set(QStringLiteral("myuser"), field("base.username"));
    set(QStringLiteral("userregdate"), formatted(QStringLiteral("注册于%1"), field("base.regdateymd")));
    placeNameLine(headerLabel(QStringLiteral("myuser")), headerLabel(QStringLiteral("userregdate")));
    // 2.
    if (platform::ImageView* avatar = avatarView()) {
        const QString uid = field("base.uid");
        if (!uid.isNull())
            avatar->setImageWithUrl(portal::endpoint::avatar(uid), QStringLiteral("icon_noavatar_dz.png"));
    }
    // 3.
    set(QStringLiteral("btn1num"), field("count.threads"));
    set(QStringLiteral("btn2num"), field("count.posts"));
    set(QStringLiteral("btn3num"), field("count.kFavnum"));
    set(QStringLiteral("btn4num"), field("count.friends"));
    set(QStringLiteral("btn5num"), field("base.credits"));
    // 4. "订单" has no reply field and keeps "0".
    set(QStringLiteral("top1num"), field("base.newpm"));
    set(QStringLiteral("top2num"), field("tuan.couponnum"));
    set(QStringLiteral("top4num"), field("tuan.money"));
    // 5.
    set(QStringLiteral("grouptitletext"), formatted(QStringLiteral("会员等级:%1"), field("base.grouptitle")));
}

void MyVC::attachTable() {
    threadtable()->setDataSource(this);
    threadtable()->setDelegate(this);
}

void MyVC::detachTable() {
    threadtable()->setDataSource(nullptr);
    threadtable()->setDelegate(nullptr);
    threadtable()->reloadData();
}

void MyVC::showFooter(bool shown) {
    // The footer keeps its place in the table only while it is shown.
    QWidget* footer = threadtable()->tableFooterView();
    if (!footer)
        return;
    for (QWidget* child : footer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(shown);
    footer->resize(footer->width(), shown ? kFooterHeight : 0);
}

void MyVC::moveMarker(int tabtype) {
    if (QWidget* marker = tabMarker()) {
        QRect frame = marker->geometry();
        frame.moveCenter(markerCentre(tabtype));
        marker->setGeometry(frame);
    }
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
    return tabtype == 0 || tabtype == 1;
}

void MyVC::getTablist(int tabtype) {
    settleMember();
    if (tabtype != m_tabtype) {
        m_list.clear();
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
    if (msg == kExpiredMsg) {
        Session::shared().loginEnded();
        ProgressHud::showError(kExpiredText);
        showLogin();
    } else {
        ProgressHud::showError(failures::textOr(msg, failures::kNoData));
    }
    if (QLabel* name = headerLabel(QStringLiteral("myuser")))
        name->setText(kGuest);
    detachTable();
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

void MyVC::mgUser() {
    auto* actions = new platform::AlertView(QStringLiteral("用户操作"), QString());
    actions->setObjectName(QStringLiteral("memberActionsAlert"));
    QPointer<MyVC> self(this);
    actions->addButton(QStringLiteral("取消"), platform::AlertView::Role::Cancel);
    actions->addButton(QStringLiteral("加为好友"), platform::AlertView::Role::Destructive, [self] {
        if (self)
            self->addFriend();
    });
    actions->addButton(QStringLiteral("发送消息"), platform::AlertView::Role::Plain, [self] {
        if (self)
            self->sendMessage();
    });
    actions->addButton(QStringLiteral("关注"), platform::AlertView::Role::Plain);
    actions->show();
}

void MyVC::addFriend() {
    // 1.
    const usercentre::StoredMember member = usercentre::storedMember();
    if (!member.hasUid()) {
        alert(usercentre::kLoginFirst);
        return;
    }
    // 2.
    portal::RequestForm form;
    form.addLoginParams(BaseAccount::getInstance());
    form.set(QStringLiteral("touid"), m_uid).set(QStringLiteral("tousername"), m_targetusername);
    plog::line(QStringLiteral("dict:%1").arg(plog::describe(form.fields())));
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("addfriend"));
    request.form = form.fields();
    request.write = true;
    QPointer<MyVC> self(this);
    portal::sendWithHud(
        request, this,
        [](const QJsonValue& reply) {
            // 3.
            plog::line(QStringLiteral("section JSON:%1").arg(plog::describe(reply)));
            if (portal::plugin::statusValue(reply) == 1)
                ProgressHud::showSuccess(QStringLiteral("添加好友请求成功"));
            else
                ProgressHud::showError(QStringLiteral("添加好友请求失败"));
        },
        [self](const portal::Failure& failure) {
            // 4.
            plog::line(QStringLiteral("section JSON:%1").arg(plog::describe(failure.json)));
            plog::line(QStringLiteral("section 2:%1").arg(failure.error.message));
            ProgressHud::dismiss();
            if (self)
                self->showerrors();
            else // over the window the user centre has left
                failures::showErrorBanner(nullptr, failures::ErrorBanner::UserCentre);
        });
}

void MyVC::sendMessage() {
    navigation::prepareToPush(this, navigation::BackItem::WithoutTint);
    auto* conversation = new MyMsgDetailVC;
    conversation->setPlid(QStringLiteral("0"));
    conversation->setTitle(QStringLiteral("给%1发送消息").arg(m_targetusername));
    conversation->setFrienduid(m_uid);
    navigation::push(this, conversation, navigation::BackItem::None);
}

QLabel* MyVC::headerLabel(const QString& name) const {
    return m_header ? m_header->findChild<QLabel*>(name) : nullptr;
}

platform::ImageView* MyVC::avatarView() const {
    return m_header ? m_header->findChild<platform::ImageView*>(QStringLiteral("avtar")) : nullptr;
}

QWidget* MyVC::tabMarker() const {
    return m_header ? m_header->findChild<QWidget*>(QStringLiteral("btnselected")) : nullptr;
}

QAbstractButton* MyVC::headerButton(int tag) const {
    return m_header ? m_header->findChild<QAbstractButton*>(QStringLiteral("headerButton%1").arg(tag)) : nullptr;
}

int MyVC::numberOfRows(TableView*, int) {
    return m_list.count();
}

platform::TableViewCell* MyVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    const UserCentreRow* row = m_list.at(indexPath.row);
    table->setSeparatorColor(Qt::transparent);
    if (m_tabtype == 3) {
        auto* cell = static_cast<MyFriendListCell*>(table->dequeueReusableCell(MyFriendListCell::kReuseIdentifier));
        if (!cell)
            cell = new MyFriendListCell;
        if (row) {
            cell->friendName()->setText(row->fusername);
            cell->timeymd()->setText(QStringLiteral("于%1加为好友").arg(row->dateline));
            cell->avatar()->setImageWithUrl(portal::endpoint::avatar(row->fuid), QStringLiteral("noavatar72.png"));
        }
        return cell;
    }
    auto* cell = static_cast<ThreadListCell*>(table->dequeueReusableCell(ThreadListCell::kReuseIdentifier));
    if (!cell)
        cell = new ThreadListCell;
    cell->fill(row ? row->thread : ThreadListItem(), indexPath.row, ThreadListCellStyle::userCentre());
    return cell;
}

qreal MyVC::heightForRow(TableView*, const IndexPath& indexPath) {
    if (m_tabtype == 3)
        return MyFriendListCell::kRowHeight;
    const UserCentreRow* row = m_list.at(indexPath.row);
    return row ? ThreadListCell::rowHeight(row->thread, ThreadListCellStyle::userCentre()) : 0;
}

void MyVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    const UserCentreRow* row = m_list.at(indexPath.row);
    if (!row)
        return;
    table->deselectRow(indexPath);
    if (m_tabtype == 3) {
        auto* page = new MyVC;
        page->setUid(row->fuid);
        page->setTargetusername(row->fusername);
        page->setTitle(QStringLiteral("好友%1的信息").arg(row->fusername));
        navigation::push(this, page, navigation::BackItem::WithTintBelow7);
        return;
    }
    navigation::push(this, navigation::threadReader(row->thread.id, row->thread.title),
                     navigation::BackItem::WithTintBelow7);
}
