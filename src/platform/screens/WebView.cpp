#include "platform/screens/WebView.h"

#include "platform/net/ImageLoader.h"
#include "platform/net/Transfer.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

namespace {

// Largest page accepted from the network; a bigger one fails.
constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;

bool isWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Stands in for a missing picture. Not null, so the document never falls back to reading the
// picture's name as a local file.
QImage blankPicture() {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QString decodePage(const QByteArray& body, const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (!item.toLower().startsWith("charset="))
            continue;
        QByteArray charset = item.mid(8).trimmed();
        if (charset.size() >= 2 && (charset.front() == '"' || charset.front() == '\''))
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // A byte-order mark or a meta tag, else UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    if (decoder.isValid())
        return decoder.decode(body);
    return QString::fromUtf8(body);
}

// A text browser that fetches pictures over http(s) only and never reads a local file: QTextBrowser's
// own loader opens files, and the document falls back to files for resources it is not given.
class SafeBrowser : public QTextBrowser {
public:
    explicit SafeBrowser(QWidget* parent)
        : QTextBrowser(parent) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource) {
            // Style sheets and pages by address: left out. A non-null answer keeps the document from
            // trying the file system.
            return QVariant(QString());
        }
        // Relative names reach here already resolved when the page has a web base.
        if (!ImageLoader::isLoadable(name))
            return blankPicture();
        ImageLoader& loader = ImageLoader::shared();
        const QImage cached = loader.cachedImage(name);
        if (!cached.isNull())
            return cached;
        if (!m_pending.contains(name)) {
            m_pending.insert(name);
            QPointer<SafeBrowser> self(this);
            loader.load(name, this, [self, name](const QImage& image) {
                if (self)
                    self->pictureArrived(name, image);
            });
        }
        return blankPicture();
    }

private:
    void pictureArrived(const QUrl& name, const QImage& image) {
        m_pending.remove(name);
        if (image.isNull())
            return;
        // The document looks added resources up before its cache of earlier answers.
        document()->addResource(QTextDocument::ImageResource, name, image);
        document()->markContentsDirty(0, document()->characterCount());
        viewport()->update();
    }

    QSet<QUrl> m_pending;
};

} // namespace

WebView::WebView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("webView"));
    auto* browser = new SafeBrowser(this);
    m_browser = browser;
    m_browser->setObjectName(QStringLiteral("webBrowser"));
    m_browser->setReadOnly(true);
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    // As on a phone, a page shows no scroll bars; it still scrolls (wheel, keys, its scroll bars' values).
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &WebView::linkClicked);
}

WebView::~WebView() {
    // An aborted reply reports at once: not to a view half taken down.
    ++m_generation;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString WebView::withoutScripts(const QString& html) {
    static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?(?:</script\\s*>|$)"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QString cleaned = html;
    cleaned.remove(script);
    return cleaned;
}

void WebView::showPage(const QString& html, const QUrl& baseUrl) {
    m_html = withoutScripts(html);
    // Pictures resolve against a web base only; with none, relative names stay relative and are refused.
    const QUrl base = isWeb(baseUrl) ? baseUrl : QUrl();
    m_browser->document()->setBaseUrl(base);
    m_browser->setHtml(m_html);
    m_browser->document()->setBaseUrl(base);
}

void WebView::setTextPixelSize(int pixels) {
    // The browser's font is its page's default font.
    QFont font = m_browser->font();
    font.setPixelSize(pixels);
    m_browser->setFont(font);
}

void WebView::loadHtmlString(const QString& html, const QUrl& baseUrl) {
    stopLoading();
    const quint64 generation = ++m_generation;
    m_url = baseUrl;
    showPage(html, baseUrl);
    m_loading = true;
    // A web view finishes later, never inside the call.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        Q_EMIT didStartLoad();
        if (generation != m_generation)
            return;
        m_loading = false;
        Q_EMIT didFinishLoad();
    });
}

void WebView::loadRequest(const QUrl& url) {
    stopLoading();
    const quint64 generation = ++m_generation;
    m_url = url;
    m_loading = true;
    if (!isWeb(url)) {
        QTimer::singleShot(0, this, [this, generation, url] {
            if (generation != m_generation)
                return;
            m_loading = false;
            Q_EMIT didFailLoad(tr("Unsupported address: %1").arg(url.toDisplayString()));
        });
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    transfer::prepare(request);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    transfer::watch(reply, kMaxPageBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] { requestFinished(reply, generation); });
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            Q_EMIT didStartLoad();
    });
}

void WebView::stopLoading() {
    ++m_generation;
    m_loading = false;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->abort();
    }
}

void WebView::requestFinished(QNetworkReply* reply, quint64 generation) {
    reply->deleteLater();
    if (generation != m_generation)
        return;
    m_reply = nullptr;
    m_loading = false;
    if (reply->error() != QNetworkReply::NoError || transfer::stopOf(reply) != transfer::Stop::None) {
        const bool tooBig = transfer::stopOf(reply) == transfer::Stop::TooLarge;
        Q_EMIT didFailLoad(tooBig ? tr("The page is too large") : transfer::errorText(reply));
        return;
    }
    // Redirects stay on the page's server by the request's policy; its scheme is checked again all the same.
    const QUrl finalUrl = reply->url();
    if (!isWeb(finalUrl)) {
        Q_EMIT didFailLoad(tr("Unsupported address: %1").arg(finalUrl.toDisplayString()));
        return;
    }
    const QByteArray body = transfer::takeBody(reply);
    if (body.size() > kMaxPageBytes) {
        Q_EMIT didFailLoad(tr("The page is too large"));
        return;
    }
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    m_url = finalUrl;
    showPage(decodePage(body, contentType), finalUrl);
    Q_EMIT didFinishLoad();
}

void WebView::linkClicked(const QUrl& link) {
    QUrl target = link;
    if (link.isRelative() && isWeb(m_url))
        target = m_url.resolved(link);
    // A jump within the page.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
        m_browser->scrollToAnchor(link.fragment());
    if (m_linkHandler && m_linkHandler(target, anchorText(link)))
        return;
    Q_EMIT linkActivated(target);
    if (m_followLinks && isWeb(target) && !(link.isRelative() && link.path().isEmpty()))
        loadRequest(target);
}

QString WebView::anchorText(const QUrl& link) const {
    const QString href = link.toString();
    QString text;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor() && format.anchorHref() == href)
                text += fragment.text();
            else if (!text.isEmpty())
                return text.simplified();
        }
    }
    return text.simplified();
}

QString WebView::plainText() const {
    return m_browser->toPlainText();
}

} // namespace platform
