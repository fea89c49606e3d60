// Reply rows of the thread reader: display text, row count and heights, the reply cell, row selection,
// the author's page, the photo browser over a post's pictures and the reader's alert.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>

#include "FakePortal.h"
#include "Replies.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/forum/ReaderRows.h"
#include "app/forum/TextWorkers.h"
#include "app/forum/ThreadDetailCell.h"
#include "app/user/MyVC.h"
#include "core/Config.h"
#include "core/records/ReplyText.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhotoBrowser.h"
#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/Device.h"
#include "platform/services/TextMeasurer.h"
#include "platform/views/GlyphPictures.h"
#include "platform/views/ImageView.h"
#include "platform/views/StretchedImageView.h"
#include "platform/views/TableView.h"

using platform::IndexPath;
using replies::encoded;

namespace {

// Tests how the thread reader turns server posts into reply rows. Base64 messages are decoded into
// a display text and a measured text, attach tags are stripped and long replies cut, and each row
// is sized from its measured text plus fixed allowances. Off-screen rows are then measured after
// the paint until every height is exact. A FakeReader hosts a TableView whose data source and
// delegate are a ReplyRows, and it records the reply-menu calls the rows make. Most tests open one
// through ScreenFixture, sharing its window, navigation stack and portal; others drive a
// ThreadDetailCell or the reader actions directly, and g_log collects messages printed while a
// handler is installed.
QStringList g_log;

// Installed with qInstallMessageHandler only around the one action whose output a test checks; it
// ignores the type and context and keeps just the text, and init empties g_log before every test.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log << message;
}

// Post `number` with the case's text (percent-encoded, as the rows decode it) and picture; floor n was
// written on 2014-03-0n.
replies::Record makePost(const QString& text, const QJsonValue& img = QStringLiteral("0"), int number = 2) {
    // The defaults stand for an ordinary reply: img "0" means no picture (see rowHeight_data) and
    // number 2 is the first floor after the opening post, which becomes table row 0. Only the last
    // digit of number reaches createdAt, so floor 17 would get the same time text as floor 7.
    return replies::post(number)
        .set("message", replies::encoded(text))
        .set("img", img)
        .set("createdAt", QStringLiteral("2014-03-0%1 10:20").arg(number % 10));
}

// The row font as the screens use it: the system font at 17 points.
QFont systemFont17() {
    QFont font = QGuiApplication::font();
    // A pixel size rather than a point size, so the measured heights do not change with the
    // screen's logical DPI.
    font.setPixelSize(17);
    return font;
}

// Height of the text laid out in the row font at a width of 230, the same width as the reply label
// in cellShowsThePost. Expected row heights in these tests are this value plus 75 (forum) or 77
// (news), plus 240 with a picture.
int measured(const QString& text) {
    return platform::TextMeasurer::heightForText(text, systemFont17(), 230);
}

// A reader stand-in: a screen with a table whose rows are a ReplyRows on its own post list.
class FakeReader : public platform::Screen, public ReaderHost {
public:
    // One recorded openReplyMenu call, kept in order of arrival so a test can check that selecting
    // a row made exactly one.
    struct MenuCall {
        QString pid;
        QString floorLessOne;
        // -1 is never a valid list index, so a default-built entry cannot pass for a real call.
        int listIndex = -1;
    };

    // m_rows is built with this reader as its host before the table exists; the table gets no data
    // source or delegate until setPosts, so it shows no rows until then.
    explicit FakeReader(ReaderVariant variant)
        : m_variant(variant)
        , m_rows(this) {
        setObjectName(QStringLiteral("fakeReader"));
        setTitle(QStringLiteral("一个帖子的标题"));
        m_table = new platform::TableView(platform::TableView::Style::Plain, this);
        m_table->setObjectName(QStringLiteral("threadtable"));
        // Links the rows to the table they will reload and measure.
        m_rows.setTable(m_table);
    }
    // Members are destroyed after this body, but the table is a child widget that the base class
    // deletes later still. Clearing both pointers first keeps the table from reaching m_rows after
    // it is gone.
    ~FakeReader() override {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }

    // Can be called again to replace the whole list, which is how the reload tests give the same
    // table a new list.
    void setPosts(const QJsonArray& posts) {
        m_table->setDataSource(&m_rows);
        m_table->setDelegate(&m_rows);
        QList<Post> list;
        // Texts::Later leaves each message undecoded when the post is built (see textsDecoded in
        // preparedRowsShowWhatTheLabelShowed), so decoding and measuring are left to the rows.
        for (const QJsonValue& post : posts)
            list.append(Post::fromJson(post, Post::Texts::Later));
        // The list keeps the server order, with the opening post at index 0, so the table shows
        // one row fewer than the list holds.
        m_rows.setPosts(list);
    }

    ReaderVariant readerVariant() const override { return m_variant; }
    platform::Screen* readerScreen() override { return this; }
    // Records the call instead of opening a menu, so tests can compare the pid, floor text and
    // list index the rows passed.
    void openReplyMenu(const QString& pid, const QString& floorLessOne, int listIndex) override {
        menuCalls.append({pid, floorLessOne, listIndex});
    }

    platform::TableView* table() const { return m_table; }
    ReplyRows& rows() { return m_rows; }
    QList<MenuCall> menuCalls;

protected:
    // The table always fills the screen, so which rows are on the first screen depends on the
    // fixture's window size.
    void resizeEvent(QResizeEvent*) override { m_table->setGeometry(rect()); }

private:
    ReaderVariant m_variant;
    // Held by value and declared before m_table, so it exists before the constructor body creates
    // the table.
    ReplyRows m_rows;
    platform::TableView* m_table = nullptr;
};

} // namespace

// ScreenFixture supplies the window, navigation stack and fake portal these tests use (m_window,
// m_stack, m_portal) along with showAsRoot and tearDown.
class TestReplyRows : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Set by open and cleared in cleanup; tests that never call open must not touch it.
    FakeReader* m_reader = nullptr;

    // Every table test opens through here, so each one starts from a fresh reader as the root
    // screen.
    FakeReader* open(ReaderVariant variant, const QJsonArray& posts) {
        m_reader = new FakeReader(variant);
        // The reader is shown before the posts arrive, so the rows come into a table that already
        // has its on-screen size.
        showAsRoot(m_reader);
        m_reader->setPosts(posts);
        return m_reader;
    }

    // Takes a table row, which shows list index row + 1. Returns null while the row has no cell
    // (not created yet or off screen), which is why callers wait with QTRY_VERIFY first.
    ThreadDetailCell* cellAt(int row) const {
        return qobject_cast<ThreadDetailCell*>(m_reader->table()->cellForRow(IndexPath{0, row}));
    }

    QString base() const {
        QString text = Config::instance().forumBaseUrl.toString();
        while (text.endsWith(QLatin1Char('/')))
            text.chop(1);
        return text;
    }

private Q_SLOTS:
    // The window starts with no root screen; open puts one there.
    void init() {
        setUpWithoutRoot();
        g_log.clear();
    }

    void cleanup() {
        // Uninstalls the handler before tearing down, because a failed check between install and
        // uninstall returns from the test with captureLog still in place.
        qInstallMessageHandler(nullptr);
        tearDown();
        // Keeps a later test from reaching the reader of this one.
        m_reader = nullptr;
    }

    // The texts a reply row can hold, as the server sends them.
    void preparedRowsShowWhatTheLabelShowed_data() {
        // The messages are raw server values: most are encoded as the server sends them, but
        // "missing" is an undefined value and "not base64" cannot be decoded at all.
        QTest::addColumn<QJsonValue>("message");
        QTest::addColumn<int>("variant");
        const QList<QPair<const char*, QJsonValue>> messages{
            {"plain", encoded(QStringLiteral("周末去江边公园散步，人很多。"))},
            {"smileys", encoded(QStringLiteral("好{:6_350:}{:12_696:}玩{:10_600:}").repeated(5))},
            {"colour smileys", encoded(QStringLiteral("掌声{:6_365:}送花{:6_368:}{:12_689:}").repeated(4))},
            {"tags", encoded(QStringLiteral("看图[attach]12[/attach]吧\n[attach]3[/attach]"))},
            {"lines and tabs", encoded(QStringLiteral("第一行\n\t第二行 with words\r\n第三行"))},
            {"long words", encoded(QStringLiteral("https://example.com/").repeated(8) + QStringLiteral(" 完"))},
            {"long", encoded(QStringLiteral("停车不太方便，建议坐地铁到滨江站，出站步行五分钟。").repeated(6))},
            {"empty", encoded(QString())},
            {"missing", QJsonValue()},
            {"not base64", QStringLiteral("%%%")},
        };
        // Each message runs in both variants, with rows named like "forum, plain", because the
        // cell lays its text out differently in each.
        for (const auto& [name, message] : messages) {
            QTest::addRow("forum, %s", name) << message << int(ReaderVariant::Forum);
            QTest::addRow("news, %s", name) << message << int(ReaderVariant::News);
        }
    }

    // Painting a row again scales no picture and renders no smiley again.
    void repaintingARowMakesNothingAnew() {
        // The cell is configured alone, outside any table, and given images directly so that no
        // loading is involved.
        ThreadDetailCell cell;
        cell.resize(320, 420);
        cell.configure(Post::fromJson(makePost(QStringLiteral("好{:6_365:}玩{:6_368:}"), QStringLiteral("data/a.png"))),
                       ReaderVariant::Forum, 0);
        QImage photo(460, 345, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        // Setting each image scales it once; the counts below must stay at 1 across a second
        // paint.
        cell.repostpic()->setImage(photo);
        QImage face(72, 72, QImage::Format_RGB32);
        face.fill(Qt::darkRed);
        cell.avtar()->setImage(face);

        // The first grab does all the one-time work, so the counts are read only after it.
        const QImage first = cell.grab().toImage();
        QCOMPARE(cell.repostpic()->scaleCount(), 1);
        QCOMPARE(cell.avtar()->scaleCount(), 1);
        // GlyphPictures is shared by every test in the run, so only the change from this snapshot
        // counts, not the absolute numbers.
        const int smileys = platform::GlyphPictures::shared().renderCount();
        const int looked = platform::GlyphPictures::shared().lookupCount();
        QCOMPARE(cell.grab().toImage(), first);
        QCOMPARE(cell.repostpic()->scaleCount(), 1);
        QCOMPARE(cell.avtar()->scaleCount(), 1);
        QCOMPARE(platform::GlyphPictures::shared().renderCount(), smileys);
        // The two smileys (faces only the colour font has) are drawn from their pictures.
        QCOMPARE(platform::GlyphPictures::shared().lookupCount(), looked + 2);
    }

    void preparedRowsShowWhatTheLabelShowed() {
        QFETCH(QJsonValue, message);
        QFETCH(int, variant);
        // Both texts from the one decoding, as the text rules make them one by one.
        Post decoded = Post::fromJson(QJsonObject{{"message", message}}, Post::Texts::Later);
        // A post read with Texts::Later has no texts yet; decodeTexts must then give exactly what
        // the free functions give for the same raw message.
        QVERIFY(!decoded.textsDecoded);
        decoded.decodeTexts();
        const QString shown = replytext::displayText(message);
        QCOMPARE(decoded.text, shown);
        QCOMPARE(decoded.measuredText, replytext::measuredText(message));
        // The row is measured on measuredText, not on the displayed text, with the same font and
        // width as measured().
        QCOMPARE(ReplyRows::textHeight(decoded), measured(replytext::measuredText(message)));

        // The cell paints the same pixels a word-wrapped label of its text showed.
        QJsonObject post = makePost(QString(), QStringLiteral("data/a.png"));
        // Overwrites the encoded empty text with the raw case value, so "missing" and "not base64"
        // reach the cell exactly as the server would send them.
        post["message"] = message;
        ThreadDetailCell cell;
        cell.resize(320, 600);
        cell.configure(Post::fromJson(post), ReaderVariant(variant), 0);
        QLabel* painted = cell.repostcont();
        // The label must be a PreparedTextLabel, yet its pixels are compared against a plain
        // QLabel set up the same way: plain text, the same font and palette, word wrap, left and
        // vertically centred, at the same size.
        QVERIFY(qobject_cast<platform::PreparedTextLabel*>(painted));
        QCOMPARE(painted->text(), shown);
        QLabel label;
        label.setTextFormat(Qt::PlainText);
        label.setFont(painted->font());
        label.setPalette(painted->palette());
        label.setWordWrap(true);
        label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label.setText(shown);
        label.resize(painted->size());
        // Both widgets are rendered onto white with DrawChildren only, so neither paints its own
        // window background and only the drawn text can differ.
        const auto render = [](QWidget* widget) {
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage expected = render(&label);
        QCOMPARE(render(painted), expected);
        // For any text that is not blank, the reference must differ from an all-white image, so
        // the pixel comparison cannot pass on two empty renders.
        if (!shown.trimmed().isEmpty()) {
            QImage blank(expected.size(), expected.format());
            blank.fill(Qt::white);
            QVERIFY(expected != blank);
        }
    }

    // Every field through its text form or integer value; a field of the wrong kind reads as missing.
    void postReadsEachFieldOnce_data() {
        // Each row's value goes into every field. text is what the string fields must read and
        // number what the integer floor must read; wrong kinds read as an empty string and 0.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("text") << QJsonValue("12") << "12" << qint64(12);
        QTest::newRow("number") << QJsonValue(12) << "12" << qint64(12);
        // The integer takes the leading digits and stops at the first non-digit, while the text
        // form keeps the whole value.
        QTest::newRow("leading digits") << QJsonValue("7楼") << "7楼" << qint64(7);
        // Lists, objects and null are never turned into text, so they read as missing rather than
        // as some serialised form.
        QTest::newRow("a list") << QJsonValue(QJsonArray{1}) << QString() << qint64(0);
        QTest::newRow("an object") << QJsonValue(QJsonObject{{"a", 1}}) << QString() << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString() << qint64(0);
    }

    void postReadsEachFieldOnce() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QJsonObject object;
        // The same value goes under every key, including number, so one row checks all fields at
        // once.
        for (const char* key :
             {"id", "fid", "typeid", "uid", "title", "author", "authorid", "createdAt", "views", "replies", "number"})
            object.insert(QLatin1String(key), value);
        const Post post = Post::fromJson(object);
        for (const QString& field : {post.id, post.fid, post.typeId, post.uid, post.title, post.author, post.authorid,
                                     post.createdAt, post.views, post.replies})
            QCOMPARE(field, text);
        // number is the only field read as an integer here.
        QCOMPARE(post.number, number);
        // Not an object at all: a post with nothing in it.
        const Post none = Post::fromJson(QJsonValue(QStringLiteral("帖子")));
        QVERIFY(none.id.isEmpty() && none.author.isEmpty() && none.text.isEmpty() && !none.hasPicture());
    }

    // The message is Base64 text: only a string is decoded; any other kind reads as missing (a number's digits
    // may well be Base64, "1400" decoding to "\u05CD4").
    void postMessageIsOnlyAText_data() {
        // message is the Base64 text of a percent-encoded UTF-8 string. Only a JSON string is
        // decoded; any other kind gives empty texts and a null message.
        QTest::addColumn<QJsonValue>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        // Built by hand: percent-encode the text, then Base64 the result, the form the rows undo.
        QTest::newRow("Base64 text") << QJsonValue(QString::fromLatin1(
                                            QUrl::toPercentEncoding(QStringLiteral("你好")).toBase64()))
                                     << QStringLiteral("你好") << false;
        QTest::newRow("digits as a text") << QJsonValue("1400") << QStringLiteral("\u05CD4") << false;
        QTest::newRow("a number") << QJsonValue(1400) << QString() << true;
        QTest::newRow("a bool") << QJsonValue(true) << QString() << true;
        // A list is not decoded even when its only element is a string.
        QTest::newRow("a list") << QJsonValue(QJsonArray{"5L2g"}) << QString() << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString() << true;
    }

    void postMessageIsOnlyAText() {
        QFETCH(QJsonValue, message);
        QFETCH(QString, text);
        QFETCH(bool, missing);
        // Without Texts::Later, fromJson fills both texts at once, since they are compared here
        // without calling decodeTexts.
        const Post post = Post::fromJson(QJsonObject{{"message", message}});
        QCOMPARE(post.text, text);
        QCOMPARE(post.measuredText, text);
        // message is null exactly when the value was not a string, so an undecodable or empty
        // string still counts as present.
        QCOMPARE(post.message.isNull(), missing);
    }

    // The page: only objects are posts; its page count, status and message through their value forms.
    void threadPageKeepsOnlyPosts() {
        // activities mixes two post objects with a number, a string and an empty list; status, msg
        // and pagecount arrive as a text, a number and a text.
        const QJsonObject reply{{"status", "1"},
                                {"msg", 5},
                                {"page", QJsonObject{{"pagecount", "3"}}},
                                {"activities", QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1), 7,
                                                          "x", QJsonArray{}, makePost(QStringLiteral("回复"))}}};
        const ThreadPage page = ThreadPage::fromJson(reply);
        // Only the objects are kept, in their order, so index 1 is the reply.
        QCOMPARE(page.posts.size(), 2);
        QCOMPARE(page.posts.at(1).text, QStringLiteral("回复"));
        QCOMPARE(page.pagecount, 3);
        QCOMPARE(page.pagecountText, QStringLiteral("3"));
        QCOMPARE(page.status, 1);
        // A number in msg is read through its text form, so 5 becomes "5".
        QCOMPARE(page.msg, QStringLiteral("5"));

        // Wrong kinds throughout: page as a string and activities as an object give no posts, a
        // page count of 0 and status 0.
        const ThreadPage odd = ThreadPage::fromJson(QJsonObject{{"page", "3"}, {"activities", QJsonObject{}}});
        QVERIFY(odd.posts.isEmpty());
        QCOMPARE(odd.pagecount, 0);
        QCOMPARE(odd.status, 0);
    }

    void textWorkersLoadTheirFontsOnce() {
        // Each worker lays out its sample text once; asking again loads nothing more.
        textworkers::warmUp(ReplyRows::textFont());
        QThreadPool* workers = textworkers::pool();
        QTRY_COMPARE(textworkers::warmedWorkers(), workers->maxThreadCount());
        // A second call after all threads are warm must add nothing; waitForDone drains anything
        // it queued before the count is read again.
        textworkers::warmUp(ReplyRows::textFont());
        QVERIFY(workers->waitForDone(testwait::limitMs()));
        QCOMPARE(textworkers::warmedWorkers(), workers->maxThreadCount());
        // The pool never runs more than two threads.
        QVERIFY(workers->maxThreadCount() <= 2);
    }

    void displayText_data() {
        QTest::addColumn<QJsonValue>("message");
        QTest::addColumn<QString>("expected");

        // Code-to-emoji pairs the display text must use; 6_297 and 12_691 map to the same face.
        const QList<QPair<QString, QString>> smileys = {
            {"{:6_350:}", "😊"},  {"{:6_334:}", "😔"},  {"{:6_341:}", "😀"},  {"{:6_343:}", "😷"},  {"{:6_365:}", "👏"},
            {"{:6_368:}", "🌹"},  {"{:6_306:}", "😏"},  {"{:6_297:}", "😝"},  {"{:12_696:}", "😆"}, {"{:12_695:}", "😯"},
            {"{:12_694:}", "😕"}, {"{:12_693:}", "😌"}, {"{:12_692:}", "😨"}, {"{:12_691:}", "😝"}, {"{:12_690:}", "😭"},
            {"{:12_689:}", "👺"}, {"{:10_622:}", "😺"}, {"{:10_615:}", "😸"}, {"{:10_600:}", "😹"},
        };
        for (const auto& [code, emoji] : smileys) {
            // Each code appears twice after one character, so replacing only its first occurrence
            // would fail.
            QTest::addRow("smiley %s", qPrintable(code))
                << QJsonValue(encoded(QStringLiteral("好") + code + code)) << QStringLiteral("好") + emoji + emoji;
        }
        // Two different codes that map to the same face each become that face.
        QTest::newRow("two codes, one face") << QJsonValue(encoded("{:6_297:}和{:12_691:}")) << QStringLiteral("😝和😝");
        // Codes missing from the table are left exactly as typed.
        QTest::newRow("unknown code kept")
            << QJsonValue(encoded("a{:6_999:}b{:12_700:}")) << QStringLiteral("a{:6_999:}b{:12_700:}");
        QTest::newRow("tag removed") << QJsonValue(encoded("看图[attach]12[/attach]吧")) << QStringLiteral("看图吧");
        QTest::newRow("several tags") << QJsonValue(encoded("[attach]1[/attach]x[attach]23[/attach]"))
                                      << QStringLiteral("x");
        // Removal repeats until nothing more matches: the inner tag goes first, which leaves
        // "[attach]12[/attach]", and that goes too.
        QTest::newRow("nested tag") << QJsonValue(encoded("前[attach][attach]5[/attach]12[/attach]后"))
                                    << QStringLiteral("前后");
        // Taking out "[attach]7[/attach]" joins "[att" and "ach]" into a new tag around 12, which
        // is then removed, leaving an empty text.
        QTest::newRow("tag formed by deletion")
            << QJsonValue(encoded("[att[attach]7[/attach]ach]12[/attach]")) << QString();
        // A tag is only removed when it holds digits, so letters keep it.
        QTest::newRow("letters in a tag kept")
            << QJsonValue(encoded("[attach]abc[/attach]")) << QStringLiteral("[attach]abc[/attach]");
        QTest::newRow("smiley next to a tag")
            << QJsonValue(encoded("{:6_350:}[attach]3[/attach]")) << QStringLiteral("😊");
        // Base64 of percent escapes built by hand, to show that percent decoding follows the
        // Base64 decoding.
        QTest::newRow("percent escapes decoded")
            << QJsonValue(QString::fromLatin1(platform::base64::encode("%E4%BD%A0%E5%A5%BD")))
            << QStringLiteral("你好");
        QTest::newRow("not base64") << QJsonValue(QStringLiteral("@@not base64@@")) << QString();
        // An invalid escape empties the whole message rather than showing the part that decoded.
        QTest::newRow("bad escape") << QJsonValue(QString::fromLatin1(platform::base64::encode("50%"))) << QString();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
        // Every non-string kind shows nothing.
        QTest::newRow("a list") << QJsonValue(QJsonArray{1, 2}) << QString();
    }

    void displayText() {
        QFETCH(QJsonValue, message);
        QFETCH(QString, expected);
        const QString shown = replytext::displayText(message);
        QCOMPARE(shown, expected);
        // An empty result must still be a non-null QString.
        QVERIFY(!shown.isNull());
    }

    void measuredTextKeepsCodesAndDropsTags() {
        // The measured text keeps smiley codes as typed (they need more room than the emoji; see
        // rowIsMeasuredOnSmileyCodes) but drops tags like the displayed text does.
        const QJsonValue message = encoded("{:6_350:}文[attach]12[/attach]字");
        QCOMPARE(replytext::measuredText(message), QStringLiteral("{:6_350:}文字"));
        // A string that does not decode as Base64 measures as empty.
        QCOMPARE(replytext::measuredText(QStringLiteral("!!")), QString());
    }

    // Replies written to wear the tag removal down: unclosed or surplus tags, deep nesting, tags that
    // form only when inner ones go.
    void attachTagsOfHostileReplies_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString open = QStringLiteral("[attach]");
        const QString close = QStringLiteral("[/attach]");
        const QString openWithDigit = QStringLiteral("[attach]1");

        // No tag is ever closed, so nothing is removed.
        QTest::newRow("many unclosed opens") << open.repeated(300) + "1" << open.repeated(300) + "1";
        QTest::newRow("opens with digits, never closed") << openWithDigit.repeated(300) << openWithDigit.repeated(300);
        // The one complete tag "[attach]1[/attach]" goes; the 299 closes after it have nothing
        // left to pair with.
        QTest::newRow("many closes") << openWithDigit + close.repeated(300) << close.repeated(299);
        QTest::newRow("closes without digits") << open + close.repeated(300) << open + close.repeated(300);
        // The innermost "[attach]1[/attach]" goes on each pass, leaving one fewer of each, until
        // after 300 passes only the two characters around it remain.
        QTest::newRow("deep nesting") << QStringLiteral("前") + openWithDigit.repeated(300) + close.repeated(300) + "后"
                                      << QStringLiteral("前后");
        // Removing the innermost tag leaves "[attach]" followed by "2[/attach]", another tag of
        // digits, so the whole chain collapses pass by pass to nothing.
        QTest::newRow("deep nesting, digits after each inner tag")
            << open.repeated(300) + "1" + QStringLiteral("[/attach]2").repeated(299) + close << QString();
        // Only the innermost tag holds a digit; once it goes, 299 opens meet 299 closes with
        // nothing between them, and an empty tag stays.
        QTest::newRow("deep nesting of empty tags")
            << open.repeated(300) + "1" + close.repeated(300) << open.repeated(299) + close.repeated(299);
        // Three tags close from the inside out and the two outer opens are left.
        QTest::newRow("more opens than closes")
            << openWithDigit.repeated(5) + close.repeated(3) << QStringLiteral("[attach]1[attach]1");
        QTest::newRow("more closes than opens") << openWithDigit.repeated(3) + close.repeated(5) << close.repeated(2);
        QTest::newRow("many tags in a row")
            << QStringLiteral("[attach]12[/attach]x").repeated(300) << QStringLiteral("x").repeated(300);
        QTest::newRow("closing tag formed by deletion")
            << QStringLiteral("[attach]5[/att[attach]6[/attach]ach]") << QString();
        // Removal forms a complete "[attach]" that has no closing tag, so it stays.
        QTest::newRow("opening tag formed, nothing to close")
            << QStringLiteral("[att[attach]1[/attach]ach]") << QStringLiteral("[attach]");
        // Removing the inner tag joins 1 and 3 into "13" inside the outer tag, which then goes as
        // well.
        QTest::newRow("digits joined by deletion")
            << QStringLiteral("a[attach]1[attach]2[/attach]3[/attach]b") << QStringLiteral("ab");
        QTest::newRow("letters inside keep the outer tag") << QStringLiteral("[attach]1[attach]x[/attach][/attach]")
                                                           << QStringLiteral("[attach]1[attach]x[/attach][/attach]");
        QTest::newRow("empty tag") << QStringLiteral("[attach][/attach]") << QStringLiteral("[attach][/attach]");
        QTest::newRow("close before open")
            << QStringLiteral("[/attach]1[attach]") << QStringLiteral("[/attach]1[attach]");
        // Matching is case-sensitive: the upper-case tag stays and the lower-case one goes.
        QTest::newRow("letter case counts")
            << QStringLiteral("[ATTACH]1[/ATTACH][attach]2[/attach]") << QStringLiteral("[ATTACH]1[/ATTACH]");
        // Arabic-Indic and full-width digits do not count as digits, so both tags stay.
        QTest::newRow("only ASCII digits") << QStringLiteral("[attach]١٢[/attach][attach]１[/attach]")
                                           << QStringLiteral("[attach]١٢[/attach][attach]１[/attach]");
        QTest::newRow("emoji around tags") << QStringLiteral("😊[attach]3[/attach]😊") << QStringLiteral("😊😊");
    }

    void attachTagsOfHostileReplies() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString kept = replytext::removeAttachTags(text);
        QCOMPARE(kept, expected);
        // As with displayText, an empty result is still non-null.
        QVERIFY(!kept.isNull());
        // The same through the row's text, where the message arrives encoded.
        QCOMPARE(replytext::displayText(encoded(text)), expected);
    }

    // A row shows at most kMaxShownLength characters of a reply, cut whole and marked with "…".
    void longRepliesAreCapped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The cap counts UTF-16 code units. In the emoji row, with an even cap, "a" plus cap/2 - 1
        // emoji uses cap - 1 units; the next emoji would use units cap and cap + 1, past the cap,
        // so it is left out whole rather than split.
        const qsizetype cap = replytext::kMaxShownLength;
        const QString ellipsis = QStringLiteral("…");
        QTest::newRow("longer") << QStringLiteral("字").repeated(cap + 3000)
                                << QStringLiteral("字").repeated(cap) + ellipsis;
        // One unit over is already enough to cut and add the ellipsis.
        QTest::newRow("one more") << QStringLiteral("a").repeated(cap + 1)
                                  << QStringLiteral("a").repeated(cap) + ellipsis;
        // Exactly at the cap, no ellipsis is added.
        QTest::newRow("exactly the cap") << QStringLiteral("字").repeated(cap) << QStringLiteral("字").repeated(cap);
        // The character at the cut is an emoji of two halves: it goes whole.
        QTest::newRow("emoji at the cut") << QStringLiteral("a") + QStringLiteral("😊").repeated(cap / 2 + 10)
                                          << QStringLiteral("a") + QStringLiteral("😊").repeated(cap / 2 - 1) + ellipsis;
        // Each "[attach]1[/attach]" is 18 units, so the input is about 1.8 times the cap, yet
        // after the tags go only one character is left and nothing is cut.
        QTest::newRow("tags go before the cut")
            << QStringLiteral("[attach]1[/attach]").repeated(cap / 10) + QStringLiteral("好") << QStringLiteral("好");
    }

    void longRepliesAreCapped() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The message is encoded first, so the cut is applied after decoding and tag removal.
        QCOMPARE(replytext::displayText(encoded(text)), expected);
        // The row is measured on a text cut the same way.
        QCOMPARE(replytext::measuredText(encoded(text)), expected);
    }

    void cappedRowShowsAndMeasuresTheCutText() {
        // Eight characters repeated cap/4 times give about twice the cap, so the shown text is the
        // first cap characters followed by the ellipsis.
        const QString text = QStringLiteral("一段很长的回复。").repeated(replytext::kMaxShownLength / 4);
        const QString shown = text.left(replytext::kMaxShownLength) + QStringLiteral("…");
        const QJsonObject post = makePost(text);
        // Forum row height is the measured cut text plus 75, the same as for any other text.
        QCOMPARE(ReplyRows::rowHeight(Post::fromJson(post), ReaderVariant::Forum), measured(shown) + 75);
        open(ReaderVariant::Forum, QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1), post});
        QTRY_VERIFY(cellAt(0));
        // The cell's label shows the same cut text the row was measured on.
        QCOMPARE(cellAt(0)->repostcont()->text(), shown);
    }

    void rowCount_data() {
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("rows");
        // The opening post is never a row, so n posts give n - 1 rows, and an empty list gives 0
        // rather than -1.
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("first post only") << 1 << 0;
        QTest::newRow("five posts") << 5 << 4;
    }

    void rowCount() {
        QFETCH(int, posts);
        QFETCH(int, rows);
        QJsonArray list;
        for (int i = 0; i < posts; ++i)
            list.append(makePost(QStringLiteral("第%1楼").arg(i + 1), QStringLiteral("0"), i + 1));
        open(ReaderVariant::Forum, list);
        // The table always has a single section, even when it has no rows.
        QCOMPARE(m_reader->table()->numberOfSections(), 1);
        QCOMPARE(m_reader->table()->numberOfRows(0), rows);
        if (rows > 0) {
            // Row 0 shows record 1.
            QTRY_VERIFY(cellAt(0));
            // The floor shown is the post's number prefixed with "#".
            QCOMPARE(cellAt(0)->repostcont()->text(), QStringLiteral("第2楼"));
            QCOMPARE(cellAt(0)->repostnumber()->text(), QStringLiteral("#2"));
        }
    }

    void rowHeight_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("img");
        QTest::addColumn<bool>("picture");

        // A text long enough to wrap over several lines.
        const QString longText = QStringLiteral("一段很长的回复，").repeated(12);
        // Each img form with whether it counts as a picture: "0" as text or number, missing, null
        // and empty do not; a data path or an absolute URL does.
        const struct {
            const char* name;
            QJsonValue img;
            bool picture;
        } pictures[] = {
            {"img 0", QStringLiteral("0"), false},
            {"img number 0", 0, false},
            {"img missing", QJsonValue(QJsonValue::Undefined), false},
            {"img null", QJsonValue(QJsonValue::Null), false},
            {"img empty", QStringLiteral(""), false},
            {"img data path", QStringLiteral("data/attachment/forum/a.jpg"), true},
            {"img absolute", QStringLiteral("http://pics.example.com/b.jpg"), true},
        };
        // Every picture case runs in both variants, plus an empty text and a one-line text with a
        // picture.
        for (int variant : {int(ReaderVariant::Forum), int(ReaderVariant::News)}) {
            const char* v = variant == int(ReaderVariant::Forum) ? "forum" : "news";
            for (const auto& p : pictures) {
                QTest::addRow("%s, %s", v, p.name) << variant << longText << p.img << p.picture;
            }
            QTest::addRow("%s, empty text", v) << variant << QString() << QJsonValue(QStringLiteral("0")) << false;
            QTest::addRow("%s, one line with picture", v)
                << variant << QStringLiteral("短") << QJsonValue(QStringLiteral("data/x.png")) << true;
        }
    }

    void rowHeight() {
        QFETCH(int, variant);
        QFETCH(QString, text);
        QFETCH(QJsonValue, img);
        QFETCH(bool, picture);
        QJsonObject post = makePost(text, img);
        // An undefined img means the key must be absent from the post, so it is removed outright.
        if (img.isUndefined())
            post.remove(QStringLiteral("img"));
        const int h = measured(text);
        // A one-line forum row measuring 20 would be 95 high, the same text in news 97.
        const int base = variant == int(ReaderVariant::Forum) ? h + 75 : h + 77;
        // A picture adds 240, the 230-high picture plus the 10 above it (see the picture geometry
        // in cellShowsThePost); the 20-high forum row becomes 335.
        const int expected = picture ? base + 240 : base;

        QCOMPARE(ReplyRows::rowHeight(Post::fromJson(post), ReaderVariant(variant)), expected);
        QCOMPARE(Post::fromJson(post).hasPicture(), picture);

        open(ReaderVariant(variant), QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1), post});
        // The table must give row 0, the reply, the height computed above.
        QCOMPARE(m_reader->table()->rectForRow(IndexPath{0, 0}).height(), qreal(expected));
    }

    // Heights must follow the posts after a reload, not stay with the row positions of the old
    // list.
    void heightsFollowTheListAfterAReload() {
        const QString shortText = QStringLiteral("短");
        const QString longText = QStringLiteral("很长的一段回复文字，").repeated(10);
        open(ReaderVariant::Forum, QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1),
                                              makePost(shortText), makePost(longText)});
        platform::TableView* table = m_reader->table();
        // Short and long texts without pictures: each row is its measured text plus 75.
        QCOMPARE(table->rectForRow(IndexPath{0, 0}).height(), qreal(measured(shortText) + 75));
        QCOMPARE(table->rectForRow(IndexPath{0, 1}).height(), qreal(measured(longText) + 75));
        // The same texts on other rows, one of them now with a picture.
        m_reader->setPosts(QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1),
                                      makePost(longText, QStringLiteral("data/a.png")), makePost(shortText)});
        // The long text moved to row 0 and gained a picture, so 75 + 240 = 315 is added.
        QCOMPARE(table->rectForRow(IndexPath{0, 0}).height(), qreal(measured(longText) + 315));
        QCOMPARE(table->rectForRow(IndexPath{0, 1}).height(), qreal(measured(shortText) + 75));
    }

    // A long page: texts of many lengths, some with pictures; the estimates from the message length are off
    // for most of them (Latin words, line breaks, smiley codes).
    static QJsonArray longPage(int replies, int firstFloor = 2, bool withFirstPost = true) {
        QJsonArray list;
        if (withFirstPost)
            list.append(makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1));
        const QStringList texts{QStringLiteral("短"), QStringLiteral("a b c d e f g h\n\n\n\n"),
                                QStringLiteral("周末去江边公园散步{:6_350:}，人很多。").repeated(4),
                                QStringLiteral("停车不太方便，建议坐地铁到滨江站。").repeated(9)};
        // Floors run consecutively from firstFloor, so pages built with matching firstFloor values
        // continue each other without gaps.
        for (int floor = firstFloor; floor < firstFloor + replies; ++floor)
            list.append(makePost(texts.at(floor % texts.size()),
                                 floor % 5 == 0 ? QJsonValue("data/p.png") : QJsonValue("0"), floor));
        return list;
    }

    // The height every row has once measured, from the posts themselves.
    QList<int> exactHeights(ReaderVariant variant) const {
        QList<int> heights;
        const PostList& posts = m_reader->rows().posts();
        for (qsizetype i = 1; i < posts.size(); ++i)
            heights.append(ReplyRows::rowHeight(posts.at(i), variant));
        return heights;
    }

    // Heights as the table currently holds them, whether estimated or exact, for comparing against
    // exactHeights.
    QList<int> tableHeights() const {
        QList<int> heights;
        platform::TableView* table = m_reader->table();
        for (int r = 0; r < table->numberOfRows(0); ++r)
            heights.append(int(table->rectForRow(IndexPath{0, r}).height()));
        return heights;
    }

    void rowsBeyondTheFirstScreenGetTheirHeightsUnasked_data() {
        QTest::addColumn<int>("variant");
        QTest::newRow("forum") << int(ReaderVariant::Forum);
        QTest::newRow("news") << int(ReaderVariant::News);
    }

    void rowsBeyondTheFirstScreenGetTheirHeightsUnasked() {
        QFETCH(int, variant);
        // 120 rows, far more than one screen holds.
        open(ReaderVariant(variant), longPage(120));
        platform::TableView* table = m_reader->table();
        // The first screen is exact at once; most of the page is not measured yet.
        const QList<IndexPath> onScreen = table->indexPathsForVisibleRows();
        QVERIFY(!onScreen.isEmpty());
        const QList<int> exact = exactHeights(ReaderVariant(variant));
        for (const IndexPath& path : onScreen) {
            QVERIFY(m_reader->rows().isExact(path.row));
            QCOMPARE(int(table->rectForRow(path).height()), exact.at(path.row));
        }
        // More than half the rows start unmeasured.
        QVERIFY(m_reader->rows().unmeasuredCount() > 60);
        // While estimates remain, at least one row differs from its exact height.
        QVERIFY(tableHeights() != exact);

        // Nobody scrolls: the rest is measured after the paint and every row ends at its exact height.
        QTRY_COMPARE(m_reader->rows().unmeasuredCount(), 0);
        QTRY_COMPARE(tableHeights(), exact);
        // Measuring rows below the screen must not scroll the view away from the top.
        QCOMPARE(table->contentOffset(), table->minimumContentOffset());
        qreal rows = 0;
        for (int h : exact)
            rows += h;
        // Once every row is exact, the content height is exactly the sum of the rows.
        QCOMPARE(table->contentHeight(), rows);
    }

    void firstRowOnScreenKeepsItsPlaceAsEstimatesGo() {
        open(ReaderVariant::Forum, longPage(120));
        platform::TableView* table = m_reader->table();
        // Straight to row 60 before the rows above it are measured.
        QVERIFY(m_reader->rows().unmeasuredCount() > 60);
        // The top of row 60 while the rows above it are still estimated.
        const qreal estimatedTop = table->rectForRow(IndexPath{0, 60}).top();
        // Scrolling so row 60 starts at the top of the view.
        table->setContentOffset(estimatedTop);
        QTRY_VERIFY(m_reader->rows().isExact(60));
        QTRY_COMPARE(m_reader->rows().unmeasuredCount(), 0);
        QTRY_COMPARE(tableHeights(), exactHeights(ReaderVariant::Forum));
        // The rows above changed the content above it, yet row 60 still starts at the top of the view.
        QVERIFY(table->rectForRow(IndexPath{0, 60}).top() != estimatedTop);
        // The offset is moved with the rows above, so row 60 still starts exactly at the top of
        // the view.
        QCOMPARE(table->rectForRow(IndexPath{0, 60}).top(), table->contentOffset());
        QCOMPARE(table->indexPathsForVisibleRows().value(1), (IndexPath{0, 60}));
    }

    // A new list while the old one is still being measured: the old measuring stops, the new list is shown and
    // measured on its own.
    void newListWhileTheOldIsMeasured() {
        // The old list still has more than 60 rows waiting to be measured when it is replaced.
        open(ReaderVariant::Forum, longPage(120));
        QVERIFY(m_reader->rows().unmeasuredCount() > 60);
        // 40 posts starting at floor 500, without an opening post, so index 0 is floor 500 and the
        // rows show floors 501 to 539.
        m_reader->setPosts(longPage(40, 500));
        QCOMPARE(m_reader->table()->numberOfRows(0), 40);
        QTRY_COMPARE(m_reader->rows().unmeasuredCount(), 0);
        QTRY_COMPARE(tableHeights(), exactHeights(ReaderVariant::Forum));
        // The row shows the new list's second post, floor 501.
        QCOMPARE(cellAt(0)->repostnumber()->text(), QStringLiteral("#500"));
    }

    // A further page while the one before is still being measured: both end at their exact heights, and the
    // rows on screen stay where they are.
    void appendingWhileThePageBeforeIsMeasured() {
        open(ReaderVariant::Forum, longPage(120));
        platform::TableView* table = m_reader->table();
        QVERIFY(m_reader->rows().unmeasuredCount() > 60);
        // Kept to check that appending does not rebuild the cell of a row already on screen.
        ThreadDetailCell* first = cellAt(0);
        QVERIFY(first);
        QList<Post> more;
        for (const QJsonValue& post : longPage(120, 122, false))
            more.append(Post::fromJson(post, Post::Texts::Later));
        // Floors 122 to 241 follow the 120 replies already shown, and their texts are decoded
        // later like the first page's.
        m_reader->rows().appendPosts(more);
        QCOMPARE(table->numberOfRows(0), 240);
        // Row 0 keeps the same cell object, so the rows on screen were not reloaded.
        QCOMPARE(cellAt(0), first);
        QTRY_COMPARE(m_reader->rows().unmeasuredCount(), 0);
        QTRY_COMPARE(tableHeights(), exactHeights(ReaderVariant::Forum));
        QCOMPARE(table->contentOffset(), table->minimumContentOffset());
        QCOMPARE(cellAt(0), first);
    }

    // The rows of a further page are measured off screen after the paint that shows the page, and after the
    // timers that fell due meanwhile (an animation's, a text's on the HUD): not in one go with the paint.
    void dueTimersRunBeforeTheMeasuring() {
        open(ReaderVariant::Forum, longPage(40));
        QTRY_COMPARE(m_reader->rows().unmeasuredCount(), 0);
        QList<Post> more;
        for (const QJsonValue& post : longPage(120, 42, false))
            more.append(Post::fromJson(post, Post::Texts::Later));
        int unmeasuredWhenDue = -1;
        QTimer due;
        due.setSingleShot(true);
        // Captures by reference; the lambda only reads the count the moment the timer fires.
        connect(&due, &QTimer::timeout, this, [&] { unmeasuredWhenDue = m_reader->rows().unmeasuredCount(); });
        // Started before the append, so it is already due when the page arrives.
        due.start(0);
        m_reader->rows().appendPosts(more);
        const int unmeasured = m_reader->rows().unmeasuredCount();
        QVERIFY(unmeasured > 60);
        QTRY_VERIFY(unmeasuredWhenDue >= 0);
        // When the due timer ran, nothing had been measured yet: measuring starts neither inside
        // appendPosts nor before timers that were already due.
        QCOMPARE(unmeasuredWhenDue, unmeasured);
        QTRY_COMPARE(m_reader->rows().unmeasuredCount(), 0);
        QTRY_COMPARE(tableHeights(), exactHeights(ReaderVariant::Forum));
    }

    // A long thread grows page by page: the posts already loaded stay where they are (nothing moves or copies
    // them as the list grows), and every post keeps its place in the list.
    void loadedPostsStayInPlaceAsPagesFollow() {
        constexpr int kPage = 50;
        open(ReaderVariant::Forum, longPage(kPage));
        const ReplyRows& rows = m_reader->rows();
        // Addresses of every post as the rows hold them, checked again after each page is
        // appended.
        QList<const Post*> addresses;
        for (qsizetype i = 0; i < rows.posts().size(); ++i)
            addresses.append(rows.postAt(int(i)));
        // Eleven further pages of 50, each continuing the floors of the one before: page 1 starts
        // at floor 52.
        for (int page = 1; page < 12; ++page) {
            QList<Post> more;
            for (const QJsonValue& post : longPage(kPage, 2 + page * kPage, false))
                more.append(Post::fromJson(post, Post::Texts::Later));
            m_reader->rows().appendPosts(more);
            // Only the posts added by this page are recorded; the earlier ones must keep their
            // addresses.
            for (qsizetype i = qsizetype(addresses.size()); i < rows.posts().size(); ++i)
                addresses.append(rows.postAt(int(i)));
            for (qsizetype i = 0; i < addresses.size(); ++i)
                QVERIFY2(rows.postAt(int(i)) == addresses.at(i), qPrintable(QStringLiteral("post %1").arg(i)));
        }
        // One opening post and 12 pages of 50 give 601 posts and 600 rows.
        QCOMPARE(rows.posts().size(), 1 + 12 * kPage);
        QCOMPARE(m_reader->table()->numberOfRows(0), 12 * kPage);
        // Floors must run 1, 2, 3 and so on with no gap or repeat, so every post kept its place.
        qint64 floor = 1;
        for (const Post& post : rows.posts())
            QCOMPARE(post.number, floor++);
        QCOMPARE(rows.posts().last().number, qint64(1 + 12 * kPage));
    }

    void rowIsMeasuredOnSmileyCodes() {
        // The label shows emoji but the row keeps the room of the longer codes.
        const QString codes = QStringLiteral("{:6_350:}{:12_696:}{:10_600:}").repeated(4);
        const QJsonObject post = makePost(codes);
        // The news variant adds 77 to the height of the codes, not to that of the emoji shown.
        QCOMPARE(ReplyRows::rowHeight(Post::fromJson(post), ReaderVariant::News), measured(codes) + 77);
        // The twelve codes measure taller than the emoji they become, so measuring the shown text
        // would leave too little room.
        QVERIFY(measured(codes) > measured(replytext::replaceSmileys(codes)));
    }

    void cellShowsThePost_data() {
        QTest::addColumn<int>("variant");
        QTest::newRow("forum") << int(ReaderVariant::Forum);
        QTest::newRow("news") << int(ReaderVariant::News);
    }

    void cellShowsThePost() {
        QFETCH(int, variant);
        QJsonObject post = makePost(QStringLiteral("<b>粗体</b>{:6_341:}[attach]4[/attach]"),
                                    QStringLiteral("data/attachment/p.jpg"), 7);
        // Markup in the author name must appear as typed, never rendered.
        post["author"] = QStringLiteral("<i>小明</i>");
        // A number, read through its text form for the avatar address.
        post["authorid"] = 1234;
        post["number"] = 7;
        open(ReaderVariant(variant), QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1), post});
        QTRY_VERIFY(cellAt(0));
        ThreadDetailCell* cell = cellAt(0);

        // Rows are dequeued under this identifier.
        QCOMPARE(cell->reuseIdentifier(), QStringLiteral("ThreadDetailCell"));
        QCOMPARE(cell->repostuser()->text(), QStringLiteral("<i>小明</i>"));
        QCOMPARE(cell->repostuser()->textFormat(), Qt::PlainText);
        // The time label prefixes the post's createdAt.
        QCOMPARE(cell->reposttime()->text(), QStringLiteral("回复于2014-03-07 10:20"));
        QCOMPARE(cell->repostnumber()->text(), QStringLiteral("#7"));
        QCOMPARE(cell->showUserinfo()->text(), QStringLiteral("<i>小明</i>"));
        // The author button's tag is the list index, row 0 plus 1; the photo button's tag below is
        // the row itself.
        QCOMPARE(cell->showUserinfo()->property("tag").toInt(), 1);
        // The avatar address is built from the author id on the forum server with size=middle; the
        // placeholder shows until the image arrives.
        QCOMPARE(cell->avtar()->imageUrl(), QUrl(base() + "/uc_server/avatar.php?uid=1234&size=middle"));
        QVERIFY(!cell->avtar()->placeholder().isNull());

        const QString text = QStringLiteral("<b>粗体</b>😀");
        QLabel* cont = cell->repostcont();
        QCOMPARE(cont->text(), text);
        QCOMPARE(cont->textFormat(), Qt::PlainText);
        QVERIFY(cont->wordWrap());
        const int h = measured(text);
        // In the forum variant the reply label is 6 taller than its measured text.
        const int contHeight = variant == int(ReaderVariant::Forum) ? h + 6 : h;
        // The label starts at the author name's x, 52 down, and is 230 wide.
        QCOMPARE(cont->geometry(), QRect(cell->repostuser()->x(), 52, 230, contHeight));

        platform::ImageView* pic = cell->repostpic();
        QVERIFY(pic->isVisible());
        // The picture is 230 square, 10 below the label and aligned with it, and shown aspect-fit
        // over the picture placeholder.
        QCOMPARE(pic->geometry(), QRect(cont->x(), cont->geometry().bottom() + 1 + 10, 230, 230));
        QCOMPARE(pic->contentMode(), platform::ImageView::ContentMode::AspectFit);
        QCOMPARE(pic->placeholder(), platform::ImageView::imageNamed(QStringLiteral("icon_imgplacebg.png")));
        QVERIFY(!pic->placeholder().isNull());

        auto* background = qobject_cast<platform::StretchedImageView*>(cell->backgroundView());
        QVERIFY(background);
        QCOMPARE(background->imageName(), QStringLiteral("table_detailcellbg_w.png"));
        // The background stretches its image with fixed caps of 10 at the top and 11 at the
        // bottom.
        QCOMPARE(background->capInsets(), (platform::EdgeInsets{10, 0, 11, 0}));
        QVERIFY(!platform::imageNamed(QStringLiteral("table_detailcellbg_w.png")).isNull());
        QCOMPARE(cell->selectionStyle(), platform::TableViewCell::SelectionStyle::None);
        // The table draws no visible separators; the background image marks the rows.
        QCOMPARE(m_reader->table()->separatorColor().alpha(), 0);

        // The row is as tall as its content: text, picture and the allowance below.
        QVERIFY(m_reader->table()->rectForRow(IndexPath{0, 0}).height() > pic->geometry().bottom());

        const bool forum = variant == int(ReaderVariant::Forum);
        // Only the forum variant adds a photo button, and there is exactly one per cell.
        QCOMPARE(cell->photoButton() != nullptr, forum);
        QCOMPARE(cell->findChildren<QPushButton*>(QStringLiteral("photoButton")).size(), forum ? 1 : 0);
        if (forum) {
            QCOMPARE(cell->photoButton()->geometry(), pic->geometry());
            // The button covers the picture and carries the table row.
            QCOMPARE(cell->photoButton()->property("tag").toInt(), 0);
        }
    }

    void pictureAddress_data() {
        QTest::addColumn<QJsonValue>("img");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("url"); // "@" stands for the forum server's base URL
        QTest::addColumn<bool>("loads");
        // A path under data/ is joined to the forum server's base URL and loaded.
        QTest::newRow("data path") << QJsonValue("data/attachment/forum/201401/a.png") << true
                                   << "@/data/attachment/forum/201401/a.png" << true;
        QTest::newRow("absolute http") << QJsonValue("@/elsewhere/b.png") << true << "@/elsewhere/b.png" << true;
        QTest::newRow("zero") << QJsonValue("0") << false << QString() << false;
        // Other texts are kept as they are, so the picture is shown but nothing is loaded.
        QTest::newRow("short text") << QJsonValue("dat") << true << "dat" << false;
        QTest::newRow("relative not data") << QJsonValue("attachment/c.png") << true << "attachment/c.png" << false;
        // Non-http schemes are never loaded either; the picture keeps showing its placeholder.
        QTest::newRow("file scheme") << QJsonValue("file:///etc/hosts") << true << "file:///etc/hosts" << false;
    }

    void pictureAddress() {
        QFETCH(QJsonValue, img);
        QFETCH(bool, shown);
        QFETCH(QString, url);
        QFETCH(bool, loads);
        // A leading "@" in the img value is replaced by base() as well, so the absolute case
        // points at the fake server.
        if (img.toString().startsWith(QLatin1Char('@')))
            img = img.toString().replace(0, 1, base());
        url.replace(QLatin1Char('@'), base());
        const QJsonObject post = makePost(QStringLiteral("有图"), img);
        // pictureUrl is empty only when there is no picture; texts that will never load still give
        // a URL.
        QCOMPARE(Post::fromJson(post).pictureUrl(), shown ? QUrl(url) : QUrl());

        open(ReaderVariant::Forum, QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1), post});
        QTRY_VERIFY(cellAt(0));
        platform::ImageView* pic = cellAt(0)->repostpic();
        // The picture view and the photo button are both present exactly when there is a picture.
        QCOMPARE(pic->isVisible(), shown);
        QCOMPARE(cellAt(0)->photoButton() != nullptr, shown);
        if (!shown) {
            QVERIFY(pic->displayedImage().isNull());
            return;
        }
        QCOMPARE(pic->imageUrl(), QUrl(url));
        if (loads) {
            QTRY_VERIFY(!pic->image().isNull());
            // The fake portal counts requests by path; at least one must have reached it.
            QVERIFY(m_portal->count(QUrl(url).path()) >= 1);
        } else {
            // An address that is not loaded starts no request and keeps the placeholder.
            QVERIFY(!pic->isLoading());
            QVERIFY(pic->isShowingPlaceholder());
        }
    }

    void reusedCellLosesItsPhotoButton() {
        ThreadDetailCell cell;
        cell.configure(Post::fromJson(makePost(QStringLiteral("甲"), QStringLiteral("data/a.png"))),
                       ReaderVariant::Forum, 3);
        // The button's tag is the row passed to configure.
        QVERIFY(cell.photoButton());
        QCOMPARE(cell.photoButton()->property("tag").toInt(), 3);
        // Configuring again keeps one button, for the new row.
        cell.configure(Post::fromJson(makePost(QStringLiteral("乙"), QStringLiteral("data/b.png"))),
                       ReaderVariant::Forum, 4);
        // Configuring a cell that already has a button leaves one button, retagged with the new
        // row.
        QCOMPARE(cell.findChildren<QPushButton*>(QStringLiteral("photoButton")).size(), 1);
        QCOMPARE(cell.photoButton()->property("tag").toInt(), 4);

        // Reuse removes the button and hides the picture until the next configure.
        cell.prepareForReuse();
        QVERIFY(!cell.photoButton());
        QVERIFY(cell.findChildren<QPushButton*>(QStringLiteral("photoButton")).isEmpty());
        QVERIFY(cell.repostpic()->isHidden());

        // A post without a picture adds no button and leaves the picture hidden.
        cell.configure(Post::fromJson(makePost(QStringLiteral("丙"), QStringLiteral("0"))), ReaderVariant::Forum, 5);
        QVERIFY(cell.findChildren<QPushButton*>(QStringLiteral("photoButton")).isEmpty());
        QVERIFY(cell.repostpic()->isHidden());
    }

    void scrolledRowsKeepButtonsOnlyWithPictures() {
        // Alternate rows with and without pictures; scrolling hands cells of one kind to rows of the other.
        QJsonArray list{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1)};
        // Reply i goes to row i: even rows have pictures and odd rows do not, so any reused cell
        // moves between the two kinds.
        for (int i = 0; i < 30; ++i)
            list.append(
                makePost(QStringLiteral("回复%1").arg(i), i % 2 ? QJsonValue("0") : QJsonValue("data/p.png"), i + 2));
        open(ReaderVariant::Forum, list);
        platform::TableView* table = m_reader->table();
        // Steps of 150 over the whole content, checking every visible cell at each step.
        for (qreal y = 0; y < table->maximumContentOffset(); y += 150) {
            table->setContentOffset(y);
            for (platform::TableViewCell* visible : table->visibleCells()) {
                auto* cell = qobject_cast<ThreadDetailCell*>(visible);
                QVERIFY(cell);
                const int row = table->indexPathForCell(cell).row;
                // A cell must have a button exactly when its current row has a picture, whatever
                // row it showed before.
                const bool picture = row % 2 == 0;
                QCOMPARE(cell->findChildren<QPushButton*>(QStringLiteral("photoButton")).size(), picture ? 1 : 0);
                if (picture)
                    QCOMPARE(cell->photoButton()->property("tag").toInt(), row);
                // The author button's tag follows the row too, always one above it.
                QCOMPARE(cell->showUserinfo()->property("tag").toInt(), row + 1);
            }
        }
    }

    void selectingARowOpensTheReplyMenu_data() {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QJsonValue>("number");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("floorLessOne");
        // floorLessOne is one less than the number, passed as text; "7" gives "6".
        QTest::newRow("texts") << QJsonValue("5501") << QJsonValue("7") << "5501"
                               << "6";
        QTest::newRow("numbers") << QJsonValue(5502) << QJsonValue(3) << "5502"
                                 << "2";
        // A missing number reads as 0, so the floor passed is "-1".
        QTest::newRow("number missing") << QJsonValue(5503) << QJsonValue(QJsonValue::Undefined) << "5503"
                                        << "-1";
    }

    void selectingARowOpensTheReplyMenu() {
        QFETCH(QJsonValue, id);
        QFETCH(QJsonValue, number);
        QFETCH(QString, pid);
        QFETCH(QString, floorLessOne);
        QJsonObject target = makePost(QStringLiteral("选中"));
        target["id"] = id;
        // The number key is removed so the post has no floor at all.
        if (number.isUndefined())
            target.remove(QStringLiteral("number"));
        else
            target["number"] = number;
        const QJsonArray list{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1),
                              makePost(QStringLiteral("一"), QStringLiteral("data/a.png"), 2), target};
        // The target is list index 2 and table row 1; row 0 is a reply with a picture.
        open(ReaderVariant::News, list);
        qInstallMessageHandler(captureLog);
        // Messages are captured only while the row is being selected.
        m_reader->table()->selectRow(IndexPath{0, 1});
        qInstallMessageHandler(nullptr);

        QCOMPARE(m_reader->menuCalls.size(), 1);
        QCOMPARE(m_reader->menuCalls.at(0).pid, pid);
        QCOMPARE(m_reader->menuCalls.at(0).floorLessOne, floorLessOne);
        // The host gets the list index, row 1 plus 1.
        QCOMPARE(m_reader->menuCalls.at(0).listIndex, 2);
        const qreal y = m_reader->table()->rectForRow(IndexPath{0, 1}).y();
        QVERIFY(y > 0);
        // The selection prints a line built from the row's y with %f, so the expected line uses
        // the same format and value.
        QVERIFY2(g_log.contains(QString::asprintf("abcd:%f", double(y))), qPrintable(g_log.join('\n')));
    }

    void tappingTheAuthorOpensTheUserPage_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<double>("system");
        // Two forum runs with different system versions, plus news.
        QTest::newRow("forum, 7.0") << int(ReaderVariant::Forum) << 7.0;
        QTest::newRow("forum, 6.1") << int(ReaderVariant::Forum) << 6.1;
        QTest::newRow("news") << int(ReaderVariant::News) << 7.0;
    }

    void tappingTheAuthorOpensTheUserPage() {
        QFETCH(int, variant);
        QFETCH(double, system);
        // Sets the device's reported system version for this run.
        platform::Device::setSystemVersion(system);
        QJsonObject reply = makePost(QStringLiteral("回复"), QStringLiteral("0"), 2);
        reply["author"] = QStringLiteral("老王");
        reply["authorid"] = 321;
        open(ReaderVariant(variant), QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1), reply});
        QTRY_VERIFY(cellAt(0));
        QVERIFY(cellAt(0)->showUserinfo()->isVisible());
        // Taps the author button of the reply in row 0.
        uitest::tap(cellAt(0)->showUserinfo());

        // The tap pushes the user page on top of the reader.
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        auto* page = qobject_cast<MyVC*>(m_stack->topViewController());
        QVERIFY(page);
        QCOMPARE(page->uid(), QStringLiteral("321"));
        QCOMPARE(page->targetusername(), QStringLiteral("老王"));
        // The page title is built around the author name.
        QCOMPARE(page->title(), QStringLiteral("查看老王的信息"));
        QVERIFY(page->hidesBottomBarWhenPushed());

        platform::BarButtonItem* back = m_reader->navigationItem().backItem();
        // Only the forum variant gives the reader a back item, titled with the reader's own title
        // and drawn from a capped image.
        if (variant == int(ReaderVariant::Forum)) {
            QVERIFY(back);
            QCOMPARE(back->title(), QStringLiteral("一个帖子的标题"));
            QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
            QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
        } else {
            QVERIFY(!back);
        }
    }

    void userPageOfTheFirstPostAndOutOfRange() {
        QJsonObject first = makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1);
        first["author"] = QStringLiteral("楼主");
        open(ReaderVariant::Forum, QJsonArray{first, makePost(QStringLiteral("回复"))});
        // Valid indexes are 0 and 1, so -1, 2 and 100 all give null.
        for (int index : {-1, 2, 100})
            QVERIFY(!m_reader->rows().postAt(index));
        QCOMPARE(m_stack->viewControllers().size(), 1);
        QVERIFY(!m_reader->navigationItem().backItem());

        // The opening post has no row, but the action still takes it by list index 0 and pushes a
        // page for its author.
        readeractions::gotoUserhome(m_reader, *m_reader->rows().postAt(0));
        QCOMPARE(m_stack->viewControllers().size(), 2);
        QCOMPARE(m_stack->topViewController()->title(), QStringLiteral("查看楼主的信息"));
    }

    void photoBrowserOverAPostsImages_data() {
        QTest::addColumn<QJsonValue>("images");
        QTest::addColumn<QStringList>("paths");
        // Each path is joined to base() with one slash, including a path that does not start with
        // data/.
        QTest::newRow("three paths") << QJsonValue(QJsonArray{"data/a/1.jpg", "data/a/2.jpg", "forum/3.png"})
                                     << QStringList{"data/a/1.jpg", "data/a/2.jpg", "forum/3.png"};
        // Any images value other than an array gives no photos: zero as text or number, a single
        // path, an object, a missing key or an empty list.
        QTest::newRow("zero text") << QJsonValue("0") << QStringList();
        QTest::newRow("zero number") << QJsonValue(0) << QStringList();
        QTest::newRow("a text") << QJsonValue("data/a/1.jpg") << QStringList();
        QTest::newRow("an object") << QJsonValue(QJsonObject{{"0", "data/a/1.jpg"}}) << QStringList();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringList();
        QTest::newRow("empty list") << QJsonValue(QJsonArray()) << QStringList();
    }

    void photoBrowserOverAPostsImages() {
        QFETCH(QJsonValue, images);
        QFETCH(QStringList, paths);
        // The row's picture is shown whatever `images` holds; the browser reads `images` only.
        QJsonObject post = makePost(QStringLiteral("多图"), QString(base() + QStringLiteral("/x.png")));
        // A missing images key is removed from the post rather than stored as a value.
        if (images.isUndefined())
            post.remove(QStringLiteral("images"));
        else
            post["images"] = images;
        open(ReaderVariant::Forum, QJsonArray{makePost(QStringLiteral("首帖"), QStringLiteral("0"), 1), post});

        QList<QUrl> expected;
        // Expected addresses are base() + "/" + path, in list order.
        for (const QString& path : paths)
            expected << QUrl(base() + QLatin1Char('/') + path);
        // photoUrls must agree with what the browser will show.
        QCOMPARE(Post::fromJson(post).photoUrls(), expected);

        QTRY_VERIFY(cellAt(0));
        QPushButton* button = cellAt(0)->photoButton();
        QVERIFY(button);
        // Messages are captured only while the photo button is tapped.
        qInstallMessageHandler(captureLog);
        uitest::tap(button);
        qInstallMessageHandler(nullptr);
        // The tap prints the button's tag, row 0.
        QVERIFY(g_log.contains(QStringLiteral("tag:0")));

        QTRY_VERIFY(m_window->topModal());
        auto* stack = qobject_cast<platform::NavigationController*>(m_window->topModal());
        QVERIFY(stack);
        // The browser opens inside its own navigation stack, presented over the reader with a
        // cross-dissolve.
        QCOMPARE(stack->modalTransitionStyle(), platform::Window::Transition::CrossDissolve);
        QCOMPARE(stack->presentingScreen(), m_reader);
        auto* browser = qobject_cast<platform::PhotoBrowser*>(stack->rootViewController());
        QVERIFY(browser);
        QVERIFY(browser->displayActionButton());
        // A photo that cannot be had shows the rows' picture placeholder.
        QVERIFY(!browser->placeholder().isNull());
        QCOMPARE(browser->placeholder(), platform::ImageView::imageNamed(QStringLiteral("icon_imgplacebg.png")));
        // The browser shows as many photos as the post lists and starts at the first.
        QCOMPARE(browser->numberOfPhotos(), int(expected.size()));
        QCOMPARE(browser->currentIndex(), 0);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(browser->photoAt(i).value_or(QUrl()), expected.at(i));
        // Asking one past the last photo gives an empty value.
        QVERIFY(!browser->photoAt(int(expected.size())));
        // The first photo is loading when the browser opens; with no photos nothing is shown.
        if (!expected.isEmpty())
            QCOMPARE(browser->photoView()->imageUrl(), expected.first());
        else
            QVERIFY(browser->photoView()->displayedImage().isNull());
    }

    void headerPhotosAndNewsRowsHaveNoPictureButton() {
        QJsonObject first = makePost(QStringLiteral("首帖"), QStringLiteral("data/h.png"), 1);
        first["images"] = QJsonArray{"data/h1.png", "data/h2.png"};
        QJsonObject reply = makePost(QStringLiteral("回复"), QStringLiteral("data/r.png"));
        reply["images"] = QJsonArray{"data/r.png"};
        // News variant, where rows get no photo button even with a picture.
        open(ReaderVariant::News, QJsonArray{first, reply});
        QTRY_VERIFY(cellAt(0));
        QVERIFY(cellAt(0)->repostpic()->isVisible());
        // The picture shows, but there is no button to open it.
        QVERIFY(!cellAt(0)->photoButton());

        // The header's picture opens the first post's photos in both variants.
        readeractions::gotoPhotoByData(m_reader, *m_reader->rows().postAt(0), 0);
        auto* stack = qobject_cast<platform::NavigationController*>(m_window->topModal());
        QVERIFY(stack);
        auto* browser = qobject_cast<platform::PhotoBrowser*>(stack->rootViewController());
        QVERIFY(browser);
        // The browser shows the opening post's two images, not the reply's one.
        QCOMPARE(browser->numberOfPhotos(), 2);
        QCOMPARE(browser->photoAt(1).value_or(QUrl()), QUrl(base() + "/data/h2.png"));
    }

    void alertHasNoTitleAndOneButton() {
        // An empty list: the alert needs only a shown reader.
        open(ReaderVariant::Forum, QJsonArray());
        readeractions::alert(QStringLiteral("参数错误<br>"));
        platform::AlertView* alert = uitest::currentAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString());
        // The message is shown exactly as passed, "<br>" included.
        QCOMPARE(alert->message(), QStringLiteral("参数错误<br>"));
        QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
        // The single button closes the alert.
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        QTRY_VERIFY(!uitest::currentAlert());
    }
};

// Runs the test object with a full application, since the tests show widgets.
QTEST_MAIN(TestReplyRows)
#include "tst_reply_rows.moc"
