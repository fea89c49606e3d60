#include "app/forum/ReaderRows.h"

#include <QGuiApplication>

#include "app/forum/ReplyText.h"
#include "app/forum/ThreadDetailCell.h"
#include "app/user/MyVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/Request.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhotoBrowser.h"
#include "platform/screens/Screen.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/TextMeasurer.h"

namespace json = platform::json;

namespace {

// Forum rows are two points shorter than news rows; both leave 67 points above and 10 below the text.
int variantAllowance(ReaderVariant variant) {
    return variant == ReaderVariant::Forum ? 67 + 10 - 2 : 67 + 10;
}

constexpr int kPictureAllowance = 10 + 230;

// Enough for many appended pages; past it the memory starts over.
constexpr qsizetype kMaxRemembered = 20000;

QString postKey(const QJsonObject& post) {
    return json::textOrEmpty(post.value(QLatin1String("id")));
}

QString messageOf(const QJsonObject& post) {
    return json::textOrEmpty(post.value(QLatin1String("message")));
}

int heightWithText(int h, const QJsonObject& post, ReaderVariant variant) {
    return h + variantAllowance(variant) + (ReplyRows::hasPicture(post) ? kPictureAllowance : 0);
}

} // namespace

PreparedReply PreparedReply::make(const QString& encoded, const QFont& font, int textWidth, bool measureShown) {
    PreparedReply prepared;
    prepared.message = encoded;
    prepared.width = textWidth;
    const QJsonValue message(encoded);
    prepared.text = replytext::displayText(message);
    const QString measured = replytext::measuredText(message);
    prepared.measuredHeight = platform::TextMeasurer::heightForText(measured, font, textWidth);
    // Without smileys the row shows the text it is measured on.
    if (measured == prepared.text)
        prepared.shownHeight = prepared.measuredHeight;
    else if (measureShown)
        prepared.measureShownText(font);
    return prepared;
}

void PreparedReply::measureShownText(const QFont& font) {
    if (shownHeight < 0)
        shownHeight = platform::TextMeasurer::heightForText(text, font, width);
}

ReplyRows::ReplyRows(ReaderHost* host)
    : m_host(host) {}

const PreparedReply& ReplyRows::prepared(const QJsonObject& post, int textWidth, bool withShownHeight) {
    const QString key = postKey(post);
    const QString message = messageOf(post);
    auto known = m_prepared.find(key);
    if (known == m_prepared.end() || !known->isFor(message, textWidth)) {
        if (known == m_prepared.end() && m_prepared.size() >= kMaxRemembered)
            m_prepared.clear();
        known = m_prepared.insert(key, PreparedReply::make(message, textFont(), textWidth, withShownHeight));
    }
    if (withShownHeight)
        known->measureShownText(textFont());
    return *known;
}

QJsonArray ReplyRows::unprepared(const QJsonArray& posts, int textWidth) const {
    QJsonArray missing;
    for (const QJsonValue& value : posts) {
        const QJsonObject post = json::object(value);
        const auto known = m_prepared.constFind(postKey(post));
        if (known == m_prepared.constEnd() || !known->isFor(messageOf(post), textWidth))
            missing.append(value);
    }
    return missing;
}

QList<QPair<QString, PreparedReply>> ReplyRows::prepareAll(const QJsonArray& posts, const QFont& font, int textWidth) {
    QList<QPair<QString, PreparedReply>> made;
    made.reserve(posts.size());
    for (const QJsonValue& value : posts) {
        const QJsonObject post = json::object(value);
        made.append({postKey(post), PreparedReply::make(messageOf(post), font, textWidth, false)});
    }
    return made;
}

void ReplyRows::remember(const QList<QPair<QString, PreparedReply>>& made) {
    if (m_prepared.size() + made.size() > kMaxRemembered)
        m_prepared.clear();
    for (const auto& [key, prepared] : made)
        m_prepared.insert(key, prepared);
}

QJsonObject ReplyRows::postAtRow(int row) const {
    const QJsonArray& list = m_host->postList();
    const int index = row + 1;
    return index > 0 && index < list.size() ? json::object(list.at(index)) : QJsonObject();
}

int ReplyRows::numberOfSections(platform::TableView*) {
    return 1;
}

int ReplyRows::numberOfRows(platform::TableView*, int) {
    if (!m_host)
        return 0;
    return std::max(0, int(m_host->postList().size()) - 1);
}

platform::TableViewCell* ReplyRows::cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) {
    auto* cell = qobject_cast<ThreadDetailCell*>(table->dequeueReusableCell(ThreadDetailCell::kReuseIdentifier));
    if (!cell) {
        cell = new ThreadDetailCell;
        ReaderHost* host = m_host;
        QObject::connect(cell, &ThreadDetailCell::userTapped, cell,
                         [host](int listIndex) { readeractions::gotoUserhome(host, listIndex); });
        QObject::connect(cell, &ThreadDetailCell::photoTapped, cell,
                         [host](int row) { readeractions::gotoPhotoByData(host, row + 1); });
    }
    table->setSeparatorColor(Qt::transparent);
    const QJsonObject post = postAtRow(indexPath.row);
    cell->configure(post, prepared(post, ThreadDetailCell::kTextWidth), m_host->readerVariant(), indexPath.row);
    return cell;
}

qreal ReplyRows::heightForRow(platform::TableView*, const platform::IndexPath& indexPath) {
    const QJsonObject post = postAtRow(indexPath.row);
    return heightWithText(prepared(post, ThreadDetailCell::kTextWidth, false).measuredHeight, post,
                          m_host->readerVariant());
}

void ReplyRows::didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) {
    const QJsonArray& list = m_host->postList();
    const int index = indexPath.row + 1;
    if (indexPath.row < 0 || index >= list.size())
        return;
    const QJsonObject post = json::object(list.at(index));
    platform::log::line(QString::asprintf("abcd:%f", table ? double(table->rectForRow(indexPath).y()) : 0.0));
    m_host->openReplyMenu(json::textOrEmpty(post.value(QLatin1String("id"))),
                          QString::number(json::integer(post.value(QLatin1String("number"))) - 1), index);
}

QFont ReplyRows::textFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(17);
    return font;
}

QString ReplyRows::displayText(const QJsonValue& message) {
    return replytext::displayText(message);
}

QString ReplyRows::measuredText(const QJsonValue& message) {
    return replytext::measuredText(message);
}

QString ReplyRows::replaceSmileys(QString text) {
    return replytext::replaceSmileys(std::move(text));
}

QString ReplyRows::removeAttachTags(const QString& text) {
    return replytext::removeAttachTags(text);
}

bool ReplyRows::hasPicture(const QJsonObject& post) {
    const QString img = json::text(post.value(QLatin1String("img")));
    return !img.isEmpty() && img != QLatin1String("0");
}

QUrl ReplyRows::pictureUrl(const QJsonObject& post) {
    if (!hasPicture(post))
        return QUrl();
    return portal::endpoint::postPicture(json::text(post.value(QLatin1String("img"))));
}

int ReplyRows::rowHeight(const QJsonObject& post, ReaderVariant variant) {
    const int h = platform::TextMeasurer::heightForText(measuredText(post.value(QLatin1String("message"))), textFont(),
                                                        ThreadDetailCell::kTextWidth);
    return heightWithText(h, post, variant);
}

namespace readeractions {

namespace {

// The post at `listIndex`, or nothing when the index is outside the loaded list.
std::optional<QJsonObject> postAt(ReaderHost* host, int listIndex) {
    if (!host || listIndex < 0 || listIndex >= host->postList().size())
        return std::nullopt;
    return json::object(host->postList().at(listIndex));
}

} // namespace

void gotoUserhome(ReaderHost* host, int listIndex) {
    const std::optional<QJsonObject> post = postAt(host, listIndex);
    platform::Screen* reader = host ? host->readerScreen() : nullptr;
    if (!post || !reader)
        return;
    MyVC* page = MyVC::memberPage(json::textOrEmpty(post->value(QLatin1String("authorid"))),
                                  json::textOrEmpty(post->value(QLatin1String("author"))));
    // The forum reader gives the user page its own back button; the news reader keeps the plain one.
    const auto backItem =
        host->readerVariant() == ReaderVariant::Forum ? navigation::BackItem::WithoutTint : navigation::BackItem::None;
    navigation::push(reader, page, backItem, true);
}

QList<QUrl> photoUrls(const QJsonObject& post) {
    QList<QUrl> urls;
    const QJsonValue images = post.value(QLatin1String("images"));
    if (!images.isArray())
        return urls;
    for (const QJsonValue& path : images.toArray()) {
        const QString text = json::text(path);
        if (!text.isEmpty())
            urls.append(portal::endpoint::forumPath(text));
    }
    return urls;
}

void gotoPhotoByData(ReaderHost* host, int listIndex) {
    const std::optional<QJsonObject> post = postAt(host, listIndex);
    platform::Screen* reader = host ? host->readerScreen() : nullptr;
    if (!post || !reader)
        return;
    if (listIndex > 0)
        platform::log::line(QStringLiteral("tag:%1").arg(listIndex - 1));
    auto* browser = new platform::PhotoBrowser;
    browser->setPhotos(photoUrls(*post));
    browser->setPlaceholder(QStringLiteral("icon_imgplacebg.png"));
    browser->setDisplayActionButton(true);
    auto* stack = new platform::NavigationController(browser);
    stack->setObjectName(QStringLiteral("photoBrowserStack"));
    stack->setModalTransitionStyle(platform::Window::Transition::CrossDissolve);
    reader->presentModal(stack, true);
}

void alert(const QString& message) {
    failures::showAlert(message);
}

} // namespace readeractions
