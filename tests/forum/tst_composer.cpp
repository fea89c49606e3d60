// The composer in its three modes: set-up, the post types and their menu, photos, the checks of each
// mode in order, the requests with and without an upload, how answers are judged, network failures, the
// login container, the keyboard, and the "发贴" of the thread list and the news list.

#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>

#include <memory>

#include "FakePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/account/BaseAccontContainer.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListVC.h"
#include "app/forum/ThreadPostVC.h"
#include "app/forum/ThreadReader.h"
#include "app/news/NewsVC.h"
#include "core/Config.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/ImagePicker.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"

using platform::ProgressHud;
using platform::UserDefaults;
using Reply = FakePortal::Reply;
using Mode = ThreadPostVC::Mode;

// Registers FakePortal::Reply as a metatype so it can be a QTest column type, as the noTypes and
// results data tables need it to be.
Q_DECLARE_METATYPE(FakePortal::Reply)

namespace {

// FakePortal records and answers requests under keys like this one, so tests queue the board's
// type list, count its requests and read the last one through it.
const QString kTypes = QStringLiteral("plugin:getfidtypes");
// Key of the photo upload request, which goes out before the send whenever photos are due.
const QString kUpload = QStringLiteral("plugin:uploadfile");

// Gives the plugin function that a send in `mode` goes to, and tests build the send's key as
// "plugin:" plus this name. Edit, and any value outside the three cases, falls through to
// "edittid".
QString funcOf(Mode mode) {
    switch (mode) {
    case Mode::NewThread:
        return QStringLiteral("posttid");
    case Mode::Reply:
        return QStringLiteral("reply");
    case Mode::Edit:
        break;
    }
    return QStringLiteral("edittid");
}

// Gives the `isreply` number that the composer reads its mode from: Reply gives 1, Edit gives 2,
// and anything else gives 0. The modes table shows that the value 7 also acts as a new thread.
int isreplyOf(Mode mode) {
    return mode == Mode::Reply ? 1 : mode == Mode::Edit ? 2 : 0;
}

// Builds a successful type list answer whose ids start at 11 and whose names are "分类" plus the
// index. Index 2 is therefore id "13" and name "分类2", which typeMenu and optionalFields check. A
// count of 0 gives an empty array.
Reply typesReply(int count) {
    QJsonArray types;
    for (int i = 0; i < count; ++i)
        types.append(QJsonObject{{"id", QString::number(11 + i)}, {"name", QStringLiteral("分类%1").arg(i)}});
    return Reply::json(QJsonObject{{"status", 1}, {"activities", types}});
}

// Puts `status` and `msg` into a send answer whose top-level status is always 1. An undefined
// status leaves `activities` empty, which gives the "no status" rows in results. That row, and
// "only a top status", show that the outer status alone never counts as success.
Reply answer(const QJsonValue& status, const QString& msg = QString()) {
    QJsonObject activities;
    if (!status.isUndefined())
        activities.insert("status", status);
    return Reply::json(QJsonObject{{"status", 1}, {"msg", msg}, {"activities", activities}});
}

// Gives a one-colour RGB32 image. The photos get distinct sizes because the requests test compares
// only the sizes of the decoded uploads.
QImage photo(const QColor& colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Gives the field names in the order they were sent, so QCOMPARE against a list checks the order
// as well as the set.
QStringList names(const QList<QPair<QString, QString>>& fields) {
    QStringList out;
    for (const auto& field : fields)
        out << field.first;
    return out;
}

// Gives the URL query item names in order, the same way `names` does for form fields.
QStringList queryNames(const QUrlQuery& query) {
    QStringList out;
    for (const auto& item : query.queryItems())
        out << item.first;
    return out;
}

// Counts the "updateinfo" posts.
class UpdateListener : public QObject {
public:
    // Observes the reader's update notification on the default center and counts each post.
    // results and replyOutlivesTheComposer compare `posts` with the number of updates each send is
    // expected to announce.
    UpdateListener() {
        platform::NotificationCenter::defaultCenter().addObserver(this, ThreadReader::kUpdateNotification,
                                                                  [this](const QVariantMap&) { ++posts; });
    }
    // Starts at 0 for each listener, and each test makes its own listener on the stack.
    int posts = 0;
};

} // namespace

// Drives a real ThreadPostVC on the fixture's navigation stack (m_stack) and window (m_window).
// FakePortal (m_portal) answers and records every request by its key.
class TestComposer : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Built afresh in init and destroyed in cleanup. fill and photos queue a pick or a cancel on
    // it before they tap the library button.
    std::unique_ptr<platform::ScriptedImagePicker> m_script;
    // A guarded pointer that turns null once the composer is deleted. results and
    // replyOutlivesTheComposer wait on this to know that the composer's screen is gone.
    QPointer<ThreadPostVC> m_composer;

    // Stores a logged-in member. Its values come back in requests: uid "8", hash "fh8". Tests that
    // skip this call start with no token, and their composer asks for a login.
    static void logIn() {
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("8"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("tok8"));
        UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("写手"));
        UserDefaults::standard().setString(QStringLiteral("formhash"), QStringLiteral("fh8"));
    }

    // A composer in `mode` for thread 77 of board 2, as the pushers set it up.
    ThreadPostVC* open(Mode mode, const std::function<void(ThreadPostVC*)>& setUp = {}) {
        // Builds the composer the way the pushers do. The fid "2", tid "77" and pids set below are
        // the values that the requests test later expects to see sent.
        auto* composer = new ThreadPostVC;
        // The mode comes only from this number. Mode::NewThread gives 0, so no tid or pids are set
        // for it.
        composer->setIsreply(isreplyOf(mode));
        composer->setFid(QStringLiteral("2"));
        composer->setTitle(QStringLiteral("发贴"));
        if (mode == Mode::Reply) {
            composer->setTid(QStringLiteral("77"));
            // The reply's title is filled in with this text, and requests expects the reply's
            // subject to equal it. Pid "503" goes out as replypid.
            composer->setReplytitle(QStringLiteral("[回复]:一个主题"));
            composer->setReplypid(QStringLiteral("503"));
        } else if (mode == Mode::Edit) {
            composer->setTid(QStringLiteral("77"));
            // An edit goes out with pid "501" and tid "77". The edit title and content are filled
            // into the fields, and the modes test checks them.
            composer->setEditpid(QStringLiteral("501"));
            composer->setEdittitle(QStringLiteral("一个主题"));
            composer->setEditcont(QStringLiteral("旧的内容"));
        }
        // setUp runs after the mode defaults but before the push, so its overrides reach the
        // composer before it is shown and before it asks for types. modes uses this to change
        // `isreply` itself.
        if (setUp)
            setUp(composer);
        // Pushed without animation, so the composer is the top screen as soon as push returns.
        m_stack->push(composer, false);
        m_composer = composer;
        return composer;
    }

    // A new-thread composer whose type list has arrived and whose first type is chosen.
    ThreadPostVC* openTyped() {
        // The types answer must be queued before the push, because opening a new-thread composer
        // sends the type request. With 3 types, option 0 is id "11", which requests expects as
        // posttype.
        m_portal->reply(kTypes, typesReply(3));
        ThreadPostVC* composer = open(Mode::NewThread);
        // Returns nullptr if the list never arrives, so callers stop at their QVERIFY on the
        // result.
        if (!testwait::until([composer] { return composer->catlist().size() == 3; }))
            return nullptr;
        composer->clickOptionButton(0);
        return composer;
    }

    // Title and body typed, photos picked through the library button.
    void fill(ThreadPostVC* composer, const QString& title, const QString& body, const QList<QImage>& photos = {}) {
        // Text is set directly, without keys, so no keyboard or focus change is involved.
        composer->posttitle()->setText(title);
        composer->postcont()->setPlainText(body);
        for (const QImage& picture : photos) {
            // Each photo is picked through a full round trip. The list must grow by exactly one
            // and the picker must close before the next pick is queued, so two picks never
            // overlap.
            const qsizetype before = composer->photos().postPhotolist().size();
            m_script->pickImage(picture, picture);
            uitest::tap(composer->findChild<QAbstractButton*>(QStringLiteral("libraryButton")));
            QTRY_COMPARE(composer->photos().postPhotolist().size(), before + 1);
            QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
        }
    }

    static void tapSend(ThreadPostVC* composer) {
        // Triggers the bar item that a tap on the send button would trigger. The QVERIFY only
        // returns from this helper.
        platform::BarButtonItem* item = composer->navigationItem().rightItem();
        QVERIFY(item);
        item->trigger();
    }

    ThreadPostVC* openFilled(Mode mode, int photos) {
        // A new thread needs a chosen type to get past its checks, so it goes through openTyped.
        // Reply and edit open directly.
        ThreadPostVC* composer = mode == Mode::NewThread ? openTyped() : open(mode);
        if (!composer)
            return nullptr;
        // Up to two photos: `photos` takes the first 0, 1 or 2 of these. The 80×60 and 50×70 sizes
        // keep the two apart once decoded.
        const QList<QImage> all{photo(QColor(200, 40, 40), {80, 60}), photo(QColor(40, 40, 200), {50, 70})};
        // A reply keeps its "[回复]:" title, and the other modes get "标题". requests checks the
        // subject against exactly these.
        fill(composer, mode == Mode::Reply ? QStringLiteral("[回复]:一个主题") : QStringLiteral("标题"),
             QStringLiteral("正文"), all.mid(0, photos));
        // Clears the portal after the type request and before the send answers are queued, so the
        // counts that follow see only the send's traffic.
        m_portal->clear();
        return composer;
    }

private Q_SLOTS:
    void init() {
        // Each test starts on a fresh stack whose root is the "版块" screen. The wait for an active
        // window matters because several tests read QApplication::focusWidget.
        setUpWithoutRoot();
        m_script = std::make_unique<platform::ScriptedImagePicker>();
        showAsRoot(titledScreen(QStringLiteral("版块")));
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanup() {
        // Tears down the fixture before releasing the scripted picker.
        tearDown();
        m_script.reset();
    }

    // ---- set-up per mode

    void modes_data() {
        // A row gives the raw `isreply` value and an optional edit type value. It then gives what
        // should follow: the send button's title, the prefilled title and body, whether the title
        // field is full width, whether the type selector shows, and which field gets focus. An
        // empty focus is not checked.
        QTest::addColumn<int>("isreply");
        QTest::addColumn<QString>("typeValue");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("focus");
        // A new thread starts empty, focuses its title and shows the type selector.
        QTest::newRow("new thread") << 0 << ""
                                    << "发表"
                                    << ""
                                    << "" << false << true << "posttitle";
        QTest::newRow("any other value") << 7 << ""
                                         << "发表"
                                         << ""
                                         << "" << false << true << "posttitle";
        // A reply has its title filled in and no type selector, so the title spans the full width,
        // and the body gets focus.
        QTest::newRow("reply") << 1 << ""
                               << "回复"
                               << "[回复]:一个主题"
                               << "" << true << false << "postcont";
        // An edit with a type value shows that value in the selector and asks for the board's
        // types. Without a value it looks like a reply, but with the edited title and body filled
        // in.
        QTest::newRow("edit with a type") << 2 << "5"
                                          << "编辑"
                                          << "一个主题"
                                          << "旧的内容" << false << true << "";
        QTest::newRow("edit without a type") << 2 << ""
                                             << "编辑"
                                             << "一个主题"
                                             << "旧的内容" << true << false << "";
    }

    void modes() {
        QFETCH(int, isreply);
        QFETCH(QString, typeValue);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, wide);
        QFETCH(bool, typed);
        QFETCH(QString, focus);
        logIn();
        m_portal->reply(kTypes, typesReply(2));
        // Every row sets the same reply and edit fields, so only `isreply` and the type value
        // differ. The prefilled texts therefore come from the mode, not from which fields happen
        // to be set.
        ThreadPostVC* composer = open(Mode::NewThread, [&](ThreadPostVC* c) {
            c->setIsreply(isreply);
            c->setTid(QStringLiteral("77"));
            c->setReplytitle(QStringLiteral("[回复]:一个主题"));
            c->setEdittitle(QStringLiteral("一个主题"));
            c->setEditcont(QStringLiteral("旧的内容"));
            c->setEdittypevalue(typeValue);
        });
        QCOMPARE(composer->navigationItem().rightItem()->title(), button);
        QCOMPARE(composer->posttitle()->text(), title);
        QCOMPARE(composer->postcont()->toPlainText(), body);
        // The title field's frame equals (2, 2, 316, 38) only when no selector sits beside it, so
        // the comparison with `wide` is a comparison of booleans.
        QCOMPARE(composer->posttitle()->geometry() == QRect(2, 2, 316, 38), wide);
        QCOMPARE(composer->cattext()->isVisible(), typed);
        if (!typeValue.isEmpty())
            QCOMPARE(composer->cattext()->text(), typeValue);
        QVERIFY(!composer->catmenu()->isVisible());
        // logIn has stored a token, so no login container is opened.
        QVERIFY(!composer->loginContainer());
        if (!focus.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        if (typed) {
            // The board's types, asked for with the board and the client parameters, no login.
            QTRY_COMPARE(composer->catlist().size(), 2);
            // The type request carries the client fields and the fid, and no uid, token or
            // username: exactly appkey, fid, nowos and nowversion, in that order.
            const FakePortal::Recorded request = m_portal->last(kTypes);
            QCOMPARE(names(request.form), (QStringList{"appkey", "fid", "nowos", "nowversion"}));
            QCOMPARE(request.formMap.value("fid"), QStringLiteral("2"));
            QVERIFY(!ProgressHud::isShown());
        } else {
            // The flush lets any pending request go out first, so a count of zero proves that no
            // type request was made.
            QVERIFY(m_portal->flush());
            QCOMPARE(m_portal->count(kTypes), 0);
        }
    }

    // ---- post types

    void typeMenu() {
        logIn();
        // Eight types fill a menu content 380 high, while the menu's frame is 120×240 at (3, 46).
        m_portal->reply(kTypes, typesReply(8));
        ThreadPostVC* composer = open(Mode::NewThread);
        QTRY_COMPARE(composer->catlist().size(), 8);
        QWidget* menu = composer->catmenu();
        QCOMPARE(menu->geometry(), QRect(3, 46, 120, 240));
        QVERIFY(menu->isHidden());
        QWidget* content = menu->findChild<QWidget*>(QStringLiteral("catmenuContent"));
        QVERIFY(content);
        QCOMPARE(content->size(), QSize(120, 380));
        QCOMPARE(menu->findChild<QLabel*>(QStringLiteral("typeName7"))->text(), QStringLiteral("分类7"));

        // The selector's button shows the menu and takes the keyboard away.
        QTRY_VERIFY(composer->posttitle()->hasFocus());
        // Opening the menu also takes focus from the title, which puts the keyboard away.
        uitest::tap(composer->findChild<QAbstractButton*>(QStringLiteral("catButton")));
        QVERIFY(menu->isVisible());
        QVERIFY(!composer->posttitle()->hasFocus());

        auto* option = menu->findChild<QAbstractButton*>(QStringLiteral("typeOption2"));
        QVERIFY(option);
        // The third option sits at y 80, with a height of 38.
        QCOMPARE(option->geometry(), QRect(0, 80, 120, 38));
        option->click();
        // Index 2 shows "分类2" and stores id "13", following typesReply's ids, which start at 11.
        QCOMPARE(composer->cattext()->text(), QStringLiteral("分类2"));
        QCOMPARE(composer->posttypeid(), QStringLiteral("13"));
        QVERIFY(menu->isHidden());

        // Tapped twice the selector hides the menu again.
        composer->clickTypeOption();
        composer->clickTypeOption();
        QVERIFY(menu->isHidden());

        // The chosen type goes out as posttype.
        fill(composer, QStringLiteral("标题"), QStringLiteral("正文"));
        m_portal->reply(QStringLiteral("plugin:posttid"), answer(1));
        tapSend(composer);
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:posttid")), 1);
        QCOMPARE(m_portal->last(QStringLiteral("plugin:posttid")).formMap.value("posttype"), QStringLiteral("13"));
    }

    // Without types there is no menu, and a new thread can never be sent.
    void noTypes_data() {
        // Three type answers that yield no types: an empty list, an HTTP 500 with a text body, and
        // `activities` that is not an array.
        QTest::addColumn<Reply>("types");
        QTest::newRow("empty list") << typesReply(0);
        QTest::newRow("failed") << Reply::text("down", "text/plain", 500);
        QTest::newRow("not a list") << Reply::json(QJsonObject{{"activities", "none"}});
    }

    void noTypes() {
        QFETCH(Reply, types);
        logIn();
        m_portal->reply(kTypes, types);
        ThreadPostVC* composer = open(Mode::NewThread);
        // The type request must have been answered, so the missing menu is not just a slow answer.
        QTRY_COMPARE(m_portal->count(kTypes), 1);
        fill(composer, QStringLiteral("标题"), QStringLiteral("正文"));
        composer->clickTypeOption();
        // Opening the selector with no types builds no option buttons.
        QVERIFY(composer->findChildren<QAbstractButton*>(QStringLiteral("typeOption0")).isEmpty());
        // Choosing an index with no types picks nothing, so the send still stops at the type
        // check.
        composer->clickOptionButton(0);
        tapSend(composer);
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("请选择贴子分类"));
    }

    // ---- checks in order

    void checksInOrder_data() {
        // A row sets the stored uid and token (a null token is not stored at all), the fid, tid
        // and editpid, whether a type is chosen, and the two texts. It then gives the alert text
        // expected and the field that should get focus.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("tid");
        QTest::addColumn<QString>("editpid");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("focus");
        const QString login = QStringLiteral("请登录后发贴");
        // Each row breaks the checks from its own one on, so the first failing one must win.
        QTest::newRow("new: no token") << Mode::NewThread << "8"
                                       << ""
                                       << "0"
                                       << ""
                                       << "" << false << ""
                                       << "" << login << "";
        // The board here is 0 and no type is chosen. The alert is still "参数错误", because the board
        // is checked before the type.
        QTest::newRow("new: board 0") << Mode::NewThread << "8"
                                      << "t"
                                      << "0"
                                      << ""
                                      << "" << false << ""
                                      << ""
                                      << "参数错误"
                                      << "";
        QTest::newRow("new: no board") << Mode::NewThread << "8"
                                       << "t" << QString() << ""
                                       << "" << false << ""
                                       << ""
                                       << "参数错误"
                                       << "";
        QTest::newRow("new: no type") << Mode::NewThread << "8"
                                      << "t"
                                      << "2"
                                      << ""
                                      << "" << false << ""
                                      << ""
                                      << "请选择贴子分类"
                                      << "";
        QTest::newRow("new: no title") << Mode::NewThread << "8"
                                       << "t"
                                       << "2"
                                       << ""
                                       << "" << true << ""
                                       << ""
                                       << "标题不能为空"
                                       << "posttitle";
        QTest::newRow("new: no body") << Mode::NewThread << "8"
                                      << "t"
                                      << "2"
                                      << ""
                                      << "" << true << "标题"
                                      << ""
                                      << "内容不能为空"
                                      << "postcont";
        // A null token, unlike the empty one above, leaves the token key untouched. Both give the
        // login alert.
        QTest::newRow("reply: no token") << Mode::Reply << "8" << QString() << "2"
                                         << "0"
                                         << "" << false << ""
                                         << "" << login << "";
        // A reply checks the thread instead of the board. Tid "0" gives "参数错误" even though the fid
        // is also 0.
        QTest::newRow("reply: thread 0, board ignored") << Mode::Reply << "8"
                                                        << "t"
                                                        << "0"
                                                        << "0"
                                                        << "" << false << ""
                                                        << ""
                                                        << "参数错误"
                                                        << "";
        QTest::newRow("reply: no title") << Mode::Reply << "8"
                                         << "t"
                                         << "0"
                                         << "77"
                                         << "" << false << ""
                                         << ""
                                         << "标题不能为空"
                                         << "posttitle";
        // The title "t" passes, so the empty body is what fails, and focus goes to the body.
        QTest::newRow("reply: no body") << Mode::Reply << "8"
                                        << "t"
                                        << "0"
                                        << "77"
                                        << "" << false << "t"
                                        << ""
                                        << "内容不能为空"
                                        << "postcont";
        // An edit checks the board first ("参数错误0") and then the post ("参数错误1"), so a row with both
        // at 0 gets the board's alert.
        QTest::newRow("edit: board 0") << Mode::Edit << "8"
                                       << "t"
                                       << "0"
                                       << "77"
                                       << "0" << false << ""
                                       << ""
                                       << "参数错误0"
                                       << "";
        QTest::newRow("edit: post 0") << Mode::Edit << "8"
                                      << "t"
                                      << "2"
                                      << "77"
                                      << "0" << false << ""
                                      << ""
                                      << "参数错误1"
                                      << "";
        QTest::newRow("edit: no title") << Mode::Edit << "8"
                                        << "t"
                                        << "2"
                                        << "77"
                                        << "501" << false << ""
                                        << ""
                                        << "标题不能为空"
                                        << "posttitle";
        QTest::newRow("edit: no body") << Mode::Edit << "8"
                                       << "t"
                                       << "2"
                                       << "77"
                                       << "501" << false << "t"
                                       << ""
                                       << "内容不能为空"
                                       << "postcont";
    }

    void checksInOrder() {
        QFETCH(Mode, mode);
        QFETCH(QString, uid);
        QFETCH(QString, token);
        QFETCH(QString, fid);
        QFETCH(QString, tid);
        QFETCH(QString, editpid);
        QFETCH(bool, typed);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, alert);
        QFETCH(QString, focus);
        UserDefaults::standard().setString(QStringLiteral("userid"), uid);
        if (!token.isNull())
            UserDefaults::standard().setString(QStringLiteral("token"), token);
        m_portal->reply(kTypes, typesReply(2));
        // The row's fid, tid and editpid replace the defaults that open sets for the mode.
        ThreadPostVC* composer = open(mode, [&](ThreadPostVC* c) {
            c->setFid(fid);
            c->setTid(tid);
            c->setEditpid(editpid);
        });
        // Option 1 is chosen only when the row says so, after the types have arrived.
        if (typed) {
            QTRY_COMPARE(composer->catlist().size(), 2);
            composer->clickOptionButton(1);
        }
        // One photo is picked in every row, so a failed check must also stop the upload.
        fill(composer, title, body, {photo(Qt::red, {20, 20})});
        // Focus is cleared first, so the later focus comparison proves that the composer moved
        // focus to the empty field.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        tapSend(composer);
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), alert);
        // The alert has no title and a single "确定" button.
        QCOMPARE(uitest::currentAlert()->title(), QString());
        QCOMPARE(uitest::currentAlert()->buttonTitles(), QStringList{QStringLiteral("确定")});
        if (!focus.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        // A failed check must leave nothing in flight: no sending state, no progress HUD, and
        // neither an upload nor a send request.
        QVERIFY(!composer->isSending());
        QVERIFY(!ProgressHud::isShown());
        QVERIFY(m_portal->flush());
        QCOMPARE(m_portal->count(kUpload) + m_portal->count(QStringLiteral("plugin:") + funcOf(mode)), 0);
    }

    // ---- requests

    void requests_data() {
        // A row gives the mode and the photo count. It then gives the upload's query names, form
        // names and file parts ("name:fileName"), followed by the send's query names, form names
        // and message.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("photos");
        QTest::addColumn<QStringList>("uploadQuery");
        QTest::addColumn<QStringList>("uploadFields");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");

        const QStringList none;
        // With no photos there is no upload. The new thread's query has uid and no tid, and its
        // form has posttype.
        QTest::newRow("new thread") << Mode::NewThread << 0 << none << none << none
                                    << QStringList{"id", "func", "fid", "uid"}
                                    << QStringList{"appkey",  "message", "nowos", "nowversion", "posttype",
                                                   "subject", "token",   "uid",   "username"}
                                    << "正文";
        // With photos, the upload carries the post's fields except the message, and its query adds
        // hash, type and simple. The upload answer "31,32" then becomes attrid, and each id is
        // added to the message as "[attach]31[/attach]" on its own line, after a blank line.
        QTest::newRow("new thread with photos")
            << Mode::NewThread << 2 << QStringList{"id", "func", "fid", "uid", "hash", "type", "simple"}
            << QStringList{"appkey", "nowos", "nowversion", "posttype", "subject", "token", "uid", "username"}
            << QStringList{"Filedatatemp[]:pictemp0.jpg", "Filedatatemp[]:pictemp1.jpg"}
            << QStringList{"id", "func", "fid", "uid", "attrid"}
            << QStringList{"appkey",  "message", "nowos", "nowversion", "posttype",
                           "subject", "token",   "uid",   "username"}
            << "正文\n\n[attach]31[/attach]\n[attach]32[/attach]";
        // A reply's query has tid and no uid, and its form carries replypid.
        QTest::newRow("reply") << Mode::Reply << 0 << none << none << none << QStringList{"id", "func", "fid", "tid"}
                               << QStringList{"appkey",  "message", "nowos", "nowversion", "replypid",
                                              "subject", "token",   "uid",   "username"}
                               << "正文";
        QTest::newRow("reply with photos")
            << Mode::Reply << 2 << QStringList{"id", "func", "fid", "tid", "uid", "hash", "type", "simple"}
            << QStringList{"appkey", "nowos", "nowversion", "subject", "token", "uid", "username"}
            << QStringList{"Filedatatemp[]:pictemp0.jpg", "Filedatatemp[]:pictemp1.jpg"}
            << QStringList{"id", "func", "fid", "tid", "uid", "attrid"}
            << QStringList{"appkey",  "message", "nowos", "nowversion", "replypid",
                           "subject", "token",   "uid",   "username"}
            << "正文\n\n[attach]31[/attach]\n[attach]32[/attach]";
        // An edit's form adds pid and tid, while its query has uid and no tid.
        QTest::newRow("edit") << Mode::Edit << 0 << none << none << none << QStringList{"id", "func", "fid", "uid"}
                              << QStringList{"appkey",  "message", "nowos", "nowversion", "pid",
                                             "subject", "tid",     "token", "uid",        "username"}
                              << "正文";
        // An edit uploads one file as Filedata:pictemp.jpg. Its message gets a single newline and
        // one tag, and attrid is "31" even though the upload answer is "31,32".
        QTest::newRow("edit with photos: the last one only")
            << Mode::Edit << 2 << QStringList{"id", "func", "fid", "uid", "hash", "type", "simple"}
            << QStringList{"appkey", "nowos", "nowversion", "pid", "subject", "tid", "token", "uid", "username"}
            << QStringList{"Filedata:pictemp.jpg"} << QStringList{"id", "func", "fid", "uid", "attrid"}
            << QStringList{"appkey",  "message", "nowos", "nowversion", "pid",
                           "subject", "tid",     "token", "uid",        "username"}
            << "正文\n[attach]31[/attach]";
    }

    void requests() {
        QFETCH(Mode, mode);
        QFETCH(int, photos);
        QFETCH(QStringList, uploadQuery);
        QFETCH(QStringList, uploadFields);
        QFETCH(QStringList, files);
        QFETCH(QStringList, query);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        logIn();
        ThreadPostVC* composer = openFilled(mode, photos);
        QVERIFY(composer);
        const QString key = QStringLiteral("plugin:") + funcOf(mode);
        // "31,32" is queued in every row, but only rows with photos may use it, and the count
        // check below confirms this.
        m_portal->reply(kUpload, Reply::text("31,32"));
        m_portal->reply(key, answer(1));
        tapSend(composer);
        QTRY_COMPARE(m_portal->count(key), 1);
        // An upload happens exactly when photos were picked.
        QCOMPARE(m_portal->count(kUpload), photos > 0 ? 1 : 0);

        if (photos > 0) {
            const FakePortal::Recorded upload = m_portal->last(kUpload);
            QCOMPARE(queryNames(upload.query), uploadQuery);
            QCOMPARE(upload.query.queryItemValue("fid"), QStringLiteral("2"));
            QCOMPARE(upload.query.queryItemValue("uid"), QStringLiteral("8"));
            QCOMPARE(upload.query.queryItemValue("hash"), QStringLiteral("fh8"));
            QCOMPARE(upload.query.queryItemValue("type"), QStringLiteral("image"));
            QCOMPARE(upload.query.queryItemValue("simple"), QStringLiteral("10"));
            QCOMPARE(names(upload.form), uploadFields);
            QStringList sentFiles;
            QList<QImage> pictures;
            // Parts without a file name are the plain form fields. Each file part must be a JPEG
            // that decodes back to an image.
            for (const FakePortal::Part& part : upload.parts) {
                if (part.fileName.isEmpty())
                    continue;
                QCOMPARE(part.contentType, QStringLiteral("image/jpeg"));
                sentFiles << part.name + QLatin1Char(':') + part.fileName;
                pictures << QImage::fromData(part.data, "JPG");
            }
            QCOMPARE(sentFiles, files);
            // The edit sends the photo picked last.
            QCOMPARE(pictures.last().size(), composer->photos().postPhoto().size());
        }

        const FakePortal::Recorded sent = m_portal->last(key);
        QCOMPARE(queryNames(sent.query), query);
        QCOMPARE(sent.query.queryItemValue("fid"), QStringLiteral("2"));
        if (query.contains("tid"))
            QCOMPARE(sent.query.queryItemValue("tid"), QStringLiteral("77"));
        if (query.contains("attrid"))
            QCOMPARE(sent.query.queryItemValue("attrid", QUrl::FullyDecoded),
                     mode == Mode::Edit ? QStringLiteral("31") : "31,32");
        QCOMPARE(names(sent.form), fields);
        QCOMPARE(sent.formMap.value("message"), message);
        QCOMPARE(sent.formMap.value("subject"),
                 mode == Mode::Reply ? QStringLiteral("[回复]:一个主题") : QStringLiteral("标题"));
        if (fields.contains("replypid"))
            QCOMPARE(sent.formMap.value("replypid"), QStringLiteral("503"));
        if (fields.contains("pid")) {
            QCOMPARE(sent.formMap.value("pid"), QStringLiteral("501"));
            QCOMPARE(sent.formMap.value("tid"), QStringLiteral("77"));
        }
        // Id "11" is option 0, which openTyped chose.
        if (fields.contains("posttype"))
            QCOMPARE(sent.formMap.value("posttype"), QStringLiteral("11"));
    }

    // A reply to the thread itself names no post; an edit with a chosen type sends it.
    void optionalFields() {
        logIn();
        // Clearing the reply pid makes the reply target the thread itself, and then the form must
        // not contain replypid at all, not even empty.
        ThreadPostVC* reply = open(Mode::Reply, [](ThreadPostVC* c) { c->setReplypid(QString()); });
        fill(reply, QStringLiteral("t"), QStringLiteral("b"));
        m_portal->reply(QStringLiteral("plugin:reply"), answer(1));
        QPointer<ThreadPostVC> replying(reply);
        tapSend(reply);
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:reply")), 1);
        QVERIFY(!m_portal->last(QStringLiteral("plugin:reply")).formMap.contains("replypid"));
        // Its answer pops the top screen: the next composer comes once it has.
        QTRY_VERIFY(!replying);

        m_portal->reply(kTypes, typesReply(3));
        // A type value makes the edit ask for types. Choosing option 2 then sends posttype "13".
        ThreadPostVC* edit = open(Mode::Edit, [](ThreadPostVC* c) { c->setEdittypevalue(QStringLiteral("5")); });
        QTRY_COMPARE(edit->catlist().size(), 3);
        edit->clickOptionButton(2);
        m_portal->reply(QStringLiteral("plugin:edittid"), answer(1));
        tapSend(edit);
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:edittid")), 1);
        QCOMPARE(m_portal->last(QStringLiteral("plugin:edittid")).formMap.value("posttype"), QStringLiteral("13"));
    }

    // ---- answers

    void results_data() {
        // A row gives the mode, the photo count and the send's answer. It then gives whether it
        // counts as done, the HUD text expected, and how many update notifications should be
        // posted.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("photos");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("updates");
        // For a new thread, status 1, "1" and "3" all count as done, and no update is posted.
        QTest::newRow("new thread, 1") << Mode::NewThread << 0 << answer(1) << true << "发表成功" << 0;
        QTest::newRow("new thread, text 3") << Mode::NewThread << 0 << answer("3") << true << "发表成功" << 0;
        QTest::newRow("new thread after upload, 1") << Mode::NewThread << 1 << answer("1") << true << "发表成功" << 0;
        // A refusal that carries a msg shows the msg instead of the mode's stock failure text.
        QTest::newRow("new thread refused with a text")
            << Mode::NewThread << 0 << answer(0, QStringLiteral("标题含有不当内容")) << false << "标题含有不当内容"
            << 0;
        // The answer has no status under activities, so the send fails with the stock text.
        QTest::newRow("new thread, no status")
            << Mode::NewThread << 1 << answer(QJsonValue::Undefined) << false << "发表失败" << 0;
        // A reply or an edit that succeeds posts one update, which readers listen for.
        QTest::newRow("reply, 1") << Mode::Reply << 0 << answer(1) << true << "回复成功" << 1;
        QTest::newRow("reply after upload, text 1") << Mode::Reply << 1 << answer("1") << true << "回复成功" << 1;
        QTest::newRow("reply, 0") << Mode::Reply << 0 << answer("0") << false << "回复失败" << 0;
        // A top-level status of 1 alone is a failure.
        QTest::newRow("reply, only a top status")
            << Mode::Reply << 0 << Reply::json(QJsonObject{{"status", 1}}) << false << "回复失败" << 0;
        QTest::newRow("edit, 1") << Mode::Edit << 0 << answer(1) << true << "编辑成功" << 1;
        QTest::newRow("edit after upload, 1") << Mode::Edit << 1 << answer(1) << true << "编辑成功" << 1;
        // An edit refused without a msg shows its own text about permission, and "-1" with a msg
        // shows the msg.
        QTest::newRow("edit, 0") << Mode::Edit << 0 << answer(0) << false << "编辑失败,你没有权限编辑此贴" << 0;
        QTest::newRow("edit after upload, 0")
            << Mode::Edit << 1 << answer("0") << false << "编辑失败,你没有权限编辑此贴" << 0;
        QTest::newRow("edit, -1 with a text")
            << Mode::Edit << 0 << answer(-1, QStringLiteral("请先登录")) << false << "请先登录" << 0;
    }

    void results() {
        QFETCH(Mode, mode);
        QFETCH(int, photos);
        QFETCH(Reply, reply);
        QFETCH(bool, done);
        QFETCH(QString, text);
        QFETCH(int, updates);
        logIn();
        UpdateListener listener;
        ThreadPostVC* composer = openFilled(mode, photos);
        QVERIFY(composer);
        // Used only by the rows with photos.
        m_portal->reply(kUpload, Reply::text("31"));
        m_portal->reply(QStringLiteral("plugin:") + funcOf(mode), reply);
        tapSend(composer);
        QTRY_COMPARE(uitest::hudText(), text);
        QCOMPARE(ProgressHud::look(), done ? ProgressHud::Look::Success : ProgressHud::Look::Error);
        QCOMPARE(listener.posts, updates);
        // Done means the composer has been popped and deleted, leaving only the root screen.
        if (done) {
            QTRY_VERIFY(!m_composer);
            QCOMPARE(m_stack->viewControllers().size(), 1);
            return;
        }
        // Refused: the composer stays with its texts and photos, ready to send again.
        QCOMPARE(m_stack->topViewController(), composer);
        QVERIFY(!composer->isSending());
        QVERIFY(composer->navigationItem().rightItem()->isEnabled());
        QCOMPARE(composer->postcont()->toPlainText(), QStringLiteral("正文"));
        // After a refusal, the photos are due again, so the next send uploads them afresh.
        QCOMPARE(composer->photos().uploadDue(), photos > 0);
        // A second send must reach the server, which proves the composer is ready again.
        tapSend(composer);
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:") + funcOf(mode)), 2);
    }

    void networkFailures_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("photos");
        QTest::addColumn<bool>("uploadFails");
        QTest::addColumn<QString>("text");
        // A reply without photos gets its own "回复失败" text. A reply with photos gets the new
        // thread's text, and an edit always gets its own text.
        const QString post = QStringLiteral("发贴失败,检查网络或重试");
        const QString edit = QStringLiteral("编辑失败,检查网络或重试");
        QTest::newRow("new thread: upload") << Mode::NewThread << 1 << true << post;
        QTest::newRow("new thread: after upload") << Mode::NewThread << 1 << false << post;
        QTest::newRow("new thread: no photos") << Mode::NewThread << 0 << false << post;
        QTest::newRow("reply: upload") << Mode::Reply << 1 << true << post;
        QTest::newRow("reply: after upload") << Mode::Reply << 1 << false << post;
        QTest::newRow("reply: no photos") << Mode::Reply << 0 << false << "回复失败,检查网络或重试";
        QTest::newRow("edit: upload") << Mode::Edit << 1 << true << edit;
        QTest::newRow("edit: after upload") << Mode::Edit << 1 << false << edit;
        QTest::newRow("edit: no photos") << Mode::Edit << 0 << false << edit;
    }

    void networkFailures() {
        QFETCH(Mode, mode);
        QFETCH(int, photos);
        QFETCH(bool, uploadFails);
        QFETCH(QString, text);
        logIn();
        ThreadPostVC* composer = openFilled(mode, photos);
        QVERIFY(composer);
        const QString key = QStringLiteral("plugin:") + funcOf(mode);
        // An upload that fails with 503 must stop the send. Otherwise the upload gives "31" and
        // the send fails with 500.
        m_portal->reply(kUpload, uploadFails ? Reply::text("", "text/plain", 503) : Reply::text("31"));
        m_portal->reply(key, Reply::text("", "text/plain", 500));
        tapSend(composer);
        QTRY_COMPARE(uitest::hudText(), text);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        // The send goes out only when the upload succeeded.
        QCOMPARE(m_portal->count(key), uploadFails ? 0 : 1);
        QCOMPARE(m_stack->topViewController(), composer);
        QVERIFY(!composer->isSending());
        // After a network failure, the composer stays on top, idle, with its photos still due.
        QCOMPARE(composer->photos().uploadDue(), photos > 0);
    }

    void uploadRefused_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QByteArray>("upload");
        QTest::addColumn<QString>("text");
        // An upload answer of "-1" means the login is gone. "0", "-7", and pieces with no id in
        // them ("0,x,-2") all give "上传图片失败".
        QTest::newRow("new thread, -1") << Mode::NewThread << QByteArray("-1") << "请先登录";
        QTest::newRow("reply, 0") << Mode::Reply << QByteArray("0") << "上传图片失败";
        QTest::newRow("edit, -7") << Mode::Edit << QByteArray("-7") << "上传图片失败";
        QTest::newRow("edit, no id among the pieces") << Mode::Edit << QByteArray("0,x,-2") << "上传图片失败";
    }

    void uploadRefused() {
        QFETCH(Mode, mode);
        QFETCH(QByteArray, upload);
        QFETCH(QString, text);
        logIn();
        ThreadPostVC* composer = openFilled(mode, 1);
        QVERIFY(composer);
        m_portal->reply(kUpload, Reply::text(upload));
        tapSend(composer);
        QTRY_COMPARE(uitest::hudText(), text);
        // A refused upload must not be followed by a send, and the photo stays due.
        QVERIFY(m_portal->flush());
        QCOMPARE(m_portal->count(QStringLiteral("plugin:") + funcOf(mode)), 0);
        QVERIFY(composer->photos().uploadDue());
    }

    // The user taps back while the reply (and its upload) is on its way: the reply still reaches the
    // server, says so over the reader, and the reader reloads with it.
    void replyOutlivesTheComposer_data() {
        // With no photos the reply itself is held. With one photo the upload is held and the reply
        // is answered at once.
        QTest::addColumn<int>("photos");
        QTest::addColumn<QString>("heldKey");
        QTest::newRow("plain reply") << 0 << "plugin:reply";
        QTest::newRow("upload, then the reply") << 1 << "plugin:uploadfile";
    }

    void replyOutlivesTheComposer() {
        QFETCH(int, photos);
        QFETCH(QString, heldKey);
        logIn();
        const QString readpid = QStringLiteral("plugin:readpid");
        // A one-page thread whose single post is 501, so the reader can load and later reload.
        m_portal->reply(readpid, Reply::json(QJsonObject{
                                     {"status", 1},
                                     {"page", QJsonObject{{"pagecount", 1}}},
                                     {"activities", QJsonArray{QJsonObject{{"pid", "501"},
                                                                           {"authorid", "3"},
                                                                           {"author", QStringLiteral("楼主")},
                                                                           {"message", QStringLiteral("一楼")},
                                                                           {"number", "1"},
                                                                           {"title", QStringLiteral("主题")}}}}}));
        auto* reader = new ThreadDetailVC;
        reader->setTid(QStringLiteral("77"));
        reader->setFid(QStringLiteral("2"));
        reader->setTitle(QStringLiteral("一个主题"));
        m_stack->push(reader, false);
        // The reader has loaded once, since a header exists and the HUD is gone, before the
        // composer goes on top.
        QTRY_VERIFY(reader->header() != nullptr);
        QTRY_VERIFY(!ProgressHud::isShown());
        // As the thread menu does before it opens the composer.
        reader->registerForUpdates();
        UpdateListener listener;
        ThreadPostVC* composer = openFilled(Mode::Reply, photos);
        QVERIFY(composer);
        // Only the request named by heldKey is held, so the reply is still in flight when the user
        // goes back.
        m_portal->reply(kUpload, photos > 0 ? Reply::text("31").held() : Reply::text("31"));
        m_portal->reply(QStringLiteral("plugin:reply"), photos > 0 ? answer(1) : answer(1).held());
        tapSend(composer);
        // The held request must have reached the portal before the pop, or the pop would race the
        // send.
        QTRY_COMPARE(m_portal->heldCount(heldKey), 1);

        // Goes back without animation. The composer is deleted while its request waits.
        m_stack->pop(false);
        QTRY_VERIFY(!m_composer);
        QCOMPARE(m_stack->topViewController(), reader);
        QVERIFY(settle());
        // Counted after settling, so only a reload caused by the reply adds to it.
        const int loadsBefore = m_portal->count(readpid);
        QVERIFY(m_portal->release(heldKey));

        // The success HUD still appears after the composer is gone.
        QVERIFY(uitest::waitForHudText(QStringLiteral("回复成功")));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
        QCOMPARE(m_portal->count(QStringLiteral("plugin:reply")), 1);
        // The upload's "31" still reaches the reply as attrid.
        if (photos > 0)
            QVERIFY(m_portal->last(QStringLiteral("plugin:reply")).query.queryItemValue("attrid") == "31");
        QCOMPARE(listener.posts, 1);
        // The registered reader reloads once because of the update.
        QTRY_COMPARE(m_portal->count(readpid), loadsBefore + 1);
        // The reader the user went back to stays.
        QCOMPARE(m_stack->topViewController(), reader);
        // The reader stays on top of the root and is not popped by the reply's success.
        QCOMPARE(m_stack->viewControllers().size(), 2);
    }

    // One tap, one post: the send button waits for the answer.
    void sendOnce() {
        logIn();
        ThreadPostVC* composer = openFilled(Mode::Reply, 0);
        QVERIFY(composer);
        // A refusal, delayed by 300 ms, keeps the composer alive after the answer and keeps the
        // send in flight during the retries below.
        m_portal->reply(QStringLiteral("plugin:reply"), answer(0).withDelay(300));
        tapSend(composer);
        QVERIFY(composer->isSending());
        QVERIFY(!composer->navigationItem().rightItem()->isEnabled());
        // A second tap and a direct replyThread call while the send is in flight must both be
        // ignored.
        tapSend(composer);
        composer->replyThread();
        QTRY_VERIFY(!composer->isSending());
        // Exactly one reply went out.
        QCOMPARE(m_portal->count(QStringLiteral("plugin:reply")), 1);
    }

    // ---- photos

    void photos() {
        logIn();
        ThreadPostVC* composer = open(Mode::Reply);
        auto* camera = composer->findChild<QAbstractButton*>(QStringLiteral("cameraButton"));
        auto* library = composer->findChild<QAbstractButton*>(QStringLiteral("libraryButton"));
        QVERIFY(camera && library);
        // The camera button sits on the composer's toolbar.
        QCOMPARE(camera->parentWidget(), composer->toolbar());

        uitest::tap(camera);
        // With no camera source, the tap shows this HUD text and presents no picker.
        QCOMPARE(uitest::hudText(), QStringLiteral("当前系统无法使用掇像设备"));
        QVERIFY(platform::ImagePicker::presentedPickers().isEmpty());
        // A direct clickTool(102) also opens no picker.
        composer->clickTool(102);
        QVERIFY(platform::ImagePicker::presentedPickers().isEmpty());

        const QImage first = photo(Qt::red, {30, 30});
        const QImage second = photo(Qt::green, {40, 30});
        fill(composer, QStringLiteral("t"), QStringLiteral("b"), {first});
        // A cancelled pick closes the picker, keeps the photo list, keeps it due, and leaves the
        // preview on the last photo.
        m_script->cancel();
        uitest::tap(library);
        QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
        QVERIFY(composer->photos().uploadDue());
        QCOMPARE(composer->photoView()->image(), first);
        fill(composer, QStringLiteral("t"), QStringLiteral("b"), {second});
        // Photos are appended in pick order, and the preview shows the newest one.
        QCOMPARE(composer->photos().postPhotolist(), (QList<QImage>{first, second}));
        QCOMPARE(composer->photoView()->image(), second);

        // With the library unavailable, the tap brings up an alert instead of a picker, and the
        // alert is closed with its only button.
        m_script->setAvailable(platform::ImagePicker::SourceType::PhotoLibrary, false);
        uitest::tap(library);
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->title(), QStringLiteral("Error accessing photo library"));
        QVERIFY(uitest::tapAlertButton(QStringLiteral("Drat!")));
    }

    // ---- login

    void loginContainer() {
        // No logIn here, so with no token the composer opens the login container as the window's
        // top modal.
        ThreadPostVC* composer = open(Mode::Reply);
        auto* login = qobject_cast<BaseAccontContainer*>(m_window->topModal());
        QVERIFY(login);
        QCOMPARE(composer->loginContainer(), login);

        // Cancelled: the composer stays, and a send asks for a login.
        Q_EMIT login->closeRequested();
        QTRY_VERIFY(!m_window->topModal());
        QVERIFY(!ProgressHud::isShown());
        QCOMPARE(m_stack->topViewController(), composer);
        fill(composer, QStringLiteral("t"), QStringLiteral("b"));
        // Sending while still logged out gives the login alert.
        tapSend(composer);
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("请登录后发贴"));
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));

        // A user id alone opens no container; a login in it keeps the mode and the texts.
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("8"));
        ThreadPostVC* second = open(Mode::Edit);
        QVERIFY(!m_window->topModal());
        // With the defaults cleared, the next composer opens a container again.
        UserDefaults::standard().clear();
        ThreadPostVC* third = open(Mode::Edit);
        QVERIFY(m_window->topModal());
        // Records the HUD's texts and looks as they appear, so the success can be read after the
        // container has gone.
        const uitest::HudTextLog hud;
        Q_EMIT third->loginContainer()->loginSucceeded();
        QTRY_VERIFY(!m_window->topModal());
        QCOMPARE(hud.lastLook(), ProgressHud::Look::Success);
        QCOMPARE(hud.last(), QStringLiteral("登陆成功"));
        // A login from within the container keeps the edit mode and its filled-in content.
        QCOMPARE(third->postcont()->toPlainText(), QStringLiteral("旧的内容"));
        QCOMPARE(third->mode(), Mode::Edit);
        QVERIFY(second);
    }

    // A title filled in for the member (the reply's "[回复]:…", an edited thread's title) shows its start.
    void filledInTitleShowsItsStart_data() {
        // Stored as int, and turned back into Mode by `Mode(mode)` below.
        QTest::addColumn<int>("mode");
        QTest::newRow("reply") << int(Mode::Reply);
        QTest::newRow("edit") << int(Mode::Edit);
    }

    void filledInTitleShowsItsStart() {
        QFETCH(int, mode);
        logIn();
        // The title is repeated so that it is surely wider than the field, which the check below
        // confirms.
        const QString title =
            QStringLiteral("[回复]:") + QStringLiteral("周末去滨江公园看银杏，顺便说说停车和交通").repeated(3);
        ThreadPostVC* composer = open(Mode(mode), [&](ThreadPostVC* c) {
            c->setReplytitle(title);
            c->setEdittitle(title);
        });
        platform::TextField* field = composer->posttitle();
        QCOMPARE(field->text(), title);
        QVERIFY(QFontMetrics(field->font()).horizontalAdvance(title) > field->width());
        // Not focused, so the field shows the text's start only if it scrolls back there on its
        // own.
        QVERIFY(!field->hasFocus());
        field->grab(); // the field scrolls its text as it paints it
        // A point 2 px inside the start of the text area. Cursor position 0 there means the first
        // character is showing.
        const QPoint start(field->contentsRect().left() + field->textMargins().left() + 2, field->height() / 2);
        QCOMPARE(field->cursorPositionAt(start), 0);
    }

    // ---- keyboard

    void keyboardMovesToolbar() {
        logIn();
        ThreadPostVC* composer = open(Mode::Reply);
        QWidget* toolbar = composer->toolbar();
        // At rest, the 44-high toolbar lies at y 214.
        QCOMPARE(toolbar->geometry(), QRect(0, 214, 320, 44));
        // A keyboard of height 216 lifts the toolbar so that its bottom meets the keyboard's top:
        // y = height − 216 − 44. Hiding the keyboard puts it back at 214.
        platform::NotificationCenter::defaultCenter().post(platform::kKeyboardWillShow,
                                                           {{platform::kKeyboardHeightKey, 216}});
        QCOMPARE(toolbar->geometry(), QRect(0, composer->height() - 216 - 44, 320, 44));
        platform::NotificationCenter::defaultCenter().post(platform::kKeyboardWillHide);
        QCOMPARE(toolbar->geometry(), QRect(0, 214, 320, 44));
    }

    // The body has the keyboard, which carries the toolbar: a tap on the library button opens the library
    // on the first tap, though the tap takes the body's focus.
    void firstTapOnTheToolbarActs() {
        // Installs the keyboard watcher, so focus on a text field raises the keyboard by
        // kKeyboardHeight.
        platform::KeyboardWatcher::install();
        logIn();
        ThreadPostVC* composer = open(Mode::Reply);
        QTRY_VERIFY(composer->postcont()->hasFocus());
        QWidget* toolbar = composer->toolbar();
        // Body focus has lifted the toolbar above the keyboard.
        QTRY_COMPARE(toolbar->y(), composer->height() - platform::KeyboardWatcher::kKeyboardHeight - 44);
        QTest::keyClicks(composer->postcont(), QStringLiteral("body"));
        m_script->pickImage(photo(Qt::red, {40, 30}), photo(Qt::red, {40, 30}));
        // A single finger tap must pick the photo even though the tap takes focus from the body.
        QVERIFY(uitest::fingerTap(composer->findChild<QAbstractButton*>(QStringLiteral("libraryButton"))));
        QTRY_COMPARE(composer->photos().postPhotolist().size(), 1);
        QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
        // Once the picker has closed, the keyboard is gone and the toolbar is back at its resting
        // top.
        QTRY_COMPARE(toolbar->y(), ThreadPostVC::kToolbarRestingTop);
        // The typed body is kept through the pick.
        QCOMPARE(composer->postcont()->toPlainText(), QStringLiteral("body"));
    }

    // The type menu takes no editing along: choosing a type brings no keyboard up for the body, and the
    // photo toolbar stays where the open menu found it.
    void choosingATypeStartsNoEditing() {
        platform::KeyboardWatcher::install();
        logIn();
        m_portal->reply(kTypes, typesReply(5));
        ThreadPostVC* composer = open(Mode::NewThread);
        QTRY_COMPARE(composer->catlist().size(), 5);
        // The title has focus, so the keyboard is up and the toolbar is raised.
        QTRY_VERIFY(composer->posttitle()->hasFocus());
        QWidget* toolbar = composer->toolbar();
        QTRY_COMPARE(toolbar->y(), composer->height() - platform::KeyboardWatcher::kKeyboardHeight - 44);
        QVERIFY(uitest::fingerTap(composer->findChild<QAbstractButton*>(QStringLiteral("catButton"))));
        QTRY_VERIFY(composer->catmenu()->isVisible());
        // Opening the menu drops the keyboard, and the toolbar goes to its resting top.
        QTRY_COMPARE(toolbar->y(), ThreadPostVC::kToolbarRestingTop);
        QVERIFY(uitest::fingerTap(composer->catmenu()->findChild<QAbstractButton*>(QStringLiteral("typeOption1"))));
        QTRY_VERIFY(composer->catmenu()->isHidden());
        // Runs the queued work, so any focus change deferred by the choice has taken place before
        // the checks.
        QVERIFY(testwait::queuedWorkRun());
        QCOMPARE(composer->cattext()->text(), QStringLiteral("分类1"));
        // After choosing, neither field has focus, and the toolbar has stayed at rest.
        QVERIFY(!composer->postcont()->hasFocus());
        QVERIFY(!composer->posttitle()->hasFocus());
        QCOMPARE(toolbar->y(), ThreadPostVC::kToolbarRestingTop);
    }

    // ---- who opens it

    void threadListOpensIt() {
        // An answer with no list lets the thread list finish loading, so its HUD goes away.
        m_portal->reply(QStringLiteral("plugin:readtid"), Reply::json(QJsonObject{{"status", 1}}));
        auto* list = new ThreadListVC;
        list->setFid(QStringLiteral("81"));
        list->setTitle(QStringLiteral("二手"));
        // The types are queued ahead because the composer that the list pushes asks for them at
        // once.
        m_portal->reply(kTypes, typesReply(1));
        m_stack->push(list, false);
        QTRY_VERIFY(!ProgressHud::isShown());
        // The list's right bar item pushes a new-thread composer for its own board "81", titled
        // "发贴", that hides the bottom bar.
        list->navigationItem().rightItem()->trigger();
        auto* composer = qobject_cast<ThreadPostVC*>(m_stack->topViewController());
        QVERIFY(composer);
        QCOMPARE(composer->title(), QStringLiteral("发贴"));
        QCOMPARE(composer->fid(), QStringLiteral("81"));
        QCOMPARE(composer->mode(), Mode::NewThread);
        QVERIFY(composer->hidesBottomBarWhenPushed());
        QTRY_COMPARE(composer->catlist().size(), 1);
        // The type request carries the list's fid.
        QCOMPARE(m_portal->last(kTypes).formMap.value("fid"), QStringLiteral("81"));
    }

    void newsListOpensIt() {
        // An answer with no list lets the news screen finish loading.
        m_portal->reply(QStringLiteral("plugin:homepictextlist"), Reply::json(QJsonObject{{"status", 1}}));
        auto* news = new NewsVC;
        news->setFid(QStringLiteral("5"));
        m_portal->reply(kTypes, typesReply(1));
        m_stack->push(news, false);
        QTRY_VERIFY(!ProgressHud::isShown());
        // postThread pushes a new-thread composer for the news screen's fid "5".
        news->postThread();
        auto* composer = qobject_cast<ThreadPostVC*>(m_stack->topViewController());
        QVERIFY(composer);
        QCOMPARE(composer->title(), QStringLiteral("发贴"));
        QCOMPARE(composer->fid(), QStringLiteral("5"));
        QCOMPARE(composer->mode(), Mode::NewThread);
        QTRY_COMPARE(composer->catlist().size(), 1);
    }
};

// Builds the application, then runs each private slot as a test, calling init and cleanup around
// each one and feeding each `_data` table's rows to its test.
QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
