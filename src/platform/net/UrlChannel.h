#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class QLocalServer;

namespace platform {

// How an incoming URL reaches the app: the first instance listens on a local socket; a second start
// with a URL hands it over and quits, as the phone would deliver it to the running app.
//
// The socket lives in a folder only this user can enter ($XDG_RUNTIME_DIR, else the data folder), and
// the running instance drops any peer that is not this user. A socket file is replaced only when nobody
// answers on it (a crashed instance's); a live instance keeps its socket.
class UrlChannel : public QObject {
    Q_OBJECT
public:
    // What claim() found.
    enum class Claim {
        Listening,    // this instance now takes the URLs
        OtherRunning, // another instance answered on the socket and keeps it
        Failed,       // the socket could not be made (logged)
    };

    // `name` is the socket's path; a bare name is put into socketFolder().
    explicit UrlChannel(QString name, QObject* parent = nullptr);
    ~UrlChannel() override;

    // The folder for the socket: $XDG_RUNTIME_DIR when it is a folder of this user's that others cannot
    // enter, else the (private) data folder. Never the shared temporary folder.
    static QString socketFolder();
    // The default channel: "cityportal.socket" in socketFolder().
    static QString defaultName();

    // The socket's full path.
    QString name() const { return m_name; }

    // Sends the URL to a running instance of this user; true when one took it.
    bool sendToRunning(const QUrl& url, int timeoutMs = 1000) const;

    // Becomes the running instance unless another one answers on the socket within `probeTimeoutMs`
    // (a busy instance counts as running). A socket file that refuses connections is stale: it is
    // removed and replaced.
    Claim claim(int probeTimeoutMs = 500);

    // Where each URL handed over goes, on the main thread. URLs that came before a handler was set are
    // delivered to it now.
    void setUrlHandler(std::function<void(const QUrl&)> onUrl);

    // setUrlHandler() and claim(); true when this instance now listens.
    bool listen(std::function<void(const QUrl&)> onUrl);

    bool isListening() const;

    // The user id of the process at the other end of a connected local socket; nullopt when it cannot
    // be read.
    static std::optional<uint> peerUid(qintptr socketDescriptor);
    // Whether a peer of this user id may hand over a URL (or take one): this user's own processes only.
    static bool acceptsPeer(std::optional<uint> uid);

private:
    void deliver(const QUrl& url);

    QString m_name;
    QLocalServer* m_server = nullptr;
    std::function<void(const QUrl&)> m_onUrl;
    QList<QUrl> m_pending;
};

} // namespace platform
