/*
 * Drives a paged list screen: ScreenTable keeps a table the size of its screen, LoadMoreButton
 * paints the footer, and PagedListCore runs the loads. Each load asks the screen's builder for a
 * request, takes a ListPaging ticket (adding for further pages, replacing otherwise) and sends
 * through sendWithHud with the core as context. The reply or failure comes back through
 * stillCurrent, which drops tickets a newer load has overtaken; accepted replies then pass the
 * screen's refusal checks and the subclass's decode() into takeRows(). Every path ends in
 * finish(), which counts m_underWay down and emits loadEnded.
 */
#include "common/PagedList.h"

#include <QEvent>
#include <QPainter>

#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "core/Session.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Screen.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"
#include "platform/views/Images.h"
#include "platform/views/PullToRefresh.h"

using platform::ProgressHud;
using platform::TableView;

ScreenTable::ScreenTable(platform::Screen* screen, const QString& objectName, const QColor& background)
    : m_screen(screen) {
    if (background.isValid()) {
        screen->setAutoFillBackground(true);
        QPalette palette = screen->palette();
        palette.setColor(QPalette::Window, background);
        screen->setPalette(palette);
    }
    m_table = new TableView(TableView::Style::Plain, screen);
    m_table->setObjectName(objectName);
    // The table paints opaquely; in the screen's colour nothing unpainted shows round the cards' corners.
    if (background.isValid())
        m_table->setBackgroundColor(background);
    // Sized once now; the event filter installed next keeps it the screen's size on each resize.
    m_table->setGeometry(screen->rect());
    screen->installEventFilter(this);
}

ScreenTable::~ScreenTable() = default;

void ScreenTable::attach(platform::TableViewDataSource* dataSource, platform::TableViewDelegate* delegate) {
    if (!m_table)
        return;
    m_table->setDataSource(dataSource);
    m_table->setDelegate(delegate);
}

bool ScreenTable::eventFilter(QObject* watched, QEvent* event) {
    // m_table is a QPointer, so a table already gone is skipped instead of being touched.
    if (watched == m_screen && event->type() == QEvent::Resize && m_table)
        m_table->setGeometry(m_screen->rect());
    // The event is passed on, never eaten, so the screen still handles its own resize.
    return QObject::eventFilter(watched, event);
}

LoadMoreButton::LoadMoreButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_background(platform::imageNamed(QStringLiteral("table_detailcellbg_w.png"))) {
    setObjectName(QStringLiteral("loadMoreButton"));
    setText(QStringLiteral("查看更多"));
    setCursor(Qt::PointingHandCursor);
}

void LoadMoreButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without the cell image the button still paints a plain white background behind its text.
    if (m_background.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        platform::drawStretched(painter, rect(), m_background, {4, 0, 4, 0});
    // Darker grey while pressed, as the only feedback of a tap.
    painter.setPen(isDown() ? QColor(Qt::darkGray) : QColor(Qt::gray));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PagedListCore::PagedListCore(platform::Screen* screen, const Options& options)
    : m_screen(screen)
    , m_options(options)
    , m_screenTable(screen, options.tableName, options.background) {
    // A login that ends empties the list through clear(), with its loads under way dropped.
    if (options.endsWithLogin) {
        platform::NotificationCenter::defaultCenter().addObserver(this, Session::kLoginEndedNotification,
                                                                  [this](const QVariantMap&) { clear(); });
    }
    TableView* table = m_screenTable.table();
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    table->setSeparatorColor(Qt::transparent);
    // Otherwise the footer is built by takeRows() once a load has filled the list.
    if (options.pages && options.footerFirst)
        buildFooter();
    // Without the pull control m_refresh stays null, which endRefresh() ignores.
    if (!options.pullToRefresh)
        return;
    m_refresh = new platform::PullToRefresh(table);
    m_refresh->setObjectName(QStringLiteral("refreshControl"));
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refresh(); });
}

PagedListCore::~PagedListCore() = default;

void PagedListCore::loadFirst() {
    m_paging.restart();
    load(Load::First);
}

void PagedListCore::reload() {
    m_paging.restart();
    load(Load::Reload);
}

void PagedListCore::loadMore() {
    // Without a first page (its load failed) the page after it would leave the list's head out.
    if (!m_firstPageIn) {
        reload();
        return;
    }
    // If nothing is sent the page goes back: page 3 advanced to 4, no request, page 3 again.
    m_paging.advance();
    // A page that was not asked for is still the next one.
    if (!load(Load::More))
        m_paging.setPage(m_paging.page() - 1);
}

void PagedListCore::loadPage() {
    // Page 1 replaces the rows as a reload; any later page is added below them.
    load(m_paging.page() > 1 ? Load::More : Load::Reload);
}

void PagedListCore::refresh() {
    m_paging.restart();
    load(Load::Refresh);
}

void PagedListCore::clear() {
    m_paging.restart();
    // The new replacing ticket is taken and dropped, so that tickets of loads under way no longer
    // pass stillCurrent().
    m_paging.replacing();
    m_firstPageIn = false;
    // A dropped load leaves the HUD to a newer one; there may be none. Dismissed as the list's screen,
    // so that a spinner another screen asked for stays.
    if (isLoading()) {
        ProgressHud::Asking asking(ProgressHud::askerOf(m_screen));
        ProgressHud::dismiss();
    }
    clearRows();
    if (TableView* shown = table())
        shown->reloadData();
}

bool PagedListCore::load(Load kind) {
    // A list with no builder set sends nothing, like a builder that returns no request.
    const std::optional<portal::Request> request = m_request ? m_request(kind, m_paging.page()) : std::nullopt;
    if (!request) {
        // Nothing goes out; a pull comes to rest, so the list can be pulled again.
        if (kind == Load::Refresh)
            failures::endRefresh(m_refresh);
        Q_EMIT loadEnded(kind);
        return false;
    }
    const Ticket ticket{kind, kind == Load::More ? m_paging.adding() : m_paging.replacing()};
    // Only loads that replace the rows empty them early; a further page keeps the rows above it.
    if (m_options.emptiesWhileLoading && kind != Load::More) {
        clearRows();
        table()->reloadData();
    }
    // Counted before sending; finish() counts it down on every outcome.
    ++m_underWay;
    // With the core as context, a read is aborted and its continuations never run once the core is
    // gone.
    portal::sendWithHud(
        *request, this, [this, ticket](const QJsonValue& reply) { replied(ticket, reply); },
        [this, ticket](const portal::Failure& failure) { failed(ticket, failure); });
    return true;
}

bool PagedListCore::stillCurrent(const Ticket& ticket) {
    if (m_paging.isCurrent(ticket.paging))
        return true;
    // A newer load owns the list and the HUD; a pull still comes to rest.
    if (ticket.load == Load::Refresh)
        failures::endRefresh(m_refresh);
    // A dropped load still ends: the counter goes down and loadEnded is emitted.
    finish(ticket.load);
    return false;
}

void PagedListCore::replied(const Ticket& ticket, const QJsonValue& reply) {
    if (!stillCurrent(ticket))
        return;
    // The screen's own refusal display is tried first, then the plain alert's refusal, and only
    // then decoding.
    if (m_refusalShown && m_refusalShown(ticket.load, reply)) {
        if (ticket.load == Load::More)
            m_paging.askAgain(ticket.paging);
        if (ticket.load == Load::Refresh)
            failures::endRefresh(m_refresh);
        finish(ticket.load);
        return;
    }
    if (m_refusal) {
        if (const std::optional<QString> message = m_refusal(ticket.load, reply)) {
            refused(ticket, *message);
            return;
        }
    }
    decode(ticket, reply);
}

void PagedListCore::takeRows(const Ticket& ticket, bool empty, const std::function<void(bool append)>& put) {
    // An empty further page keeps the rows; an empty replacing reply still empties the list and
    // counts as a first page in.
    if (ticket.load == Load::More && empty) {
        pageBroughtNothing(ticket);
        finish(ticket.load);
        return;
    }
    put(ticket.load == Load::More);
    m_firstPageIn = true;
    // Any reply that fills the list leaves a working list: attached, with its footer.
    attach();
    if (m_options.pages)
        buildFooter();
    if (ticket.load == Load::Refresh)
        failures::endRefresh(m_refresh);
    ProgressHud::dismiss();
    table()->reloadData();
    // The screen's hook runs before finish(), so loadEnded follows it.
    if (m_loaded)
        m_loaded(ticket.load);
    finish(ticket.load);
}

void PagedListCore::failed(const Ticket& ticket, const portal::Failure& failure) {
    if (!stillCurrent(ticket))
        return;
    switch (ticket.load) {
    case Load::First:
        // Only a failed first load is logged, with the error and the reply.
        platform::log::line(QStringLiteral("return error: ") + failure.error.message);
        platform::log::line(QStringLiteral("return json: ") + platform::log::describe(failure.json));
        ProgressHud::dismiss();
        showFirstLoadFailure();
        attach();
        break;
    case Load::Reload:
        if (m_options.reloadFailsLikeFirstLoad) {
            ProgressHud::dismiss();
            showFirstLoadFailure();
        } else {
            failures::showLoadMoreWarning(m_screen);
        }
        attach();
        break;
    case Load::More:
        // The rows stay, and the next "查看更多" asks for the same page.
        pageBroughtNothing(ticket);
        break;
    case Load::Refresh:
        // A failed pull shows the HUD's error text and brings the pull to rest; the rows stay.
        failures::showRefreshFailure();
        failures::endRefresh(m_refresh);
        break;
    }
    finish(ticket.load);
}

void PagedListCore::refused(const Ticket& ticket, const QString& message) {
    // Every refusal shows its message in the plain alert, with kNoData when the message is blank.
    ProgressHud::dismiss();
    failures::showAlert(message);
    switch (ticket.load) {
    case Load::More:
        pageBroughtNothing(ticket);
        break;
    case Load::Refresh:
        failures::endRefresh(m_refresh);
        break;
    case Load::First:
    case Load::Reload:
        attach();
        break;
    }
    finish(ticket.load);
}

void PagedListCore::pageBroughtNothing(const Ticket& ticket) {
    failures::showLoadMoreWarning(m_screen);
    m_paging.askAgain(ticket.paging);
}

void PagedListCore::showFirstLoadFailure() {
    if (!m_options.firstLoadBanner) {
        ProgressHud::showError(failures::kNoData);
        return;
    }
    std::function<void()> onTap;
    if (m_options.bannerTapReloads) {
        // The QPointer makes a tap after the core is gone do nothing.
        onTap = [self = QPointer<PagedListCore>(this)] {
            if (self)
                self->reload();
        };
    }
    failures::showErrorBanner(m_screen, *m_options.firstLoadBanner, std::move(onTap));
}

void PagedListCore::buildFooter() {
    // Built only once, whether early (footerFirst) or after the first fill.
    if (m_footerBuilt)
        return;
    m_footerBuilt = true;
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("loadMoreFooter"));
    // Fixed sizes: a 100-high footer with a 60-high button 8 below its top.
    footer->resize(320, 100);
    auto* more = new LoadMoreButton(footer);
    more->setGeometry(0, 8, 320, 60);
    connect(more, &QAbstractButton::clicked, this, &PagedListCore::loadMore);
    table()->setTableFooterView(footer);
}

void PagedListCore::attach() {
    m_screenTable.attach(this, this);
}

void PagedListCore::detach() {
    m_screenTable.attach(nullptr, nullptr);
}

void PagedListCore::finish(Load load) {
    // Never below zero, however many ends arrive.
    m_underWay = qMax(0, m_underWay - 1);
    Q_EMIT loadEnded(load);
}
