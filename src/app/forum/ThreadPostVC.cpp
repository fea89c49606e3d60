/*
 * A composer for three kinds of send: a new thread, a reply or an edit, chosen by m_isreply
 * through mode(). viewDidLoad builds the fixed layout, ties the toolbar to the keyboard, fixes the
 * send button's label and action for that mode, prefills the fields and, where a type is asked
 * for, fetches the board's post types to fill a drop-down menu. A tap on send runs check, then
 * either posts at once or uploads the picked photos first and posts with their attachment ids.
 * sendPost carries the request and judge reads the answer. m_sending and the disabled send button
 * stop a second send until a failure or refusal clears them, and callbacks hold a QPointer so a
 * composer that has already closed is not touched.
 */
#include "app/forum/ThreadPostVC.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "app/forum/ThreadReader.h"
#include "common/FailureDisplay.h"
#include "core/BaseAccount.h"
#include "core/Request.h"
#include "platform/screens/KeyboardRider.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"
#include "platform/views/ImageView.h"
#include "platform/views/StretchedImageView.h"

namespace json = platform::json;
using platform::ProgressHud;

namespace {

// The menu shows 240 / 40 = six option rows before its content has to scroll.
constexpr int kMenuWidth = 120;
constexpr int kMenuHeight = 240;
constexpr int kOptionHeight = 40;
// Layout on a 320-wide screen: the type selector spans x 3 to 113, so the title beside it starts
// at 116, and the title alone widens to 2..318.
const QRect kWideTitle(2, 2, 316, 38);
const QRect kTitleBesideType(116, 2, 202, 38);
const QRect kTypeSelector(3, 4, 110, 36);
const QRect kBody(2, 44, 316, 166);

// A button that draws nothing: what lies under it shows through. Its tag tells the buttons apart.
class ClearButton : public QAbstractButton {
public:
    ClearButton(int tag, QWidget* parent)
        : QAbstractButton(parent)
        , m_tag(tag) {
        setCursor(Qt::PointingHandCursor);
        // A tap on the type selector or a type takes no keyboard focus: hidden with the menu, a focused
        // option would hand the focus on to the body, and the keyboard would lift the toolbar.
        setFocusPolicy(Qt::NoFocus);
    }
    int tag() const { return m_tag; }

protected:
    // Paints only while the button is held down, laying a faint white wash (alpha 40 of 255) over
    // what lies beneath it.
    void paintEvent(QPaintEvent*) override {
        if (!isDown())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 255, 255, 40));
    }

private:
    int m_tag;
};

// A toolbar button showing one of our icons.
class IconButton : public QAbstractButton {
public:
    // The pixmap is loaded once here, and every paint reuses it.
    IconButton(const QString& imageName, int tag, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(platform::imageNamed(imageName))
        , m_tag(tag) {
        setCursor(Qt::PointingHandCursor);
    }
    int tag() const { return m_tag; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.6);
        // Fits the icon inside the button without distortion and centres it: a square icon in a
        // 44x36 button is drawn at 36x36 from x 4. A pressed button draws it at 60% opacity.
        const QSize size = m_icon.size().scaled(rect().size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawPixmap(target, m_icon);
    }

private:
    QPixmap m_icon;
    int m_tag;
};

// What differs between the three kinds of send.
struct ModeTexts {
    QString button;
    QString success;
    QString refusal; // shown when a refusal carries no text of its own
    // Selects the photoupload path for this send and the network failure text that goes with it.
    photoupload::Flow flow;
};

// Returns references to function-local statics, so a caller may keep the reference. Any mode other
// than Reply or Edit falls through to the new-thread texts.
const ModeTexts& textsOf(ThreadPostVC::Mode mode) {
    static const ModeTexts newThread{QStringLiteral("发表"), QStringLiteral("发表成功"), QStringLiteral("发表失败"),
                                     photoupload::Flow::NewThread};
    static const ModeTexts reply{QStringLiteral("回复"), QStringLiteral("回复成功"), QStringLiteral("回复失败"),
                                 photoupload::Flow::ComposerReply};
    static const ModeTexts edit{QStringLiteral("编辑"), QStringLiteral("编辑成功"),
                                QStringLiteral("编辑失败,你没有权限编辑此贴"), photoupload::Flow::Edit};
    switch (mode) {
    case ThreadPostVC::Mode::Reply:
        return reply;
    case ThreadPostVC::Mode::Edit:
        return edit;
    case ThreadPostVC::Mode::NewThread:
        break;
    }
    return newThread;
}

// Ids arrive as text. Any id whose integer value from json::integerOfText is not positive counts
// as unusable, and check refuses the send.
bool isUnusableId(const QString& id) {
    return json::integerOfText(id) <= 0;
}

} // namespace

// Only the background is set here. The child views come from viewDidLoad, so their pointers stay
// null until it runs.
ThreadPostVC::ThreadPostVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("ThreadPostVC"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(242, 242, 242));
    setPalette(palette);
}

// Removes this screen from the default notification center before it is destroyed.
ThreadPostVC::~ThreadPostVC() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// m_isreply 1 means reply and 2 means edit. Every other value means a new thread.
ThreadPostVC::Mode ThreadPostVC::mode() const {
    if (m_isreply == 1)
        return Mode::Reply;
    if (m_isreply == 2)
        return Mode::Edit;
    return Mode::NewThread;
}

void ThreadPostVC::alert(const QString& message) {
    failures::showAlert(message);
}

void ThreadPostVC::buildViews() {
    m_catbg =
        new platform::StretchedImageView(QStringLiteral("bg_selectcat"), platform::EdgeInsets{0, 10, 0, 25}, this);
    m_catbg->setObjectName(QStringLiteral("catbg"));
    m_catbg->setGeometry(kTypeSelector);

    m_cattext = new QLabel(QStringLiteral("选择分类"), this);
    m_cattext->setObjectName(QStringLiteral("cattext"));
    m_cattext->setTextFormat(Qt::PlainText);
    // The label starts 8 px inside the selector and is 36 px narrower than it, so its text stops
    // 28 px short of the selector's right edge.
    m_cattext->setGeometry(kTypeSelector.x() + 8, kTypeSelector.y(), kTypeSelector.width() - 36,
                           kTypeSelector.height());
    QFont small = m_cattext->font();
    small.setPixelSize(14);
    m_cattext->setFont(small);

    m_posttitle = new platform::TextField(this);
    m_posttitle->setObjectName(QStringLiteral("posttitle"));
    m_posttitle->setPlaceholderText(QStringLiteral("标题"));
    m_posttitle->setBackgroundImage(QStringLiteral("input_bg_w.png"), platform::EdgeInsets{5, 5, 5, 5});
    m_posttitle->setGeometry(kTitleBesideType);
    m_posttitle->setTextMargins(6, 0, 6, 0);
    QFont titleFont = m_posttitle->font();
    titleFont.setPixelSize(16);
    m_posttitle->setFont(titleFont);

    m_postcont = new QPlainTextEdit(this);
    m_postcont->setObjectName(QStringLiteral("postcont"));
    m_postcont->setPlaceholderText(QStringLiteral("内容"));
    m_postcont->setGeometry(kBody);
    QFont body = m_postcont->font();
    body.setPixelSize(15);
    m_postcont->setFont(body);
    m_postcont->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; border: 1px solid #c4c4c4; border-radius: 5px; }"));

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    // The toolbar rests at kToolbarRestingTop, and placeToolbar moves it while a keyboard is up.
    m_toolbar->setGeometry(0, kToolbarRestingTop, 320, kToolbarHeight);
    m_toolbar->setAutoFillBackground(true);
    QPalette bar = m_toolbar->palette();
    bar.setColor(QPalette::Window, QColor(224, 224, 224));
    m_toolbar->setPalette(bar);
    auto* camera = new IconButton(QStringLiteral("icon_camera"), kCameraTag, m_toolbar);
    camera->setObjectName(QStringLiteral("cameraButton"));
    camera->setGeometry(8, 4, 44, 36);
    connect(camera, &QAbstractButton::clicked, this, [this] { clickTool(kCameraTag); });
    auto* library = new IconButton(QStringLiteral("icon_album"), kLibraryTag, m_toolbar);
    library->setObjectName(QStringLiteral("libraryButton"));
    library->setGeometry(58, 4, 44, 36);
    connect(library, &QAbstractButton::clicked, this, [this] { clickTool(kLibraryTag); });
    // Shows the most recently picked photo. Earlier picks are kept in m_photos but are no longer
    // shown.
    m_photoView = new platform::ImageView(m_toolbar);
    m_photoView->setObjectName(QStringLiteral("PhotoView"));
    m_photoView->setContentMode(platform::ImageView::ContentMode::AspectFill);
    m_photoView->setGeometry(262, 2, 54, 40);

    // Until the board's types arrive there is no menu to show.
    m_catmenu = new QWidget(this);
    m_catmenu->setObjectName(QStringLiteral("catmenu"));
    m_catmenu->setGeometry(3, 46, kMenuWidth, kMenuHeight);
    m_catmenu->hide();
}

void ThreadPostVC::viewDidLoad() {
    Screen::viewDidLoad();
    buildViews();
    // buildViews has to run first, because the rider needs the toolbar and both inputs to exist.
    m_rider = new platform::KeyboardRider(m_toolbar, this);
    m_rider->addInput(m_posttitle);
    m_rider->addInput(m_postcont);
    // Every change in keyboard lift moves the toolbar again.
    m_rider->onLiftChanged = [this](bool) { placeToolbar(); };
    m_catlist.clear();

    // The mode is read once. The button's label and action stay fixed for the screen's life, even
    // if m_isreply changes later.
    const Mode compose = mode();
    auto* send = new platform::BarButtonItem(textsOf(compose).button, [this, compose] {
        switch (compose) {
        case Mode::NewThread:
            saveThread();
            break;
        case Mode::Reply:
            replyThread();
            break;
        case Mode::Edit:
            editThread();
            break;
        }
    });
    send->setObjectName(QStringLiteral("sendItem"));
    navigationItem().setRightItem(send);
    m_sendItem = send;

    // Used by replies and by edits without a type: the type selector and its menu are hidden, and
    // the title takes the full width.
    const auto widenTitle = [this] {
        m_catmenu->hide();
        m_cattext->hide();
        m_catbg->hide();
        m_posttitle->setGeometry(kWideTitle);
    };
    switch (compose) {
    case Mode::Reply:
        // A reply's title comes prefilled and focus goes to the body. check still needs a
        // non-empty title.
        m_posttitle->setText(m_replytitle);
        m_postcont->setFocus(Qt::OtherFocusReason);
        widenTitle();
        break;
    case Mode::Edit:
        m_posttitle->setText(m_edittitle);
        m_postcont->setPlainText(m_editcont);
        // An edit with a type value puts that value itself in the selector label and fetches the
        // types. m_posttypeid stays as it was until an option is chosen.
        if (!m_edittypevalue.isEmpty()) {
            platform::log::line(QStringLiteral("typeid:") + m_edittypevalue);
            m_cattext->setText(m_edittypevalue);
            setUpTypeSelector();
        } else {
            widenTitle();
        }
        break;
    case Mode::NewThread:
        // A new thread starts with the title focused and needs a type before check lets it
        // through.
        m_posttitle->becomeFirstResponder();
        setUpTypeSelector();
        break;
    }

    // With no user id, the login container is presented. Its two callbacks dismiss it again.
    const QString uid = BaseAccount::getInstance().user_id();
    if (uid.isEmpty()) {
        m_loginContainer =
            BaseAccontContainer::present(this, &ThreadPostVC::showDidContainer, &ThreadPostVC::showCancelContainer);
    }
}

// ---- post types ------------------------------------------------------------------------------------

void ThreadPostVC::setUpTypeSelector() {
    // The types are fetched asynchronously, but the button goes over the selector at once. A tap
    // before the list arrives shows the empty placeholder menu from buildViews.
    getTypelist();
    // The tag is unused here, because the click goes straight to clickTypeOption.
    m_catButton = new ClearButton(0, this);
    m_catButton->setObjectName(QStringLiteral("catButton"));
    m_catButton->setGeometry(m_catbg->geometry());
    connect(m_catButton, &QAbstractButton::clicked, this, [this] { clickTypeOption(); });
}

// Sends the board's fid with the client parameters. Failures are ignored, so the selector keeps
// the empty placeholder, and a new thread cannot pass check without a type id.
void ThreadPostVC::getTypelist() {
    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("getfidtypes"));
    request.form = portal::RequestForm().set(QStringLiteral("fid"), m_fid).addClientParams().fields();
    // No HUD goes with this request, so none is touched when it ends.
    portal::send(
        request, this,
        [this](const QJsonValue& reply) {
            // An empty list builds no menu and leaves the placeholder in place.
            m_catlist = ThreadType::listFromJson(portal::plugin::activities(reply));
            if (!m_catlist.isEmpty())
                buildTypeMenu();
        },
        [](const portal::Failure&) {});
}

// Each type gets a label and a clear button tagged with its index, and clickOptionButton uses that
// index to look up m_catlist. Content height is 40 per type plus 60: 3 types give 180 and fit,
// while 8 give 380 and scroll inside the 240-high view, with the scroll bars hidden.
void ThreadPostVC::buildTypeMenu() {
    const int count = int(m_catlist.size());
    auto* menu = new QWidget(this);
    menu->setObjectName(QStringLiteral("catmenu"));
    menu->setGeometry(3, 46, kMenuWidth, kMenuHeight);
    auto* background =
        new platform::StretchedImageView(QStringLiteral("bg_selectmenu"), platform::EdgeInsets{10, 10, 10, 10}, menu);
    background->setGeometry(0, 0, kMenuWidth, kMenuHeight);
    auto* scroll = new QScrollArea(menu);
    scroll->setObjectName(QStringLiteral("catmenuScroll"));
    scroll->setGeometry(0, 0, kMenuWidth, kMenuHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    // Nor does a tap on the menu (see ClearButton).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("catmenuContent"));
    content->resize(kMenuWidth, kOptionHeight * count + 60);
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(m_catlist.at(i).name, content);
        label->setObjectName(QStringLiteral("typeName%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        // Labels sit 5 px below their row's top, and the 38-high buttons leave a 2 px gap between
        // rows.
        label->setGeometry(10, 5 + kOptionHeight * i, kMenuWidth, kOptionHeight);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        auto* option = new ClearButton(i, content);
        option->setObjectName(QStringLiteral("typeOption%1").arg(i));
        option->setGeometry(0, kOptionHeight * i, kMenuWidth, 38);
        connect(option, &QAbstractButton::clicked, this, [this, i] { clickOptionButton(i); });
    }
    scroll->setWidget(content);
    // The new menu starts hidden and appears on the next tap on the selector.
    menu->hide();
    // The menu built from the list takes the place of the one before it.
    if (m_catmenu)
        m_catmenu->deleteLater();
    m_catmenu = menu;
}

// Takes focus off both inputs, then toggles the menu. raise puts it above the title and body,
// which were created before it.
void ThreadPostVC::clickTypeOption() {
    m_posttitle->resignFirstResponder();
    m_postcont->clearFocus();
    if (m_catmenu->isHidden()) {
        m_catmenu->show();
        m_catmenu->raise();
    } else {
        m_catmenu->hide();
    }
}

void ThreadPostVC::clickOptionButton(int tag) {
    // Rejects an index outside the current list before using it.
    if (tag < 0 || tag >= m_catlist.size())
        return;
    const ThreadType& type = m_catlist.at(tag);
    m_cattext->setText(type.name);
    // The type id is what check and send use. The label shows only the name.
    m_posttypeid = type.id;
    m_catmenu->hide();
}

// ---- photos -----------------------------------------------------------------------------------------

void ThreadPostVC::clickTool(int tag) {
    using Source = platform::ImagePicker::SourceType;
    // Only the camera and library tags open a picker.
    if (tag != kCameraTag && tag != kLibraryTag)
        return;
    // Only one picker at a time. m_picker is cleared again in each of the three delegate
    // callbacks.
    if (m_picker && m_picker->isPresented())
        return;
    m_picker = photopicker::open(tag == kCameraTag ? Source::Camera : Source::PhotoLibrary, this, this);
}

// A non-null photo is shown in the toolbar and added to m_photos. A null one is dropped silently.
// In every case the picker is dismissed.
void ThreadPostVC::imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePicker* picker,
                                                                      const platform::PickedMedia& info) {
    m_picker = nullptr;
    const QImage photo = photopicker::photoOf(info);
    if (!photo.isNull()) {
        m_photoView->setImage(photo);
        m_photos.add(photo);
    }
    picker->dismiss(true);
}

void ThreadPostVC::imagePickerControllerDidCancel(platform::ImagePicker* picker) {
    // A cancelled pick changes nothing: what was pending stays pending.
    m_picker = nullptr;
    picker->dismiss(true);
}

void ThreadPostVC::imagePickerControllerDidFail(platform::ImagePicker* picker, const QString& message) {
    m_picker = nullptr;
    picker->dismiss(true);
    // The picker is dismissed first, then the message shows as an error.
    ProgressHud::showError(message);
}

// ---- keyboard ---------------------------------------------------------------------------------------

void ThreadPostVC::placeToolbar() {
    // With a keyboard up, the toolbar's bottom edge sits on top of it: with height 480, lift 216
    // and a 44-high toolbar, y = 480 − 216 − 44 = 220. With lift 0 it returns to its resting top.
    const int keyboard = m_rider->lift();
    m_toolbar->move(m_toolbar->x(), keyboard > 0 ? height() - keyboard - m_toolbar->height() : kToolbarRestingTop);
}

// ---- sending ----------------------------------------------------------------------------------------

void ThreadPostVC::saveThread() {
    // The three send entry points differ only in the mode they pass to send.
    send(Mode::NewThread);
}

void ThreadPostVC::replyThread() {
    send(Mode::Reply);
}

void ThreadPostVC::editThread() {
    send(Mode::Edit);
}

// The flag and the send button's enabled state always change together.
void ThreadPostVC::setSending(bool sending) {
    m_sending = sending;
    if (m_sendItem)
        m_sendItem->setEnabled(!sending);
}

// Checks run in this order: login, the ids the mode needs, title, body. The first failure alerts
// and stops the rest. A new thread needs fid and type id, a reply only tid, and an edit fid and
// pid. An empty title or body also moves focus to that field.
bool ThreadPostVC::check(Mode mode, const QString& title, const QString& body) {
    const BaseAccount account = BaseAccount::getInstance();
    if (account.user_id().isEmpty() || account.usertoken().isEmpty()) {
        alert(QStringLiteral("请登录后发贴"));
        return false;
    }
    switch (mode) {
    case Mode::NewThread:
        if (isUnusableId(m_fid)) {
            alert(QStringLiteral("参数错误"));
            return false;
        }
        if (isUnusableId(m_posttypeid)) {
            alert(QStringLiteral("请选择贴子分类"));
            return false;
        }
        break;
    case Mode::Reply:
        if (isUnusableId(m_tid)) {
            alert(QStringLiteral("参数错误"));
            return false;
        }
        break;
    case Mode::Edit:
        if (isUnusableId(m_fid)) {
            alert(QStringLiteral("参数错误0"));
            return false;
        }
        if (isUnusableId(m_editpid)) {
            alert(QStringLiteral("参数错误1"));
            return false;
        }
        break;
    }
    if (title.isEmpty()) {
        alert(QStringLiteral("标题不能为空"));
        m_posttitle->becomeFirstResponder();
        return false;
    }
    if (body.isEmpty()) {
        alert(QStringLiteral("内容不能为空"));
        m_postcont->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void ThreadPostVC::send(Mode mode) {
    // One tap, one post: the button waits for the answer.
    if (m_sending || !m_posttitle)
        return;
    const QString title = m_posttitle->text();
    const QString body = m_postcont->toPlainText();
    if (!check(mode, title, body))
        return;

    // The HUD and the sending state begin before any request, so every failure path below has to
    // call setSending(false).
    ProgressHud::showFor(this);
    setSending(true);
    const BaseAccount account = BaseAccount::getInstance();
    portal::RequestForm form;
    form.set(QStringLiteral("subject"), title);
    if (mode == Mode::NewThread)
        form.set(QStringLiteral("posttype"), m_posttypeid);
    if (mode == Mode::Edit) {
        form.set(QStringLiteral("pid"), m_editpid).set(QStringLiteral("tid"), m_tid);
        form.set(QStringLiteral("posttype"), m_posttypeid); // left out until a type is chosen
    }
    // The login and client parameters are added after the mode's own fields.
    form.addLoginParams(account).addClientParams();

    const QString func = mode == Mode::NewThread ? QStringLiteral("posttid")
                         : mode == Mode::Reply   ? QStringLiteral("reply")
                                                 : QStringLiteral("edittid");
    // fid and tid are captured by value at send time. The query always has fid. It has tid only
    // for replies, and uid except for a reply without attachments. For example, a plain reply gets
    // fid and tid, while a reply with photos gets fid, tid, uid and attrid. A null attrid means no
    // attachments, so an empty but non-null one still counts.
    const auto pathFor = [fid = m_fid, tid = m_tid, mode, func](const QString& attrid) {
        portal::Query query;
        query.add(QStringLiteral("fid"), fid);
        if (mode == Mode::Reply)
            query.add(QStringLiteral("tid"), tid);
        if (mode != Mode::Reply || !attrid.isNull())
            query.add(QStringLiteral("uid"), BaseAccount::getInstance().user_id());
        if (!attrid.isNull())
            query.add(QStringLiteral("attrid"), attrid);
        return portal::endpoint::plugin(func, query);
    };

    // Without photos to upload, the body goes as typed and the post is sent at once, marked as not
    // uploaded.
    if (!m_photos.uploadDue()) {
        form.set(QStringLiteral("message"), body);
        if (mode == Mode::Reply) {
            form.set(QStringLiteral("replypid"), m_replypid);
            platform::log::line(QStringLiteral("post:") + platform::log::describe(form.fields()));
        }
        sendPost(this, mode, form.fields(), pathFor(QString()), false);
        return;
    }

    // The upload may end after the composer has closed, so the callbacks hold a QPointer instead
    // of this.
    QPointer<ThreadPostVC> self(this);
    photoupload::send(
        textsOf(mode).flow, form.fields(), m_fid, m_tid, m_photos, this,
        [self, mode, form, body, pathFor, replypid = m_replypid](const AttachmentIds& ids) mutable {
            // The edit names one attachment; the others name every one.
            const QString attrid = mode == Mode::Edit ? ids.ids.first() : ids.attrid();
            // The body gets the attachment tags: one tag for an edit, and one for each uploaded id
            // otherwise.
            form.set(QStringLiteral("message"), mode == Mode::Edit ? photoupload::messageWithTag(body, attrid)
                                                                   : photoupload::messageWithTags(body, ids.ids));
            if (mode == Mode::Reply)
                form.set(QStringLiteral("replypid"), replypid);
            // Marked as uploaded, so a network failure now shows the upload flow's text instead of
            // the plain reply text.
            sendPost(self, mode, form.fields(), pathFor(attrid), true);
        },
        [self](const QString& message) {
            if (self)
                self->setSending(false);
            ProgressHud::showError(message);
        });
}

// Every kind of send ends here, as a write request carried with the HUD. Success goes to judge,
// and failure clears the sending state.
void ThreadPostVC::sendPost(const QPointer<ThreadPostVC>& self, Mode mode, const platform::Form& form,
                            const QString& path, bool uploaded) {
    portal::Request request;
    request.path = path;
    request.form = form;
    request.write = true;
    portal::sendWithHud(
        request, self.data(), [self, mode](const QJsonValue& reply) { judge(self, mode, reply); },
        [self, mode, uploaded](const portal::Failure&) {
            if (self)
                self->setSending(false);
            // The texts and photos stay; another tap sends them again.
            const bool plainReply = mode == Mode::Reply && !uploaded;
            // Only a reply sent without photos gets its own network text. Every other send gets
            // the text of its upload flow.
            ProgressHud::showError(plainReply ? QStringLiteral("回复失败,检查网络或重试")
                                              : photoupload::networkFailureText(textsOf(mode).flow));
        });
}

void ThreadPostVC::judge(const QPointer<ThreadPostVC>& self, Mode mode, const QJsonValue& reply) {
    const ModeTexts& texts = textsOf(mode);
    if (mode == Mode::Reply)
        platform::log::line(QStringLiteral("section count:") +
                            platform::log::describe(portal::plugin::activities(reply)));
    // A status below 1 is a refusal. Its own msg is shown if it has one, otherwise the mode's
    // default refusal text.
    if (portal::plugin::statusValue(reply, true) < 1) {
        // Refused: the composer stays as it is, ready for another try.
        if (self)
            self->setSending(false);
        const QString msg = portal::plugin::msg(reply);
        ProgressHud::showError(failures::textOr(msg, texts.refusal));
        return;
    }
    // On success the sending state is not cleared, so the button stays disabled while the screen
    // leaves.
    ProgressHud::showSuccess(texts.success);
    // Replies and edits post ThreadReader::kUpdateNotification. A new thread posts nothing.
    if (mode != Mode::NewThread)
        platform::NotificationCenter::defaultCenter().post(ThreadReader::kUpdateNotification);
    // A composer the user already left (popped, or on its way out) takes no other screen with it.
    if (!self)
        return;
    platform::NavigationController* stack = self->navigationController();
    // Pops only when the composer is on top, so a screen pushed above it is not the one removed.
    if (stack && stack->topViewController() == self)
        stack->pop(true);
}

// ---- login ------------------------------------------------------------------------------------------

void ThreadPostVC::showDidContainer() {
    // Login succeeded: the container is dismissed and the success message shows.
    dismissModal(true);
    ProgressHud::showSuccess(QStringLiteral("登陆成功"));
}

void ThreadPostVC::showCancelContainer() {
    // Login cancelled: the container is dismissed and the HUD cleared. The composer stays open,
    // and check refuses a send until a login happens.
    dismissModal(true);
    ProgressHud::dismiss();
}
