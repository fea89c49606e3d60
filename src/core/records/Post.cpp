/*
 * Builds posts and thread pages from readpid replies and keeps a thread's loaded posts.
 * Post::fromJson reads each field as text, collects the non-empty image paths, and decodes the
 * message at once unless Texts::Later leaves that to decodeTexts, which works only once per post.
 * ThreadPage::fromJson reads the page count, status and msg, then makes a Post of each object in
 * the activities. PostList keeps each appended page as its own block, records the index where each
 * block starts, and finds a post by binary search over those starts.
 */
#include "core/records/Post.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

#include "core/Request.h"
#include "core/records/Reading.h"
#include "core/records/ReplyText.h"
#include "platform/services/Json.h"

namespace json = platform::json;

Post Post::fromJson(const QJsonValue& value, Texts texts) {
    const QJsonObject object = json::object(value);
    const auto text = [&object](const char* key) { return json::text(object.value(QLatin1String(key))); };
    Post post;
    post.id = text("id");
    post.fid = text("fid");
    post.typeId = text("typeid");
    post.uid = text("uid");
    post.title = text("title");
    post.author = text("author");
    post.authorid = text("authorid");
    post.createdAt = text("createdAt");
    post.img = text("img");
    post.views = text("views");
    post.replies = text("replies");
    post.number = json::integer(object.value(QLatin1String("number")));
    // stringOnly keeps a number from being taken as the encoded body, so a message of any other
    // kind stays null.
    post.message = json::text(records::stringOnly(object.value(QLatin1String("message"))));
    const QJsonValue images = object.value(QLatin1String("images"));
    if (images.isArray()) {
        const QJsonArray paths = images.toArray();
        post.images.reserve(paths.size());
        for (const QJsonValue& path : paths) {
            // Empty paths are dropped, so photoUrls never builds an address from an empty path.
            if (QString p = json::text(path); !p.isEmpty())
                post.images.append(std::move(p));
        }
    }
    if (texts == Texts::Now)
        post.decodeTexts();
    return post;
}

void Post::decodeTexts() {
    // The flag is set before decoding, so a second call returns at once even when the decoded
    // texts came out empty.
    if (textsDecoded)
        return;
    textsDecoded = true;
    replytext::Texts made =
        replytext::textsOf(replytext::decoded(message.isNull() ? QJsonValue() : QJsonValue(message)));
    text = std::move(made.shown);
    measuredText = std::move(made.measured);
}

bool Post::hasPicture() const {
    return !img.isEmpty() && img != QLatin1String("0");
}

QUrl Post::pictureUrl() const {
    return hasPicture() ? portal::endpoint::postPicture(img) : QUrl();
}

QList<QUrl> Post::photoUrls() const {
    QList<QUrl> urls;
    urls.reserve(images.size());
    for (const QString& path : images)
        urls.append(portal::endpoint::forumPath(path));
    return urls;
}

PostList::PostList(QList<Post> posts) {
    append(std::move(posts));
}

qsizetype PostList::blockOf(qsizetype index) const {
    Q_ASSERT(index >= 0 && index < m_size);
    // upper_bound finds the first block that starts after index, so the block before it holds the
    // post. With starts {0, 20, 45} and index 30, upper_bound points at 45, giving block 1 at
    // offset 10.
    return std::upper_bound(m_starts.cbegin(), m_starts.cend(), index) - m_starts.cbegin() - 1;
}

const Post& PostList::at(qsizetype index) const {
    const qsizetype block = blockOf(index);
    return m_blocks[size_t(block)][size_t(index - m_starts[size_t(block)])];
}

Post& PostList::operator[](qsizetype index) {
    const qsizetype block = blockOf(index);
    return m_blocks[size_t(block)][size_t(index - m_starts[size_t(block)])];
}

void PostList::append(QList<Post> posts) {
    // An empty page adds no block, so every block holds at least one post and two blocks never
    // share a start.
    if (posts.isEmpty())
        return;
    std::vector<Post> block;
    block.reserve(size_t(posts.size()));
    for (Post& post : posts)
        block.push_back(std::move(post));
    // The start is recorded before m_size grows, so it is the list index of this block's first
    // post.
    m_starts.push_back(m_size);
    m_size += qsizetype(block.size());
    m_blocks.push_back(std::move(block));
}

ThreadPage ThreadPage::fromJson(const QJsonValue& reply, Post::Texts texts) {
    ThreadPage page;
    const QJsonValue pageObject = json::member(reply, QLatin1String("page"));
    const QJsonValue pagecount = json::member(pageObject, QLatin1String("pagecount"));
    page.pagecount = json::integer(pagecount);
    page.pagecountText = json::textOrEmpty(pagecount);
    page.status = portal::plugin::statusValue(reply);
    page.msg = portal::plugin::msg(reply);
    const QJsonArray activities = json::list(portal::plugin::activities(reply));
    page.posts.reserve(activities.size());
    for (const QJsonValue& value : activities) {
        // Elements that are no objects are skipped, so posts can be fewer than the activities.
        if (value.isObject())
            page.posts.append(Post::fromJson(value, texts));
    }
    return page;
}
