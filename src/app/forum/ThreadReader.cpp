#include "app/forum/ThreadReader.h"

#include "app/forum/ReplyBar.h"
#include "app/forum/TextWorkers.h"
#include "app/forum/ThreadDetailCell.h"

#include <QAbstractButton>
#include <QResizeEvent>

#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/PagedList.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/TableView.h"

namespace json = platform::json;
using platform::ProgressHud;

namespace {

const QString kBadTid = QStringLiteral("参数错误");

// Posts one worker decodes and measures at a time.
constexpr qsizetype kPostsPerSlice = 25;

// The table is meant to be see-through onto the reader's page; it paints opaquely, so it gets the
// page's own colour instead.
const QColor kPageColour = Qt::white;

} // namespace

const ReaderTraits& ReaderTraits::of(ReaderVariant variant) {
    static const ReaderTraits forum{.variant = ReaderVariant::Forum,
                                    .sendsForm = true,
                                    .firstLoadTestsStatus = true,
                                    .badTidOnFirstLoad = kBadTid,
                                    .reloadFromPageOne = false,
                                    .headerLayout = ThreadHeader::Layout::Forum};
    static const ReaderTraits news{.variant = ReaderVariant::News,
                                   .sendsForm = false,
                                   .firstLoadTestsStatus = false,
                                   .badTidOnFirstLoad = QStringLiteral("参数错误00"),
                                   .reloadFromPageOne = true,
                                   .headerLayout = ThreadHeader::Layout::News};
    return variant == ReaderVariant::News ? news : forum;
}

ThreadReader::ThreadReader(ReaderVariant variant, QWidget* parent)
    : Screen(parent)
    , m_traits(ReaderTraits::of(variant))
    , m_preparing(this, textworkers::pool()) {
    // The fonts load on the workers while the first page is on its way.
    textworkers::warmUp(ReplyRows::textFont());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPageColour);
    setPalette(palette);

    m_table = new platform::TableView(platform::TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("threadtable"));
    m_replyBar = new ReplyBar(this);
    layoutViews();
    m_rows = std::make_unique<ReplyRows>(this);
}

ThreadReader::~ThreadReader() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ThreadReader::viewDidLoad() {
    Screen::viewDidLoad();
    m_refresh = new platform::PullToRefresh(m_table);
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refreshFromTop(); });
    initInputVC();
    m_table->setBackgroundColor(kPageColour);
    m_paging.restart();
    m_posts = QJsonArray();
    startLoad(Load::First);
}

void ThreadReader::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    // The system's action item, drawn as our own action icon.
    auto* action = platform::BarButtonItem::withImage(QStringLiteral("icon_action"), [this] { mgThread(); });
    action->setObjectName(QStringLiteral("threadMenuItem"));
    navigationItem().setRightItem(action);
}

void ThreadReader::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    layoutViews();
}

void ThreadReader::layoutViews() {
    const int barTop = qMax(0, height() - kReplyBarHeight);
    m_table->setGeometry(0, 0, width(), barTop);
    // The bar keeps its own height and rides above the keyboard.
    m_replyBar->placeInView();
}

QWidget* ThreadReader::replyBarArea() const {
    return m_replyBar;
}

void ThreadReader::initInputVC() {
    m_replyBar->build();
}

qint64 ThreadReader::pagecount() const {
    return json::integer(m_pageinfo.value(QLatin1String("pagecount")));
}

void ThreadReader::alert(const QString& message) {
    readeractions::alert(message);
}

void ThreadReader::openReplyMenu(const QString& pid, const QString& floorLessOne, int listIndex) {
    mgThreadByRID(pid, floorLessOne, listIndex);
}

void ThreadReader::updateTableRows() {
    m_paging.advance();
    getThreadList();
}

void ThreadReader::getThreadList() {
    startLoad(Load::NextPage);
}

void ThreadReader::getThreadinfo() {
    startLoad(Load::PageJump);
}

void ThreadReader::callBack() {
    reloadallinfo();
    unregisterForUpdates();
}

void ThreadReader::reloadallinfo() {
    if (m_traits.reloadFromPageOne) {
        m_table->setBackgroundColor(kPageColour);
        m_paging.restart();
    } else if (m_paging.page() < 1) {
        m_paging.restart();
    }
    platform::log::line(QStringLiteral("section count:%1").arg(m_posts.size()));
    startLoad(Load::Reload);
}

void ThreadReader::updateThreadinfo(int scrollMode) {
    startLoad(Load::AfterReply, scrollMode);
}

void ThreadReader::refreshFromTop() {
    m_paging.restart();
    startLoad(Load::Refresh);
}

void ThreadReader::registerForUpdates() {
    platform::NotificationCenter::defaultCenter().addObserver(this, kUpdateNotification,
                                                              [this](const QVariantMap&) { callBack(); });
}

void ThreadReader::unregisterForUpdates() {
    platform::NotificationCenter::defaultCenter().removeObserver(this, kUpdateNotification);
}

bool ThreadReader::isRegisteredForUpdates() const {
    return platform::NotificationCenter::defaultCenter().isObserving(const_cast<ThreadReader*>(this),
                                                                     kUpdateNotification);
}

bool ThreadReader::replacesList(Load load) {
    return load != Load::NextPage;
}

void ThreadReader::startLoad(Load load, int scrollMode) {
    if (json::integerOfText(m_tid) <= 0) {
        alert(load == Load::First || load == Load::Reload ? m_traits.badTidOnFirstLoad : kBadTid);
        if (load == Load::Refresh)
            failures::endRefresh(m_refresh);
        return;
    }

    portal::Query query;
    // Every load but "查看更多" replaces the list: a reply of an older load is dropped, so it cannot
    // overwrite a newer one.
    const ListPaging::Ticket ticket = replacesList(load) ? m_paging.replacing() : m_paging.adding();
    query.add(QStringLiteral("tid"), m_tid).add(QStringLiteral("page"), qint64(ticket.page));
    if (load == Load::NextPage)
        query.add(QStringLiteral("nextpage"), qint64(1));
    portal::RequestForm form;
    if (m_traits.sendsForm) {
        form.addClientParams();
        if (load == Load::First) {
            const BaseAccount account = BaseAccount::getInstance();
            form.set(QStringLiteral("uid"), account.user_id());
            form.set(QStringLiteral("token"), account.usertoken());
        }
    }
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("readpid"), query);
    request.form = form.fields();
    if (load == Load::AfterReply)
        platform::log::line(QStringLiteral("post url:%1").arg(request.path));

    // The newer load owns the HUD, but a pull still ends.
    const auto current = [this, load, ticket] {
        if (m_paging.isCurrent(ticket))
            return true;
        if (load == Load::Refresh)
            failures::endRefresh(m_refresh);
        return false;
    };
    portal::sendWithHud(
        request, this,
        [this, current, load, ticket, scrollMode](const QJsonValue& reply) {
            if (current())
                prepareReply(load, ticket, reply, scrollMode, current);
        },
        [this, current, load, ticket](const portal::Failure& failure) {
            if (current())
                applyFailure(load, ticket, failures::messageOrFallback(failure, failures::kNoData));
        });
}

void ThreadReader::prepareReply(Load load, const ListPaging::Ticket& ticket, const QJsonValue& reply, int scrollMode,
                                const std::function<bool()>& current) {
    // Only objects are posts: anything else in the list would make an empty row.
    QJsonArray activities;
    for (const QJsonValue& post : json::list(portal::plugin::activities(reply))) {
        if (post.isObject())
            activities.append(post);
    }
    const QJsonArray missing = m_rows->unprepared(activities, ThreadDetailCell::kTextWidth);
    if (missing.isEmpty()) {
        applyReply(load, ticket, reply, activities, scrollMode);
        return;
    }
    // Decoding and measuring a long page is the costly part: workers do it in slices side by side while the
    // main thread stays free, and the table then gets the whole page in one step, once the last slice is in.
    const QFont font = ReplyRows::textFont();
    for (qsizetype from = 0; from < missing.size(); from += kPostsPerSlice) {
        QJsonArray slice;
        for (qsizetype i = from; i < qMin(missing.size(), from + kPostsPerSlice); ++i)
            slice.append(missing.at(i));
        const bool last = from + kPostsPerSlice >= missing.size();
        m_preparing.submit([slice, font] { return ReplyRows::prepareAll(slice, font, ThreadDetailCell::kTextWidth); },
                           [this, last, load, ticket, reply, activities, scrollMode,
                            current](const QList<QPair<QString, PreparedReply>>& made) {
                               m_rows->remember(made);
                               if (last && current())
                                   applyReply(load, ticket, reply, activities, scrollMode);
                           });
    }
}

void ThreadReader::applyReply(Load load, const ListPaging::Ticket& ticket, const QJsonValue& reply,
                              const QJsonArray& activities, int scrollMode) {
    const QJsonObject pageObject = json::object(json::member(reply, QLatin1String("page")));

    switch (load) {
    case Load::First:
    case Load::Reload: {
        if (load == Load::First && m_traits.firstLoadTestsStatus && portal::plugin::statusValue(reply) < 1) {
            setPosts(activities); // the table has no rows to show them with yet
            const QString msg = portal::plugin::msg(reply);
            ProgressHud::showError(failures::textOr(msg, failures::kNoData));
            return;
        }
        // Without a first post there is no header to build: what is shown stays.
        if (activities.isEmpty()) {
            ProgressHud::showError(failures::kNoData);
            return;
        }
        const QJsonObject first = json::object(activities.at(0));
        m_pageinfo = pageObject;
        m_postcont = ThreadHeader::decodeBase64Only(first.value(QLatin1String("message")));
        m_postpid = json::text(first.value(QLatin1String("id")));
        showHeader(first, m_traits.headerLayout);
        setPosts(activities);
        return;
    }
    case Load::AfterReply: {
        if (activities.isEmpty()) {
            ProgressHud::showError(failures::kNoData);
            return;
        }
        showHeader(json::object(activities.at(0)), ThreadHeader::Layout::Rebuilt);
        setPosts(activities);
        // The last row ends at the bottom of the table.
        if (const int rows = m_table->numberOfRows(0); scrollMode == 0 && rows > 0)
            m_table->scrollToRow({0, rows - 1}, platform::TableView::ScrollPosition::Bottom, false);
        return;
    }
    case Load::NextPage:
        // Past the last page: the rows stay, the warning says so, and the next tap asks again.
        if (activities.isEmpty()) {
            applyFailure(load, ticket, QString());
            return;
        }
        m_pageinfo = pageObject;
        ProgressHud::dismiss();
        if (ticket.page > 1) {
            appendPosts(activities);
        } else {
            setPosts(activities);
        }
        return;
    case Load::PageJump:
        if (activities.isEmpty()) {
            applyFailure(load, ticket, QString());
            return;
        }
        ProgressHud::dismiss();
        m_pageinfo = pageObject;
        setPosts(activities);
        return;
    case Load::Refresh:
        failures::endRefresh(m_refresh);
        if (activities.isEmpty()) {
            failures::showRefreshFailure();
            return;
        }
        m_pageinfo = pageObject;
        ProgressHud::dismiss();
        setPosts(activities);
        return;
    }
}

void ThreadReader::setPosts(const QJsonArray& posts) {
    m_posts = posts;
    m_table->reloadData();
}

void ThreadReader::appendPosts(const QJsonArray& more) {
    // In place: a copy of a long thread's list for every page would make later pages slower.
    for (const QJsonValue& post : more)
        m_posts.append(post);
    // Appended rows join the table without the rows on screen being built again.
    if (m_table->dataSource() == m_rows.get())
        m_table->appendRows(0);
    else
        m_table->reloadData();
}

void ThreadReader::applyFailure(Load load, const ListPaging::Ticket& ticket, const QString& message) {
    switch (load) {
    case Load::First:
    case Load::Reload:
    case Load::AfterReply:
        ProgressHud::showError(message);
        return;
    case Load::NextPage:
        failures::showLoadMoreWarning(this);
        m_paging.askAgain(ticket);
        return;
    case Load::PageJump:
        ProgressHud::dismiss();
        platform::NotificationBanner::show(
            this, QStringLiteral("友情提示"),
            QStringLiteral("无法获取贴子内容!可能已到最后一页或网络无法连接,请关闭或重试"),
            platform::NotificationBanner::Type::Warning, 8.0);
        return;
    case Load::Refresh:
        failures::showRefreshFailure();
        failures::endRefresh(m_refresh);
        return;
    }
}

void ThreadReader::showHeader(const QJsonObject& first, ThreadHeader::Layout layout) {
    ThreadHeader::Actions actions;
    if (layout != ThreadHeader::Layout::Rebuilt) {
        actions.author = [this] { readeractions::gotoUserhome(this, 0); };
        actions.pictures = [this] { readeractions::gotoPhotoByData(this, 0); };
    }
    ThreadHeader* header = ThreadHeader::build(first, layout, std::move(actions));
    m_table->setTableFooterView(makeFooter());
    m_table->setTableHeaderView(header);
    m_header = header;
    ProgressHud::dismiss();
    m_table->setDataSource(m_rows.get());
    m_table->setDelegate(m_rows.get());
}

QWidget* ThreadReader::makeFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("readerFooter"));
    if (pagecount() < 2) {
        footer->resize(ThreadHeader::kWidth, 40);
        return footer;
    }
    footer->resize(ThreadHeader::kWidth, 100);
    auto* more = new LoadMoreButton(footer);
    more->setGeometry(0, 0, ThreadHeader::kWidth, 60);
    QObject::connect(more, &QAbstractButton::clicked, this, [this] { updateTableRows(); });
    return footer;
}
