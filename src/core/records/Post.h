#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

// One post of a forum thread or news article as the "readpid" reply sends it, its fields read once. A
// field of the wrong kind reads as missing. Element 0 of a first page is the thread's first post (the
// reader's header); the others are replies.
struct Post {
    QString id;
    QString fid;
    QString typeId;
    QString uid;
    QString title;
    QString author;
    QString authorid;
    QString createdAt;
    // "0" (or empty) for none, else one picture path.
    QString img;
    QString views;
    QString replies;
    qint64 number = 0;
    // The photo paths of `images`; empty when it is "0" or not a list.
    QStringList images;
    // The body as the server keeps it: Base64 of percent-encoded UTF-8; null when it is no string.
    QString message;

    // The row's text (smiley codes as emoji, attachment tags removed, capped) and the text the row is
    // measured on (smiley codes kept); both made from one decoding of `message` by decodeTexts().
    QString text;
    QString measuredText;
    bool textsDecoded = false;

    // Whether fromJson() decodes the texts at once or leaves them to decodeTexts().
    enum class Texts { Now, Later };
    static Post fromJson(const QJsonValue& value, Texts texts = Texts::Now);
    // Decodes `message` into `text` and `measuredText`, once.
    void decodeTexts();

    // A picture unless `img` is empty or "0".
    bool hasPicture() const;
    // The picture's address by the picture rule; empty when there is none.
    QUrl pictureUrl() const;
    // The photo browser's addresses: `images`, always on the forum server.
    QList<QUrl> photoUrls() const;
};

// The loaded posts of a thread, page after page. Each page is kept as its own block, so a post never moves
// as the thread grows: appending a page neither moves nor copies the posts before it, however long the
// thread is.
class PostList {
public:
    PostList() = default;
    // A list of one page.
    explicit PostList(QList<Post> posts);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const Post& at(qsizetype index) const;
    Post& operator[](qsizetype index);
    const Post& first() const { return at(0); }
    const Post& last() const { return at(m_size - 1); }
    // The posts of a further page follow; the ones before stay where they are.
    void append(QList<Post> posts);

    class const_iterator {
    public:
        const_iterator(const PostList* list, qsizetype index)
            : m_list(list)
            , m_index(index) {}
        const Post& operator*() const { return m_list->at(m_index); }
        const Post* operator->() const { return &m_list->at(m_index); }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const PostList* m_list;
        qsizetype m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    // The block holding `index` (which must be in the list).
    qsizetype blockOf(qsizetype index) const;

    std::vector<std::vector<Post>> m_blocks;
    std::vector<qsizetype> m_starts; // the list index of each block's first post
    qsizetype m_size = 0;
};

// One "readpid" reply: its posts (only objects count), page info and status.
struct ThreadPage {
    QList<Post> posts;
    // The `page` object's `pagecount`: its integer value and its text form.
    qint64 pagecount = 0;
    QString pagecountText;
    // The integer value of `status` (missing: 0) and the text form of `msg`.
    qint64 status = 0;
    QString msg;

    static ThreadPage fromJson(const QJsonValue& reply, Post::Texts texts = Post::Texts::Now);
};
