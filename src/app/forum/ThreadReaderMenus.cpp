// The reader's thread menu and reply menu, the favourite, the page jump and the moderation requests.

#include "app/forum/ThreadReader.h"

#include <QLineEdit>
#include <limits>

#include "app/forum/ThreadPostVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "core/sysconfig.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/services/Device.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"

namespace json = platform::json;
using platform::AlertView;
using platform::NotificationBanner;
using platform::ProgressHud;

namespace {

// Where the forum thread and the news article differ in their menus.
struct MenuRules {
    // The menu's back item carries the stretched back image on every system version (else below 7.0 only).
    bool backImageAlways;
    // The first post's field that names its writer for the thread menu's rights: `uid` (else `authorid`).
    bool ownerIsUid;
    // The writer of the thread may delete it (else moderators only).
    bool ownerMayDeleteThread;
    // Moderators get the highlight and stick entries in the thread menu.
    bool offersHighlightAndStick;
    // The board id of the thread menu's hand-offs and of moderation is the first post's (else the reader's).
    bool boardOfFirstPost;
    // The thread menu's reply and edit reload the reader once the composer is done.
    bool threadMenuReloads;
    // The thread edit hands the post type to the composer.
    bool editKeepsType;

    // Any variant other than News gets the forum rules; both sets are built once as function-local
    // statics.
    static const MenuRules& of(ReaderVariant variant) {
        static const MenuRules forum{.backImageAlways = false,
                                     .ownerIsUid = false,
                                     .ownerMayDeleteThread = false,
                                     .offersHighlightAndStick = false,
                                     .boardOfFirstPost = true,
                                     .threadMenuReloads = true,
                                     .editKeepsType = true};
        static const MenuRules news{.backImageAlways = true,
                                    .ownerIsUid = true,
                                    .ownerMayDeleteThread = true,
                                    .offersHighlightAndStick = true,
                                    .boardOfFirstPost = false,
                                    .threadMenuReloads = false,
                                    .editKeepsType = false};
        return variant == ReaderVariant::News ? news : forum;
    }
};

// The values are makeThread's operation codes and also index its table of "op" names, so their
// numbers must stay 2 to 5.
enum Operation { DeleteThread = 2, Highlight = 3, Stick = 4, DeleteReply = 5 };

const QString kCancel = QStringLiteral("取消");
const QString kBadParameters = QStringLiteral("参数错误");
const QString kEditNeedsLogin = QStringLiteral("登录后才能编辑贴子");
const QString kReplyTitle = QStringLiteral("回复贴子");

bool isLoggedIn(const BaseAccount& account) {
    // A missing or empty id or token is no login.
    return !account.user_id().isEmpty() && !account.usertoken().isEmpty();
}

// The logged-in member wrote the post: both ids are there and the same. Nobody logged in never matches a
// post without a writer.
bool isWrittenBy(const QString& writer, const QString& userId) {
    return !userId.isEmpty() && !writer.isEmpty() && writer == userId;
}

} // namespace

// The group ids are compared as text with the stored group id, so only an exact string match
// counts as a moderator.
const QStringList& ThreadReader::moderatorGroups() {
    static const QStringList groups{"1", "2", "3", "86", "68", "70", "77", "84", "58"};
    return groups;
}

// An empty group id gives 0, a listed one 2 and any other non-empty id 1; callers only test
// whether the result is above 1.
int ThreadReader::isPostMG() {
    const QString group = BaseAccount::getInstance().groupid();
    if (group.isEmpty())
        return 0;
    return moderatorGroups().contains(group) ? 2 : 1;
}

void ThreadReader::mgThread() {
    const MenuRules& rules = MenuRules::of(m_traits.variant);
    // The news variant, or any system below 7.0, gets the back image without tint; otherwise the
    // back item shows the reader's title.
    if (rules.backImageAlways || platform::Device::isBelowSystemVersion(7.0))
        navigation::prepareToPush(this, navigation::BackItem::WithoutTint);
    else
        navigationItem().setBackItem(new platform::BarButtonItem(title()));

    const bool moderator = isPostMG() > 1;
    // Until the first post has loaded, there is no writer to match.
    const Post first = firstPost();
    // Before the first post loads, firstPost is a default Post with empty ids, so nobody is the
    // owner.
    const bool owner = isWrittenBy(rules.ownerIsUid ? first.uid : first.authorid, BaseAccount::getInstance().user_id());
    const bool mayEdit = moderator || owner;
    // The news variant lets the owner or a moderator delete the thread; the forum variant lets
    // moderators only.
    const bool mayDelete = rules.ownerMayDeleteThread ? mayEdit : moderator;

    QPointer<ThreadReader> self(this);
    // Each entry's step runs only while the reader still exists, since the menu can outlive it.
    const auto act = [self](auto step) {
        return [self, step] {
            if (self)
                step(self.data());
        };
    };
    auto* menu = new AlertView(QStringLiteral("主题管理"), QString());
    menu->setObjectName(QStringLiteral("threadMenu"));
    menu->addButton(kCancel, AlertView::Role::Cancel);
    // Only the forum variant registers for "updateinfo" here, so only its reader reloads once the
    // composer is done.
    menu->addButton(QStringLiteral("回复主题"), AlertView::Role::Destructive, act([](ThreadReader* reader) {
                        if (MenuRules::of(reader->m_traits.variant).threadMenuReloads)
                            reader->registerForUpdates();
                        auto* composer = new ThreadPostVC;
                        composer->setIsreply(1);
                        composer->setTid(reader->m_tid);
                        // The forum variant passes the first post's board id (empty before it
                        // loads); the news variant passes the board id it was given.
                        composer->setFid(reader->menuBoardId());
                        composer->setTitle(kReplyTitle);
                        composer->setReplytitle(QStringLiteral("[回复]:%1").arg(reader->title()));
                        navigation::push(reader, composer, navigation::BackItem::None, true);
                    }));
    menu->addButton(QStringLiteral("收藏主题"), AlertView::Role::Plain,
                    act([](ThreadReader* reader) { reader->showFavView(); }));
    menu->addButton(QStringLiteral("跳转页数"), AlertView::Role::Plain,
                    act([](ThreadReader* reader) { reader->showTextPrompt(); }));
    if (mayEdit) {
        menu->addButton(QStringLiteral("编辑主题"), AlertView::Role::Plain, act([](ThreadReader* reader) {
                            // Login is tested when the entry is tapped, not when the menu is
                            // built, so a logout in between is caught.
                            if (!isLoggedIn(BaseAccount::getInstance())) {
                                reader->alert(kEditNeedsLogin);
                                return;
                            }
                            const MenuRules& variantRules = MenuRules::of(reader->m_traits.variant);
                            if (variantRules.threadMenuReloads)
                                reader->registerForUpdates();
                            auto* composer = new ThreadPostVC;
                            composer->setTitle(QStringLiteral("编辑主题"));
                            composer->setIsreply(2);
                            composer->setFid(reader->menuBoardId());
                            composer->setTid(reader->m_tid);
                            // The post id and text are those stored by the last first load or
                            // reload; the post type goes along only in the forum variant.
                            composer->setEditpid(reader->m_postpid);
                            composer->setEdittitle(reader->title());
                            composer->setEditcont(reader->m_postcont);
                            if (variantRules.editKeepsType)
                                composer->setEdittypevalue(reader->firstPost().typeId);
                            navigation::push(reader, composer, navigation::BackItem::None, true);
                        }));
    }
    if (mayDelete) {
        menu->addButton(QStringLiteral("删除本贴"), AlertView::Role::Plain,
                        act([](ThreadReader* reader) { reader->makeThread(DeleteThread); }));
    }
    // Highlight and stick appear only for a moderator in the news variant.
    if (moderator && rules.offersHighlightAndStick) {
        menu->addButton(QStringLiteral("主题高亮"), AlertView::Role::Plain,
                        act([](ThreadReader* reader) { reader->makeThread(Highlight); }));
        menu->addButton(QStringLiteral("主题置顶"), AlertView::Role::Plain,
                        act([](ThreadReader* reader) { reader->makeThread(Stick); }));
    }
    menu->show();
}

void ThreadReader::mgThreadByRID(const QString& pid, const QString& /*number*/, int row) {
    // The row indexes the loaded posts; an index with no post opens no menu.
    const Post* listed = m_rows->postAt(row);
    if (!listed)
        return;
    // The menu acts on the post as it is now: a load while the menu is open cannot swap it for another.
    const Post post = *listed;
    const QString userId = BaseAccount::getInstance().user_id();
    if (m_traits.variant == ReaderVariant::Forum)
        platform::log::line(QStringLiteral("uid:%1,postuid:%2").arg(userId, post.authorid));
    const qint64 number = post.number;

    QPointer<ThreadReader> self(this);
    const auto act = [self](auto step) {
        return [self, step] {
            if (self)
                step(self.data());
        };
    };
    // The title uses the post's own floor number, not the floor passed in.
    auto* menu = new AlertView(QStringLiteral("#%1楼贴子操作").arg(number), QString());
    menu->setObjectName(QStringLiteral("replyMenu"));
    menu->addButton(kCancel, AlertView::Role::Cancel);
    // Unlike the thread menu, a reply here registers for updates in both variants and always uses
    // the first post's board id.
    menu->addButton(QStringLiteral("回复"), AlertView::Role::Destructive, act([post, number](ThreadReader* reader) {
                        reader->registerForUpdates();
                        auto* composer = new ThreadPostVC;
                        composer->setIsreply(1);
                        composer->setTid(reader->m_tid);
                        composer->setFid(reader->firstPostBoardId());
                        composer->setTitle(kReplyTitle);
                        // The reply is aimed at the copied post's id, while the edit below uses
                        // the pid passed in.
                        composer->setReplypid(post.id);
                        composer->setReplytitle(QStringLiteral("[回复]#%1楼贴子").arg(number));
                        navigation::push(reader, composer, navigation::BackItem::None, true);
                    }));
    // Edit is offered only when the post's authorid equals the logged-in member's id and both are
    // non-empty.
    if (isWrittenBy(post.authorid, userId)) {
        menu->addButton(QStringLiteral("编辑"), AlertView::Role::Plain, act([post, pid](ThreadReader* reader) {
                            if (!isLoggedIn(BaseAccount::getInstance())) {
                                reader->alert(kEditNeedsLogin);
                                return;
                            }
                            // Attachment tags and smiley codes stay in the text the composer edits.
                            const QString body = sysconfig::decodeBase64String(
                                post.message.isNull() ? QString(QLatin1String("")) : post.message);
                            reader->registerForUpdates();
                            auto* composer = new ThreadPostVC;
                            composer->setTitle(QStringLiteral("编辑回复贴子"));
                            composer->setIsreply(2);
                            composer->setFid(reader->firstPostBoardId());
                            composer->setTid(reader->m_tid);
                            composer->setEditpid(pid);
                            composer->setEdittitle(reader->title());
                            composer->setEditcont(body);
                            navigation::push(reader, composer, navigation::BackItem::None, true);
                        }));
    }
    // Deleting a reply is offered to moderators only.
    if (isPostMG() > 1) {
        menu->addButton(QStringLiteral("删除"), AlertView::Role::Plain, act([post](ThreadReader* reader) {
                            // The reply id is stored on the reader because makeThread reads it
                            // from there for code 5.
                            reader->m_replaypid = post.id;
                            // The reader reloads once the deletion is done, and only when it was sent.
                            if (reader->makeThread(DeleteReply))
                                reader->registerForUpdates();
                        }));
    }
    menu->show();
}

Post ThreadReader::firstPost() const {
    const Post* first = m_rows->postAt(0);
    // A copy is returned, so the caller keeps the post even if the rows change afterwards.
    return first ? *first : Post();
}

QString ThreadReader::firstPostBoardId() const {
    const Post* first = m_rows->postAt(0);
    return first ? first->fid : QString();
}

QString ThreadReader::menuBoardId() const {
    // The forum variant takes the first post's board id, which is empty before it loads; the news
    // variant uses the board id set at push.
    return MenuRules::of(m_traits.variant).boardOfFirstPost ? firstPostBoardId() : m_fid;
}

void ThreadReader::showFavView() {
    AlertView* prompt = AlertView::prompt(QStringLiteral("收藏说明"), QStringLiteral("请输入收藏说明"),
                                          AlertView::KeyboardType::Default);
    prompt->setObjectName(QStringLiteral("favouritePrompt"));
    QPointer<ThreadReader> self(this);
    QPointer<AlertView> field(prompt);
    prompt->addButton(kCancel, AlertView::Role::Cancel);
    prompt->addButton(QStringLiteral("收藏"), AlertView::Role::Plain, [self, field] {
        // The prompt may already be gone; then the note is empty and the empty-note error shows.
        const QString note = field && field->textField() ? field->textField()->text() : QString();
        // An empty note is refused with an error and nothing is sent.
        if (note.isEmpty()) {
            ProgressHud::showError(QStringLiteral("请输入收藏说明"));
            return;
        }
        if (self)
            self->favThread(note);
    });
    prompt->show();
}

void ThreadReader::favThread(const QString& note) {
    // A thread id whose number is zero or less is refused before any request.
    if (json::integerOfText(m_tid) <= 0) {
        alert(kBadParameters);
        return;
    }
    // No login test: the portal answers a guest with -1.
    portal::RequestForm form;
    form.set(QStringLiteral("des"), note);
    form.set(QStringLiteral("tid"), m_tid);
    form.set(QStringLiteral("pid"), m_postpid);
    form.addLoginParams(BaseAccount::getInstance());
    if (m_traits.sendsForm)
        form.addClientParams();
    portal::Request request;
    // The favourite is a write request to the "manager" function with op=fav; the note, thread id
    // and first post id go in the form.
    request.path = portal::endpoint::plugin(QStringLiteral("manager"),
                                            portal::Query().add(QStringLiteral("op"), QStringLiteral("fav")));
    request.form = form.fields();
    request.write = true;
    QPointer<ThreadReader> self(this);
    portal::sendWithHud(
        request, this,
        [](const QJsonValue& reply) {
            platform::log::line(QStringLiteral("return json: %1").arg(platform::log::describe(reply)));
            ProgressHud::dismiss();
            const QJsonValue activities = portal::plugin::activities(reply);
            switch (portal::plugin::statusValue(reply, true)) {
            // Status 1 is a success and -1 means a guest; both show in the success style, while
            // any other status shows the reply's own message, or the no-data error when that
            // message is blank.
            case 1:
                ProgressHud::showSuccess(QStringLiteral("收藏成功"));
                break;
            case -1:
                ProgressHud::showSuccess(QStringLiteral("请登录后收藏"));
                break;
            default:
                if (const QString msg = json::textOrEmpty(json::member(activities, QLatin1String("msg")));
                    !msg.trimmed().isEmpty())
                    ProgressHud::showSuccess(msg);
                else
                    ProgressHud::showError(failures::kNoData);
                break;
            }
        },
        [self](const portal::Failure&) {
            ProgressHud::dismiss();
            // The banner attaches to the reader if it still exists and stays for 8 seconds.
            NotificationBanner::show(self, tr("友情提示"), QStringLiteral("网络无法连接,请关闭或重新收藏"),
                                     NotificationBanner::Type::Warning, 8.0);
        });
}

void ThreadReader::showTextPrompt() {
    const qint64 pages = pagecount();
    // A page count below 1 means nothing has been loaded yet, so there is no page to jump to.
    if (pages < 1) {
        ProgressHud::showError(QStringLiteral("当前只有1页,不能跳转"));
        return;
    }
    AlertView* prompt = AlertView::prompt(QStringLiteral("跳转到指定页数"),
                                          QStringLiteral("请输入 1 至 %1 之间的页数").arg(m_pagecountText),
                                          AlertView::KeyboardType::NumberPad);
    prompt->setObjectName(QStringLiteral("pagePrompt"));
    QPointer<ThreadReader> self(this);
    QPointer<AlertView> field(prompt);
    prompt->addButton(kCancel, AlertView::Role::Cancel);
    prompt->addButton(QStringLiteral("跳转"), AlertView::Role::Plain, [self, field, pages] {
        const QString text = field && field->textField() ? field->textField()->text() : QString();
        if (self && self->m_traits.variant == ReaderVariant::Forum)
            platform::log::line(QStringLiteral("Text: %1").arg(text));
        // Leading digits, saturating: a huge number stays huge rather than wrapping into the range.
        const qint64 page = json::integerOfText(text);
        // The upper bound is the page count capped to int; with 5 pages "7" is refused and "3"
        // sets page 3 and starts a page-jump load.
        const qint64 last = qMin(pages, qint64(std::numeric_limits<int>::max()));
        if (page < 1 || page > last) {
            ProgressHud::showError(QStringLiteral("页数超出当前页数范围，请重新输入"));
            return;
        }
        // The range is checked even when the reader is gone, so the error still shows; only the
        // load itself needs the reader.
        if (!self)
            return;
        self->setPage(int(page));
        self->getThreadinfo();
    });
    prompt->show();
}

bool ThreadReader::makeThread(int code) {
    // Only the four operations have a request.
    if (code < DeleteThread || code > DeleteReply) {
        alert(QStringLiteral("没有指定操作类型"));
        return false;
    }
    const BaseAccount account = BaseAccount::getInstance();
    if (!isLoggedIn(account)) {
        alert(QStringLiteral("请登录后操作"));
        return false;
    }
    const MenuRules& rules = MenuRules::of(m_traits.variant);
    // The board id is chosen before validation; the forum variant also keeps it as its own board
    // id when one is loaded.
    const QString fid = menuBoardId();
    // The forum thread takes its board from its first post; the reply bar then replies there too. With
    // no first post loaded the reader keeps the board it was given.
    if (rules.boardOfFirstPost && !fid.isEmpty())
        m_fid = fid;
    // Code 5 acts on the reply stored by the reply menu; the others act on the first post.
    const QString pid = code == DeleteReply ? m_replaypid : m_postpid;
    // All four ids must be positive numbers, so the first post's id is required even when deleting
    // a reply.
    if (json::integerOfText(fid) <= 0 || json::integerOfText(m_tid) <= 0 || json::integerOfText(m_postpid) <= 0 ||
        json::integerOfText(pid) <= 0) {
        alert(kBadParameters);
        return false;
    }
    // Codes 2 and 5 both send "del"; they differ only in the pid sent with the thread id.
    static const char* const ops[] = {"", "", "del", "highlight", "stick", "del"};

    portal::RequestForm form;
    form.addLoginParams(account);
    if (m_traits.sendsForm)
        form.addClientParams();
    portal::Request request;
    request.path =
        portal::endpoint::plugin(QStringLiteral("manager"), portal::Query()
                                                                .add(QStringLiteral("op"), QLatin1String(ops[code]))
                                                                .add(QStringLiteral("tid"), m_tid)
                                                                .add(QStringLiteral("pid"), pid));
    request.form = form.fields();
    request.write = true;
    // Only the success banner's title differs by variant.
    const QString doneTitle = m_traits.variant == ReaderVariant::News ? tr("Success") : tr("操作提示");
    QPointer<ThreadReader> self(this);
    portal::sendWithHud(
        request, this,
        [self, code, doneTitle](const QJsonValue& reply) {
            ProgressHud::dismiss();
            platform::log::line(
                QStringLiteral("section count:%1").arg(platform::log::describe(portal::plugin::activities(reply))));
            // A status other than 1 shows a 1-second error banner and posts nothing.
            if (!portal::plugin::statusIsOne(reply, true)) {
                // Both variants say so: a refusal is no success.
                NotificationBanner::show(self, tr("操作提示"), QStringLiteral("贴子操作失败,请检查权限后重试"),
                                         NotificationBanner::Type::Error, 1.0);
                return;
            }
            NotificationBanner::show(self, doneTitle, QStringLiteral("贴子操作成功!"),
                                     NotificationBanner::Type::Success, 1.0);
            // Only a reply deletion posts "updateinfo", which the reply menu's registration turns
            // into a reload through callBack.
            if (code == DeleteReply)
                platform::NotificationCenter::defaultCenter().post(kUpdateNotification);
        },
        [](const portal::Failure& failure) {
            platform::log::line(QStringLiteral("request:%1").arg(failure.error.message));
            ProgressHud::showError(QStringLiteral("操作失败,检查网络或重试"));
        });
    // True means the request went out, not that the operation succeeded.
    return true;
}
