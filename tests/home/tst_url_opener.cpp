// The URL opener: which addresses go to the system (http and https with a host only), that they reach
// the system's handler, and that tests can put their own opener in place.

#include <QtTest>

#include <QDesktopServices>

#include "platform/services/UrlOpener.h"

using platform::UrlOpener;

// Stands in for the system's browser: QDesktopServices hands it the http and https addresses.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class RecordingOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

class TestUrlOpener : public QObject {
    Q_OBJECT

private:
    Browser m_browser;

private Q_SLOTS:
    void init() {
        m_browser.opened.clear();
        // Every scheme the cases use goes to the stand-in, so nothing real is ever launched.
        for (const char* scheme : {"http", "https", "ftp", "file", "javascript", "tel", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
    }

    void cleanup() {
        for (const char* scheme : {"http", "https", "ftp", "file", "javascript", "tel", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        UrlOpener::setShared(nullptr);
    }

    void systemOpenerOpensWebAddressesOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://www.example.com/download/app.html" << true;
        QTest::newRow("https with query") << "https://store.example.com/app?id=1&x=%20" << true;
        QTest::newRow("upper-case scheme") << "HTTP://www.example.com/" << true;
        QTest::newRow("ftp") << "ftp://files.example.com/app.zip" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("phone") << "tel:10086" << false;
        QTest::newRow("mail") << "mailto:a@example.com" << false;
        QTest::newRow("relative") << "/download/app.html" << false;
        QTest::newRow("no host") << "http:///path" << false;
        QTest::newRow("empty") << "" << false;
    }

    void systemOpenerOpensWebAddressesOnly() {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        const QUrl url(address);
        platform::SystemUrlOpener opener;
        QCOMPARE(opener.canOpenUrl(url), opens);
        QCOMPARE(opener.openUrl(url), opens);
        QCOMPARE(m_browser.opened, opens ? QList<QUrl>{url} : QList<QUrl>{});
    }

    void sharedIsTheSystemsUntilReplaced() {
        const QUrl url(QStringLiteral("https://www.example.com/"));
        QVERIFY(dynamic_cast<platform::SystemUrlOpener*>(&UrlOpener::shared()));

        RecordingOpener recording;
        UrlOpener::setShared(&recording);
        QCOMPARE(&UrlOpener::shared(), &recording);
        QVERIFY(UrlOpener::shared().openUrl(url));
        QCOMPARE(recording.opened, QList<QUrl>{url});
        QVERIFY(m_browser.opened.isEmpty());

        UrlOpener::setShared(nullptr);
        QVERIFY(UrlOpener::shared().openUrl(url));
        QCOMPARE(m_browser.opened, QList<QUrl>{url});
        QCOMPARE(recording.opened.size(), 1);
    }
};

QTEST_MAIN(TestUrlOpener)
#include "tst_url_opener.moc"
