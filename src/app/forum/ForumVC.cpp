#include "app/forum/ForumVC.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include "app/forum/ThreadCell.h"
#include "app/forum/ThreadListVC.h"
#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "common/Request.h"
#include "common/StoredKeys.h"
#include "common/UIBadgeView.h"
#include "platform/net/HttpClient.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/PullToRefresh.h"

namespace json = platform::json;
using platform::IndexPath;
using platform::ProgressHud;
using platform::TableView;

namespace {
const QColor kTableGrey(212, 212, 212);
// The system's light grey.
const QColor kBadgeGrey(170, 170, 170);
} // namespace

QList<BoardSection> BoardSection::listFromJson(const QJsonValue& activities) {
    QList<BoardSection> sections;
    for (const QJsonValue& value : json::list(activities)) {
        // Elements that are no records are left out.
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        BoardSection section;
        section.name = json::textOrEmpty(object.value(QLatin1String("name")));
        for (const QJsonValue& board : json::list(object.value(QLatin1String("forum")))) {
            if (!board.isObject())
                continue;
            const QJsonObject record = board.toObject();
            section.forum.append(BoardRecord{
                json::textOrEmpty(record.value(QLatin1String("name"))),
                json::text(record.value(QLatin1String("fid"))),
                json::text(record.value(QLatin1String("fup"))),
                json::text(record.value(QLatin1String("styleid"))),
                json::textOrEmpty(record.value(QLatin1String("todayposts"))),
            });
        }
        sections.append(section);
    }
    return sections;
}

ForumVC::ForumVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("ForumVC"));
    setTitle(QStringLiteral("论坛"));
    tabBarItem() = {QStringLiteral("tabbar_bbs_g"), title()};
    m_table = new TableView(TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("theadtable"));
}

ForumVC::~ForumVC() {
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
    delete m_table;
    m_table = nullptr;
}

void ForumVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    m_table->setGeometry(rect());
}

void ForumVC::viewDidLoad() {
    Screen::viewDidLoad();
    m_refresh = new platform::PullToRefresh(m_table);
    m_refresh->setObjectName(QStringLiteral("refreshControl"));
    m_refresh->setBodyColor(appcolors::appOrange());
    m_refresh->setSkinColor(appcolors::appOrange());
    m_refresh->setOnRefresh([this] { refresh(); });

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("boardListFooter"));
    footer->resize(300, 30);
    footer->setAttribute(Qt::WA_TranslucentBackground);
    auto* rule = new platform::ImageView(footer);
    rule->setObjectName(QStringLiteral("footerImage"));
    rule->setPlaceholder(QStringLiteral("table_bgfooter_w.png"));
    rule->setGeometry(0, 0, 300, 3);
    m_table->setTableFooterView(footer);
    m_table->setBackgroundColor(kTableGrey);
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setRowHeight(ThreadCell::kHeight);
    m_list.clear();
    // The portal labels its board list in more ways than the other replies.
    platform::HttpClient::addAcceptableContentTypes({QStringLiteral("text/json"), QStringLiteral("*/*")});
    load(Load::First);
}

void ForumVC::viewDidAppear(bool animated) {
    Screen::viewDidAppear(animated);
    platform::UserDefaults& settings = platform::UserDefaults::standard();
    const qint64 isref = settings.integerForKey(storedkeys::kForumIsRef);
    platform::log::line(QStringLiteral("isref:%1").arg(isref));
    if (isref == 1) {
        getForumList();
        settings.setString(storedkeys::kForumIsRef, QStringLiteral("0"));
    }
}

void ForumVC::getForumList() {
    load(Load::Reload);
}

void ForumVC::refresh() {
    load(Load::Refresh);
}

void ForumVC::load(Load kind) {
    portal::RequestForm form;
    form.set(QStringLiteral("fid"), m_postfid);
    form.set(QStringLiteral("styleid"), m_styleid);
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
    request.form = form.fields();

    const quint64 generation = ++m_generation;
    // A reply older than the last load is dropped; the newer load owns the HUD.
    portal::sendWithHud(
        request, this,
        [this, kind, generation](const QJsonValue& reply) {
            if (kind == Load::Refresh)
                failures::endRefresh(m_refresh);
            if (generation != m_generation)
                return;
            m_list = BoardSection::listFromJson(portal::plugin::activities(reply));
            ProgressHud::dismiss();
            m_table->setDataSource(this);
            m_table->setDelegate(this);
            m_table->reloadData();
        },
        [this, kind, generation](const portal::Failure&) {
            if (kind == Load::Refresh)
                failures::endRefresh(m_refresh);
            if (generation != m_generation)
                return;
            if (kind == Load::Refresh) {
                failures::showRefreshFailure();
                return;
            }
            ProgressHud::dismiss();
            showerrors();
        });
}

void ForumVC::showerrors() {
    QPointer<ForumVC> self(this);
    failures::showErrorBanner(this, failures::ErrorBanner::Boards, [self] {
        if (self)
            self->getForumList();
    });
}

const BoardRecord* ForumVC::recordAt(const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= m_list.size())
        return nullptr;
    const QList<BoardRecord>& boards = m_list.at(indexPath.section).forum;
    if (indexPath.row < 0 || indexPath.row >= boards.size())
        return nullptr;
    return &boards.at(indexPath.row);
}

int ForumVC::numberOfSections(TableView*) {
    return int(m_list.size());
}

int ForumVC::numberOfRows(TableView*, int section) {
    return section >= 0 && section < m_list.size() ? int(m_list.at(section).forum.size()) : 0;
}

QString ForumVC::titleForHeader(TableView*, int section) {
    return section >= 0 && section < m_list.size() ? m_list.at(section).name : QString();
}

platform::TableViewCell* ForumVC::cellForRow(TableView*, const IndexPath& indexPath) {
    // A new cell for every row: each gets its own badge.
    auto* cell = new ThreadCell;
    const BoardRecord* board = recordAt(indexPath);
    if (!board)
        return cell;
    if (board->hasSubBoards()) {
        cell->threadtitle()->setText(board->name + QStringLiteral(" +"));
        return cell;
    }
    cell->threadtitle()->setText(board->name);
    auto* badge = new UIBadgeView(QRect(220, 18, 80, 32), cell->contentView());
    badge->setObjectName(QStringLiteral("todayBadge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setBadgeString(QStringLiteral("今日") + board->todayposts);
    badge->setBadgeColor(kBadgeGrey);
    badge->show();
    return cell;
}

qreal ForumVC::heightForRow(TableView*, const IndexPath&) {
    return ThreadCell::kHeight;
}

void ForumVC::didSelectRow(TableView* table, const IndexPath& indexPath) {
    table->deselectRow(indexPath);
    const BoardRecord* found = recordAt(indexPath);
    if (!found)
        return;
    const BoardRecord board = *found;
    if (board.hasSubBoards()) {
        auto* boards = new ForumVC;
        boards->setTitle(board.name);
        boards->setPostfid(board.fid);
        boards->setStyleid(board.styleid);
        navigation::push(this, boards, navigation::BackItem::WithTintBelow7);
        return;
    }
    auto* threads = new ThreadListVC;
    threads->setTitle(board.name);
    threads->setFid(board.fid);
    threads->setFup(board.fup);
    navigation::push(this, threads, navigation::BackItem::WithTintBelow7);
}
