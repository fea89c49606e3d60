// Posting to the sample portal as its sample member, through the real screens: a new thread with a
// photo, a reply with two photos from the reader's bar, an edit; each shows on the next load. A wrong
// token and another member's post are refused.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>

#include <memory>

#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/forum/ReplyBar.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadHeader.h"
#include "app/forum/ThreadPostVC.h"
#include "core/Config.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/GrowingTextView.h"
#include "platform/screens/ImagePicker.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"

using platform::ProgressHud;
using platform::UserDefaults;

namespace {

// Fills one RGB32 image with a single colour; only colour and size differ between the pictures the
// tests pick.
QImage photo(const QColor& colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The Base64 text becomes bytes with toLatin1, which loses nothing since Base64 is ASCII, and the
// lenient decoder's output is read as UTF-8 so messages compare as text.
QString decoded(const QString& base64) {
    return QString::fromUtf8(platform::base64::decodeLenient(base64.toLatin1()));
}

} // namespace

// ScreenFixture supplies the navigation stack m_stack and the set-up and tear-down calls that init
// and cleanup use.
class TestSamplePosting : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Created and started in each init and destroyed in cleanup, so no two tests share a running
    // portal.
    std::unique_ptr<SamplePortal> m_sample;
    // Each pick below scripts its image with pickImage before the tap that opens the picker.
    std::unique_ptr<platform::ScriptedImagePicker> m_script;

    // The member as the login leaves them in the stored settings.
    static void logIn(const QString& token = QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c")) {
        auto& defaults = UserDefaults::standard();
        defaults.setString(QStringLiteral("userid"), QStringLiteral("10086"));
        defaults.setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
        // Only the token varies: wrongToken stores "stale" here, every other test the default.
        defaults.setString(QStringLiteral("token"), token);
        defaults.setString(QStringLiteral("formhash"), QStringLiteral("a1b2c3d4"));
    }

    // What the portal answers now, as the client would ask.
    QJsonObject ask(const QString& func, const QString& query, const QByteArray& form = {}) {
        // The query is appended right after func, so it must begin with '&': ask("readtid",
        // "&fid=2&page=1&type=1") asks for func=readtid&fid=2&page=1&type=1.
        const SamplePortal::Answer answer =
            m_sample->answer(QStringLiteral("/plugin.php"), QStringLiteral("id=iphone:user&func=") + func + query, form,
                             "application/x-www-form-urlencoded");
        // A body that is not a JSON object gives a null document whose object() is empty, so
        // callers read missing values instead of failing here.
        return QJsonDocument::fromJson(answer.body).object();
    }

    ThreadDetailVC* openReader(const QString& tid) {
        auto* reader = new ThreadDetailVC;
        reader->setTid(tid);
        reader->setFid(QStringLiteral("2"));
        reader->setTitle(QStringLiteral("主题"));
        m_stack->push(reader, false);
        // A timeout returns nullptr, which every caller checks with QVERIFY.
        if (!testwait::until([reader] { return reader->header() != nullptr; }))
            return nullptr;
        return reader;
    }

    void pickThrough(QAbstractButton* button, const QImage& picture, bool sheet) {
        m_script->pickImage(picture, picture);
        uitest::tap(button);
        // With sheet set, the button opens an action sheet first, and its album entry leads on to
        // the picker.
        if (sheet)
            QVERIFY(uitest::tapSheetButton(QStringLiteral("相册照片")));
        // The picker must be closed before the next pick scripts another image.
        QTRY_VERIFY(platform::ImagePicker::presentedPickers().isEmpty());
    }

    // A new thread in board 2 through the composer; returns its id as the board lists it.
    QString postThread(const QString& title, const QString& body, const QList<QImage>& photos) {
        auto* composer = new ThreadPostVC;
        composer->setFid(QStringLiteral("2"));
        composer->setTitle(QStringLiteral("发贴"));
        m_stack->push(composer, false);
        QPointer<ThreadPostVC> alive(composer);
        // Any wait in this helper that times out returns an empty id, which callers check.
        if (!testwait::until([composer] { return composer->catlist().size() == 5; }))
            return QString();
        // Option 1 is the category that newThreadWithPhoto reads back as typeId "12".
        composer->clickOptionButton(1);
        composer->posttitle()->setText(title);
        composer->postcont()->setPlainText(body);
        for (const QImage& picture : photos) {
            m_script->pickImage(picture, picture);
            composer->clickTool(ThreadPostVC::kLibraryTag);
            if (!testwait::until([&] { return platform::ImagePicker::presentedPickers().isEmpty(); }))
                return QString();
        }
        // The QPointer turns null once the composer is deleted, which the wait below takes as the
        // post having gone through.
        composer->navigationItem().rightItem()->trigger();
        if (!testwait::until([&alive] { return !alive; }))
            return QString();
        // Type 1 lists the newest posted first, so page 1's first row is the thread just posted;
        // an empty list gives an empty id.
        const QJsonArray rows =
            ask(QStringLiteral("readtid"), QStringLiteral("&fid=2&page=1&type=1")).value("activities").toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value("id").toString();
    }

private Q_SLOTS:
    void init() {
        setUpWithoutRoot();
        m_sample = std::make_unique<SamplePortal>(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(m_sample->start(0));
        // baseUrl carries the port the portal took into Config before the root screen is shown, so
        // screens built later ask the sample portal.
        Config::instance().forumBaseUrl = m_sample->baseUrl();
        m_script = std::make_unique<platform::ScriptedImagePicker>();
        showAsRoot(titledScreen(QStringLiteral("论坛")));
    }

    void cleanup() {
        // Screens go first, while the picker script and portal they may still use still exist.
        tearDown();
        m_script.reset();
        m_sample.reset();
    }

    // A new thread with a photo: first in its board's list, and its reader shows the title and the picture.
    void newThreadWithPhoto() {
        logIn();
        // Made before posting, so last() gives the final HUD text of the post.
        const uitest::HudTextLog hud;
        const QString tid = postThread(QStringLiteral("滨江新开的自行车道"), QStringLiteral("周末骑了一圈，风景很好。"),
                                       {photo(QColor(30, 160, 90), {200, 120})});
        QVERIFY(!tid.isEmpty());
        QCOMPARE(hud.last(), QStringLiteral("发表成功"));

        const QJsonObject row = ask(QStringLiteral("readtid"), QStringLiteral("&fid=2&page=1&type=1"))
                                    .value("activities")
                                    .toArray()
                                    .first()
                                    .toObject();
        QCOMPARE(row.value("title").toString(), QStringLiteral("滨江新开的自行车道"));
        QCOMPARE(row.value("author").toString(), QStringLiteral("欧阳小明"));

        ThreadDetailVC* reader = openReader(tid);
        QVERIFY(reader);
        const Post first = reader->posts().at(0);
        QCOMPARE(first.title, QStringLiteral("滨江新开的自行车道"));
        QCOMPARE(first.typeId, QStringLiteral("12"));
        // Decoded, the message is the body, a blank line, then the attach tag for the uploaded
        // photo.
        QVERIFY(decoded(first.message).startsWith(QStringLiteral("周末骑了一圈，风景很好。\n\n[attach]")));
        QCOMPARE(reader->header()->threadtitle()->text(), QStringLiteral("滨江新开的自行车道"));
        // The uploaded picture comes back from the portal.
        QVERIFY(first.img.startsWith(QStringLiteral("data/attachment/upload/")));
        // The picture can arrive after the reader is shown, hence the wait.
        QTRY_VERIFY(!reader->header()->homepic()->image().isNull());
    }

    // Two photos and a text from the reader's bar become the thread's newest reply.
    void replyWithPhotos() {
        logIn();
        ThreadDetailVC* reader = openReader(QStringLiteral("1002"));
        QVERIFY(reader);
        ReplyBar* bar = reader->replyBar();
        pickThrough(bar->photoButton(), photo(Qt::red, {60, 40}), true);
        pickThrough(bar->photoButton(), photo(Qt::blue, {40, 60}), true);
        bar->textView()->setText(QStringLiteral("我也去了"));
        uitest::tap(bar->sendButton());
        QTRY_VERIFY(uitest::currentBanner());
        QCOMPARE(uitest::currentBanner()->message(), QStringLiteral("贴子回复成功!"));
        // The queued photos are cleared once sending ends, so a next reply starts without them.
        QTRY_VERIFY(!bar->isSending());
        QVERIFY(bar->photos().postPhotolist().isEmpty());

        // The reload after the reply shows the last page, ending with the new reply and its two pictures.
        QTRY_COMPARE(reader->header()->layout(), ThreadHeader::Layout::Rebuilt);
        QTRY_VERIFY(!reader->posts().isEmpty() && reader->posts().last().author == QStringLiteral("欧阳小明"));
        const Post reply = reader->posts().last();
        QVERIFY(decoded(reply.message).startsWith(QStringLiteral("我也去了\n\n[attach]")));
        QCOMPARE(reply.images.size(), 2);
    }

    // The member edits their own thread; another member's post is refused and the composer stays.
    void edits() {
        logIn();
        const QString tid = postThread(QStringLiteral("二手自行车出售"), QStringLiteral("九成新，价格面议。"), {});
        QVERIFY(!tid.isEmpty());
        // On page 1 of a thread holding only its opening post, the first row is that post, whose
        // id the edit needs.
        const QString pid = ask(QStringLiteral("readpid"), QStringLiteral("&tid=") + tid + QStringLiteral("&page=1"))
                                .value("activities")
                                .toArray()
                                .first()
                                .toObject()
                                .value("id")
                                .toString();
        QVERIFY(!pid.isEmpty());

        auto* edit = new ThreadPostVC;
        // Isreply 2 with editpid, edittitle and editcont makes the composer change an existing
        // post rather than add one.
        edit->setIsreply(2);
        edit->setFid(QStringLiteral("2"));
        edit->setTid(tid);
        edit->setEditpid(pid);
        edit->setEdittitle(QStringLiteral("二手自行车出售"));
        edit->setEditcont(QStringLiteral("九成新，价格面议。"));
        m_stack->push(edit, false);
        QPointer<ThreadPostVC> alive(edit);
        edit->postcont()->setPlainText(QStringLiteral("已售出，谢谢大家。"));
        const uitest::HudTextLog hud;
        edit->navigationItem().rightItem()->trigger();
        // The composer closing marks the edit as accepted; the refused edit below leaves it on top
        // instead.
        QTRY_VERIFY(!alive);
        QCOMPARE(hud.last(), QStringLiteral("编辑成功"));
        ThreadDetailVC* reader = openReader(tid);
        QVERIFY(reader);
        QCOMPARE(decoded(reader->posts().at(0).message), QStringLiteral("已售出，谢谢大家。"));

        // Thread 1001 and post 50010 are sample data belonging to another member.
        auto* other = new ThreadPostVC;
        other->setIsreply(2);
        other->setFid(QStringLiteral("2"));
        other->setTid(QStringLiteral("1001"));
        other->setEditpid(QStringLiteral("50010"));
        other->setEdittitle(QStringLiteral("周末去滨江公园看银杏"));
        other->setEditcont(QStringLiteral("改一改"));
        m_stack->push(other, false);
        other->navigationItem().rightItem()->trigger();
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("你没有权限编辑此贴"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QCOMPARE(m_stack->topViewController(), other);
    }

    // A stale token: the upload answers -1 and the post is refused; nothing is kept.
    void wrongToken() {
        logIn(QStringLiteral("stale"));
        ThreadDetailVC* reader = openReader(QStringLiteral("1002"));
        QVERIFY(reader);
        ReplyBar* bar = reader->replyBar();
        pickThrough(bar->photoButton(), photo(Qt::red, {60, 40}), true);
        bar->textView()->setText(QStringLiteral("试试"));
        uitest::tap(bar->sendButton());
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("请先登录"));
        // The photo is still due for upload, so the refused send kept nothing as sent.
        QVERIFY(bar->photos().uploadDue());
        // Asked directly with the same stale token, the portal's reply function answers status -1.
        const QJsonObject answer =
            ask(QStringLiteral("reply"), QStringLiteral("&fid=2&tid=1002"), "uid=10086&token=stale&message=%E8%AF%95");
        QCOMPARE(answer.value("activities").toObject().value("status").toInt(), -1);
    }
};

// Builds the application and runs each test slot, with init before it and cleanup after it.
QTEST_MAIN(TestSamplePosting)
#include "tst_sample_posting.moc"
