#include "app/forum/TopVC.h"

#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListCell.h"
#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "common/Request.h"
#include "platform/services/Log.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/PullToRefresh.h"

using platform::IndexPath;
using platform::ProgressHud;
using platform::TableView;

namespace {
const QColor kScreenGrey(0xee, 0xee, 0xee);
} // namespace

TopVC::TopVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TopVC"));
    setTitle(QStringLiteral("热贴"));
    tabBarItem() = {QStringLiteral("tabbar_top_g"), title()};
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kScreenGrey);
    setPalette(palette);
    m_table = new TableView(TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("threadtable"));
    m_loader = new ThreadListLoader(this);
}

TopVC::~TopVC() {
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
    delete m_table;
    m_table = nullptr;
}

void TopVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    m_table->setGeometry(rect());
}

void TopVC::viewDidLoad() {
    Screen::viewDidLoad();
    m_refresh = new platform::PullToRefresh(m_table);
    m_refresh->setObjectName(QStringLiteral("refreshControl"));
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refresh(); });
    // Clear over the screen's grey; the table paints that grey itself, so nothing unpainted shows
    // through the cards' rounded corners.
    m_table->setBackgroundColor(kScreenGrey);
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_page = 1;
    m_list.clear();
    load(Load::First);
}

void TopVC::getThreadList() {
    load(Load::Page);
}

void TopVC::updateTableRows() {
    ++m_page;
    getThreadList();
}

void TopVC::refresh() {
    m_page = 1;
    load(Load::Refresh);
}

void TopVC::load(Load kind) {
    portal::Request request;
    request.path = portal::endpoint::hotThreads(m_page);
    if (kind != Load::Page || m_page <= 1)
        ++m_generation;
    const quint64 generation = m_generation;
    const int sentPage = m_page;
    // A reply older than the last load that replaced the list is dropped; the newer load owns the HUD.
    portal::sendWithHud(
        request, this,
        [this, kind, generation](const QJsonValue& reply) {
            if (generation != m_generation) {
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            applyReply(kind, reply, generation);
        },
        [this, kind, generation, sentPage](const portal::Failure& failure) {
            if (generation != m_generation) {
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            switch (kind) {
            case Load::First:
                platform::log::line(QStringLiteral("return error: ") + failure.error.message);
                platform::log::line(QStringLiteral("return json: ") + platform::log::describe(failure.json));
                ProgressHud::dismiss();
                showerrors();
                return;
            case Load::Page:
                failures::showLoadMoreWarning(this);
                // The page that failed is asked for again by the next "查看更多".
                if (sentPage > 1 && m_page == sentPage)
                    m_page = sentPage - 1;
                return;
            case Load::Refresh:
                failures::showRefreshFailure();
                failures::endRefresh(m_refresh);
                return;
            }
        });
}

void TopVC::applyReply(Load kind, const QJsonValue& reply, quint64 generation) {
    if (kind == Load::First) {
        platform::log::line(QStringLiteral("section count:%1").arg(portal::mobileList(reply).size()));
        platform::log::line(QStringLiteral("return json: ") + platform::log::describe(reply));
    }
    m_loader->submit(portal::mobileList(reply), ThreadListItem::Source::HotThread,
                     [this, kind, generation](const QList<ThreadListItem>& items) {
                         if (generation != m_generation) {
                             if (kind == Load::Refresh)
                                 failures::endRefresh(m_refresh);
                             return;
                         }
                         showItems(kind, items);
                     });
}

void TopVC::showItems(Load kind, const QList<ThreadListItem>& items) {
    switch (kind) {
    case Load::First:
        m_list = items;
        ProgressHud::dismiss();
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        if (!m_footerBuilt) {
            m_footerBuilt = true;
            m_table->setTableFooterView(ThreadListCell::loadMoreFooter(this, [this] { updateTableRows(); }));
        }
        m_table->reloadData();
        return;
    case Load::Page:
        // Past the last page the list comes back empty, and so does the table.
        if (items.isEmpty()) {
            platform::log::line(QStringLiteral("return json1: empty list"));
            m_list = items;
        } else if (m_page > 1) {
            platform::log::line(QStringLiteral("return json3: %1 more").arg(items.size()));
            m_list.append(items);
        } else {
            platform::log::line(QStringLiteral("return json2: %1 in place").arg(items.size()));
            m_list = items;
        }
        ProgressHud::dismiss();
        m_table->reloadData();
        return;
    case Load::Refresh:
        m_list = items;
        failures::endRefresh(m_refresh);
        ProgressHud::dismiss();
        m_table->reloadData();
        return;
    }
}

void TopVC::showerrors() {
    failures::showErrorBanner(this, failures::ErrorBanner::ThreadList);
}

int TopVC::numberOfRows(TableView*, int) {
    return int(m_list.size());
}

platform::TableViewCell* TopVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    auto* cell = static_cast<ThreadListCell*>(table->dequeueReusableCell(ThreadListCell::kReuseIdentifier));
    if (!cell)
        cell = new ThreadListCell;
    table->setSeparatorColor(Qt::transparent);
    const bool known = indexPath.row >= 0 && indexPath.row < m_list.size();
    cell->fill(known ? m_list.at(indexPath.row) : ThreadListItem(), indexPath.row, ThreadListCellStyle::hotThreads());
    return cell;
}

qreal TopVC::heightForRow(TableView*, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_list.size())
        return 0;
    return ThreadListCell::rowHeight(m_list.at(indexPath.row), ThreadListCellStyle::hotThreads());
}

void TopVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_list.size())
        return;
    table->deselectRow(indexPath);
    const ThreadListItem& item = m_list.at(indexPath.row);
    auto* reader = new ThreadDetailVC;
    reader->setTitle(item.title);
    reader->setTid(item.id);
    // Hot threads come from every board; the reader is told none.
    reader->setFid(QStringLiteral("0"));
    navigation::push(this, reader, navigation::BackItem::WithTintBelow7);
}
