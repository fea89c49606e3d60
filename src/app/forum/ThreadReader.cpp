/*
 * Loads one thread through the portal's "readpid" function and shows it as a table: the first post
 * becomes the table header and the loaded posts are handed to the reply rows. Every kind of load
 * goes through startLoad, which checks the thread id, takes a paging ticket, sends the request
 * under a HUD and passes a current answer to applyReply or a failure to applyFailure, each
 * switching on the Load. The paging state, the stored page count and the rows are shared by all
 * loads. viewDidLoad must run before any load, since it builds the pull control and the reply bar,
 * empties the rows and starts the first load.
 */
#include "app/forum/ThreadReader.h"

#include "app/forum/ReplyBar.h"
#include "app/forum/ThreadDetailCell.h"

#include <QAbstractButton>
#include <QResizeEvent>
#include <limits>

#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/PagedList.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "core/sysconfig.h"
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

// The bad-thread-id alert for every load but the news variant's first load and reload, and the
// text the forum variant uses for those too.
const QString kBadTid = QStringLiteral("参数错误");

// The table is meant to be see-through onto the reader's page; it paints opaquely, so it gets the
// page's own colour instead.
const QColor kPageColour = Qt::white;

} // namespace

// Each variant's traits are a function-local static built once; any variant other than News gets
// the forum traits, so the returned reference stays valid for the reader's lifetime.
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
    , m_traits(ReaderTraits::of(variant)) {
    // The screen paints its own window colour, so the strip left around the table and the reply
    // bar matches the table's background.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPageColour);
    setPalette(palette);

    m_table = new platform::TableView(platform::TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("threadtable"));
    m_replyBar = new ReplyBar(this);
    layoutViews();
    // The rows exist before any load, but the table only gets them as data source and delegate in
    // showHeader, once a first header has been built.
    m_rows = std::make_unique<ReplyRows>(this);
    m_rows->setTable(m_table);
    // The clamp keeps the page in 1..INT_MAX: before any load the count is 0, so page 1 is asked
    // for; a count of 7 asks for page 7. Scroll mode 0 then ends on the last row.
    connect(m_replyBar, &ReplyBar::replyPosted, this, [this] {
        // The last page holds the new reply; a thread always has a first page.
        setPage(int(qBound(qint64(1), pagecount(), qint64(std::numeric_limits<int>::max()))));
        updateThreadinfo(0);
    });
}

ThreadReader::~ThreadReader() {
    // Dropping every observation of this reader means a later "updateinfo" post cannot call
    // callBack on a destroyed object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The table outlives the rows by a moment: it asks them nothing more.
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

void ThreadReader::viewDidLoad() {
    Screen::viewDidLoad();
    // The pull control is created on the table before the first load, so a Refresh load always has
    // a control to end.
    m_refresh = new platform::PullToRefresh(m_table);
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refreshFromTop(); });
    initInputVC();
    m_table->setBackgroundColor(kPageColour);
    // The paging restarts and the rows are emptied before the first load, so its ticket is the
    // current one and nothing stale shows.
    m_paging.restart();
    m_rows->setPosts({});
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
    // The bar's top is clamped at 0 so a view shorter than the bar gives the table zero height,
    // not a negative one; at 600 high the table is 560 high.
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

void ThreadReader::alert(const QString& message) {
    readeractions::alert(message);
}

void ThreadReader::openReplyMenu(const QString& pid, const QString& floorLessOne, int listIndex) {
    mgThreadByRID(pid, floorLessOne, listIndex);
}

void ThreadReader::updateTableRows() {
    // The page moves on first, so the NextPage load asks for the page after the one last shown.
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
    // Reload first, then unregister: one "updateinfo" post causes one reload per registration made
    // by a menu.
    reloadallinfo();
    unregisterForUpdates();
}

void ThreadReader::reloadallinfo() {
    // The news variant always goes back to page 1; the forum variant keeps its page and only
    // restarts when the page has dropped below 1.
    if (m_traits.reloadFromPageOne) {
        m_table->setBackgroundColor(kPageColour);
        m_paging.restart();
    } else if (m_paging.page() < 1) {
        m_paging.restart();
    }
    platform::log::line(QStringLiteral("section count:%1").arg(posts().size()));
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
    // Only "查看更多" adds to the list; every other load takes a replacing ticket.
    return load != Load::NextPage;
}

void ThreadReader::startLoad(Load load, int scrollMode) {
    // A thread id whose number is zero or less is refused before any request; a pull still ends so
    // its spinner does not stay up.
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
    // The page comes from the ticket, so the request and the later currency check agree on which
    // page was asked for.
    query.add(QStringLiteral("tid"), m_tid).add(QStringLiteral("page"), qint64(ticket.page));
    if (load == Load::NextPage)
        query.add(QStringLiteral("nextpage"), qint64(1));
    portal::RequestForm form;
    // Only the forum variant sends a form; the login's uid and token go only with the first load.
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
    // Both callbacks run only for the current ticket; the ticket is handed on so a failed NextPage
    // can give its page back.
    portal::sendWithHud(
        request, this,
        [this, current, load, ticket, scrollMode](const QJsonValue& reply) {
            // Read and shown here and now: the rows on screen are laid out before anything else is done.
            if (current())
                applyReply(load, ticket, ThreadPage::fromJson(reply, Post::Texts::Later), scrollMode);
        },
        [this, current, load, ticket](const portal::Failure& failure) {
            if (current())
                applyFailure(load, ticket, failures::messageOrFallback(failure, failures::kNoData));
        });
}

void ThreadReader::setPageinfo(const ThreadPage& page) {
    // Only the loads that call this change the page count; an AfterReply load leaves the previous
    // count and text in place.
    m_pagecount = page.pagecount;
    m_pagecountText = page.pagecountText;
}

void ThreadReader::applyReply(Load load, const ListPaging::Ticket& ticket, ThreadPage page, int scrollMode) {
    switch (load) {
    case Load::First:
    case Load::Reload: {
        // A forum first load with a status below 1 stores the posts but builds no header, so the
        // table still has no data source and shows nothing.
        if (load == Load::First && m_traits.firstLoadTestsStatus && page.status < 1) {
            m_rows->setPosts(std::move(page.posts)); // the table has no rows to show them with yet
            ProgressHud::showError(failures::textOr(page.msg, failures::kNoData));
            return;
        }
        // Without a first post there is no header to build: what is shown stays.
        if (page.posts.isEmpty()) {
            ProgressHud::showError(failures::kNoData);
            return;
        }
        const Post& first = page.posts.constFirst();
        setPageinfo(page);
        // The first post's decoded text and id are kept for the thread menu's edit composer and
        // for the favourite and moderation requests.
        m_postcont = sysconfig::decodeBase64Text(first.message);
        m_postpid = first.id;
        showHeader(first, m_traits.headerLayout);
        m_rows->setPosts(std::move(page.posts));
        return;
    }
    case Load::AfterReply: {
        if (page.posts.isEmpty()) {
            ProgressHud::showError(failures::kNoData);
            return;
        }
        // The rebuilt header has no author or picture actions, and the page info is not updated by
        // this load.
        showHeader(page.posts.constFirst(), ThreadHeader::Layout::Rebuilt);
        m_rows->setPosts(std::move(page.posts));
        // The last row ends at the bottom of the table.
        if (const int rows = m_table->numberOfRows(0); scrollMode == 0 && rows > 0) {
            // The last rows are measured, then the table scrolls without animation so the last
            // row's bottom meets the table's bottom.
            m_rows->measureLastRows();
            m_table->scrollToRow({0, rows - 1}, platform::TableView::ScrollPosition::Bottom, false);
        }
        return;
    }
    case Load::NextPage:
        // Past the last page: the rows stay, the warning says so, and the next tap asks again.
        if (page.posts.isEmpty()) {
            applyFailure(load, ticket, QString());
            return;
        }
        setPageinfo(page);
        ProgressHud::dismiss();
        // A ticket for page 2 or later appends; a ticket for page 1 replaces the list with that
        // page.
        if (ticket.page > 1)
            m_rows->appendPosts(std::move(page.posts));
        else
            m_rows->setPosts(std::move(page.posts));
        return;
    case Load::PageJump:
        if (page.posts.isEmpty()) {
            applyFailure(load, ticket, QString());
            return;
        }
        ProgressHud::dismiss();
        setPageinfo(page);
        m_rows->setPosts(std::move(page.posts));
        // Another page, or the same one again: it shows from its top.
        m_table->setContentOffset(m_table->minimumContentOffset());
        return;
    case Load::Refresh:
        // The pull ends first, whatever the answer holds.
        failures::endRefresh(m_refresh);
        if (page.posts.isEmpty()) {
            failures::showRefreshFailure();
            return;
        }
        setPageinfo(page);
        ProgressHud::dismiss();
        m_rows->setPosts(std::move(page.posts));
        return;
    }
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
        // The ticket's page is given back, so the next "查看更多" tap asks for the same page again.
        m_paging.askAgain(ticket);
        return;
    case Load::PageJump:
        ProgressHud::dismiss();
        // The warning banner stays for 8 seconds.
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

void ThreadReader::showHeader(const Post& first, ThreadHeader::Layout layout) {
    ThreadHeader::Actions actions;
    // Only the forum and news layouts get author and picture actions; the rebuilt layout after a
    // reply gets none.
    if (layout != ThreadHeader::Layout::Rebuilt) {
        // Element 0 of the list as it is at the tap (a page jump puts another page's there).
        actions.author = [this] {
            if (const Post* post = m_rows->postAt(0))
                readeractions::gotoUserhome(this, *post);
        };
        actions.pictures = [this] {
            if (const Post* post = m_rows->postAt(0))
                readeractions::gotoPhotoByData(this, *post, 0);
        };
    }
    ThreadHeader* header = ThreadHeader::build(first, layout, std::move(actions));
    // A new footer is built with every header, so the load-more button follows the page count
    // stored just before.
    m_table->setTableFooterView(makeFooter());
    m_table->setTableHeaderView(header);
    m_header = header;
    ProgressHud::dismiss();
    // Attaching the rows here, after the header, is what first lets the table ask them for rows.
    m_table->setDataSource(m_rows.get());
    m_table->setDelegate(m_rows.get());
}

QWidget* ThreadReader::makeFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("readerFooter"));
    // With a page count below 2 the footer is a blank 40-high spacer; with 3 pages it is 100 high
    // with a 60-high load-more button.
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
