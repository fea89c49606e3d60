#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "platform/services/PrivateFiles.h" // dataLocation()

namespace platform {

// The stored-settings store: typed values that survive a restart. A text stays text, a number stays
// a number (integer or floating point), a bool stays a bool and a date stays a date. Kept in one JSON
// file under the data location, private to this user and rewritten atomically on every change.
class UserDefaults {
public:
    // The app's store, in "userdefaults.json" under the data location.
    static UserDefaults& standard();

    explicit UserDefaults(QString filePath);

    // The stored value (QString, qint64, double, bool or QDateTime); invalid when absent.
    QVariant object(const QString& key) const;
    bool contains(const QString& key) const;

    // A text as it is, a number as its decimal text, anything else (or absent) a null QString.
    QString stringForKey(const QString& key) const;

    // The integer value: a number's whole part, a text's leading sign and digits, 0 otherwise.
    qint64 integerForKey(const QString& key) const;

    // Stores the value; an invalid or null QVariant removes the key. Numbers of any C++ type are kept
    // as qint64 or double.
    // A null QString, an invalid date and a JSON null or undefined also remove the key (a reply field that
    // is missing); a QJsonValue is stored as its text, number or bool. Other kinds (lists, maps, bytes) are
    // refused with a log line and leave the key as it was.
    void setObject(const QString& key, const QVariant& value);
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDate(const QString& key, const QDateTime& value) { setObject(key, value); }
    void removeObject(const QString& key);

    QString filePath() const { return m_filePath; }

    // Reads the file again, dropping what is held in memory (a restart, for tests).
    void reload();

    // Forgets everything, in memory and on disk.
    void clear();

private:
    void save() const;

    QString m_filePath;
    QVariantMap m_values;
};

} // namespace platform
