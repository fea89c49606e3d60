#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include "Members.h"
#include "Multipart.h"
#include "SampleForum.h"
#include "UserCentre.h"

class QHttpServerRequest;
class QTcpSocket;

// A small stand-in for the portal's four servers on one loopback port: it answers every endpoint the
// client calls with a well-formed envelope, from readable JSON files under its data folder. The files
// hold plain text; the server applies the Base64 and percent encodings the client expects.
class SamplePortal : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit SamplePortal(QString dataDir, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 takes a free one. Returns the port, or 0 on failure.
    quint16 start(quint16 port);
    // Where the running portal answers ("http://127.0.0.1:<port>"); port 0 before it listens.
    QUrl baseUrl();

    // The reply body for a request, as the servers would send it (exposed for tests).
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    Answer answer(const QString& path, const QString& query, const QByteArray& body, const QByteArray& contentType);

    // The forum's members ("members.json" of the data folder); registration adds to it.
    Members& members() { return m_members; }

    // A placed order of the group-buy server, kept while the portal runs.
    struct Order {
        QString id;
        QString dealId;
        QString title;
        qint64 uid = 0;
        int quantity = 0;
        qint64 unitCents = 0;
        QString mobile;
        QString remark;
        QString payId;          // the online payment's trade number, once asked for
        qint64 onlineCents = 0; // what the online payment is for
        bool paid = false;
    };
    const QHash<QString, Order>& orders() const { return m_orders; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Answer pluginAnswer(const QString& func, const QHash<QString, QString>& query, const QHash<QString, QString>& form,
                        const QList<multipart::Part>& parts);
    // The member a form's uid and token name, when they match.
    std::optional<Member> memberOf(const QHash<QString, QString>& form) const;
    // A thread's posts: the data file's (a thread it lacks reads as "default") with what was written here.
    QJsonArray threadPosts(const QString& tid) const;
    Answer groupBuyAnswer(const QString& script, const QHash<QString, QString>& query,
                          const QHash<QString, QString>& form);
    Answer fileAnswer(const QString& relativePath, const QJsonValue& fallback);
    Answer page(const QString& name);
    Answer picture(const QString& seed, const QSize& size);

    QJsonValue readJson(const QString& relativePath) const;

    QString m_dataDir;
    Members m_members;
    SampleForum m_forum;
    SampleUserCentre m_userCentre{m_dataDir, m_members};
    QHash<QString, QString> m_recoveries; // password recoveries under way: vid -> member name
    QHash<QString, Order> m_orders;       // by order id
    qint64 m_nextOrderId = 30001;

    QJsonObject orderReply(const QJsonValue& teamFile, const QJsonValue& listFile, const QHash<QString, QString>& query,
                           const QHash<QString, QString>& form);
    QJsonObject checkReply(const QHash<QString, QString>& form);
    QJsonObject payReply(const QHash<QString, QString>& form);
    QByteArray notifyReply(const QHash<QString, QString>& form);
    QJsonObject bindReply(const QHash<QString, QString>& form);
    QJsonObject couponReply(const QHash<QString, QString>& form);
};

// Field rules for the encodings the client reads: "activities.*.text" walks objects and, at "*",
// every element of an array.
namespace sampleencoding {
enum class Kind { Base64, PercentThenBase64 };
QJsonValue apply(const QJsonValue& value, const QString& path, Kind kind);
QString base64(const QString& text);
QString percentThenBase64(const QString& text);
} // namespace sampleencoding
