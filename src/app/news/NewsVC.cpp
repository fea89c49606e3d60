/*
 * Drives a news channel's list through PagedList. request builds each page's request from the
 * channel board, setRows turns a reply's activities into items, NewsCell fills each row, and a
 * selection pushes the reader for that article. viewDidLoad starts the first load. The row height
 * given to the list matches the cell's 96-pixel layout.
 */
#include "app/news/NewsVC.h"

#include "app/forum/ThreadPostVC.h"
#include "app/news/NewsCell.h"
#include "app/news/NewsDetailVC.h"
#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/Request.h"
#include "platform/services/Json.h"

using Load = PagedListCore::Load;

namespace {

const QString kBadFid = QStringLiteral("参数错误");
const QString kFunc = QStringLiteral("homepictextlist");

} // namespace

NewsVC::NewsVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("NewsTable"),
                    .background = appcolors::listGrey(),
                    .firstLoadBanner = failures::ErrorBanner::NewsList}) {
    setObjectName(QStringLiteral("NewsVC"));
    // The list asks this screen for every request; an empty optional means that load sends
    // nothing.
    m_list.setRequest([this](Load load, int page) { return request(load, page); });
    m_list.setRows(
        [](Load, const QJsonValue& reply) { return NewsItem::listFromJson(portal::plugin::activities(reply)); });
    m_list.setCells<NewsCell>([](NewsCell& cell, const NewsItem& item, int) { cell.fill(item); });
    m_list.setRowHeight(kRowHeight);
    // The reader gets its title, thread and board from the item itself.
    m_list.setOnSelect([this](const NewsItem& item, int) {
        auto* reader = new NewsDetailVC;
        reader->setTitle(item.title);
        reader->setTid(item.tid);
        // The article's own board, which need not be the channel's.
        reader->setFid(item.fid);
        navigation::push(this, reader, navigation::BackItem::WithTintBelow7);
    });
}

NewsVC::~NewsVC() = default;

void NewsVC::viewDidLoad() {
    Screen::viewDidLoad();
    m_list.loadFirst();
}

std::optional<portal::Request> NewsVC::request(Load load, int page) {
    // A null board, or one whose text is not a positive integer, such as "0" or "-3", shows the
    // alert and sends nothing.
    if (m_fid.isNull() || platform::json::integerOfText(m_fid) <= 0) {
        alert(kBadFid);
        return std::nullopt;
    }
    // The first page and a refresh ask for the channel's front page: no board, no page, no form.
    portal::Query query;
    // Only loading more names the board and page: for page 2 the query carries fid and page=2.
    if (load == Load::More)
        query.add(QStringLiteral("fid"), m_fid).add(QStringLiteral("page"), qint64(page));
    portal::Request request;
    request.path = portal::endpoint::plugin(kFunc, query);
    return request;
}

void NewsVC::alert(const QString& message) {
    failures::showAlert(message);
}

void NewsVC::postThread() {
    // A new thread in this channel's board.
    auto* composer = new ThreadPostVC;
    composer->setTitle(QStringLiteral("发贴"));
    // The composer posts to the same board this list was given.
    composer->setFid(fid());
    navigation::push(this, composer, navigation::BackItem::None);
}

void NewsVC::gotoUserhome(int tag) {
    // The tag is a row index; at() gives null for one outside the list, and then nothing happens.
    const NewsItem* item = m_list.at(tag);
    if (!item)
        return;
    navigation::push(this, navigation::memberPage(item->authorid, item->author), navigation::BackItem::None);
}
