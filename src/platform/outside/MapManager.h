#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {

// Stand-in for the map service's manager: it checks and keeps the access key (in "map.json" under the
// data location), writes a log line and journals the start. Maps are drawn by platform::MapView.
class MapManager : public QObject {
    Q_OBJECT
public:
    explicit MapManager(QObject* parent = nullptr);

    // Starts the map client; false when the key is empty or the environment sets
    // CITYPORTAL_MAP_REFUSE=1 (a refused start, for tests). Journal: "map.start" or "map.start refused".
    bool start(const QString& accessKey, QObject* delegate = nullptr);

    bool isStarted() const { return m_started; }
    QString accessKey() const { return m_accessKey; }
    QObject* delegate() const { return m_delegate; }

    QString filePath() const;

private:
    QString m_accessKey;
    QPointer<QObject> m_delegate;
    bool m_started = false;
};

} // namespace platform
