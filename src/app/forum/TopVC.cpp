/*
 * Builds the root screen of the hot-threads tab, where a paged list is set up once in the
 * constructor and driven by it afterwards. For each page the list asks for a request, hands the
 * reply to the thread loader, and gets its rows back through the deliver callback. Cells and row
 * heights both use the hot-thread cell style, so the height matches what is drawn. Choosing a row
 * pushes the thread reader, and the first load starts only in viewDidLoad.
 */
#include "app/forum/TopVC.h"

#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListCell.h"
#include "common/AppColors.h"
#include "common/Navigation.h"
#include "platform/services/Log.h"

using Load = PagedListCore::Load;

platform::TabBarItem TopVC::tabItem() {
    return {QStringLiteral("tabbar_top_g"), QStringLiteral("热贴")};
}

TopVC::TopVC(QWidget* parent)
    : Screen(parent)
    , m_loader(new ThreadListLoader(this))
    , m_list(this, {.tableName = QStringLiteral("threadtable"),
                    .background = appcolors::listGrey(),
                    .firstLoadBanner = failures::ErrorBanner::ThreadList}) {
    setObjectName(QStringLiteral("TopVC"));
    setTitle(tabItem().title);
    tabBarItem() = tabItem();
    // The page number alone picks the endpoint, whatever the load kind, and a request is always
    // returned, so no page is ever skipped.
    m_list.setRequest([](Load, int page) {
        portal::Request request;
        request.path = portal::endpoint::hotThreads(page);
        return std::optional(request);
    });
    // Rows are not returned here but passed on through deliver once the loader has turned the JSON
    // into items. Only the first load logs the count and the raw reply.
    m_list.setRowsLater([this](Load load, const QJsonValue& reply, const PagedList<ThreadListItem>::Deliver& deliver) {
        const QJsonArray threads = portal::mobileList(reply);
        if (load == Load::First) {
            platform::log::line(QStringLiteral("section count:%1").arg(threads.size()));
            platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
        }
        m_loader->submit(threads, ThreadListItem::Source::HotThread, deliver);
    });
    m_list.setCells<ThreadListCell>([](ThreadListCell& cell, const ThreadListItem& item, int index) {
        cell.fill(item, index, ThreadListCellStyle::hotThreads());
    });
    m_list.setRowHeight([](const ThreadListItem& item, int) {
        return ThreadListCell::rowHeight(item, ThreadListCellStyle::hotThreads());
    });
    m_list.setOnSelect([this](const ThreadListItem& item, int) {
        // Hot threads come from every board; the reader is told none.
        navigation::push(this, ThreadDetailVC::forThread(item.id, item.title, QStringLiteral("0")),
                         navigation::BackItem::WithTintBelow7);
    });
}

TopVC::~TopVC() = default;

void TopVC::viewDidLoad() {
    Screen::viewDidLoad();
    // The base setup runs first, so the table exists before its first page is asked for.
    m_list.loadFirst();
}
