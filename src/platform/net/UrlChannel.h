#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QLocalServer;

namespace platform {

// How an incoming URL reaches the app: the first instance listens on a local socket; a second start
// with a URL hands it over and quits, as the phone would deliver it to the running app.
class UrlChannel : public QObject {
    Q_OBJECT
public:
    explicit UrlChannel(QString name, QObject* parent = nullptr);
    ~UrlChannel() override;

    // The default channel name for this user.
    static QString defaultName();

    // Sends the URL to a running instance; true when one took it.
    bool sendToRunning(const QUrl& url, int timeoutMs = 1000) const;

    // Becomes the running instance; `onUrl` gets each URL handed over later, on the main thread.
    bool listen(std::function<void(const QUrl&)> onUrl);

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
    std::function<void(const QUrl&)> m_onUrl;
};

} // namespace platform
