#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "common/FailureDisplay.h"
#include "core/ListPaging.h"
#include "core/Request.h"
#include "platform/views/TableView.h"

namespace platform {
class PullToRefresh;
class Screen;
} // namespace platform

// A table that fills its screen, painted in the screen's background colour. It goes before the screen
// does: declared as the screen's last member, it detaches and deletes the table first, so the table
// never asks a screen that is half gone.
class ScreenTable : public QObject {
    Q_OBJECT
public:
    // An invalid background keeps the table's own colours and the screen's palette.
    ScreenTable(platform::Screen* screen, const QString& objectName, const QColor& background = {});
    ~ScreenTable() override;

    platform::TableView* table() const { return m_table; }
    // The screen becomes the table's data source and delegate (and so can be pulled).
    void attach(platform::TableViewDataSource* dataSource, platform::TableViewDelegate* delegate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<platform::Screen> m_screen;
    QPointer<platform::TableView> m_table;
};

// "查看更多": grey title on the stretched cell background.
class LoadMoreButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LoadMoreButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
};

// The engine of a paged list screen: the table and its "查看更多" footer, the orange pull-to-refresh,
// page numbers, and the first load, reloads, further pages and refreshes with their generations, their
// HUD and their failure displays. A screen gives only its request, its rows and its texts:
//
//   PagedList<Item> m_list{this, {.tableName = "newsTable", .background = grey, .firstLoadBanner = ...}};
//   m_list.setRequest([this](Load load, int page) -> std::optional<portal::Request> { ... });
//   m_list.setRows([](Load, const QJsonValue& reply) { return Item::listFromJson(...); });
//   viewDidLoad(): m_list.loadFirst();   a new filter: m_list.reload();   "查看更多" and the pull: by itself
//
// setRowsLater() decodes off the main thread, setRefusal() reads a refusal in an accepted reply,
// setOnLoaded() adds what the screen does once rows are in. The screen derives from TableViewDataSource
// and TableViewDelegate and reads m_list.rows() / at(); the core attaches it to the table once the first
// load has ended, whatever its outcome, so a list whose first load failed can still be pulled. Declare
// the list as the screen's last member.
class PagedListCore : public QObject {
    Q_OBJECT
public:
    enum class Load {
        First,   // the view loaded
        Reload,  // page 1 again in place of the rows: a new sort or filter, a reload asked for
        More,    // a further page, added below the rows
        Refresh, // the pull-to-refresh: page 1 again
    };
    Q_ENUM(Load)

    struct Options {
        QString tableName = {};
        // The screen's and the table's colour; invalid keeps both as they are.
        QColor background = {};
        // "查看更多" under the rows once a load filled the list, and further pages.
        bool pages = true;
        // "查看更多" stands under the table from the start, so a list whose first load failed can be asked
        // again from there; a tap before the first page came asks for that page again.
        bool footerFirst = false;
        // The orange pull-to-refresh; a list without it cannot be pulled.
        bool pullToRefresh = true;
        // A failed first load shows this banner; without one, the HUD's "无法获取数据,请检查网络或重试".
        std::optional<failures::ErrorBanner> firstLoadBanner = std::nullopt;
        // A tap on that banner loads the list again.
        bool bannerTapReloads = false;
        // A failed reload is shown as a failed first load; else as a failed further page.
        bool reloadFailsLikeFirstLoad = true;
        // The rows go as soon as a load that replaces them starts; else they stay until its reply.
        bool emptiesWhileLoading = false;
        // The rows are the logged-in member's own: they go when the login ends (clear()).
        bool endsWithLogin = false;
    };

    // Runs as each load starts, with the page it asks for; it may do what the screen does at that moment.
    // No request (after the screen's own alert) sends nothing.
    using RequestBuilder = std::function<std::optional<portal::Request>(Load load, int page)>;
    // The server's refusal of a reply, with its message (shown in the plain alert); none when accepted.
    using Refusal = std::function<std::optional<QString>(Load load, const QJsonValue& reply)>;
    // Runs once a reply's rows are in the table.
    using Loaded = std::function<void(Load load)>;
    // A screen that shows a refusal its own way: true when the reply was one and the screen has shown it.
    // The core then only ends the load (a further page is asked for again); rows and table stay as they are.
    using RefusalShown = std::function<bool(Load load, const QJsonValue& reply)>;

    ~PagedListCore() override;

    void setRequest(RequestBuilder build) { m_request = std::move(build); }
    void setRefusal(Refusal refusal) { m_refusal = std::move(refusal); }
    void setOnLoaded(Loaded loaded) { m_loaded = std::move(loaded); }
    void setRefusalShown(RefusalShown shown) { m_refusalShown = std::move(shown); }

    platform::TableView* table() const { return m_screenTable.table(); }
    platform::PullToRefresh* refreshControl() const { return m_refresh; }
    // The page the next load asks for.
    int page() const { return m_paging.page(); }
    // A load was sent and has not ended yet.
    bool isLoading() const { return m_underWay > 0; }

    void loadFirst();
    void reload();
    // "查看更多": the page after the current one; the first page again while none has come.
    void loadMore();
    // The current page again: page 1 replaces the rows, a later one is added below them.
    void loadPage();
    // What a pull does; the control ends with every outcome.
    void refresh();
    // No rows until the list is loaded again: the loads under way are dropped and the rows go at once
    // (a list whose next rows are not asked for, such as a tab that has none).
    void clear();
    // What a failed first load shows.
    void showFirstLoadFailure();

Q_SIGNALS:
    // Every load ends once: its rows in the table, its failure shown, dropped for a newer load, or not sent.
    void loadEnded(PagedListCore::Load load);

protected:
    struct Ticket {
        Load load = Load::First;
        ListPaging::Ticket paging;
    };

    PagedListCore(platform::Screen* screen, platform::TableViewDataSource* dataSource,
                  platform::TableViewDelegate* delegate, const Options& options);

    virtual void clearRows() = 0;
    // Turns a reply into rows, now or later, and hands them to takeRows().
    virtual void decode(const Ticket& ticket, const QJsonValue& reply) = 0;
    // Whether the ticket's load still owns the list; a dropped load ends here.
    bool stillCurrent(const Ticket& ticket);
    // The rows of a current reply; `put` replaces the rows, or (`append`) adds them below.
    void takeRows(const Ticket& ticket, bool empty, const std::function<void(bool append)>& put);

private:
    // False when the screen sent nothing.
    bool load(Load load);
    void replied(const Ticket& ticket, const QJsonValue& reply);
    void failed(const Ticket& ticket, const portal::Failure& failure);
    void refused(const Ticket& ticket, const QString& message);
    // A further page that failed or brought nothing: the rows stay, the warning says so, and the next
    // "查看更多" asks for that page again.
    void pageBroughtNothing(const Ticket& ticket);
    void attach();
    void buildFooter();
    void finish(Load load);

    QPointer<platform::Screen> m_screen;
    platform::TableViewDataSource* m_dataSource = nullptr;
    platform::TableViewDelegate* m_delegate = nullptr;
    Options m_options;
    ScreenTable m_screenTable;
    platform::PullToRefresh* m_refresh = nullptr;
    bool m_footerBuilt = false;
    // A first page filled the list since it was last emptied: "查看更多" asks for the page after it.
    bool m_firstPageIn = false;
    ListPaging m_paging;
    int m_underWay = 0;
    RequestBuilder m_request;
    Refusal m_refusal;
    Loaded m_loaded;
    RefusalShown m_refusalShown;
};

// The core with the screen's rows.
template <typename Row> class PagedList : public PagedListCore {
public:
    using Rows = QList<Row>;
    using Deliver = std::function<void(const Rows& rows)>;
    using RowsFromReply = std::function<Rows(Load load, const QJsonValue& reply)>;
    // For rows decoded away from the main thread: `deliver` runs on it later, in reply order.
    using RowsFromReplyLater = std::function<void(Load load, const QJsonValue& reply, Deliver deliver)>;

    // `screen` is the data source and the delegate of the table.
    template <typename ScreenType>
    PagedList(ScreenType* screen, const Options& options)
        : PagedListCore(screen, screen, screen, options) {}

    void setRows(RowsFromReply rows) {
        m_decode = [rows = std::move(rows)](Load load, const QJsonValue& reply, const Deliver& deliver) {
            deliver(rows(load, reply));
        };
    }
    void setRowsLater(RowsFromReplyLater decode) { m_decode = std::move(decode); }

    const Rows& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    // The row at `index`, or null outside the list.
    const Row* at(int index) const { return index >= 0 && index < m_rows.size() ? &m_rows.at(index) : nullptr; }

protected:
    void clearRows() override { m_rows.clear(); }

    void decode(const Ticket& ticket, const QJsonValue& reply) override {
        QPointer<PagedList> self(this);
        const Deliver deliver = [self, ticket](const Rows& rows) {
            if (!self || !self->stillCurrent(ticket))
                return;
            self->takeRows(ticket, rows.isEmpty(), [&self, &rows](bool append) {
                if (append)
                    self->m_rows += rows;
                else
                    self->m_rows = rows;
            });
        };
        if (m_decode)
            m_decode(ticket.load, reply, deliver);
        else
            deliver({});
    }

private:
    Rows m_rows;
    RowsFromReplyLater m_decode;
};
