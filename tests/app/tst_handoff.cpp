// The hand-over of incoming URLs between starts of the app: where the socket lives, who may use it,
// and that a running instance keeps it.
#include "EnvScope.h"
#include "SignedResult.h"
#include "common/PaymentOrder.h"
#include "platform/net/UrlChannel.h"
#include "platform/outside/PaymentClient.h"
#include "platform/services/PrivateFiles.h"
#include "platform/services/Rsa.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::UrlChannel;

Q_DECLARE_METATYPE(std::optional<uint>)

namespace {

bool isSocket(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// What a crashed instance leaves behind: a socket file that nobody listens on.
bool makeStaleSocket(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && isSocket(path);
}

QUrl paymentReturn(const char* memo) {
    return QUrl(QStringLiteral("cityportalOnline://safepay/?") +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(memo))));
}

} // namespace

class HandoffTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EnvScope> m_runtimeScope;
    QString socketPath() const { return m_runtime->filePath(QStringLiteral("cityportal.socket")); }

    // A config with every server on a closed loopback port (the app starts without a portal), and `keys`.
    static bool writeClosedConfig(const QString& path, const QJsonObject& keys = {}) {
        const QString closed = QStringLiteral("http://127.0.0.1:1/");
        QFile file(path);
        return file.open(QIODevice::WriteOnly) &&
               file.write(QJsonDocument(QJsonObject{{QStringLiteral("servers"),
                                                     QJsonObject{{QStringLiteral("forum"), closed},
                                                                 {QStringLiteral("groupbuy"), closed},
                                                                 {QStringLiteral("classifieds"), closed},
                                                                 {QStringLiteral("site"), closed}}},
                                                    {QStringLiteral("keys"), keys}})
                              .toJson()) > 0;
    }

    // The app's environment: its own data folder, this test's runtime folder, no display, the config.
    QProcessEnvironment appEnvironment(const QString& dataDir, const QString& config) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CITYPORTAL_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CITYPORTAL_CONFIG"), config);
        return env;
    }

    static void stop(QProcess& process) {
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

private Q_SLOTS:
    void init() {
        // Each test its own runtime folder, as a login session would have.
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_runtimeScope = std::make_unique<EnvScope>("XDG_RUNTIME_DIR", m_runtime->path());
    }

    void cleanup() {
        m_runtimeScope.reset();
        m_runtime.reset();
    }

    void socketLivesInThePrivateRuntimeFolder() {
        QCOMPARE(UrlChannel::socketFolder(), m_runtime->path());
        QCOMPARE(UrlChannel::defaultName(), socketPath());
        QCOMPARE(UrlChannel(QStringLiteral("cityportal.socket")).name(), socketPath());
        {
            // Whoever the environment says the user is, the name stays the same.
            EnvScope user("USER", std::nullopt);
            QCOMPARE(UrlChannel::defaultName(), socketPath());
        }
        QVERIFY(!UrlChannel::defaultName().startsWith(QDir::tempPath() + QStringLiteral("/cityportal")));
    }

    void withoutAPrivateRuntimeFolderTheSocketLivesInTheDataFolder_data() {
        QTest::addColumn<QString>("runtime"); // "<open>": a folder others can enter
        QTest::newRow("unset") << QString();
        QTest::newRow("relative") << QStringLiteral("run/user");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/run/user/4242");
        QTest::newRow("open to others") << QStringLiteral("<open>");
    }

    void withoutAPrivateRuntimeFolderTheSocketLivesInTheDataFolder() {
        QFETCH(QString, runtime);
        QTemporaryDir open;
        if (runtime == QLatin1String("<open>")) {
            runtime = open.path();
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
        }
        EnvScope scope("XDG_RUNTIME_DIR", runtime.isNull() ? std::nullopt : std::optional<QString>(runtime));
        QCOMPARE(UrlChannel::socketFolder(), platform::dataLocation());
        QCOMPARE(UrlChannel::defaultName(),
                 QDir(platform::dataLocation()).filePath(QStringLiteral("cityportal.socket")));
        QVERIFY(!(QFileInfo(platform::dataLocation()).permissions() & (QFile::ReadOther | QFile::ExeOther)));
    }

    void handsTheUrlToTheRunningInstance() {
        UrlChannel running(UrlChannel::defaultName());
        QList<QUrl> received;
        QVERIFY(running.listen([&received](const QUrl& url) { received.append(url); }));
        QVERIFY(isSocket(socketPath()));
        QVERIFY(!(QFileInfo(socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther)));

        const QUrl url = paymentReturn(R"({"memo":{"ResultStatus":"9000"}})");
        QVERIFY(UrlChannel(UrlChannel::defaultName()).sendToRunning(url));
        QTRY_COMPARE(received, QList<QUrl>{url});
    }

    void secondStartWithoutAUrlLeavesTheRunningSocket() {
        UrlChannel running(UrlChannel::defaultName());
        QList<QUrl> received;
        QVERIFY(running.listen([&received](const QUrl& url) { received.append(url); }));

        UrlChannel second(UrlChannel::defaultName());
        QCOMPARE(second.claim(), UrlChannel::Claim::OtherRunning);
        QVERIFY(!second.isListening());
        QVERIFY(!second.listen([](const QUrl&) { QFAIL("the second start took a URL"); }));
        QVERIFY(running.isListening());
        QVERIFY(isSocket(socketPath()));

        // The running instance still gets what a later start hands over.
        const QUrl url = paymentReturn(R"({"memo":{"ResultStatus":"6001"}})");
        QVERIFY(UrlChannel(UrlChannel::defaultName()).sendToRunning(url));
        QTRY_COMPARE(received, QList<QUrl>{url});
    }

    void staleSocketIsReplaced() {
        QVERIFY(makeStaleSocket(socketPath()));
        QVERIFY(!UrlChannel(UrlChannel::defaultName()).sendToRunning(QUrl(QStringLiteral("cityportalOnline://x"))));

        UrlChannel channel(UrlChannel::defaultName());
        QList<QUrl> received;
        channel.setUrlHandler([&received](const QUrl& url) { received.append(url); });
        QCOMPARE(channel.claim(), UrlChannel::Claim::Listening);
        QVERIFY(isSocket(socketPath()));
        QVERIFY(!QFileInfo::exists(socketPath() + QStringLiteral(".lock"))); // the claim's lock is gone

        const QUrl url = paymentReturn(R"({"memo":{}})");
        QVERIFY(UrlChannel(UrlChannel::defaultName()).sendToRunning(url));
        QTRY_COMPARE(received, QList<QUrl>{url});
    }

    void urlsBeforeTheHandlerAreKept() {
        UrlChannel channel(UrlChannel::defaultName());
        QCOMPARE(channel.claim(), UrlChannel::Claim::Listening);
        const QUrl url = paymentReturn(R"({"memo":{"ResultStatus":"4000"}})");
        QVERIFY(UrlChannel(UrlChannel::defaultName()).sendToRunning(url));
        QList<QUrl> received;
        channel.setUrlHandler([&received](const QUrl& arrived) { received.append(arrived); });
        QTRY_COMPARE(received, QList<QUrl>{url});
    }

    void acceptsOnlyPeersOfThisUser_data() {
        QTest::addColumn<std::optional<uint>>("uid");
        QTest::addColumn<bool>("accepted");
        const uint own = uint(::geteuid());
        QTest::newRow("this user") << std::optional<uint>(own) << true;
        QTest::newRow("another user") << std::optional<uint>(own + 1) << false;
        QTest::newRow("uid below") << std::optional<uint>(own == 0 ? 65534u : own - 1) << false;
        QTest::newRow("unknown") << std::optional<uint>() << false;
        if (own != 0)
            QTest::newRow("root") << std::optional<uint>(0u) << false;
    }

    void acceptsOnlyPeersOfThisUser() {
        QFETCH(std::optional<uint>, uid);
        QFETCH(bool, accepted);
        QCOMPARE(UrlChannel::acceptsPeer(uid), accepted);
    }

    void readsThePeerOfAConnectedSocket() {
        int pair[2] = {-1, -1};
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        const std::optional<uint> peer = UrlChannel::peerUid(pair[0]);
        ::close(pair[0]);
        ::close(pair[1]);
        QCOMPARE(peer, std::optional<uint>(uint(::geteuid())));
        QCOMPARE(UrlChannel::peerUid(-1), std::optional<uint>());

        QTemporaryFile notASocket;
        QVERIFY(notASocket.open());
        QCOMPARE(UrlChannel::peerUid(notASocket.handle()), std::optional<uint>());
    }

    // The app itself: a second start hands its URL over and quits; without a URL it quits and leaves
    // the running app its socket.
    void secondStartOfTheApp() {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString config = data.filePath(QStringLiteral("config.json"));
        QVERIFY(writeClosedConfig(config));
        const QProcessEnvironment env = appEnvironment(data.filePath(QStringLiteral("data")), config);
        const auto start = [&env](QProcess& process, const QStringList& arguments) {
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral(CITYPORTAL_APP), arguments);
        };

        QProcess running;
        QByteArray runningLog;
        connect(&running, &QProcess::readyRead, this, [&] { runningLog += running.readAll(); });
        start(running, {});
        QVERIFY(running.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(isSocket(socketPath()), 120000);

        QProcess plain;
        start(plain, {});
        QVERIFY(plain.waitForFinished(120000));
        QCOMPARE(plain.exitStatus(), QProcess::NormalExit);
        QVERIFY2(plain.exitCode() == 0, plain.readAll().constData());
        QVERIFY(isSocket(socketPath()));
        QCOMPARE(running.state(), QProcess::Running);

        QProcess withUrl;
        start(withUrl, {QStringLiteral("--open-url"), paymentReturn(R"({"memo":{"ResultStatus":"6001"}})").toString()});
        QVERIFY(withUrl.waitForFinished(120000));
        QVERIFY2(withUrl.exitCode() == 0, withUrl.readAll().constData());
        // The running app got it: the payment stand-in reads the return and logs its status.
        QTRY_VERIFY(runningLog.contains("payment: returned with status 6001"));

        stop(running);
    }

    // An order handed off before the app closed, paid meanwhile, and its return opened by a new start: the
    // new start reads the orders it handed off, and believes the verified result.
    void returnAfterRestartIsBelieved() {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const platform::rsa::KeyPair service = platform::rsa::generateKeyPair(1024);
        QVERIFY(!service.privateKeyBase64.isEmpty());
        const QString config = data.filePath(QStringLiteral("config.json"));
        QVERIFY(
            writeClosedConfig(config, QJsonObject{{QStringLiteral("payment_public_key"), service.publicKeyBase64}}));
        const QString dataDir = data.filePath(QStringLiteral("data"));
        QString pendingFile;
        {
            // The earlier run, which handed the order off and closed.
            EnvScope earlierRun("CITYPORTAL_DATA_DIR", dataDir);
            pendingFile = payment::PendingPayments::defaultFilePath();
            payment::PendingPayments(pendingFile).handedOff(QStringLiteral("30001"), QStringLiteral("T1"));
        }
        const QString result =
            QStringLiteral("partner=\"2088\"&out_trade_no=\"T1\"&total_fee=\"38.00\"&success=\"true\"");
        const QUrl url =
            platform::PaymentClient::returnUrl(QStringLiteral("cityportalOnline"), platform::PaymentClient::kSucceeded,
                                               QString(), signedResult(result, service.privateKeyBase64));

        QProcess app;
        QByteArray log;
        connect(&app, &QProcess::readyRead, this, [&] { log += app.readAll(); });
        app.setProcessEnvironment(appEnvironment(dataDir, config));
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(CITYPORTAL_APP), {QStringLiteral("--open-url"), QString::fromLatin1(url.toEncoded())});
        QVERIFY(app.waitForStarted(30000));
        const QByteArray believed =
            QStringLiteral("payment: the return says \"支付完成,请注意查收短信或在App'我的-团购券'中查看相关信息\"")
                .toUtf8();
        QTRY_VERIFY2(log.contains(believed), log.constData());
        QVERIFY(!payment::PendingPayments(pendingFile).isOrderPending(QStringLiteral("30001")));
        stop(app);
    }
};

QTEST_MAIN(HandoffTest)
#include "tst_handoff.moc"
