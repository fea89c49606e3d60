#include "platform/services/UserDefaults.h"

#include "platform/services/Json.h"
#include "platform/services/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace platform {

namespace {

// Each entry in the file is {"type": <tag>, "value": <value>} so a reload gives back the same kind of value.
const QString kType = QStringLiteral("type");
const QString kValue = QStringLiteral("value");
const QString kText = QStringLiteral("text");
const QString kInteger = QStringLiteral("integer");
const QString kDouble = QStringLiteral("double");
const QString kBool = QStringLiteral("bool");
const QString kDate = QStringLiteral("date");

bool isIntegral(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char16:
    case QMetaType::Char32:
        return true;
    default:
        return false;
    }
}

// The stored form of a value: QString, qint64, double, bool or a valid QDateTime; invalid when the value
// cannot be stored (and so removes the key).
QVariant normalized(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::QString) {
        // A null text is "no value", as a missing reply field reads.
        const QString text = value.toString();
        return text.isNull() ? QVariant() : QVariant(text);
    }
    if (typeId == QMetaType::Bool)
        return QVariant(value.toBool());
    if (typeId == QMetaType::ULongLong || typeId == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        // Beyond the signed range the nearest double keeps the magnitude.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return QVariant(static_cast<double>(u));
        return QVariant(static_cast<qint64>(u));
    }
    if (isIntegral(typeId))
        return QVariant(value.toLongLong());
    if (typeId == QMetaType::Float) {
        // The float's shortest decimal, so 0.1f is stored as 0.1 and not as 0.100000001490116.
        const float f = value.toFloat();
        if (!std::isfinite(f))
            return QVariant(static_cast<double>(f));
        char digits[32];
        const auto written = std::to_chars(std::begin(digits), std::end(digits), f); // shortest form of the float
        return QVariant(QByteArray(digits, written.ptr - digits).toDouble());
    }
    if (typeId == QMetaType::Double)
        return QVariant(value.toDouble());
    if (typeId == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? QVariant(date) : QVariant();
    }
    if (typeId == QMetaType::QDate) {
        const QDate date = value.toDate();
        return date.isValid() ? QVariant(date.startOfDay()) : QVariant();
    }
    return {};
}

bool isStorable(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return true; // removal
    const int typeId = value.metaType().id();
    return typeId == QMetaType::QString || typeId == QMetaType::Bool || isIntegral(typeId) ||
           typeId == QMetaType::Float || typeId == QMetaType::Double || typeId == QMetaType::QDateTime ||
           typeId == QMetaType::QDate;
}

QJsonObject encode(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return {{kType, kText}, {kValue, value.toString()}};
    case QMetaType::LongLong:
        // As text: a JSON number would lose the digits of a 64-bit integer beyond 2^53.
        return {{kType, kInteger}, {kValue, QString::number(value.toLongLong())}};
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d))
            return {{kType, kDouble}, {kValue, d}};
        return {{kType, kDouble}, {kValue, QString::number(d)}}; // "nan", "inf", "-inf"
    }
    case QMetaType::Bool:
        return {{kType, kBool}, {kValue, value.toBool()}};
    case QMetaType::QDateTime: {
        // A local time is written with its offset, so the stored text names one instant on any machine.
        const QDateTime date = value.toDateTime();
        const QDateTime fixed = date.timeSpec() == Qt::UTC ? date : date.toOffsetFromUtc(date.offsetFromUtc());
        return {{kType, kDate}, {kValue, fixed.toString(Qt::ISODateWithMs)}};
    }
    default:
        return {};
    }
}

// The value of one file entry; invalid when the entry is damaged.
QVariant decode(const QJsonValue& entry) {
    const QJsonObject object = json::object(entry);
    const QString type = object.value(kType).toString();
    const QJsonValue value = object.value(kValue);
    if (type == kText && value.isString())
        return value.toString();
    if (type == kInteger && value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    if (type == kDouble && value.isDouble())
        return value.toDouble();
    if (type == kDouble && value.isString()) {
        const QString s = value.toString();
        if (s == QLatin1String("nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (s == QLatin1String("inf"))
            return std::numeric_limits<double>::infinity();
        if (s == QLatin1String("-inf"))
            return -std::numeric_limits<double>::infinity();
        return {};
    }
    if (type == kBool && value.isBool())
        return value.toBool();
    if (type == kDate && value.isString()) {
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    return {};
}

} // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults store(dataLocation() + QStringLiteral("/userdefaults.json"));
    return store;
}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath)) {
    reload();
}

QVariant UserDefaults::object(const QString& key) const {
    return m_values.value(key);
}

bool UserDefaults::contains(const QString& key) const {
    return m_values.contains(key);
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant value = m_values.value(key);
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return json::decimal(value.toDouble());
    default:
        return QString();
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant value = m_values.value(key);
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return json::integerOfText(value.toString());
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return json::integer(QJsonValue(value.toDouble())); // whole part, saturating
    default:
        return 0;
    }
}

void UserDefaults::setObject(const QString& key, const QVariant& given) {
    // A reply value as received: its string, number or bool; null or undefined removes the key.
    const QVariant value = given.metaType().id() == QMetaType::QJsonValue ? given.toJsonValue().toVariant() : given;
    if (!isStorable(value)) {
        log::line(QStringLiteral("UserDefaults: cannot store a value of type %1 for \"%2\"")
                      .arg(QString::fromLatin1(value.typeName()), key));
        return;
    }
    const QVariant stored = normalized(value);
    if (!stored.isValid()) {
        removeObject(key);
        return;
    }
    m_values.insert(key, stored);
    save();
}

void UserDefaults::removeObject(const QString& key) {
    if (m_values.remove(key) > 0)
        save();
}

void UserDefaults::reload() {
    m_values.clear();
    const std::optional<QByteArray> bytes = readPrivateFile(m_filePath);
    if (!bytes)
        return; // no file yet (or no regular file): an empty store
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        log::line(QStringLiteral("UserDefaults: %1 is damaged, starting empty").arg(m_filePath));
        return;
    }
    const QJsonObject entries = document.object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QVariant value = decode(it.value());
        if (value.isValid())
            m_values.insert(it.key(), value);
    }
}

void UserDefaults::clear() {
    m_values.clear();
    if (QFile::exists(m_filePath) && !QFile::remove(m_filePath))
        log::line(QStringLiteral("UserDefaults: cannot remove %1").arg(m_filePath));
}

void UserDefaults::save() const {
    QJsonObject entries;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        entries.insert(it.key(), encode(it.value()));
    // Replaced whole, so a reader never sees a half-written store; it holds the token, so it stays private.
    QString error;
    if (!writePrivateFile(m_filePath, QJsonDocument(entries).toJson(QJsonDocument::Indented), &error))
        log::line(QStringLiteral("UserDefaults: cannot write %1: %2").arg(m_filePath, error));
}

} // namespace platform
