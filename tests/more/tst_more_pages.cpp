// The pages the More tab opens: the cache page, the information pages and the password change; and the
// sample portal's answers for them.

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/account/AccountViews.h"
#include "app/more/MoreEditUserVC.h"
#include "app/more/MoreSettingVC.h"
#include "app/more/MoreShowInfoVC.h"
#include "common/FailureDisplay.h"
#include "core/Config.h"
#include "core/InfoPage.h"
#include "core/Session.h"
#include "platform/net/ImageLoader.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/WebView.h"
#include "platform/screens/Window.h"
#include "platform/services/SecretStore.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/StretchedImageView.h"

using platform::ProgressHud;
using platform::TextField;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

// Registers ProgressHud::Look with the meta-type system so editReplies_data can make it a QTest
// column and editReplies can read it back with QFETCH.
Q_DECLARE_METATYPE(platform::ProgressHud::Look)

namespace {

// The keys under which FakePortal answers, counts and records the plugin calls. Each reply, count
// and last call in this file passes one of them.
const QString kEditKey = QStringLiteral("plugin:user_edit");
const QString kInfoKey = QStringLiteral("plugin:showinfo");

// Stores the three values the screens treat as a login: user id, user name and token. The expected
// form maps in infoPageTypes, editReplies and rememberedPasswordFollowsTheChange repeat these
// literals, so a change here has to be made there too.
void logIn() {
    UserDefaults& d = UserDefaults::standard();
    d.setString(QStringLiteral("userid"), QStringLiteral("10086"));
    d.setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
    d.setString(QStringLiteral("token"), QStringLiteral("tok+en/1"));
}

// Parses an answer body as JSON and keeps only its top-level object. A body that is not an object
// gives an empty object, so later value() reads return 0 or an empty string and the checks fail
// instead of crashing.
QJsonObject pluginJson(const SamplePortal::Answer& answer) {
    return QJsonDocument::fromJson(answer.body).object();
}

// Asks the sample portal directly, with no network and no screen, as a form-encoded POST to
// /plugin.php with the function named in the query. FullyEncoded escapes characters such as + and
// & in values, so they are not read back as separators.
SamplePortal::Answer callSample(SamplePortal& sample, const QString& func, const QUrlQuery& form) {
    return sample.answer(QStringLiteral("/plugin.php"), QStringLiteral("id=iphone:user&func=") + func,
                         form.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded");
}

} // namespace

// Each case starts from a new root screen with the More title, built in init and torn down in
// cleanup. The helpers push screens onto m_stack, which comes from ScreenFixture.
class TestMorePages : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Pushes without animation and forces the view to load, so the checks right after the push can
    // find and measure child widgets.
    template <typename T> T* push(T* screen) {
        m_stack->push(screen, false);
        screen->loadViewIfNeeded();
        return screen;
    }

    MoreEditUserVC* openEdit() {
        auto* edit = push(new MoreEditUserVC);
        edit->setTitle(QStringLiteral("修改用户密码"));
        return edit;
    }

    // Expects at least four values, in the order name, current password, new password, repeat.
    // QStringList::at asserts on a shorter list.
    static void fill(MoreEditUserVC* edit, const QStringList& values) {
        edit->username()->setText(values.at(0));
        edit->oldpassword()->setText(values.at(1));
        edit->password()->setText(values.at(2));
        edit->passwordre()->setText(values.at(3));
    }

private Q_SLOTS:
    void init() {
        setUp(titledScreen(QStringLiteral("更多")));
        // editReplies expects this exact string as the sent "appkey" field.
        Config::instance().appKey = QStringLiteral("testappkey00000000000000000000a"); // test key
        // Focus checks such as hasFocus in editPageIsBuilt and editReturnKeyMovesAlong need the
        // window to be active first.
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanup() { tearDown(); }

    // --- cache page ---

    void cachePageIsBuilt() {
        auto* settings = push(new MoreSettingVC);
        auto* line = settings->findChild<platform::StretchedImageView*>(QStringLiteral("line"));
        QVERIFY(line);
        QCOMPARE(line->imageName(), QStringLiteral("line_lighgray_h.png"));
        // A one-point-high line, 300 wide, at x 10 and y 73 in the settings screen's coordinates.
        QCOMPARE(line->geometry(), QRect(10, 73, 300, 1));
        QVERIFY(settings->findChild<QPushButton*>(QStringLiteral("clearCacheButton")));
    }

    // A picture shown once comes from the cache; after clearing it is fetched from the server again.
    void clearingFetchesAPictureAgain() {
        const QString path = QStringLiteral("/data/attachment/cache-test.png");
        QImage picture(24, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        m_portal->servePicture(path, picture);
        const QUrl url = m_portal->baseUrl().resolved(QUrl(path));
        platform::ImageLoader& loader = platform::ImageLoader::shared();
        // Both caches are emptied first, so the first load has to reach the portal and the count
        // of 1 that follows means something.
        loader.clearMemory();
        loader.clearDisk();

        // Starts an asynchronous load and spins the event loop until the callback sets done. If
        // the wait times out, it returns a null image, so the caller's QVERIFY fails instead of
        // hanging.
        const auto loadOnce = [&loader, &url]() -> QImage {
            QImage got;
            bool done = false;
            loader.load(url, nullptr, [&](const QImage& image) {
                got = image;
                done = true;
            });
            if (!testwait::until([&] { return done; }))
                return QImage();
            return got;
        };
        QVERIFY(!loadOnce().isNull());
        // The second load is answered from the cache: the portal count stays at 1, and the disk
        // cache now holds something.
        QCOMPARE(m_portal->count(path), 1);
        QVERIFY(!loadOnce().isNull());
        QCOMPARE(m_portal->count(path), 1);
        QVERIFY(loader.diskCacheSize() > 0);

        auto* settings = push(new MoreSettingVC);
        uitest::tap(settings->findChild<QPushButton*>(QStringLiteral("clearCacheButton")));
        // The tap clears both cache levels at once: the HUD shows its text with the success look,
        // the image is gone from memory and the disk size drops to 0.
        QCOMPARE(uitest::hudText(), QStringLiteral("已经清除图片缓存"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
        QVERIFY(loader.cachedImage(url).isNull());
        QCOMPARE(loader.diskCacheSize(), 0);

        QVERIFY(!loadOnce().isNull());
        // After clearing, the picture is fetched from the server again, which takes the count to
        // 2.
        QCOMPARE(m_portal->count(path), 2);
    }

    // --- information pages ---

    void infoPageTypes_data() {
        // Types 1 to 4, half of them logged in, so the sent form is checked both with and without
        // the login fields.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("hotline, logged out") << 1 << false;
        QTest::newRow("terms, logged in") << 2 << true;
        QTest::newRow("help, logged in") << 3 << true;
        QTest::newRow("about, logged out") << 4 << false;
    }

    void infoPageTypes() {
        QFETCH(int, type);
        QFETCH(bool, loggedIn);
        if (loggedIn)
            logIn();
        m_portal->reply(kInfoKey, Reply::json(QJsonObject{{"data", QStringLiteral("<p>第%1页</p>").arg(type)}}));
        auto* info = new MoreShowInfoVC;
        info->setTypeid(type);
        push(info);
        // QTRY because the page loads asynchronously. webinfo keeps the raw HTML, while plainText
        // is what the view renders, with the tags gone.
        QTRY_COMPARE(info->webinfo(), QStringLiteral("<p>第%1页</p>").arg(type));
        QTRY_COMPARE(info->mywebview()->plainText().trimmed(), QStringLiteral("第%1页").arg(type));
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(m_portal->count(kInfoKey), 1);
        const FakePortal::Recorded r = m_portal->last(kInfoKey);
        // Type, client version and OS are always sent. uid, username and token are added only when
        // logged in. QMap equality fails on any extra key, so the logged-in rows expect exactly
        // six keys.
        QMap<QString, QString> expected{{"type", QString::number(type)}, {"clientversion", "1.4"}, {"ostype", "iOS"}};
        if (loggedIn) {
            expected.insert("uid", "10086");
            expected.insert("username", QStringLiteral("欧阳小明"));
            expected.insert("token", "tok+en/1");
        }
        QCOMPARE(r.formMap, expected);
    }

    void infoPageWithoutTypeSendsNothing_data() {
        QTest::addColumn<int>("type");
        // A type of 0 or below counts as missing. The screen shows an alert with no title and one
        // button, no HUD, and no request.
        QTest::newRow("unset") << 0;
        QTest::newRow("negative") << -2;
    }

    void infoPageWithoutTypeSendsNothing() {
        QFETCH(int, type);
        auto* info = new MoreShowInfoVC;
        info->setTypeid(type);
        push(info);
        platform::AlertView* alert = uitest::currentAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString());
        QCOMPARE(alert->message(), QStringLiteral("参数错误"));
        QCOMPARE(alert->buttonTitles(), QStringList{"确定"});
        QVERIFY(!ProgressHud::isShown());
        // Dismissing the alert keeps it from staying on screen for the next case.
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        QCOMPARE(m_portal->count(kInfoKey), 0);
    }

    // The fragment at the top level is shown as text without scripts and without a base address; a
    // reply without a text fragment shows an empty page.
    void infoPageHtml_data() {
        // webinfo is the reply's top-level "data" kept as it came. readable is the text left after
        // rendering. When "data" is nested, a number or an array, webinfo and readable are both
        // empty.
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("webinfo");
        QTest::addColumn<QString>("readable");
        QTest::newRow("script removed")
            << QJsonObject{{"data", "<p>客服电话</p><script>location='file:///etc/passwd'</script>"}}
            << "<p>客服电话</p><script>location='file:///etc/passwd'</script>"
            << "客服电话";
        QTest::newRow("local picture is not read")
            << QJsonObject{{"data", "<p>关于</p><img src=\"file:///etc/hosts\"><img src=\"logo.png\">"}}
            << "<p>关于</p><img src=\"file:///etc/hosts\"><img src=\"logo.png\">"
            << "关于";
        QTest::newRow("only inside activities") << QJsonObject{{"activities", QJsonObject{{"data", "<p>x</p>"}}}} << ""
                                                << "";
        QTest::newRow("number") << QJsonObject{{"data", 7}} << ""
                                << "";
        QTest::newRow("list") << QJsonObject{{"data", QJsonArray{"<p>x</p>"}}} << ""
                              << "";
    }

    void infoPageHtml() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, webinfo);
        QFETCH(QString, readable);
        // The 50 ms delay keeps the request open long enough for the HUD to be seen right after
        // the push, and lets the spy be attached before the load finishes.
        m_portal->reply(kInfoKey, Reply::json(reply).withDelay(50));
        auto* info = new MoreShowInfoVC;
        info->setTypeid(4);
        push(info);
        QVERIFY(ProgressHud::isShown());
        platform::WebView* web = info->mywebview();
        QVERIFY(web);
        QSignalSpy finished(web, &platform::WebView::didFinishLoad);
        // Exactly one didFinishLoad is expected, even for the rows whose webinfo is empty.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(info->webinfo(), webinfo);
        // The rendered HTML has no script tag even when webinfo still has one, and it carries the
        // 16px font size added around the fragment.
        QVERIFY(!web->html().contains(QStringLiteral("<script")));
        QVERIFY(web->html().contains(QStringLiteral("font-size:16px")));
        // Pictures that are not loaded stand as object marks in the text.
        QCOMPARE(web->plainText().remove(QChar(0xFFFC)).trimmed(), readable);
        // An empty URL means no base address, so a relative source such as logo.png has nothing to
        // resolve against.
        QVERIFY(web->url().isEmpty());
        QTRY_VERIFY(!ProgressHud::isShown());
        // Nothing was fetched for the pictures: neither the local file nor a relative address.
        QCOMPARE(m_portal->requests().size(), 1);
    }

    // A page longer than the screen shows no scroll bars, as on a phone, and still scrolls.
    void longInfoPageShowsNoScrollBars() {
        // Thirty copies of a paragraph that has a long unbroken run of letters. This forces the
        // page taller than the screen and also tests wrapping across the width.
        const QString page =
            QStringLiteral("<p>团购券过期未使用怎么办?未消费的团购券在到期后七天内可申请退款,款项原路"
                           "退回。WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW</p>")
                .repeated(30);
        m_portal->reply(kInfoKey, Reply::json(QJsonObject{{"data", page}}));
        auto* info = new MoreShowInfoVC;
        info->setTypeid(3);
        push(info);
        QTRY_VERIFY(!info->mywebview()->plainText().isEmpty());
        QTRY_VERIFY(!ProgressHud::isShown());
        QTextBrowser* browser = info->mywebview()->browser();
        // A maximum above 0 shows the content overflows, even though the bar itself is not
        // visible.
        QTRY_VERIFY(browser->verticalScrollBar()->maximum() > 0);
        const QStringList faults = layoutcheck::findings(info);
        // On failure, the report names the screen together with each layout finding.
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("info page"), faults)));
        QVERIFY(!browser->verticalScrollBar()->isVisible());
        QVERIFY(!browser->horizontalScrollBar()->isVisible());
        // Setting the value and reading it back unchanged shows the page still scrolls while its
        // bar is hidden.
        browser->verticalScrollBar()->setValue(200);
        QCOMPARE(browser->verticalScrollBar()->value(), 200);
    }

    // Headings stand above the page's text as a browser shows them: each level larger than the one below,
    // none smaller than the text.
    void infoPageHeadingsAreNotSmallerThanTheText() {
        m_portal->reply(kInfoKey, Reply::json(QJsonObject{
                                      {"data", "<h1>一级标题</h1><h2>二级标题</h2><h3>三级标题</h3><h4>四级标题</h4>"
                                               "<h6>六级标题</h6><p>正文内容</p>"}}));
        auto* info = new MoreShowInfoVC;
        info->setTypeid(1);
        push(info);
        QTRY_VERIFY(!info->mywebview()->plainText().isEmpty());
        QTextDocument* page = info->mywebview()->browser()->document();
        // Asking for the document size forces a layout pass, so each block has lines before their
        // heights are read.
        page->documentLayout()->documentSize(); // laid out
        QMap<QString, qreal> heights;
        // Maps each non-empty block's trimmed text to the height of its first line. There is no h5
        // in the reply, so level five is not checked.
        for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
            if (block.layout() && block.layout()->lineCount() > 0 && !block.text().trimmed().isEmpty())
                heights.insert(block.text().trimmed(), block.layout()->lineAt(0).height());
        }
        const qreal text = heights.value(QStringLiteral("正文内容"));
        QVERIFY(text > 0);
        QStringList seen;
        // seen only feeds the failure message, listing every text with its height.
        for (auto it = heights.cbegin(); it != heights.cend(); ++it)
            seen << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        QVERIFY2(heights.value(QStringLiteral("三级标题")) > text, qPrintable(seen.join(QStringLiteral(", "))));
        QVERIFY(heights.value(QStringLiteral("二级标题")) > heights.value(QStringLiteral("三级标题")));
        QVERIFY(heights.value(QStringLiteral("一级标题")) > heights.value(QStringLiteral("二级标题")));
        // Levels one to three must be strictly above the text, each level larger than the one
        // below. Four and six only need to be at least the text height.
        QVERIFY(heights.value(QStringLiteral("四级标题")) >= text);
        QVERIFY(heights.value(QStringLiteral("六级标题")) >= text);
    }

    void infoPageFailureLeavesBlankPage() {
        // A 500 status with a valid body: the body is not shown, the HUD goes away, and no alert
        // appears.
        m_portal->reply(kInfoKey, Reply::json(QJsonObject{{"data", "<p>x</p>"}}, 500));
        auto* info = new MoreShowInfoVC;
        info->setTypeid(1);
        push(info);
        QTRY_COMPARE(m_portal->count(kInfoKey), 1);
        QTRY_VERIFY(!ProgressHud::isShown());
        QVERIFY(info->webinfo().isEmpty());
        QVERIFY(info->mywebview()->plainText().trimmed().isEmpty());
        QVERIFY(!uitest::currentAlert());
    }

    // --- password change ---

    void editPageIsBuilt() {
        logIn();
        MoreEditUserVC* edit = openEdit();
        // Each tuple holds field, frame, placeholder, tag and secure entry. Tags 0 to 3 follow the
        // top-to-bottom order, and only the name field shows its text.
        const QList<std::tuple<TextField*, QRect, QString, int, bool>> fields = {
            {edit->username(), QRect(28, 17, 248, 37), "用户名", 0, false},
            {edit->oldpassword(), QRect(28, 69, 248, 37), "用户当前密码", 1, true},
            {edit->password(), QRect(28, 121, 248, 37), "输入新密码", 2, true},
            {edit->passwordre(), QRect(28, 173, 248, 37), "重复输入新密码", 3, true},
        };
        for (const auto& [field, frame, placeholder, tag, secure] : fields) {
            QVERIFY(field);
            QCOMPARE(field->geometry(), frame);
            QCOMPARE(field->placeholderText(), placeholder);
            QCOMPARE(field->tag(), tag);
            QCOMPARE(field->isSecureTextEntry(), secure);
        }
        // The name field is filled from the stored user name and is read-only, and focus starts
        // there.
        QCOMPARE(edit->username()->text(), QStringLiteral("欧阳小明"));
        QVERIFY(edit->username()->isReadOnly());
        QCOMPARE(edit->username()->returnKeyType(), TextField::ReturnKey::Next);
        QCOMPARE(edit->passwordre()->returnKeyType(), TextField::ReturnKey::Done);
        QCOMPARE(edit->oldpassword()->keyboardType(), TextField::Keyboard::Ascii);
        QCOMPARE(edit->submit()->text(), QStringLiteral("提交修改"));
        QCOMPARE(edit->submit()->geometry(), QRect(22, 223, 276, 37));
        QTRY_VERIFY(edit->username()->hasFocus());
    }

    // The checks run in order and stop at the first failure; nothing is sent.
    void editChecksInOrder_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("error");
        // Every row has a non-empty repeat, and the rows fill fields one at a time, so each row
        // stops at the next check. With nothing logged in, the login check wins even though the
        // name is also empty. An empty repeat is reported as a mismatch, not as an empty field.
        QTest::newRow("logged out before everything") << false << QStringList{"", "", "", "x"} << "请登录后操作";
        QTest::newRow("name") << true << QStringList{"", "", "", "x"} << "用户名不能为空";
        QTest::newRow("current password") << true << QStringList{"欧阳小明", "", "", "x"} << "当前密码不能为空";
        QTest::newRow("new password") << true << QStringList{"欧阳小明", "old", "", "x"} << "新密码不能为空";
        QTest::newRow("repeat differs") << true << QStringList{"欧阳小明", "old", "new1", "new2"}
                                        << "新密码与重复输入新密码不一致";
        QTest::newRow("repeat empty") << true << QStringList{"欧阳小明", "old", "new1", ""}
                                      << "新密码与重复输入新密码不一致";
    }

    void editChecksInOrder() {
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, values);
        QFETCH(QString, error);
        if (loggedIn)
            logIn();
        MoreEditUserVC* edit = openEdit();
        fill(edit, values);
        uitest::tap(edit->submit());
        // The HUD text is read right after the tap with no waiting, so the checks run locally. A
        // count of 0 shows no request went out.
        QCOMPARE(uitest::hudText(), error);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QCOMPARE(m_portal->count(kEditKey), 0);
    }

    void editLoginNeedsNameAndToken() {
        // User id and name are set but the token is empty, and that still counts as logged out.
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("10086"));
        UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral(""));
        MoreEditUserVC* edit = openEdit();
        fill(edit, {"欧阳小明", "old", "new", "new"});
        uitest::tap(edit->submit());
        QCOMPARE(uitest::hudText(), QStringLiteral("请登录后操作"));
    }

    // A change is confirmed with the success look, a refusal shows the server's text with the error look,
    // and the stored login stays either way.
    void editReplies_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<ProgressHud::Look>("look");
        // Status 1 counts as success whether sent as a number or as the text "1". Statuses 0 and 2
        // show the server's msg with the error look. A msg of only a space falls back to
        // failures::kNoData.
        QTest::newRow("changed") << QJsonObject{{"status", 1}, {"msg", "ok"}} << "修改成功,请用新密码重新登录"
                                 << ProgressHud::Look::Success;
        QTest::newRow("changed, status as text")
            << QJsonObject{{"status", "1"}} << "修改成功,请用新密码重新登录" << ProgressHud::Look::Success;
        QTest::newRow("refused with status 2")
            << QJsonObject{{"status", 2}, {"msg", "当前密码不正确"}} << "当前密码不正确" << ProgressHud::Look::Error;
        QTest::newRow("refused with status 0")
            << QJsonObject{{"status", 0}, {"msg", "登录已失效"}} << "登录已失效" << ProgressHud::Look::Error;
        QTest::newRow("refused without a reason")
            << QJsonObject{{"status", 0}, {"msg", " "}} << failures::kNoData << ProgressHud::Look::Error;
    }

    void editReplies() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, hud);
        QFETCH(ProgressHud::Look, look);
        logIn();
        MoreEditUserVC* edit = openEdit();
        // A space, & and = in the passwords test the form encoding. The recorded formMap holds
        // decoded values, which must equal what was typed.
        fill(edit, {"欧阳小明", "old pw", "new&pw=1", "new&pw=1"});
        m_portal->reply(kEditKey, Reply::json(reply));
        uitest::tap(edit->submit());
        QTRY_COMPARE(uitest::hudText(), hud);
        QCOMPARE(ProgressHud::look(), look);
        const FakePortal::Recorded r = m_portal->last(kEditKey);
        QCOMPARE(r.method, QStringLiteral("POST"));
        // The m fields carry the stored login, and the t fields carry the typed name and
        // passwords. The repeat and the new password's copy are not sent. appkey comes from init.
        const QMap<QString, QString> expected{
            {"musername", QStringLiteral("欧阳小明")},     {"muid", "10086"},          {"mtoken", "tok+en/1"},
            {"tusername", QStringLiteral("欧阳小明")},     {"tpasswordold", "old pw"}, {"tpasswordnew", "new&pw=1"},
            {"appkey", "testappkey00000000000000000000a"}, {"nowos", "iOS"},           {"nowversion", "1.4"},
        };
        QCOMPARE(r.formMap, expected);
        // Whatever the reply, the token stays stored and the edit screen stays on top: nothing
        // logs out or pops.
        QCOMPARE(UserDefaults::standard().stringForKey(QStringLiteral("token")), QStringLiteral("tok+en/1"));
        QCOMPARE(m_stack->topViewController(), edit);
    }

    // A remembered login keeps the password the server took, so the next login screen does not offer the
    // old one; a refusal or another member's remembered login leaves the keyring as it was.
    void rememberedPasswordFollowsTheChange_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("changed") << 1 << QStringLiteral("欧阳小明") << QStringLiteral("new pw");
        QTest::newRow("refused") << 2 << QStringLiteral("欧阳小明") << QStringLiteral("old pw");
        QTest::newRow("another member remembered") << 1 << QStringLiteral("司马小新") << QStringLiteral("old pw");
    }

    void rememberedPasswordFollowsTheChange() {
        QFETCH(int, status);
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        // Swaps the shared secret store for an in-memory one. Ownership moves into setShared, and
        // the raw pointer is kept to read the entry back.
        auto secrets = std::make_unique<platform::MemorySecretStore>();
        platform::MemorySecretStore* keyring = secrets.get();
        platform::SecretStore::setShared(std::move(secrets));
        // The remembered password lives under Session::kSecretKey and starts as "old pw".
        const QString entry = QString::fromLatin1(Session::kSecretKey);
        keyring->write(entry, QStringLiteral("old pw"), {});
        logIn();
        // issavepw "1" turns remembering on, and save_account names whose login is remembered. The
        // entry becomes "new pw" only for status 1 when that name matches the logged-in user, as
        // the three rows show.
        UserDefaults::standard().setString(QStringLiteral("issavepw"), QStringLiteral("1"));
        UserDefaults::standard().setString(QStringLiteral("save_account"), remembered);
        MoreEditUserVC* edit = openEdit();
        fill(edit, {"欧阳小明", "old pw", "new pw", "new pw"});
        // msg is the same in every row. With status 1 it is not shown, and the success text
        // appears instead.
        m_portal->reply(kEditKey, Reply::json(QJsonObject{{"status", status}, {"msg", "当前密码不正确"}}));
        uitest::tap(edit->submit());
        QTRY_COMPARE(uitest::hudText(),
                     status == 1 ? QStringLiteral("修改成功,请用新密码重新登录") : QStringLiteral("当前密码不正确"));
        QCOMPARE(keyring->peek(entry).value_or(QString()), expected);
        QCOMPARE(UserDefaults::standard().stringForKey(QStringLiteral("token")), QStringLiteral("tok+en/1"));
    }

    void editNetworkFailure() {
        logIn();
        MoreEditUserVC* edit = openEdit();
        fill(edit, {"欧阳小明", "old", "new", "new"});
        // A 502 status counts as a network failure even though the body says status 1.
        m_portal->reply(kEditKey, Reply::json(QJsonObject{{"status", 1}}, 502));
        uitest::tap(edit->submit());
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("登录失败,请检查网络后重试"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
    }

    // Return moves focus in field order. The name field needs no text because it is already filled
    // from the login.
    void editReturnKeyMovesAlong() {
        logIn();
        MoreEditUserVC* edit = openEdit();
        QTRY_VERIFY(edit->username()->hasFocus());
        edit->username()->pressReturn();
        QTRY_VERIFY(edit->oldpassword()->hasFocus());
        edit->oldpassword()->setText(QStringLiteral("old"));
        edit->oldpassword()->pressReturn();
        QTRY_VERIFY(edit->password()->hasFocus());
        edit->password()->setText(QStringLiteral("a"));
        edit->password()->pressReturn();
        QTRY_VERIFY(edit->passwordre()->hasFocus());
        edit->passwordre()->setText(QStringLiteral("b"));
        // The last field submits.
        edit->passwordre()->pressReturn();
        // The mismatch text shows submit ran the checks, and focus has left the last field.
        QCOMPARE(uitest::hudText(), QStringLiteral("新密码与重复输入新密码不一致"));
        QVERIFY(!edit->passwordre()->hasFocus());
    }

    // A field the keyboard would cover lifts the page; the page comes back down when editing ends,
    // also when a touch beside the fields puts the keyboard away.
    void editKeyboardLiftIsUndone() {
        logIn();
        MoreEditUserVC* edit = openEdit();
        edit->resize(320, 360);
        // Lift is the repeat field's top, 173, plus 32, minus the height left above the keyboard
        // in a 360-high page. The case only holds when that difference is positive.
        const int lift = 173 + 32 - (360 - MoreEditUserVC::kKeyboardHeight);
        QVERIFY(lift > 0);
        edit->passwordre()->becomeFirstResponder();
        QTRY_COMPARE(edit->y(), -lift);
        // A field high enough lifts nothing: the page comes back down.
        edit->oldpassword()->becomeFirstResponder();
        QTRY_COMPARE(edit->y(), 0);
        edit->passwordre()->becomeFirstResponder();
        QTRY_COMPARE(edit->y(), -lift);
        // A click at (160, 330), below the fields, ends editing. The page returns to y 0 and the
        // pending lift target is reset to 0.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(160, 330));
        QTRY_VERIFY(!edit->passwordre()->hasFocus());
        QTRY_COMPARE(edit->y(), 0);
        QCOMPARE(edit->liftTarget(), 0);
    }

    // --- sample portal ---

    void samplePortalChecksTheVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("status");
        // Versions compare by number per part, so 1.10 is newer than 1.4. Only an older version
        // gets status 2, together with an http download URL.
        QTest::newRow("current") << "1.4" << 1;
        QTest::newRow("older") << "1.3" << 2;
        QTest::newRow("newer") << "1.10" << 1;
    }

    void samplePortalChecksTheVersion() {
        QFETCH(QString, version);
        QFETCH(int, status);
        // The sample portal is built from the data folder the build defines, and it answers
        // in-process through callSample.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("nowversion"), version);
        form.addQueryItem(QStringLiteral("nowos"), QStringLiteral("iOS"));
        const QJsonObject reply = pluginJson(callSample(sample, QStringLiteral("checknewversion"), form));
        QCOMPARE(reply.value("status").toInt(), status);
        QVERIFY(!reply.value("msg").toString().isEmpty());
        if (status == 2)
            QVERIFY(QUrl(reply.value("url").toString()).scheme() == QLatin1String("http"));
    }

    void samplePortalServesEveryInfoPage() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // Page type n must contain heads[n - 1], so the list order follows type numbers 1 to 4.
        const QStringList heads = {"客服热线", "服务条款", "使用帮助", "关于我们"};
        for (int type = 1; type <= 4; ++type) {
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("type"), QString::number(type));
            const QString html =
                pluginJson(callSample(sample, QStringLiteral("showinfo"), form)).value("data").toString();
            QVERIFY2(html.contains(heads.at(type - 1)), qPrintable(html));
        }
    }

    // The sample portal changes a member's password only with the right token and current password.
    void samplePortalChangesThePassword() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        const std::optional<Member> member = sample.members().byName(QStringLiteral("欧阳小明"));
        QVERIFY(member);
        const auto change = [&](const QString& token, const QString& old) {
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("musername"), member->username);
            form.addQueryItem(QStringLiteral("muid"), QString::number(member->uid));
            form.addQueryItem(QStringLiteral("mtoken"), token);
            form.addQueryItem(QStringLiteral("tusername"), member->username);
            form.addQueryItem(QStringLiteral("tpasswordold"), old);
            form.addQueryItem(QStringLiteral("tpasswordnew"), QStringLiteral("fresh1"));
            return pluginJson(callSample(sample, QStringLiteral("user_edit"), form));
        };
        // Order matters: the two refused calls use the original password, and only the last call
        // changes it to fresh1. That change then shows in the sample's member list.
        QJsonObject reply = change(QStringLiteral("wrong"), member->password);
        QCOMPARE(reply.value("status").toInt(), 0);
        QVERIFY(!reply.value("msg").toString().isEmpty());
        reply = change(member->token, QStringLiteral("not it"));
        QCOMPARE(reply.value("status").toInt(), 0);
        QCOMPARE(reply.value("msg").toString(), QStringLiteral("当前密码不正确"));
        reply = change(member->token, member->password);
        QCOMPARE(reply.value("status").toInt(), 1);
        QCOMPARE(sample.members().byName(member->username)->password, QStringLiteral("fresh1"));
    }
};

QTEST_MAIN(TestMorePages)
#include "tst_more_pages.moc"
