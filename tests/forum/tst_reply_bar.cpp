// The reader's reply bar in both variants: its parts, the keyboard and the growing input, the photo
// sheet and pending photos, the checks of a reply, the photo upload with its attachment ids, the reply
// that follows and how its answer is judged.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

#include "FakePortal.h"
#include "Replies.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/forum/PhotoUpload.h"
#include "app/forum/ReplyBar.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListVC.h"
#include "app/forum/ThreadReader.h"
#include "app/news/NewsDetailVC.h"
#include "core/Config.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/ImagePicker.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

using platform::ProgressHud;
using platform::UserDefaults;
using Reply = FakePortal::Reply;
using Outcome = AttachmentIds::Outcome;

// Registering both types with the meta-type system lets QTest::addColumn and QFETCH carry
// attachment outcomes and canned portal answers through the data tables below.
Q_DECLARE_METATYPE(AttachmentIds::Outcome)
Q_DECLARE_METATYPE(FakePortal::Reply)

namespace {

// These are the keys under which the fake portal is given canned answers and counts the requests
// it records: the page load, the reply and the photo upload.
const QString kReadpid = QStringLiteral("plugin:readpid");
const QString kReply = QStringLiteral("plugin:reply");
const QString kUpload = QStringLiteral("plugin:uploadfile");

// The page count is passed through unchanged, so tests can give a number, text, a negative value
// or an undefined one and see which page a later reload asks for.
Reply pageReply(const QJsonValue& pagecount) {
    return Reply::json(replies::readerPage(replies::posts(1, 3), pagecount));
}

// The outer status is always 1 and the message empty, so only the status inside activities varies
// between answers. An undefined status leaves activities empty, which is the "missing status" row
// of judging.
Reply replyAnswer(const QJsonValue& status) {
    QJsonObject activities;
    if (!status.isUndefined())
        activities.insert("status", status);
    return Reply::json(QJsonObject{{"status", 1}, {"msg", ""}, {"activities", activities}});
}

// A single solid colour lets uploadThenReply compare the centre pixel of the decoded JPEG with
// pixel (0,0) of the source, despite lossy compression.
QImage photo(const QColor& colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Only the names are kept, in order, so the set and order of form fields can be compared without
// their values.
QStringList names(const QList<QPair<QString, QString>>& fields) {
    QStringList out;
    for (const auto& field : fields)
        out << field.first;
    return out;
}

} // namespace

// Each private slot is one QtTest case. Its state comes from ScreenFixture: m_portal, m_stack,
// window() and the set-up and tear-down calls. init and cleanup wrap every case.
class TestReplyBar : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // It is created fresh in init and dropped in cleanup. It decides what each picker presentation
    // returns, and which sources are available.
    std::unique_ptr<platform::ScriptedImagePicker> m_script;
    // Being a QPointer, it becomes null when the reader is deleted. readerGoneDuringUpload waits
    // on that, and restingFrame then gives an empty rect.
    QPointer<ThreadReader> m_reader;

    // These are the defaults a reply and an upload read. uploadThenReply checks uid 8 and hash fh8
    // in the upload query, and plainReply checks token tok8 in the form.
    static void logIn() {
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("8"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("tok8"));
        UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("读者"));
        UserDefaults::standard().setString(QStringLiteral("formhash"), QStringLiteral("fh8"));
    }

    // A reader of thread 77 in board 2 whose first page has loaded; the recorded requests are forgotten.
    ThreadReader* open(ReaderVariant variant = ReaderVariant::Forum, const QJsonValue& pagecount = 3,
                       const QString& tid = QStringLiteral("77")) {
        // The page answer is queued before the reader exists, so its first page load finds it.
        m_portal->reply(kReadpid, pageReply(pagecount));
        // Both branches are cast to the common base so the conditional operator has a single type.
        ThreadReader* reader = variant == ReaderVariant::Forum ? static_cast<ThreadReader*>(new ThreadDetailVC)
                                                               : static_cast<ThreadReader*>(new NewsDetailVC);
        // A null tid, as opposed to an empty one, leaves the thread id unset. It also skips the
        // header wait below, since no page is shown then.
        if (!tid.isNull())
            reader->setTid(tid);
        reader->setFid(QStringLiteral("2"));
        reader->setTitle(QStringLiteral("一个主题"));
        m_stack->push(reader, false);
        m_reader = reader;
        // The helper returns null when the header or the HUD does not settle in time, and every
        // caller checks the result with QVERIFY.
        if (!tid.isNull() && !testwait::until([reader] { return reader->header() != nullptr; }))
            return nullptr;
        // Waiting until the load's HUD is gone means later HUD checks see only the texts the bar
        // shows.
        if (!testwait::until([] { return !ProgressHud::isShown(); }))
            return nullptr;
        // Forgetting the page load means counts start at zero. That is why plainReply can expect
        // exactly one readpid request, the reload after the reply.
        m_portal->clear();
        return reader;
    }

    // It tolerates null, so loggedInBar returns null instead of crashing when open failed.
    static ReplyBar* barOf(ThreadReader* reader) { return reader ? reader->replyBar() : nullptr; }

    // A loaded reader in an active window whose keyboard follows the focus, as in the app.
    ThreadReader* openFollowingFocus() {
        // The watcher is installed and the window made active before the reader opens. Only then
        // does a tap on the field move the focus and report a keyboard.
        platform::KeyboardWatcher::install();
        if (!QTest::qWaitForWindowActive(window()))
            return nullptr;
        return open();
    }

    // The bar's place while no keyboard carries it: one line high across the bottom of the reader.
    QRect restingFrame() const { return m_reader ? QRect(0, m_reader->height() - 40, m_reader->width(), 40) : QRect(); }

    // The bar of a forum reader opened by a logged-in member; null when the reader did not open.
    ReplyBar* loggedInBar() {
        logIn();
        return barOf(open());
    }

    // A pick from the photo library through the photo button and the sheet, as a person makes it.
    void pick(ReplyBar* bar, const QImage& edited, const QImage& original = {}) {
        // The count taken before the pick makes the later check wait for exactly one more pending
        // photo, not for any count.
        const qsizetype before = bar->photos().postPhotolist().size();
        m_script->pickImage(original.isNull() ? edited : original, edited);
        uitest::tap(bar->photoButton());
        QVERIFY(uitest::tapSheetButton(QStringLiteral("相册照片")));
        if (!edited.isNull() || !original.isNull())
            QTRY_COMPARE(bar->photos().postPhotolist().size(), before + 1);
        // Every pick must end with the picker dismissed, so the next tap on the photo button
        // starts clean.
        QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
    }

    // The text is set directly, not typed, and the tap does not wait. Callers wait themselves for
    // the request or the HUD they expect.
    void send(ReplyBar* bar, const QString& text) {
        bar->textView()->setText(text);
        uitest::tap(bar->sendButton());
    }

private Q_SLOTS:
    // A titled root screen sits under each pushed reader. Popping the reader in
    // readerGoneDuringUpload lands on it.
    void init() {
        setUpWithoutRoot();
        m_script = std::make_unique<platform::ScriptedImagePicker>();
        showAsRoot(titledScreen(QStringLiteral("论坛")));
    }

    // The fixture is torn down first, and the picker script is dropped after it.
    void cleanup() {
        tearDown();
        m_script.reset();
    }

    // ---- the attachment id list and the messages built from it

    void attachmentIds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("attrid");
        QTest::newRow("two ids") << "31,32" << Outcome::Accepted << QStringList{"31", "32"} << "31,32";
        QTest::newRow("one id with a line break") << "12\n" << Outcome::Accepted << QStringList{"12"} << "12";
        QTest::newRow("blanks around ids") << " 31 , 32 " << Outcome::Accepted << QStringList{"31", "32"} << "31,32";
        QTest::newRow("leading zeros") << "007" << Outcome::Accepted << QStringList{"7"} << "7";
        // Only a whole answer of -1 signals a missing login. As a later piece, as in "7,-2", it is
        // just skipped.
        QTest::newRow("not logged in") << "-1" << Outcome::NotLoggedIn << QStringList() << "";
        QTest::newRow("not logged in, blanks") << " -1\r\n" << Outcome::NotLoggedIn << QStringList() << "";
        QTest::newRow("zero") << "0" << Outcome::Refused << QStringList() << "";
        QTest::newRow("letters") << "abc" << Outcome::Refused << QStringList() << "";
        QTest::newRow("below -1") << "-5" << Outcome::Refused << QStringList() << "";
        QTest::newRow("empty") << "" << Outcome::Refused << QStringList() << "";
        QTest::newRow("trailing comma") << "7," << Outcome::Accepted << QStringList{"7"} << "7";
        QTest::newRow("two ids, trailing comma") << "12,13," << Outcome::Accepted << QStringList{"12", "13"} << "12,13";
        QTest::newRow("an empty piece between") << "12,,13" << Outcome::Accepted << QStringList{"12", "13"} << "12,13";
        QTest::newRow("a blank last piece") << "12, \r\n" << Outcome::Accepted << QStringList{"12"} << "12";
        QTest::newRow("leading comma") << ",7" << Outcome::Accepted << QStringList{"7"} << "7";
        QTest::newRow("a comma alone") << "," << Outcome::Refused << QStringList() << "";
        // Some photos stored, some not: the ids there count, the rest is skipped.
        QTest::newRow("a word after the comma") << "7,x" << Outcome::Accepted << QStringList{"7"} << "7";
        QTest::newRow("a negative id after the comma") << "7,-2" << Outcome::Accepted << QStringList{"7"} << "7";
        QTest::newRow("an id with markup") << "7,8[/attach]" << Outcome::Accepted << QStringList{"7"} << "7";
        QTest::newRow("a zero id") << "7,0" << Outcome::Accepted << QStringList{"7"} << "7";
        QTest::newRow("a zero id first") << "0,7" << Outcome::Accepted << QStringList{"7"} << "7";
        // For example, the pieces "31", "", "x" and "-2" keep only 31, so the outcome is Accepted
        // and the attrid is "31".
        QTest::newRow("one of four stored") << "31,,x,-2" << Outcome::Accepted << QStringList{"31"} << "31";
        QTest::newRow("a word first") << "x, 31,32" << Outcome::Accepted << QStringList{"31", "32"} << "31,32";
        QTest::newRow("no id among the pieces") << "0,,x,-2" << Outcome::Refused << QStringList() << "";
        // An explicit plus sign makes the piece unusable, although "007" is accepted.
        QTest::newRow("a signed id") << "+7" << Outcome::Refused << QStringList() << "";
        // A number beyond the integer range is refused, not wrapped or cut.
        QTest::newRow("too large") << "99999999999999999999" << Outcome::Refused << QStringList() << "";
        QTest::newRow("an error page") << "<html>error</html>" << Outcome::Refused << QStringList() << "";
    }

    // Each row is parsed once, and three things are checked: the outcome, the kept ids and the
    // joined attrid.
    void attachmentIds() {
        QFETCH(QString, text);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, ids);
        QFETCH(QString, attrid);
        const AttachmentIds parsed = AttachmentIds::parse(text);
        QCOMPARE(parsed.outcome, outcome);
        QCOMPARE(parsed.ids, ids);
        QCOMPARE(parsed.attrid(), attrid);
    }

    // With several ids, a blank line separates the text from the tags, one tag per line. For
    // example, "hi" with 12 and 13 gives "hi\n\n[attach]12[/attach]\n[attach]13[/attach]". The
    // single-id form uses a single line break.
    void messagesWithTags() {
        QCOMPARE(photoupload::messageWithTags(QStringLiteral("hi"), {"12", "13"}),
                 QStringLiteral("hi\n\n[attach]12[/attach]\n[attach]13[/attach]"));
        QCOMPARE(photoupload::messageWithTags(QStringLiteral("多行\n文字"), {"7"}),
                 QStringLiteral("多行\n文字\n\n[attach]7[/attach]"));
        QCOMPARE(photoupload::messageWithTag(QStringLiteral("body"), QStringLiteral("40")),
                 QStringLiteral("body\n[attach]40[/attach]"));
    }

    // ---- the bar's parts

    void barParts_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::newRow("forum") << ReaderVariant::Forum;
        QTest::newRow("news") << ReaderVariant::News;
    }

    // Both reader variants must build the same bar, and typing Return must not send anything.
    void barParts() {
        QFETCH(ReaderVariant, variant);
        ThreadReader* reader = open(variant);
        QVERIFY(reader);
        ReplyBar* bar = barOf(reader);
        QVERIFY(bar && bar->isBuilt());
        // The bar rests 40 high across the full width at the bottom of the reader.
        QCOMPARE(bar->geometry(), QRect(0, reader->height() - 40, reader->width(), 40));
        QCOMPARE(bar->photovc()->geometry(), QRect(8, 8, 32, 24));
        QVERIFY(bar->photovc()->isShowingPlaceholder());
        // The photo button spans x 3 to 46, and the input starts at x 46 right beside it. The send
        // button sits 69 in from the right edge, so on a 320-wide reader it starts at x 251.
        QCOMPARE(bar->photoButton()->geometry(), QRect(3, 0, 43, 39));
        QCOMPARE(bar->sendButton()->text(), QStringLiteral("回复"));
        QCOMPARE(bar->sendButton()->geometry(), QRect(reader->width() - 69, 8, 63, 27));
        platform::GrowingTextView* input = bar->textView();
        QCOMPARE(input->pos(), QPoint(46, 3));
        QCOMPARE(input->width(), 200);
        QCOMPARE(input->minNumberOfLines(), 1);
        QCOMPARE(input->maxNumberOfLines(), 6);
        // The input starts one line high, and the bar's 40-point height is measured against that
        // line in keyboardAndGrowth.
        QCOMPARE(input->height(), input->heightForLines(1));
        QCOMPARE(input->returnKeyType(), platform::TextField::ReturnKey::Go);
        // Return inserts a line break; only the send button sends.
        input->becomeFirstResponder();
        QTest::keyClicks(input->internalTextView(), QStringLiteral("ab"));
        QTest::keyClick(input->internalTextView(), Qt::Key_Return);
        QTest::keyClicks(input->internalTextView(), QStringLiteral("c"));
        QCOMPARE(input->text(), QStringLiteral("ab\nc"));
        // No reply and no upload went out from the Return key.
        QCOMPARE(m_portal->count(kReply) + m_portal->count(kUpload), 0);
    }

    // ---- keyboard and growth

    void keyboardAndGrowth() {
        ThreadReader* reader = open();
        QVERIFY(reader);
        ReplyBar* bar = barOf(reader);
        platform::GrowingTextView* input = bar->textView();
        const int oneLine = input->heightForLines(1);
        const int bottom = reader->height();

        // A keyboard for another input leaves the bar on the bottom; the bar's own input lifts it.
        platform::NotificationCenter::defaultCenter().post(platform::kKeyboardWillShow,
                                                           {{platform::kKeyboardHeightKey, 216}});
        QCOMPARE(bar->geometry(), restingFrame());
        // An active window is needed before becomeFirstResponder can take the focus.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        input->becomeFirstResponder();
        QTRY_VERIFY(input->isFirstResponder());
        platform::NotificationCenter::defaultCenter().post(platform::kKeyboardWillShow,
                                                           {{platform::kKeyboardHeightKey, 216}});
        // The bar's bottom edge rests on the keyboard's top. On a 480-high reader that puts the
        // bar's bottom at 264.
        QCOMPARE(bar->y() + bar->height(), bottom - 216);

        // Three lines: the bar grows by what the input grows, its bottom edge stays on the keyboard.
        input->setText(QStringLiteral("一\n二\n三"));
        QCOMPARE(input->height(), input->heightForLines(3));
        // The bar grows by exactly the input's growth from one line to three, on top of its 40
        // resting height.
        QCOMPARE(bar->height(), 40 + input->heightForLines(3) - oneLine);
        QCOMPARE(bar->y() + bar->height(), bottom - 216);
        // The send button keeps to the bottom edge; the photo stays at the top.
        QCOMPARE(bar->sendButton()->geometry().bottom(), bar->height() - 6);
        QCOMPARE(bar->photovc()->y(), 8);

        // Beyond six lines the input stops growing and scrolls.
        input->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        QCOMPARE(input->height(), input->heightForLines(6));
        QCOMPARE(bar->height(), 40 + input->heightForLines(6) - oneLine);

        // The keyboard goes: the bar sits on the bottom at its present height.
        platform::NotificationCenter::defaultCenter().post(platform::kKeyboardWillHide);
        // The height stays that of six lines; only the position drops to the bottom.
        QCOMPARE(bar->y() + bar->height(), bottom);

        // Raised again, a touch on the bar's background puts it back on the bottom.
        input->becomeFirstResponder();
        QTRY_VERIFY(input->isFirstResponder());
        platform::NotificationCenter::defaultCenter().post(platform::kKeyboardWillShow,
                                                           {{platform::kKeyboardHeightKey, 216}});
        // The point is 3 below the bar's top edge, above where the send button's frame starts at
        // 8. The tap therefore lands on the bar itself and dismisses the keyboard.
        QVERIFY(uitest::tapAt(reader, bar->geometry().topLeft() + QPoint(bar->width() - 30, 3)));
        QCOMPARE(bar->y() + bar->height(), bottom);

        // Back to one line: the bar is 40 high again.
        input->setText(QString());
        // Emptying the input shrinks it back to one line. With the keyboard already gone, the bar
        // returns to 40 high at the bottom.
        QCOMPARE(bar->height(), 40);
        QCOMPARE(bar->y(), bottom - 40);
    }

    // ---- the keyboard as the app follows the focus

    // A member taps the field, types, and taps "回复": the tap takes the field's focus, yet the reply goes
    // out on that first tap, and the bar comes down once the tap is over.
    void firstTapOnReplySends() {
        logIn();
        ReplyBar* bar = barOf(openFollowingFocus());
        QVERIFY(bar);
        // fingerTap is used rather than tap because the focus must move the way a real touch moves
        // it. That focus change is what raises the bar by the watcher's keyboard height.
        QVERIFY(uitest::fingerTap(bar->textView()));
        QTRY_VERIFY(bar->textView()->isFirstResponder());
        QCOMPARE(bar->geometry().bottom() + 1, m_reader->height() - platform::KeyboardWatcher::kKeyboardHeight);
        QTest::keyClicks(bar->textView()->internalTextView(), QStringLiteral("abc"));
        // The answer is queued before the send tap, so the request is recorded as soon as it goes.
        m_portal->reply(kReply, replyAnswer("1"));

        QVERIFY(uitest::fingerTap(bar->sendButton()));
        // The check comes right after the first tap on the button: the focus change did not
        // swallow it, and the reply is already under way.
        QVERIFY(bar->isSending());
        QTRY_COMPARE(m_portal->count(kReply), 1);
        QCOMPARE(m_portal->last(kReply).formMap.value("message"), QStringLiteral("abc"));
        // The bar is back at rest once the tap is over, even though the reply may still be in
        // flight.
        QCOMPARE(bar->geometry(), restingFrame());
    }

    // Only the bar's own field lifts it; whatever takes the keyboard away or moves the focus elsewhere
    // puts it back on the bottom.
    void barRestsUnlessItsFieldHasTheFocus_data() {
        // Five actions, each with and without typing first, give ten rows, named for example "page
        // jump, after typing".
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("typedFirst");
        for (const bool typed : {false, true}) {
            const char* suffix = typed ? ", after typing" : "";
            for (const char* action : {"favourite prompt cancelled", "favourite sent", "page prompt cancelled",
                                       "page jump", "screen popped"})
                QTest::addRow("%s%s", action, suffix) << QString::fromLatin1(action) << typed;
        }
    }

    void barRestsUnlessItsFieldHasTheFocus() {
        QFETCH(QString, action);
        QFETCH(bool, typedFirst);
        logIn();
        ThreadReader* reader = openFollowingFocus();
        QVERIFY(reader);
        ReplyBar* bar = barOf(reader);
        if (typedFirst) {
            QVERIFY(uitest::fingerTap(bar->textView()));
            QTest::keyClicks(bar->textView()->internalTextView(), QStringLiteral("abc"));
            // A positive lift proves the bar was raised before the action, so the rest checks
            // below prove it came down.
            QVERIFY(bar->lift() > 0);
        }

        if (action.startsWith(QLatin1String("favourite")) || action.startsWith(QLatin1String("page"))) {
            const bool favourite = action.startsWith(QLatin1String("favourite"));
            if (favourite)
                reader->showFavView();
            else
                reader->showTextPrompt();
            // A QPointer is used so the check below can wait for the prompt to be deleted.
            QPointer<platform::AlertView> prompt = uitest::currentAlert();
            QVERIFY(prompt && prompt->textField());
            QTRY_VERIFY(prompt->textField()->hasFocus());
            // The prompt's field has the keyboard, not the bar's.
            QCOMPARE(bar->geometry(), restingFrame());
            // This answer serves the favourite request. It is queued for every prompt row, and
            // cancelled rows simply never use it. The "2" typed next is the prompt's text, the
            // page number for a jump.
            m_portal->reply(QStringLiteral("plugin:manager"), replyAnswer(1));
            QTest::keyClicks(prompt->textField(), QStringLiteral("2"));
            // The nested conditional picks the button: a cancelled row taps "取消", otherwise the
            // favourite prompt taps "收藏" and the page prompt taps "跳转".
            QVERIFY(uitest::tapAlertButton(action.endsWith(QLatin1String("cancelled")) ? QStringLiteral("取消")
                                           : favourite                                 ? QStringLiteral("收藏")
                                                                                       : QStringLiteral("跳转")));
            QTRY_VERIFY(!prompt);
            // Waiting for the HUD of a favourite request or page load to clear keeps it from
            // overlapping the final checks.
            QTRY_VERIFY(!ProgressHud::isShown());
        } else {
            // Pushing a screen over the reader must not lift the bar either. The pop then goes
            // through the navigation bar's back button.
            m_stack->push(titledScreen(QStringLiteral("作者")), false);
            QCOMPARE(bar->geometry(), restingFrame());
            // Back by the navigation bar's back button, as a finger goes back.
            QVERIFY(uitest::fingerTap(m_stack->navigationBar()->backButton()));
            QTRY_COMPARE(m_stack->topViewController(), reader);
        }
        // Every row must end with the bar at rest and its field without focus.
        QCOMPARE(bar->geometry(), restingFrame());
        QVERIFY(!bar->textView()->isFirstResponder());
    }

    // A thread opened by a tap on its row in its board's list: the bar rests on the bottom.
    void barRestsInAThreadOpenedFromItsBoard() {
        platform::KeyboardWatcher::install();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // A single-thread list answer, whose id 77 is the thread the tap then opens.
        const QJsonObject thread{{"id", "77"},       {"title", QStringLiteral("一个主题")},
                                 {"text", ""},       {"author", QStringLiteral("作者")},
                                 {"authorid", "41"}, {"createdAt", "2026-12-01 09:30"},
                                 {"views", 12},      {"replies", "2"}};
        m_portal->reply(QStringLiteral("plugin:readtid"),
                        Reply::json(QJsonObject{{"status", 1}, {"activities", QJsonArray{thread}}}));
        // The page answer is queued now for the reader that the tap on the row will push.
        m_portal->reply(kReadpid, pageReply(3));
        auto* list = new ThreadListVC;
        list->setFid(QStringLiteral("2"));
        list->setTitle(QStringLiteral("本城茶馆"));
        m_stack->push(list, false);
        QTRY_VERIFY(list->threadtable()->cellForRow({0, 0}));
        QTRY_VERIFY(!ProgressHud::isShown());
        QVERIFY(uitest::fingerTap(list->threadtable()->cellForRow({0, 0})));
        // The assignment inside the retry sets m_reader, which restingFrame needs for its size.
        QTRY_VERIFY(m_reader = qobject_cast<ThreadReader*>(m_stack->topViewController()));
        QTRY_VERIFY(m_reader->header());
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(m_reader->replyBar()->geometry(), restingFrame());
        QVERIFY(!m_reader->replyBar()->textView()->isFirstResponder());
    }

    // ---- checks of a reply

    void checksInOrder_data() {
        // The rows fix the order of the checks: login, then thread id, then text. The "empty
        // token" row has tid 0 and empty text yet still gives the login alert. The "thread id 0"
        // row with empty text gives the parameter alert rather than the empty-text HUD.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("tid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("hud");
        const QString noLogin = QStringLiteral("请登录后发贴");
        QTest::newRow("no user id") << QString() << "t"
                                    << "77"
                                    << "" << noLogin << "";
        QTest::newRow("empty user id") << ""
                                       << "t"
                                       << "77"
                                       << "x" << noLogin << "";
        QTest::newRow("no token") << "8" << QString() << "77"
                                  << "x" << noLogin << "";
        QTest::newRow("empty token") << "8"
                                     << ""
                                     << "0"
                                     << "" << noLogin << "";
        QTest::newRow("thread id 0") << "8"
                                     << "t"
                                     << "0"
                                     << ""
                                     << "参数错误"
                                     << "";
        QTest::newRow("thread id not a number") << "8"
                                                << "t"
                                                << "abc"
                                                << "x"
                                                << "参数错误"
                                                << "";
        QTest::newRow("empty text") << "8"
                                    << "t"
                                    << "77"
                                    << ""
                                    << ""
                                    << "回复内容不能为空";
    }

    // The reader opens without logIn. Each row then writes only the defaults it names, and a photo
    // is pending so the checks must also hold back its upload.
    void checksInOrder() {
        QFETCH(QString, uid);
        QFETCH(QString, token);
        QFETCH(QString, tid);
        QFETCH(QString, text);
        QFETCH(QString, alert);
        QFETCH(QString, hud);
        ThreadReader* reader = open();
        QVERIFY(reader);
        // A null uid or token leaves that default as it stands. An empty string is written as
        // empty.
        if (!uid.isNull())
            UserDefaults::standard().setString(QStringLiteral("userid"), uid);
        if (!token.isNull())
            UserDefaults::standard().setString(QStringLiteral("token"), token);
        // The tid is changed after the page has loaded, so only the reply's check sees the new
        // value.
        reader->setTid(tid);
        ReplyBar* bar = barOf(reader);
        pick(bar, photo(Qt::red, {60, 40}));
        send(bar, text);
        if (alert.isEmpty()) {
            QVERIFY(!uitest::currentAlert());
            QCOMPARE(uitest::hudText(), hud);
            QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
            // Only the empty-text case gives the field its focus back, so the user can type at
            // once.
            QTRY_VERIFY(bar->textView()->isFirstResponder());
        } else {
            QVERIFY(uitest::currentAlert());
            QCOMPARE(uitest::currentAlert()->message(), alert);
            QCOMPARE(uitest::currentAlert()->buttonTitles(), QStringList{QStringLiteral("确定")});
        }
        QVERIFY(!bar->isSending());
        // Flushing delivers anything queued, so a request sent despite a failed check would appear
        // in the counts.
        QVERIFY(m_portal->flush());
        QCOMPARE(m_portal->count(kUpload) + m_portal->count(kReply), 0);
        // The photo is still due for upload, because neither the upload nor the reply went out.
        QVERIFY(bar->photos().uploadDue());
    }

    // ---- a reply without photos

    // The text that says why nothing was sent stays long enough to read, while the field takes the focus.
    void emptyTextIsSaidLongEnough() {
        platform::KeyboardWatcher::install();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        // The log records each HUD text and how long it stayed on screen.
        const uitest::HudTextLog hud;
        send(bar, QString());
        QVERIFY(hud.saw(ReplyBar::kEmptyText));
        // The retry waits until the log gives a non-negative duration for the text.
        QTRY_VERIFY(hud.shownMs(ReplyBar::kEmptyText) >= 0);
        // A tenth of the minimum is allowed as timer slack. The measured time is printed when the
        // check fails.
        QVERIFY2(hud.shownMs(ReplyBar::kEmptyText) >= ProgressHud::kMinTextDuration * 9 / 10,
                 qPrintable(QString::number(hud.shownMs(ReplyBar::kEmptyText))));
        QCOMPARE(m_portal->count(kReply), 0);
    }

    void plainReply_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::newRow("forum") << ReaderVariant::Forum;
        QTest::newRow("news") << ReaderVariant::News;
    }

    // Both variants send the same request and handle an accepted answer the same way.
    void plainReply() {
        QFETCH(ReaderVariant, variant);
        logIn();
        ThreadReader* reader = open(variant, 3);
        QVERIFY(reader);
        ReplyBar* bar = barOf(reader);
        m_portal->reply(kReply, replyAnswer("1"));
        send(bar, QStringLiteral("abc"));
        // The reload of a page marks the end of an accepted reply, so the checks below run after
        // it.
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        QCOMPARE(m_portal->count(kUpload), 0);
        QCOMPARE(m_portal->count(kReply), 1);

        const FakePortal::Recorded sent = m_portal->last(kReply);
        QCOMPARE(sent.query.queryItemValue("fid"), QStringLiteral("2"));
        QCOMPARE(sent.query.queryItemValue("tid"), QStringLiteral("77"));
        // Without pending photos the query carries no attrid.
        QVERIFY(!sent.query.hasQueryItem("attrid"));
        // Exactly these seven fields, in this order, make up the reply form.
        QCOMPARE(names(sent.form),
                 (QStringList{"appkey", "message", "nowos", "nowversion", "token", "uid", "username"}));
        QCOMPARE(sent.formMap.value("message"), QStringLiteral("abc"));
        QCOMPARE(sent.formMap.value("token"), QStringLiteral("tok8"));

        // Accepted: the banner, the last page reloaded, the input emptied.
        platform::NotificationBanner* banner = uitest::currentBanner();
        QVERIFY(banner);
        QCOMPARE(banner->title(), QStringLiteral("操作提示"));
        QCOMPARE(banner->message(), QStringLiteral("贴子回复成功!"));
        QCOMPARE(banner->type(), platform::NotificationBanner::Type::Success);
        QCOMPARE(banner->duration(), 1.0);
        // The reload asks for page 3, the page count that open gave the reader.
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("3"));
        QCOMPARE(reader->page(), 3);
        QCOMPARE(bar->textView()->text(), QString());
        QTRY_COMPARE(reader->header()->layout(), ThreadHeader::Layout::Rebuilt);
    }

    // The status inside activities decides; the number 1 counts as the text "1".
    void judging_data() {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("text 1") << replyAnswer("1") << true;
        QTest::newRow("number 1") << replyAnswer(1) << true;
        QTest::newRow("text 0") << replyAnswer("0") << false;
        QTest::newRow("number 2") << replyAnswer(2) << false;
        QTest::newRow("missing status") << replyAnswer(QJsonValue::Undefined) << false;
        // A status only at the top level does not count, because the outer status is not what
        // decides.
        QTest::newRow("status only at the top")
            << Reply::json(QJsonObject{{"status", "1"}, {"activities", QJsonArray()}}) << false;
        // A top-level array has no activities object at all.
        QTest::newRow("a list") << Reply::json(QJsonArray{1}) << false;
    }

    void judging() {
        QFETCH(Reply, answer);
        QFETCH(bool, accepted);
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        m_portal->reply(kReply, answer);
        send(bar, QStringLiteral("abc"));
        // The refusal's text shows for a second only: it is seen as it comes, not at a later look.
        ProgressHud::Look look = ProgressHud::Look::Spinner;
        if (!accepted)
            QVERIFY(uitest::waitForHudText(QStringLiteral("回复失败"), &look));
        QTRY_VERIFY(!bar->isSending());
        if (accepted) {
            QTRY_COMPARE(m_portal->count(kReadpid), 1);
            QCOMPARE(bar->textView()->text(), QString());
        } else {
            QCOMPARE(look, ProgressHud::Look::Error);
            QCOMPARE(bar->textView()->text(), QStringLiteral("abc"));
            // After flushing, a reload sent after a refusal would be counted.
            QVERIFY(m_portal->flush());
            QCOMPARE(m_portal->count(kReadpid), 0);
        }
    }

    // The reply reloads the last page, and a thread always has a first one.
    void pageAfterReply_data() {
        QTest::addColumn<QJsonValue>("pagecount");
        QTest::addColumn<QString>("page");
        // The reload asks for the last page. A page count given as text such as "2" gives page 2.
        // Zero, missing or negative counts all give page 1.
        QTest::newRow("four pages") << QJsonValue(4) << "4";
        QTest::newRow("as text") << QJsonValue("2") << "2";
        QTest::newRow("zero") << QJsonValue(0) << "1";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "1";
        QTest::newRow("negative") << QJsonValue(-3) << "1";
    }

    void pageAfterReply() {
        QFETCH(QJsonValue, pagecount);
        QFETCH(QString, page);
        logIn();
        ThreadReader* reader = open(ReaderVariant::Forum, pagecount);
        QVERIFY(reader);
        m_portal->reply(kReply, replyAnswer("1"));
        send(barOf(reader), QStringLiteral("abc"));
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), page);
    }

    // A 500 answer shows the network text. The input keeps "abc" and the button is enabled again
    // for a retry.
    void plainReplyNetworkFailure() {
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        m_portal->reply(kReply, Reply::text("oops", "text/plain", 500));
        send(bar, QStringLiteral("abc"));
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("回复失败,检查网络或重试"));
        QCOMPARE(bar->textView()->text(), QStringLiteral("abc"));
        QVERIFY(!bar->isSending());
        QVERIFY(bar->sendButton()->isEnabled());
    }

    // One tap, one reply: the button waits for the answer.
    void sendButtonWaitsForTheAnswer() {
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        // The 300 ms delay keeps the request open while the second attempts are made.
        m_portal->reply(kReply, replyAnswer("0").withDelay(300));
        send(bar, QStringLiteral("abc"));
        QVERIFY(bar->isSending());
        QVERIFY(!bar->sendButton()->isEnabled());
        // Both a direct call and a tap made during sending are ignored, so the count stays at 1.
        bar->replyThread();
        uitest::tap(bar->sendButton());
        QTRY_VERIFY(!bar->isSending());
        QVERIFY(bar->sendButton()->isEnabled());
        QCOMPARE(m_portal->count(kReply), 1);
        // Refused, so another tap sends again.
        bar->replyThread();
        QTRY_COMPARE(m_portal->count(kReply), 2);
        QTRY_VERIFY(!bar->isSending());
    }

    // ---- photos

    void photoSheet() {
        ThreadReader* reader = open();
        QVERIFY(reader);
        ReplyBar* bar = barOf(reader);
        uitest::tap(bar->photoButton());
        platform::ActionSheet* sheet = uitest::currentSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("添加照片到贴子"));
        QCOMPARE(sheet->tag(), ReplyBar::kPhotoSheetTag);
        QCOMPARE(sheet->buttonTitles(), (QStringList{"直接拍照", "相册照片", "取消"}));
        QCOMPARE(sheet->cancelButtonIndex(), 2);

        // No camera here: the HUD says so and no picker comes up.
        QVERIFY(uitest::tapSheetButton(QStringLiteral("直接拍照")));
        QCOMPARE(uitest::hudText(), QStringLiteral("当前系统无法使用掇像设备"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QVERIFY(platform::ImagePicker::presentedPickers().isEmpty());

        // The cancel button and a sheet of another tag do nothing.
        uitest::tap(bar->photoButton());
        QVERIFY(uitest::tapSheetButton(QStringLiteral("取消")));
        // A sheet with a different tag, clicked at index 1 (the library's index on the real
        // sheet), is ignored. The script then counts no presentations at all.
        platform::ActionSheet other;
        other.setTag(98);
        bar->actionSheetClickedButtonAtIndex(&other, 1);
        QVERIFY(platform::ImagePicker::presentedPickers().isEmpty());
        QCOMPARE(m_script->presentations(), 0);

        // Without a photo library: the system's alert.
        m_script->setAvailable(platform::ImagePicker::SourceType::PhotoLibrary, false);
        uitest::tap(bar->photoButton());
        QVERIFY(uitest::tapSheetButton(QStringLiteral("相册照片")));
        platform::AlertView* alert = uitest::currentAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Error accessing photo library"));
        QCOMPARE(alert->message(), QStringLiteral("Device does not support a photo library"));
        QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("Drat!")});
        QCOMPARE(alert->buttonRole(0), platform::AlertView::Role::Cancel);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("Drat!")));

        // A camera that answers: the picker comes up on it, editing allowed.
        m_script->setAvailable(platform::ImagePicker::SourceType::Camera, true);
        uitest::tap(bar->photoButton());
        QVERIFY(uitest::tapSheetButton(QStringLiteral("直接拍照")));
        QCOMPARE(platform::ImagePicker::presentedPickers().size(), 1);
        platform::ImagePicker* picker = platform::ImagePicker::presentedPickers().first();
        // The bar keeps the picker it presented, so the picker is the same object the bar reports.
        QCOMPARE(picker, bar->picker());
        QCOMPARE(picker->sourceType(), platform::ImagePicker::SourceType::Camera);
        QVERIFY(picker->allowsEditing());
        // Cancelling through the script closes the picker without adding a photo.
        m_script->cancel();
        QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
    }

    // Pending photos: a pick appends, a cancel changes nothing, an accepted reply clears them.
    void pendingPhotos() {
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        const QImage red = photo(Qt::red, {80, 60});
        const QImage blue = photo(Qt::blue, {60, 80});

        pick(bar, red);
        QCOMPARE(bar->photos().postPhotolist().size(), 1);
        // After one pick, the pending photo is the red one and the bar's thumbnail shows it.
        QCOMPARE(bar->photos().postPhoto(), red);
        QVERIFY(bar->photos().isupimage());
        QCOMPARE(bar->photovc()->image(), red);

        // A cancelled pick: what was pending stays pending.
        m_script->cancel();
        uitest::tap(bar->photoButton());
        QVERIFY(uitest::tapSheetButton(QStringLiteral("相册照片")));
        QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
        QCOMPARE(bar->photos().postPhotolist().size(), 1);
        QVERIFY(bar->photos().uploadDue());
        QCOMPARE(bar->photovc()->image(), red);

        // A pick without an edited picture takes the picked one.
        pick(bar, QImage(), blue);
        QCOMPARE(bar->photos().postPhotolist(), (QList<QImage>{red, blue}));
        QCOMPARE(bar->photovc()->image(), blue);

        // A pick with no picture at all changes nothing.
        pick(bar, QImage(), QImage());
        QCOMPARE(bar->photos().postPhotolist().size(), 2);

        // Accepted: the photos go and the photo button shows its icon again.
        m_portal->reply(kUpload, Reply::text("31,32"));
        m_portal->reply(kReply, replyAnswer("1"));
        send(bar, QStringLiteral("hi"));
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        QVERIFY(bar->photos().postPhotolist().isEmpty());
        QVERIFY(!bar->photos().isupimage());
        QVERIFY(bar->photovc()->isShowingPlaceholder());

        // The next reply sends no upload.
        m_portal->clear();
        send(bar, QStringLiteral("again"));
        QTRY_COMPARE(m_portal->count(kReply), 1);
        QCOMPARE(m_portal->count(kUpload), 0);
    }

    // A chosen file that is no picture, or too large, is refused with a clear text and never sent.
    void unusableFiles_data() {
        // A size of 0 writes the bytes as they are. The second row resizes an empty file to one
        // byte past the limit.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("text named .jpg") << QByteArray("not a picture at all") << qint64(0)
                                         << platform::ImagePicker::kNotAPicture;
        QTest::newRow("larger than 20 MB")
            << QByteArray() << platform::ImagePicker::kMaxFileBytes + 1 << platform::ImagePicker::kTooLarge;
    }

    void unusableFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("photo.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        if (size > 0)
            QVERIFY(file.resize(size));
        file.close();

        // A picked file goes through the picker's file checks before anything reaches the bar.
        m_script->pickFile(file.fileName());
        uitest::tap(bar->photoButton());
        QVERIFY(uitest::tapSheetButton(QStringLiteral("相册照片")));
        QTRY_COMPARE(uitest::hudText(), message);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
        QVERIFY(bar->photos().postPhotolist().isEmpty());
        QVERIFY(bar->photovc()->isShowingPlaceholder());

        m_portal->reply(kReply, replyAnswer("1"));
        send(bar, QStringLiteral("abc"));
        QTRY_COMPARE(m_portal->count(kReply), 1);
        QCOMPARE(m_portal->count(kUpload), 0);
    }

    // A picture file is scaled to fit before it is kept, off the main thread.
    void largePictureIsScaled() {
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.png"));
        // The 3000 × 1500 picture has width as its longer side. The check expects the width
        // brought to kMaxSide and the height to 640.
        QVERIFY(photo(Qt::darkGreen, {3000, 1500}).save(path));
        m_script->pickFile(path);
        uitest::tap(bar->photoButton());
        QVERIFY(uitest::tapSheetButton(QStringLiteral("相册照片")));
        QTRY_COMPARE(bar->photos().postPhotolist().size(), 1);
        QCOMPARE(bar->photos().postPhoto().size(), QSize(platform::ImagePicker::kMaxSide, 640));
    }

    // ---- the upload and the reply after it

    void uploadThenReply_data() {
        QTest::addColumn<QByteArray>("ids");
        QTest::addColumn<QString>("attrid");
        QTest::addColumn<QString>("tags");
        // The reply message is "hi\n" followed by these tags, which gives the blank line that
        // messageWithTags puts before the tags.
        const QString both = QStringLiteral("\n[attach]31[/attach]\n[attach]32[/attach]");
        QTest::newRow("two ids") << QByteArray("31,32") << "31,32" << both;
        QTest::newRow("two ids and a comma") << QByteArray("31,32,") << "31,32" << both;
        // The server stored the first photo only: the reply names it and goes.
        QTest::newRow("one stored") << QByteArray("31,,x,-2") << "31"
                                    << "\n[attach]31[/attach]";
    }

    void uploadThenReply() {
        QFETCH(QByteArray, ids);
        QFETCH(QString, attrid);
        QFETCH(QString, tags);
        logIn();
        // A page count of 4 makes the reload after the reply ask for page 4.
        ThreadReader* reader = open(ReaderVariant::Forum, 4);
        QVERIFY(reader);
        ReplyBar* bar = barOf(reader);
        const QImage first = photo(QColor(200, 30, 30), {80, 60});
        const QImage second = photo(QColor(30, 30, 200), {40, 50});
        pick(bar, first);
        pick(bar, second);
        // Only the body counts for the ids; an answer marked as HTML is parsed the same way.
        m_portal->reply(kUpload, Reply::text(ids, "text/html"));
        m_portal->reply(kReply, replyAnswer(1));
        send(bar, QStringLiteral("hi"));
        QTRY_COMPARE(m_portal->count(kReadpid), 1);

        const FakePortal::Recorded upload = m_portal->last(kUpload);
        QCOMPARE(upload.method, QStringLiteral("POST"));
        for (const auto& [name, value] : QList<QPair<QString, QString>>{
                 {"fid", "2"}, {"tid", "77"}, {"uid", "8"}, {"hash", "fh8"}, {"type", "image"}, {"simple", "10"}})
            QCOMPARE(upload.query.queryItemValue(name), value);
        QVERIFY(upload.headers.value("content-type").startsWith(QStringLiteral("multipart/form-data; boundary=")));
        QCOMPARE(names(upload.form), (QStringList{"appkey", "nowos", "nowversion", "token", "uid", "username"}));
        // The eight parts are the six form fields followed by the two photos. uploadRefused
        // expects seven with one photo.
        QCOMPARE(upload.parts.size(), 8);
        const QList<QImage> photos{first, second};
        for (int i = 0; i < 2; ++i) {
            const FakePortal::Part& part = upload.parts.at(6 + i);
            QCOMPARE(part.name, QStringLiteral("Filedatatemp[]"));
            // Photos are named by their index in pick order: pictemp0.jpg, then pictemp1.jpg.
            QCOMPARE(part.fileName, QStringLiteral("pictemp%1.jpg").arg(i));
            QCOMPARE(part.contentType, QStringLiteral("image/jpeg"));
            // Each part must start with the JPEG start-of-image marker, so it decodes as JPEG
            // below.
            QVERIFY(part.data.startsWith("\xFF\xD8"));
            const QImage sent = QImage::fromData(part.data, "JPG");
            QCOMPARE(sent.size(), photos.at(i).size());
            const QColor centre = sent.pixelColor(sent.width() / 2, sent.height() / 2);
            // A tolerance of 12 in the red channel allows for JPEG loss, while still telling the
            // reddish first photo from the bluish second.
            QVERIFY(qAbs(centre.red() - photos.at(i).pixelColor(0, 0).red()) < 12);
        }

        const FakePortal::Recorded reply = m_portal->last(kReply);
        QCOMPARE(reply.query.queryItemValue("fid"), QStringLiteral("2"));
        QCOMPARE(reply.query.queryItemValue("tid"), QStringLiteral("77"));
        QCOMPARE(reply.query.queryItemValue("uid"), QStringLiteral("8"));
        // The attrid is compared fully decoded, so an encoded comma in "31,32" still matches.
        QCOMPARE(reply.query.queryItemValue("attrid", QUrl::FullyDecoded), attrid);
        QCOMPARE(names(reply.form),
                 (QStringList{"appkey", "message", "nowos", "nowversion", "token", "uid", "username"}));
        QCOMPARE(reply.formMap.value("message"), QStringLiteral("hi\n") + tags);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("4"));
    }

    // An upload that is refused or fails sends no reply and keeps the photos for the next tap.
    void uploadRefused_data() {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("上传图片失败");
        // A -1 answer gives its own login text; every other refused body gives the same upload
        // failure text. A 500 answer gives the network text.
        QTest::newRow("-1") << Reply::text("-1") << "请先登录";
        QTest::newRow("0") << Reply::text("0") << refused;
        QTest::newRow("abc") << Reply::text("abc") << refused;
        QTest::newRow("-5") << Reply::text("-5") << refused;
        QTest::newRow("empty") << Reply::text("") << refused;
        QTest::newRow("no id among the pieces") << Reply::text("0,x,-2") << refused;
        QTest::newRow("server error") << Reply::text("31", "text/plain", 500) << "发贴失败,检查网络或重试";
    }

    // A failed upload stops before any reply is sent. The photo stays due and the text stays in
    // the input, so the retry below uploads again.
    void uploadRefused() {
        QFETCH(Reply, answer);
        QFETCH(QString, message);
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        pick(bar, photo(Qt::red, {30, 20}));
        m_portal->reply(kUpload, answer);
        send(bar, QStringLiteral("hi"));
        QTRY_COMPARE(uitest::hudText(), message);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QVERIFY(!bar->isSending());
        QCOMPARE(m_portal->count(kReply), 0);
        QVERIFY(bar->photos().uploadDue());
        QCOMPARE(bar->textView()->text(), QStringLiteral("hi"));

        bar->replyThread();
        QTRY_COMPARE(m_portal->count(kUpload), 2);
        // The second upload carries seven parts: six form fields and the one photo still pending.
        QCOMPARE(m_portal->last(kUpload).parts.size(), 7);
    }

    // A refused reply after an upload keeps the photos and the text, and so does a failed one.
    void replyAfterUploadNotAccepted_data() {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << replyAnswer("0") << "回复失败";
        QTest::newRow("network") << Reply::text("", "text/plain", 502) << "发贴失败,检查网络或重试";
    }

    void replyAfterUploadNotAccepted() {
        QFETCH(Reply, answer);
        QFETCH(QString, message);
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        pick(bar, photo(Qt::red, {30, 20}));
        // The upload answer "55" is one valid id, so the reply itself goes out and its answer
        // decides the outcome.
        m_portal->reply(kUpload, Reply::text("55"));
        m_portal->reply(kReply, answer);
        send(bar, QStringLiteral("hi"));
        QTRY_COMPARE(uitest::hudText(), message);
        QVERIFY(!bar->isSending());
        QVERIFY(bar->photos().uploadDue());
        QCOMPARE(bar->photos().postPhotolist().size(), 1);
        QVERIFY(!bar->photovc()->isShowingPlaceholder());
        QCOMPARE(bar->textView()->text(), QStringLiteral("hi"));
        // With neither a refused nor a failed reply is a page reloaded.
        QCOMPARE(m_portal->count(kReadpid), 0);
    }

    // The empty-text check runs before the upload, so a pending photo sends nothing.
    void emptyTextWithPhotosUploadsNothing() {
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        pick(bar, photo(Qt::red, {30, 20}));
        send(bar, QString());
        QCOMPARE(uitest::hudText(), QStringLiteral("回复内容不能为空"));
        QVERIFY(m_portal->flush());
        QCOMPARE(m_portal->count(kUpload) + m_portal->count(kReply), 0);
    }

    // The photos are stored once sent: a reader left during the upload still gets its reply, and the
    // banner says so over the screen the user went back to. The spinner went with the reader.
    void readerGoneDuringUpload() {
        ReplyBar* bar = loggedInBar();
        QVERIFY(bar);
        pick(bar, photo(Qt::red, {30, 20}));
        // A held answer keeps the upload unanswered until it is released.
        m_portal->reply(kUpload, Reply::text("31").held());
        m_portal->reply(kReply, replyAnswer("1"));
        send(bar, QStringLiteral("hi"));
        // A held count of 1 shows the upload request has been made and is waiting.
        QTRY_COMPARE(m_portal->heldCount(kUpload), 1);
        // The reader is popped while its upload waits. The QPointer turns null once the reader is
        // deleted.
        m_stack->pop(false);
        QTRY_VERIFY(!m_reader);
        QVERIFY(!ProgressHud::isShown());
        // Releasing delivers "31", and the reply still goes out with that id as its attrid.
        QVERIFY(m_portal->release(kUpload));
        QTRY_COMPARE(m_portal->count(kReply), 1);
        QCOMPARE(m_portal->last(kReply).query.queryItemValue(QStringLiteral("attrid")), QStringLiteral("31"));
        QTRY_VERIFY(uitest::currentBanner());
        QCOMPARE(uitest::currentBanner()->message(), QStringLiteral("贴子回复成功!"));
        QVERIFY(settle());
    }
};

QTEST_MAIN(TestReplyBar)
#include "tst_reply_bar.moc"
