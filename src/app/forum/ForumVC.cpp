/*
 * Lists the forum's boards in sections through a PagedList. The constructor configures the list
 * with a request builder, a reply parser, section keys, a cell filler and a selection handler.
 * viewDidLoad adds a footer rule and starts the first load. viewDidAppear reloads when the stored
 * flag equals 1, then resets the flag. Selecting a board with sub-boards pushes another ForumVC
 * carrying that board's fid and styleid. Any other board pushes its thread list.
 */
#include "app/forum/ForumVC.h"

#include <QLabel>

#include "app/forum/ThreadCell.h"
#include "app/forum/ThreadListVC.h"
#include "common/Navigation.h"
#include "common/UIBadgeView.h"
#include "core/Request.h"
#include "core/StoredKeys.h"
#include "platform/services/Log.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"

using Load = PagedListCore::Load;

namespace {
const QColor kTableGrey(212, 212, 212);
// The system's light grey.
const QColor kBadgeGrey(170, 170, 170);
} // namespace

platform::TabBarItem ForumVC::tabItem() {
    return {QStringLiteral("tabbar_bbs_g"), QStringLiteral("论坛")};
}

ForumVC::ForumVC(QWidget* parent)
    : Screen(parent)
    , m_list(this, {.tableName = QStringLiteral("theadtable"),
                    .background = kTableGrey,
                    .pages = false,
                    .firstLoadBanner = failures::ErrorBanner::Boards,
                    .bannerTapReloads = true}) {
    setObjectName(QStringLiteral("ForumVC"));
    setTitle(tabItem().title);
    tabBarItem() = tabItem();
    // Every load asks for the same boards; the fields only for a sub-board list.
    m_list.setRequest([this](Load, int) {
        portal::RequestForm form;
        form.set(QStringLiteral("fid"), m_postfid);
        form.set(QStringLiteral("styleid"), m_styleid);
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        request.form = form.fields();
        // The portal labels its board list in more ways than the other replies.
        request.acceptedTypes = {QStringLiteral("text/json"), QStringLiteral("*/*")};
        return std::optional(request);
    });
    m_list.setRows(
        [](Load, const QJsonValue& reply) { return BoardSection::listFromJson(portal::plugin::activities(reply)); });
    m_list.setSections(&BoardSection::forum, &BoardSection::name);
    // ThreadCell has no reuse identifier: a new cell for every row, each with its own badge.
    m_list.setCells<ThreadCell>([](ThreadCell& cell, const BoardRecord& board, int) {
        // Boards with sub-boards get a " +" mark and no badge. Only the other boards show today's
        // posts.
        if (board.hasSubBoards()) {
            cell.threadtitle()->setText(board.name + QStringLiteral(" +"));
            // A long name gives way; the mark of the sub-boards stays.
            cell.threadtitle()->setKeptEnding(QStringLiteral(" +"));
            return;
        }
        cell.threadtitle()->setText(board.name);
        // The badge sits at x 220 in the cell's content view. It lets mouse events through, so a
        // tap on it still selects the row.
        auto* badge = new UIBadgeView(QRect(220, 18, 80, 32), cell.contentView());
        badge->setObjectName(QStringLiteral("todayBadge"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setBadgeString(QStringLiteral("今日") + board.todayposts);
        badge->setBadgeColor(kBadgeGrey);
        badge->show();
    });
    m_list.setRowHeight(ThreadCell::kHeight);
    m_list.setOnSelect([this](const BoardRecord& board, int) {
        if (board.hasSubBoards()) {
            // The new list uses this board's fid and styleid in its own request.
            auto* boards = new ForumVC;
            boards->setTitle(board.name);
            boards->setPostfid(board.fid);
            boards->setStyleid(board.styleid);
            navigation::push(this, boards, navigation::BackItem::WithTintBelow7);
            return;
        }
        // The thread list receives both the board's fid and its fup.
        auto* threads = new ThreadListVC;
        threads->setTitle(board.name);
        threads->setFid(board.fid);
        threads->setFup(board.fup);
        navigation::push(this, threads, navigation::BackItem::WithTintBelow7);
    });
}

ForumVC::~ForumVC() = default;

void ForumVC::viewDidLoad() {
    Screen::viewDidLoad();
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("boardListFooter"));
    footer->resize(300, 30);
    footer->setAttribute(Qt::WA_TranslucentBackground);
    auto* rule = new platform::ImageView(footer);
    rule->setObjectName(QStringLiteral("footerImage"));
    rule->setPlaceholder(QStringLiteral("table_bgfooter_w.png"));
    rule->setGeometry(0, 0, 300, 3);
    // The row height is set on the table here as well as on the list in the constructor.
    theadtable()->setTableFooterView(footer);
    theadtable()->setRowHeight(ThreadCell::kHeight);
    // The first load starts only after the footer is in place.
    m_list.loadFirst();
}

void ForumVC::viewDidAppear(bool animated) {
    Screen::viewDidAppear(animated);
    platform::UserDefaults& settings = platform::UserDefaults::standard();
    const qint64 isref = settings.integerForKey(storedkeys::kForumIsRef);
    platform::log::line(QStringLiteral("isref:%1").arg(isref));
    // Only the exact value 1 triggers a reload. The flag is reset afterwards, so each time it is
    // set causes one reload.
    if (isref == 1) {
        getForumList();
        settings.setString(storedkeys::kForumIsRef, QStringLiteral("0"));
    }
}
