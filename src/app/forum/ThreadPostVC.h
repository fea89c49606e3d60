#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "app/account/BaseAccontContainer.h"
#include "app/forum/PhotoUpload.h"
#include "core/records/BoardRecords.h"
#include "platform/screens/ImagePicker.h"
#include "platform/screens/Screen.h"

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace platform {
class ImageView;
class KeyboardRider;
class TextField;
} // namespace platform

// The composer: a new thread in a board, a reply to a thread or to one of its posts, or a new version
// of a post. A title, a body, the board's post type (new threads and typed edits) and photos from the
// library; the send button checks the input, uploads the photos first, sends the post and returns to
// the screen below. Nobody logged in: the login container comes up at once.
class ThreadPostVC : public platform::Screen, public platform::ImagePickerDelegate {
    Q_OBJECT
public:
    enum class Mode { NewThread, Reply, Edit };
    static constexpr int kCameraTag = 100;
    static constexpr int kLibraryTag = 101;
    // The toolbar's top while no keyboard shows.
    static constexpr int kToolbarRestingTop = 214;
    static constexpr int kToolbarHeight = 44;

    explicit ThreadPostVC(QWidget* parent = nullptr);
    ~ThreadPostVC() override;

    // Inputs, set before the push. isreply: 1 reply, 2 edit, anything else a new thread.
    void setIsreply(int isreply) { m_isreply = isreply; }
    void setFid(const QString& fid) { m_fid = fid; }
    void setTid(const QString& tid) { m_tid = tid; }
    void setReplytitle(const QString& title) { m_replytitle = title; }
    void setReplypid(const QString& pid) { m_replypid = pid; }
    void setEditpid(const QString& pid) { m_editpid = pid; }
    void setEdittitle(const QString& title) { m_edittitle = title; }
    void setEditcont(const QString& body) { m_editcont = body; }
    void setEdittypevalue(const QString& typeId) { m_edittypevalue = typeId; }
    int isreply() const { return m_isreply; }
    QString fid() const { return m_fid; }
    QString tid() const { return m_tid; }
    QString replytitle() const { return m_replytitle; }
    QString replypid() const { return m_replypid; }
    QString editpid() const { return m_editpid; }
    QString edittitle() const { return m_edittitle; }
    QString editcont() const { return m_editcont; }
    QString edittypevalue() const { return m_edittypevalue; }
    Mode mode() const;

    // Loads the board's post types and builds the type menu from them.
    void getTypelist();
    // The button over the type selector: shows or hides the menu.
    void clickTypeOption();
    // A menu entry: chooses the type at that index.
    void clickOptionButton(int tag);
    // A toolbar photo button: camera (100) or photo library (101).
    void clickTool(int tag);

    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePicker* picker,
                                                            const platform::PickedMedia& info) override;
    void imagePickerControllerDidCancel(platform::ImagePicker* picker) override;
    void imagePickerControllerDidFail(platform::ImagePicker* picker, const QString& message) override;

    // The send button of each mode.
    void saveThread();
    void replyThread();
    void editThread();

    // The login container's two outcomes.
    void showDidContainer();
    void showCancelContainer();

    // The plain alert: no title, the message and "确定".
    void alert(const QString& message);

    // Views and state, as a person or a test reads them.
    platform::TextField* posttitle() const { return m_posttitle; }
    QPlainTextEdit* postcont() const { return m_postcont; }
    QWidget* toolbar() const { return m_toolbar; }
    QWidget* catbg() const { return m_catbg; }
    QLabel* cattext() const { return m_cattext; }
    QWidget* catmenu() const { return m_catmenu; }
    platform::ImageView* photoView() const { return m_photoView; }
    const QList<ThreadType>& catlist() const { return m_catlist; }
    QString posttypeid() const { return m_posttypeid; }
    const PendingPhotos& photos() const { return m_photos; }
    platform::ImagePicker* picker() const { return m_picker; }
    BaseAccontContainer* loginContainer() const { return m_loginContainer; }
    // A send (and its upload) is under way; the send button waits for it.
    bool isSending() const { return m_sending; }

protected:
    void viewDidLoad() override;

private:
    void buildViews();
    void setUpTypeSelector();
    void buildTypeMenu();
    void send(Mode mode);
    // The mode's checks in order; the first that fails shows its message. True when all pass.
    bool check(Mode mode, const QString& title, const QString& body);
    // The post, and how its answer is judged: both run on when the composer has gone meanwhile.
    static void sendPost(const QPointer<ThreadPostVC>& self, Mode mode, const platform::Form& form, const QString& path,
                         bool uploaded);
    static void judge(const QPointer<ThreadPostVC>& self, Mode mode, const QJsonValue& reply);
    void setSending(bool sending);
    // The toolbar on the keyboard while the title or the body has the focus, at its resting top otherwise.
    void placeToolbar();

    int m_isreply = 0;
    QString m_fid;
    QString m_tid;
    QString m_replytitle;
    QString m_replypid;
    QString m_editpid;
    QString m_edittitle;
    QString m_editcont;
    QString m_edittypevalue;

    QList<ThreadType> m_catlist;
    QString m_posttypeid;
    PendingPhotos m_photos;
    QPointer<platform::ImagePicker> m_picker;
    QPointer<BaseAccontContainer> m_loginContainer;
    bool m_sending = false;

    platform::TextField* m_posttitle = nullptr;
    QPlainTextEdit* m_postcont = nullptr;
    QWidget* m_toolbar = nullptr;
    platform::KeyboardRider* m_rider = nullptr;
    QWidget* m_catbg = nullptr;
    QLabel* m_cattext = nullptr;
    QAbstractButton* m_catButton = nullptr;
    QWidget* m_catmenu = nullptr;
    platform::ImageView* m_photoView = nullptr;
    QPointer<platform::BarButtonItem> m_sendItem;
};
