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
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/FailureDisplay.h"
#include "core/ListPaging.h"
#include "core/Request.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

namespace platform {
class PullToRefresh;
class Screen;
} // namespace platform

// A table that fills its screen, painted in the screen's background colour. The table is the screen's
// child and goes with it; a data source or delegate that goes first is let go by the table itself.
class ScreenTable : public QObject {
    Q_OBJECT
public:
    // An invalid background keeps the table's own colours and the screen's palette.
    ScreenTable(platform::Screen* screen, const QString& objectName, const QColor& background = {});
    ~ScreenTable() override;

    platform::TableView* table() const { return m_table; }
    // The list becomes the table's data source and delegate (and so can be pulled).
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
// HUD and their failure displays; and the table's data source and delegate, which show the rows in the
// cells bound to them. A screen gives only its request, its rows, its texts and where a tap goes:
//
//   PagedList<Item> m_list{this, {.tableName = "newsTable", .background = grey, .firstLoadBanner = ...}};
//   m_list.setRequest([this](Load load, int page) -> std::optional<portal::Request> { ... });
//   m_list.setRows([](Load, const QJsonValue& reply) { return Item::listFromJson(...); });
//   m_list.setCells<ItemCell>([](ItemCell& cell, const Item& item, int index) { cell.fill(item); });
//   m_list.setRowHeight(ItemCell::kRowHeight);
//   m_list.setOnSelect([this](const Item& item, int index) { ...push... });
//   viewDidLoad(): m_list.loadFirst();   a new filter: m_list.reload();   "查看更多" and the pull: by itself
//
// setRowsLater() decodes off the main thread, setRefusal() reads a refusal in an accepted reply,
// setOnLoaded() adds what the screen does once rows are in. The list attaches itself to the table once
// the first load has ended, whatever its outcome, so a list whose first load failed can still be pulled.
// Declare the list as the screen's last member.
class PagedListCore : public QObject, public platform::TableViewDataSource, public platform::TableViewDelegate {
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
        // A tapped row stays selected, its cell lit, until another is tapped; else it is deselected at once.
        bool keepsSelection = false;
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
    // The list as the table's data source and delegate, or none: the table then shows no rows.
    void attach();
    void detach();

Q_SIGNALS:
    // Every load ends once: its rows in the table, its failure shown, dropped for a newer load, or not sent.
    void loadEnded(PagedListCore::Load load);

protected:
    struct Ticket {
        Load load = Load::First;
        ListPaging::Ticket paging;
    };

    PagedListCore(platform::Screen* screen, const Options& options);

    const Options& options() const { return m_options; }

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
    void buildFooter();
    void finish(Load load);

    QPointer<platform::Screen> m_screen;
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

// The core with the screen's rows, and the cells that show them. `Item` is what one table row shows: the
// row itself, or (setSections()) an item of a row that is a section of the table.
template <typename Row, typename Item = Row> class PagedList : public PagedListCore {
public:
    using Rows = QList<Row>;
    using Deliver = std::function<void(const Rows& rows)>;
    using RowsFromReply = std::function<Rows(Load load, const QJsonValue& reply)>;
    // For rows decoded away from the main thread: `deliver` runs on it later, in reply order.
    using RowsFromReplyLater = std::function<void(Load load, const QJsonValue& reply, Deliver deliver)>;
    // `index` is the item's row in its section: in a list without sections, its index in rows().
    template <typename Cell> using Configure = std::function<void(Cell& cell, const Item& item, int index)>;
    using Accepts = std::function<bool(const Item& item, int index)>;
    using Height = std::function<qreal(const Item& item, int index)>;
    using Select = std::function<void(const Item& item, int index)>;

    // One kind of cell of the list, as setCells() and addCells() bound it.
    template <typename Cell> class Cells {
    public:
        // Runs once for each new cell, before its first item: what stays with the cell while it is reused.
        Cells& onNewCell(std::function<void(Cell& cell)> made) {
            m_kind->make = [made = std::move(made)]() -> platform::TableViewCell* {
                auto* cell = new Cell;
                if (made)
                    made(*cell);
                return cell;
            };
            return *this;
        }
        // The items this kind shows; the rest go to the kinds bound after it.
        Cells& when(Accepts accepts) {
            m_kind->accepts = std::move(accepts);
            return *this;
        }

    private:
        friend class PagedList;
        explicit Cells(typename PagedList::CellKind* kind)
            : m_kind(kind) {}
        typename PagedList::CellKind* m_kind;
    };

    PagedList(platform::Screen* screen, const Options& options)
        : PagedListCore(screen, options) {}

    void setRows(RowsFromReply rows) {
        m_decode = [rows = std::move(rows)](Load load, const QJsonValue& reply, const Deliver& deliver) {
            deliver(rows(load, reply));
        };
    }
    void setRowsLater(RowsFromReplyLater decode) { m_decode = std::move(decode); }

    // Every item in a `Cell`: one taken from the table's cells of Cell::kReuseIdentifier, or a new one (a new
    // one for every item when the class has no reuse identifier), filled by `configure`. Replaces the kinds
    // bound before.
    template <typename Cell> Cells<Cell> setCells(Configure<Cell> configure) {
        m_kinds.clear();
        return addCells<Cell>(std::move(configure));
    }
    // A further kind of cell: an item goes to the first kind, in the order they were bound, that takes it.
    template <typename Cell> Cells<Cell> addCells(Configure<Cell> configure) {
        static_assert(std::is_base_of_v<platform::TableViewCell, Cell>);
        auto kind = std::make_unique<CellKind>();
        if constexpr (requires { Cell::kReuseIdentifier; })
            kind->reuseIdentifier = Cell::kReuseIdentifier;
        // One identifier names one class of cell, so that a cell taken back is what the kind expects.
        for (const auto& other : m_kinds)
            Q_ASSERT(kind->reuseIdentifier.isEmpty() || other->reuseIdentifier != kind->reuseIdentifier);
        kind->make = []() -> platform::TableViewCell* { return new Cell; };
        kind->configure = [configure = std::move(configure)](platform::TableViewCell& cell, const Item& item,
                                                             int index) {
            configure(static_cast<Cell&>(cell), item, index);
        };
        m_kinds.push_back(std::move(kind));
        return Cells<Cell>(m_kinds.back().get());
    }
    // Every row this high; without a height, the table's rowHeight().
    void setRowHeight(qreal height) {
        m_height = [height](const Item&, int) { return height; };
    }
    void setRowHeight(Height height) { m_height = std::move(height); }
    // What a tap on an item does, after the row is deselected (see Options::keepsSelection).
    void setOnSelect(Select select) { m_select = std::move(select); }
    // Each row is a section of the table, titled by `title` when given, with `items` as its rows.
    void setSections(QList<Item> Row::*items, QString Row::*title = nullptr) {
        m_sectionItems = items;
        m_sectionTitle = title;
    }

    const Rows& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    // The row at `index`, or null outside the list.
    const Row* at(int index) const { return index >= 0 && index < m_rows.size() ? &m_rows.at(index) : nullptr; }
    // The item a table row shows, or null when there is none.
    const Item* itemAt(const platform::IndexPath& path) const {
        if (m_sectionItems) {
            const Row* section = at(path.section);
            if (!section)
                return nullptr;
            const QList<Item>& items = section->*m_sectionItems;
            return path.row >= 0 && path.row < items.size() ? &items.at(path.row) : nullptr;
        }
        if constexpr (std::is_same_v<Row, Item>) {
            return path.section == 0 ? at(path.row) : nullptr;
        } else {
            // Items that are not the rows themselves are reached only through sections.
            Q_ASSERT_X(false, "PagedList", "a list whose items are not its rows needs setSections()");
            return nullptr;
        }
    }

    // TableViewDataSource and TableViewDelegate.
    int numberOfSections(platform::TableView*) override { return m_sectionItems ? count() : 1; }
    int numberOfRows(platform::TableView*, int section) override {
        if (!m_sectionItems)
            return section == 0 ? count() : 0;
        const Row* row = at(section);
        return row ? int((row->*m_sectionItems).size()) : 0;
    }
    QString titleForHeader(platform::TableView*, int section) override {
        const Row* row = m_sectionTitle ? at(section) : nullptr;
        return row ? row->*m_sectionTitle : QString();
    }
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& path) override {
        const Item* item = itemAt(path);
        const CellKind* kind = item ? kindFor(*item, path.row) : nullptr;
        // The contract wants a cell for every row, also one no kind takes.
        if (!kind)
            return new platform::TableViewCell;
        platform::TableViewCell* cell =
            kind->reuseIdentifier.isEmpty() ? nullptr : table->dequeueReusableCell(kind->reuseIdentifier);
        if (!cell)
            cell = kind->make();
        kind->configure(*cell, *item, path.row);
        return cell;
    }
    qreal heightForRow(platform::TableView* table, const platform::IndexPath& path) override {
        const Item* item = itemAt(path);
        return item && m_height ? m_height(*item, path.row) : table->rowHeight();
    }
    void didSelectRow(platform::TableView* table, const platform::IndexPath& path) override {
        if (!options().keepsSelection)
            table->deselectRow(path);
        // A copy: the tap may push a screen that reloads this list.
        if (const Item* item = itemAt(path); item && m_select)
            m_select(Item(*item), path.row);
    }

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
    struct CellKind {
        QString reuseIdentifier;
        std::function<platform::TableViewCell*()> make;
        std::function<void(platform::TableViewCell& cell, const Item& item, int index)> configure;
        Accepts accepts;
    };

    const CellKind* kindFor(const Item& item, int index) const {
        for (const auto& kind : m_kinds) {
            if (!kind->accepts || kind->accepts(item, index))
                return kind.get();
        }
        return nullptr;
    }

    Rows m_rows;
    RowsFromReplyLater m_decode;
    std::vector<std::unique_ptr<CellKind>> m_kinds;
    Height m_height;
    Select m_select;
    QList<Item> Row::*m_sectionItems = nullptr;
    QString Row::*m_sectionTitle = nullptr;
};
