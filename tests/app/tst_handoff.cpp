// The hand-over of incoming URLs between starts of the app: where the socket lives, who may use it,
// and that a running instance keeps it.
#include "EnvScope.h"
#include "OddFiles.h"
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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::UrlChannel;

// Registers std::optional<uint> as a Qt metatype so QTest::addColumn and QFETCH can carry it as
// the uid column in acceptsOnlyPeersOfThisUser.
Q_DECLARE_METATYPE(std::optional<uint>)

namespace {

// True only when the path itself is a socket file: lstat does not follow a symbolic link, so a
// link to a socket gives false, and so does a missing path.
bool isSocket(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// What a crashed instance leaves behind: a socket file that nobody listens on.
bool makeStaleSocket(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    // sun_path must hold the path plus its terminating zero, so a path as long as the buffer or
    // longer is refused rather than cut short.
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    // Copies size()+1 bytes so the terminating zero that constData supplies comes along, which the
    // length check left room for.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Binding creates the socket file. Closing the descriptor without listen or unlink leaves that
    // file on disk with nobody accepting on it, so a connect to it fails.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    // Succeeds only when bind worked and a socket file now exists at the path.
    return bound && isSocket(path);
}

// The memo becomes the percent-encoded query after the fixed scheme and path; for example
// {"memo":{}} is encoded as %7B%22memo%22%3A%7B%7D%7D.
QUrl paymentReturn(const char* memo) {
    return QUrl(QStringLiteral("cityportalOnline://safepay/?") +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(memo))));
}

} // namespace

class HandoffTest : public QObject {
    Q_OBJECT

private:
    // Created in init and dropped in cleanup. m_runtimeScope is reset first there, so
    // XDG_RUNTIME_DIR is restored before the folder it names is removed.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EnvScope> m_runtimeScope;
    // Only valid between init and cleanup, since m_runtime is null outside them.
    QString socketPath() const { return m_runtime->filePath(QStringLiteral("cityportal.socket")); }

    // A config with every server on a closed loopback port (the app starts without a portal), and `keys`.
    static bool writeClosedConfig(const QString& path, const QJsonObject& keys = {}) {
        const QString closed = QStringLiteral("http://127.0.0.1:1/");
        QFile file(path);
        // Counts as success only when the file opened and a non-empty JSON document was written.
        // The default empty `keys` still writes a "keys" member holding an empty object.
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
        // Starting from the test's own environment keeps PATH and the rest. The inserts below
        // override any inherited values of the same names, so the child resolves the same
        // socketPath() as the test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CITYPORTAL_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        // Offscreen lets the app create its window without a display server.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CITYPORTAL_CONFIG"), config);
        return env;
    }

    // terminate sends SIGTERM first, and the process is killed only if it has not ended within 30
    // seconds. The second wait lets the kill take effect before the QProcess is destroyed.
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
        // Owner-only mode is set explicitly, because the "open to others" data row shows that a
        // folder others may enter is passed over for the socket.
        QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // With XDG_RUNTIME_DIR pointing here, socketFolder() resolves to this folder, as
        // socketLivesInThePrivateRuntimeFolder checks.
        m_runtimeScope = std::make_unique<EnvScope>("XDG_RUNTIME_DIR", m_runtime->path());
    }

    void cleanup() {
        m_runtimeScope.reset();
        m_runtime.reset();
    }

    void socketLivesInThePrivateRuntimeFolder() {
        // Both defaultName and a channel built from the bare file name resolve to the same
        // absolute path, so a plain name is placed in the runtime folder.
        QCOMPARE(UrlChannel::socketFolder(), m_runtime->path());
        QCOMPARE(UrlChannel::defaultName(), socketPath());
        QCOMPARE(UrlChannel(QStringLiteral("cityportal.socket")).name(), socketPath());
        {
            // Whoever the environment says the user is, the name stays the same.
            EnvScope user("USER", std::nullopt);
            // USER is removed for this block, yet the name must not change with it.
            QCOMPARE(UrlChannel::defaultName(), socketPath());
        }
        // Rules out a name in the shared temporary folder, which other users of the machine could
        // reach.
        QVERIFY(!UrlChannel::defaultName().startsWith(QDir::tempPath() + QStringLiteral("/cityportal")));
    }

    void withoutAPrivateRuntimeFolderTheSocketLivesInTheDataFolder_data() {
        QTest::addColumn<QString>("runtime"); // "<open>": a folder others can enter
        // A null QString means the variable is removed. The "relative" row lacks a leading slash,
        // and the "missing" row names a folder that does not exist.
        QTest::newRow("unset") << QString();
        QTest::newRow("relative") << QStringLiteral("run/user");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/run/user/4242");
        QTest::newRow("open to others") << QStringLiteral("<open>");
    }

    void withoutAPrivateRuntimeFolderTheSocketLivesInTheDataFolder() {
        QFETCH(QString, runtime);
        // Made for every row but used only by "<open>", where it is given read and enter rights
        // for others.
        QTemporaryDir open;
        if (runtime == QLatin1String("<open>")) {
            runtime = open.path();
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
        }
        // A null runtime maps to nullopt, so the variable is removed rather than set to an empty
        // value.
        EnvScope scope("XDG_RUNTIME_DIR", runtime.isNull() ? std::nullopt : std::optional<QString>(runtime));
        // All four rows fall back to the data location. The last check requires that folder to
        // grant others neither read nor enter rights.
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
        // The socket must not be readable or writable by others.
        QVERIFY(!(QFileInfo(socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther)));

        const QUrl url = paymentReturn(R"({"memo":{"ResultStatus":"9000"}})");
        // A fresh channel for the same name does the sending, as a later start would. QTRY_COMPARE
        // spins the event loop until the handler has received exactly this one URL.
        QVERIFY(UrlChannel(UrlChannel::defaultName()).sendToRunning(url));
        QTRY_COMPARE(received, QList<QUrl>{url});
    }

    void secondStartWithoutAUrlLeavesTheRunningSocket() {
        UrlChannel running(UrlChannel::defaultName());
        QList<QUrl> received;
        QVERIFY(running.listen([&received](const QUrl& url) { received.append(url); }));

        UrlChannel second(UrlChannel::defaultName());
        // claim on a name with a live listener reports OtherRunning and does not take over. The
        // second channel stays silent, a later listen on it also fails, and the first keeps both
        // its socket file and its listening state.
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
        // Sending to a stale socket must fail because nothing accepts the connection; that is what
        // tells it apart from a running instance.
        QVERIFY(!UrlChannel(UrlChannel::defaultName()).sendToRunning(QUrl(QStringLiteral("cityportalOnline://x"))));

        UrlChannel channel(UrlChannel::defaultName());
        QList<QUrl> received;
        // The handler is set before claim here, the reverse of urlsBeforeTheHandlerAreKept, so
        // both orders are covered.
        channel.setUrlHandler([&received](const QUrl& url) { received.append(url); });
        // claim replaces the stale file and ends up listening on a fresh socket at the same path.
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
        // The URL arrives after claim but before any handler exists. Installing the handler later
        // must still deliver it, so early arrivals are held.
        QVERIFY(UrlChannel(UrlChannel::defaultName()).sendToRunning(url));
        QList<QUrl> received;
        channel.setUrlHandler([&received](const QUrl& arrived) { received.append(arrived); });
        QTRY_COMPARE(received, QList<QUrl>{url});
    }

    void acceptsOnlyPeersOfThisUser_data() {
        QTest::addColumn<std::optional<uint>>("uid");
        QTest::addColumn<bool>("accepted");
        // Rows are relative to this process's effective uid, and only an exact match is accepted.
        // When the test runs as root (0), "uid below" uses 65534 instead of 0-1. The "root" row is
        // then skipped because 0 would be the own uid and accepted.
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
        // Both ends belong to this process, so the peer read from either is this process's own
        // effective uid.
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        const std::optional<uint> peer = UrlChannel::peerUid(pair[0]);
        ::close(pair[0]);
        ::close(pair[1]);
        QCOMPARE(peer, std::optional<uint>(uint(::geteuid())));
        // An invalid descriptor and a regular file's descriptor both give an empty optional rather
        // than a uid.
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
        // Every start shares one data folder, config and runtime folder, so all of them resolve
        // the same socket path.
        const auto start = [&env](QProcess& process, const QStringList& arguments) {
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral(CITYPORTAL_APP), arguments);
        };

        QProcess running;
        QByteArray runningLog;
        // Output is gathered as it arrives so the payment line can be searched for later.
        connect(&running, &QProcess::readyRead, this, [&] { runningLog += running.readAll(); });
        start(running, {});
        QVERIFY(running.waitForStarted(30000));
        // The second start must wait until the first has created its socket; otherwise the second
        // could claim the socket itself.
        QTRY_VERIFY_WITH_TIMEOUT(isSocket(socketPath()), 120000);

        QProcess plain;
        start(plain, {});
        QVERIFY(plain.waitForFinished(120000));
        QCOMPARE(plain.exitStatus(), QProcess::NormalExit);
        // The captured output is shown when the exit code is not zero.
        QVERIFY2(plain.exitCode() == 0, plain.readAll().constData());
        QVERIFY(isSocket(socketPath()));
        QCOMPARE(running.state(), QProcess::Running);

        QProcess withUrl;
        // The URL travels as the --open-url argument, and its ResultStatus 6001 is the number the
        // running app's log must then show.
        start(withUrl, {QStringLiteral("--open-url"), paymentReturn(R"({"memo":{"ResultStatus":"6001"}})").toString()});
        QVERIFY(withUrl.waitForFinished(120000));
        QVERIFY2(withUrl.exitCode() == 0, withUrl.readAll().constData());
        // The running app got it: the payment stand-in reads the return and logs its status.
        QTRY_VERIFY(runningLog.contains("payment: returned with status 6001"));

        stop(running);
    }

    // A data folder named relative to where the app starts holds one socket, found by every start there.
    void relativeDataFolderNamesOneSocket() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString before = QDir::currentPath();
        // The relative CITYPORTAL_DATA_DIR resolves under base. The scope guard restores the
        // previous directory even when a QCOMPARE returns early.
        QVERIFY(QDir::setCurrent(base.path()));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        EnvScope noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        EnvScope data("CITYPORTAL_DATA_DIR", QStringLiteral("runs/x/data"));
        // The expected name is absolute: with base /tmp/abc it is
        // /tmp/abc/runs/x/data/cityportal.socket.
        const QString socket = QDir::currentPath() + QStringLiteral("/runs/x/data/cityportal.socket");
        QCOMPARE(UrlChannel::defaultName(), socket);

        UrlChannel running(UrlChannel::defaultName());
        QCOMPARE(running.name(), socket);
        QCOMPARE(running.claim(), UrlChannel::Claim::Listening);
        QVERIFY(isSocket(socket));
        // A second channel resolved in the same folder finds the first one listening.
        QCOMPARE(UrlChannel(UrlChannel::defaultName()).claim(), UrlChannel::Claim::OtherRunning);
    }

    // The app started in a folder with a relative data folder and no runtime folder: a second start with a
    // URL finds the running app through the data folder's socket, hands the URL over and quits.
    void secondStartWithARelativeDataFolder() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString config = base.filePath(QStringLiteral("config.json"));
        QVERIFY(writeClosedConfig(config));
        QProcessEnvironment env = appEnvironment(QStringLiteral("runs/x/data"), config);
        // With no runtime folder and a relative data folder, the app falls back to the data
        // folder, resolved against the working directory that start sets.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const auto start = [&](QProcess& process, const QStringList& arguments) {
            process.setProcessEnvironment(env);
            process.setWorkingDirectory(base.path());
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral(CITYPORTAL_APP), arguments);
        };
        const QString socket = base.filePath(QStringLiteral("runs/x/data/cityportal.socket"));

        QProcess running;
        QByteArray runningLog;
        connect(&running, &QProcess::readyRead, this, [&] { runningLog += running.readAll(); });
        // The guards stop both apps on every exit, including a failed check. They run in reverse
        // order, so the second start is stopped before the running one.
        const auto stopRunning = qScopeGuard([&running] { stop(running); });
        start(running, {});
        QVERIFY(running.waitForStarted(30000));
        // Either it listens, or it says that it could not and runs without the hand-over.
        QVERIFY(QTest::qWaitFor(
            [&] { return isSocket(socket) || runningLog.contains("starting without the URL hand-over"); }, 120000));
        QVERIFY2(isSocket(socket), runningLog.constData());

        QProcess withUrl;
        const auto stopSecond = qScopeGuard([&withUrl] { stop(withUrl); });
        start(withUrl, {QStringLiteral("--open-url"), paymentReturn(R"({"memo":{"ResultStatus":"6001"}})").toString()});
        // A second start that does not hand over keeps running as a full app and does not finish
        // within the wait.
        QVERIFY2(withUrl.waitForFinished(120000), "the second start ran as a whole app");
        QVERIFY2(withUrl.exitCode() == 0, withUrl.readAll().constData());
        QTRY_VERIFY2(runningLog.contains("payment: returned with status 6001"), runningLog.constData());
    }

    // A pipe where the pending payments are kept and a link where the settings are: the app starts and
    // shows its window, reads neither, and leaves the file the link points to as it was.
    void startsPastAPipeAndALinkInItsData() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString config = base.filePath(QStringLiteral("config.json"));
        QVERIFY(writeClosedConfig(config));
        const QString dataDir = base.filePath(QStringLiteral("data"));
        QVERIFY(platform::makePrivateFolder(dataDir));
        const QString pipe = dataDir + QStringLiteral("/pending-payments.json");
        // Opening a named pipe for reading blocks until a writer appears, so a start that opened
        // this file would hang here.
        QVERIFY(oddfiles::makePipe(pipe));
        const QString outside = base.filePath(QStringLiteral("notes.txt"));
        const QByteArray outsideContent = R"({"isshowppt": {"type": "text", "value": "1"}})";
        {
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(outsideContent), qint64(outsideContent.size()));
        }
        // The target's mode and content are recorded before the link is made, so any change made
        // through the link shows up afterwards.
        const QFile::Permissions outsideMode = QFile::permissions(outside);
        QVERIFY(oddfiles::makeLink(outside, dataDir + QStringLiteral("/userdefaults.json")));

        QProcessEnvironment env = appEnvironment(dataDir, config);
        // With this set, the test expects the app to end on its own with code 0 after its first
        // frame; a timeout counts as never showing the window.
        env.insert(QStringLiteral("CITYPORTAL_FIRST_FRAME"), QStringLiteral("quit"));
        QProcess app;
        QByteArray log;
        connect(&app, &QProcess::readyRead, this, [&] { log += app.readAll(); });
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(CITYPORTAL_APP), {});
        QVERIFY(app.waitForStarted(30000));
        if (!app.waitForFinished(120000)) {
            // Stuck opening the pipe: free it, and fail.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            stop(app);
            if (writer >= 0)
                ::close(writer);
            QFAIL("the start did not show its window");
        }
        // Reads any output still buffered after exit that readyRead had not yet delivered.
        log += app.readAll();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY2(app.exitCode() == 0, log.constData());
        // The log must name the pipe's path, which shows the app noticed the pipe instead of
        // reading it.
        QVERIFY2(log.contains(QFile::encodeName(pipe)), log.constData());
        QFile file(outside);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), outsideContent);
        QCOMPARE(QFile::permissions(outside), outsideMode);
    }

    // An order handed off before the app closed, paid meanwhile, and its return opened by a new start: the
    // new start reads the orders it handed off, and believes the verified result.
    void returnAfterRestartIsBelieved() {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // This key pair plays the payment service: the public half goes into the config's keys,
        // and the private half signs the result below.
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
            // With the data folder set, defaultFilePath points into dataDir, and order 30001 is
            // recorded there with trade number T1 before the app starts.
            pendingFile = payment::PendingPayments::defaultFilePath();
            payment::PendingPayments(pendingFile).handedOff(QStringLiteral("30001"), QStringLiteral("T1"));
        }
        // out_trade_no T1 matches the order handed off above, which lets the new start tie the
        // return to order 30001.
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
        // The app must log the message of a believed success. Afterwards order 30001 must no
        // longer be pending in the same file.
        QTRY_VERIFY2(log.contains(believed), log.constData());
        QVERIFY(!payment::PendingPayments(pendingFile).isOrderPending(QStringLiteral("30001")));
        stop(app);
    }
};

QTEST_MAIN(HandoffTest)
#include "tst_handoff.moc"
