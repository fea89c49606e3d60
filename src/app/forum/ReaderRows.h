#pragma once

#include <QFont>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include "platform/views/TableView.h"

namespace platform {
class Screen;
}

// The two variants of the thread reader: the forum thread and the news article.
enum class ReaderVariant { Forum, News };

// What the reply rows and the photo browser need of the reader they belong to. The reader core
// implements it.
class ReaderHost {
public:
    virtual ~ReaderHost() = default;
    virtual ReaderVariant readerVariant() const = 0;
    // The post records loaded so far: element 0 is the thread's first post (the header), element
    // r + 1 is shown in reply row r.
    virtual const QJsonArray& postList() const = 0;
    // The reader screen itself (for pushes, presents and its title).
    virtual platform::Screen* readerScreen() = 0;
    // A row was selected: the reply menu for the post `pid`, its floor less one as text, and its list
    // index.
    virtual void openReplyMenu(const QString& pid, const QString& floorLessOne, int listIndex) = 0;
};

// A reply's text made ready for its row: what the row shows and the heights it is measured at.
struct PreparedReply {
    // What it was made from: the server's encoded message and the text width.
    QString message;
    int width = 0;
    // The row's text (smileys turned into emoji, attachment tags removed, capped).
    QString text;
    // The height the row is measured at (on the smiley codes), and that of the shown text; -1 for the latter
    // while it is still to be measured.
    int measuredHeight = 0;
    int shownHeight = -1;

    bool isFor(const QString& encoded, int textWidth) const { return width == textWidth && message == encoded; }
    // Decodes and measures; runs on any thread (the font is a copy). Without `measureShown` a shown text
    // that differs from the measured one (smileys) is left unmeasured: only rows that come into view need it.
    static PreparedReply make(const QString& encoded, const QFont& font, int textWidth, bool measureShown = true);
    // Measures the shown text when that is still to be done.
    void measureShownText(const QFont& font);
};

// The reply rows of a reader: data source and delegate of its table.
class ReplyRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    explicit ReplyRows(ReaderHost* host);

    // The prepared text of a post at a width: remembered by post id, made now when the post is new or its
    // message or the width changed. The shown text's height is measured too unless `withShownHeight` is
    // false (a row height needs only the measured one).
    const PreparedReply& prepared(const QJsonObject& post, int textWidth, bool withShownHeight = true);
    // What prepared() would make for these posts that it does not hold yet, made on a worker thread; the
    // shown text's height is left to the rows that come into view.
    static QList<QPair<QString, PreparedReply>> prepareAll(const QJsonArray& posts, const QFont& font, int textWidth);
    // The posts of prepareAll(): the posts that need it, the rest as they are.
    QJsonArray unprepared(const QJsonArray& posts, int textWidth) const;
    // Takes in what a worker prepared.
    void remember(const QList<QPair<QString, PreparedReply>>& made);
    qsizetype rememberedCount() const { return m_prepared.size(); }

    int numberOfSections(platform::TableView* table) override;
    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    qreal heightForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

    // The row's text and the text it is measured on, as replytext makes them (ReplyText.h).
    static QString displayText(const QJsonValue& message);
    static QString measuredText(const QJsonValue& message);
    static QString replaceSmileys(QString text);
    static QString removeAttachTags(const QString& text);
    // Row height of a post record in a variant.
    static int rowHeight(const QJsonObject& post, ReaderVariant variant);
    // The font a row's text is shown and measured in: the system font at 17 points.
    static QFont textFont();
    // A post has a picture when the text form of its `img` is neither empty (or missing) nor "0".
    static bool hasPicture(const QJsonObject& post);
    // The address of the post's picture by the picture rule; empty when it has none.
    static QUrl pictureUrl(const QJsonObject& post);

private:
    QJsonObject postAtRow(int row) const;

    ReaderHost* m_host;
    // By post id: a table asks for every new row's height, and the cells for the text of the rows they show.
    QHash<QString, PreparedReply> m_prepared;
};

// What both reader variants do for their rows and header.
namespace readeractions {
// Pushes the user page of the author of the post at `listIndex` (0: the first post).
void gotoUserhome(ReaderHost* host, int listIndex);
// Opens the photo browser on the pictures of the post at `listIndex` (0: the first post).
void gotoPhotoByData(ReaderHost* host, int listIndex);
// The photo addresses of a post's `images` (always relative to the forum server); empty for "0" or
// anything that is not a list.
QList<QUrl> photoUrls(const QJsonObject& post);
// The reader's plain alert: no title, the message, the single button "确定".
void alert(const QString& message);
} // namespace readeractions
