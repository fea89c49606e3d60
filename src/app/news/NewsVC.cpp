#include "app/news/NewsVC.h"

#include "app/forum/ThreadListCell.h"
#include "app/forum/ThreadPostVC.h"
#include "app/news/NewsDetailVC.h"
#include "app/user/MyVC.h"
#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "common/Request.h"
#include "platform/services/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/PullToRefresh.h"

using platform::IndexPath;
using platform::ProgressHud;
using platform::TableView;

namespace {

const QString kBadFid = QStringLiteral("参数错误");
const QString kFunc = QStringLiteral("homepictextlist");
const QColor kScreenGrey(0xee, 0xee, 0xee);

} // namespace

NewsVC::NewsVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("NewsVC"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kScreenGrey);
    setPalette(palette);
    m_table = new TableView(TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("NewsTable"));
}

NewsVC::~NewsVC() {
    // The table goes first: it must not ask a screen that is half gone.
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
    delete m_table;
    m_table = nullptr;
}

void NewsVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    m_table->setGeometry(rect());
}

void NewsVC::viewDidLoad() {
    Screen::viewDidLoad();
    // 1. Pull-to-refresh; it starts only once the first load has attached the table.
    m_refresh = new platform::PullToRefresh(m_table);
    m_refresh->setObjectName(QStringLiteral("refreshControl"));
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refresh(); });
    // 2.
    m_table->setBackgroundColor(Qt::transparent);
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_page = 1;
    m_list.clear();
    // 3.
    load(Load::First);
}

void NewsVC::getThreadList() {
    load(Load::Page);
}

void NewsVC::updateTableRows() {
    ++m_page;
    getThreadList();
}

void NewsVC::refresh() {
    m_page = 1;
    load(Load::Refresh);
}

bool NewsVC::hasUsableFid() const {
    return !m_fid.isNull() && platform::json::integerOfText(m_fid) > 0;
}

void NewsVC::load(Load kind) {
    if (!hasUsableFid()) {
        alert(kBadFid);
        // The control comes to rest so the list can be pulled again.
        if (kind == Load::Refresh)
            failures::endRefresh(m_refresh);
        return;
    }

    // The first page and a refresh ask for the channel's front page: no board, no page, no form.
    portal::Query query;
    if (kind == Load::Page)
        query.add(QStringLiteral("fid"), m_fid).add(QStringLiteral("page"), qint64(m_page));
    portal::Request request;
    request.path = portal::endpoint::plugin(kFunc, query);

    if (kind != Load::Page || m_page <= 1)
        ++m_generation;
    const quint64 generation = m_generation;
    const int sentPage = m_page;
    // A reply older than the last load that replaced the list is dropped; the newer load owns the HUD.
    portal::sendWithHud(
        request, this,
        [this, kind, generation, sentPage](const QJsonValue& reply) {
            if (generation != m_generation) {
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            const QList<NewsItem> items = NewsItem::listFromJson(portal::plugin::activities(reply));
            // Past the last page nothing comes back: the rows stay and the next tap asks for that page again.
            if (kind == Load::Page && items.isEmpty() && sentPage > 1) {
                failures::showLoadMoreWarning(this);
                if (m_page == sentPage)
                    m_page = sentPage - 1;
                return;
            }
            applyReply(kind, items);
        },
        [this, kind, generation, sentPage](const portal::Failure& failure) {
            if (generation != m_generation) {
                if (kind == Load::Refresh)
                    failures::endRefresh(m_refresh);
                return;
            }
            applyFailure(kind, sentPage, failure);
        });
}

void NewsVC::applyReply(Load kind, const QList<NewsItem>& items) {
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
        if (m_page > 1)
            m_list.append(items);
        else
            m_list = items;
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

void NewsVC::applyFailure(Load kind, int sentPage, const portal::Failure&) {
    switch (kind) {
    case Load::First:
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
}

void NewsVC::showerrors() {
    failures::showErrorBanner(this, failures::ErrorBanner::NewsList);
}

void NewsVC::alert(const QString& message) {
    platform::AlertView::alert(message);
}

void NewsVC::postThread() {
    // A new thread in this channel's board.
    auto* composer = new ThreadPostVC;
    composer->setTitle(QStringLiteral("发贴"));
    composer->setFid(fid());
    navigation::push(this, composer, navigation::BackItem::None);
}

void NewsVC::gotoUserhome(int tag) {
    if (tag < 0 || tag >= m_list.size())
        return;
    const NewsItem& item = m_list.at(tag);
    auto* page = new MyVC;
    page->setUid(item.authorid);
    page->setTargetusername(item.author);
    page->setTitle(QStringLiteral("查看%1的信息").arg(item.author));
    navigation::push(this, page, navigation::BackItem::None);
}

int NewsVC::numberOfRows(TableView*, int) {
    return int(m_list.size());
}

platform::TableViewCell* NewsVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    auto* cell = static_cast<NewsCell*>(table->dequeueReusableCell(NewsCell::kReuseIdentifier));
    if (!cell)
        cell = new NewsCell;
    table->setSeparatorColor(Qt::transparent);
    const bool known = indexPath.row >= 0 && indexPath.row < m_list.size();
    cell->fill(known ? m_list.at(indexPath.row) : NewsItem());
    return cell;
}

qreal NewsVC::heightForRow(TableView*, const IndexPath&) {
    return kRowHeight;
}

void NewsVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_list.size())
        return;
    table->deselectRow(indexPath);
    const NewsItem& item = m_list.at(indexPath.row);
    auto* reader = new NewsDetailVC;
    reader->setTitle(item.title);
    reader->setTid(item.tid);
    // The article's own board, which need not be the channel's.
    reader->setFid(item.fid);
    navigation::push(this, reader, navigation::BackItem::WithTintBelow7);
}
