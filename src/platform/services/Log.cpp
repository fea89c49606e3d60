/*
 * Masks secrets, phone numbers and e-mail addresses before text reaches the console. A field's
 * name decides the first two: isSecretField names get "***" and isPhoneField names keep their last
 * four characters, while other string values go through maskEmails. The three describe() overloads
 * apply these rules to a form, to JSON at any depth through the mutually recursive masked() and
 * maskedMember(), and to URL query items, which are decoded before masking and encoded again
 * after.
 */
#include "platform/services/Log.h"

#include "platform/services/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtDebug>
#include <algorithm>

namespace platform::log {

namespace {
// Every masking rule here uses this one text, so secrets, cut phone numbers and e-mail names show
// the same three stars.
const QString kMask = QStringLiteral("***");

// Declared ahead because masked() and maskedMember() call each other for nested objects.
QJsonValue masked(const QJsonValue& value);

// The name decides before the value. A secret name hides even a whole nested object or array, and
// a phone name cuts only scalars, so "mobile": 13800001234 becomes "***1234". A phone name over an
// object or array is walked like any other value.
QJsonValue maskedMember(const QString& name, const QJsonValue& value) {
    if (isSecretField(name))
        return kMask;
    if (isPhoneField(name) && !value.isObject() && !value.isArray())
        return maskPhone(json::text(value));
    return masked(value);
}

bool isAtSign(QChar c) {
    return c == u'@' || c == QChar(0xFF20) || c == QChar(0xFE6B); // "@", full-width "＠", small "﹫"
}

// Marks count as name characters so a name with combining accents is not cut in the middle of a
// letter.
bool isNameCharacter(QChar c) {
    static const QString others = QStringLiteral("._-+%!#$*^~`|'");
    return c.isLetterOrNumber() || c.isMark() || others.contains(c);
}

QString maskedText(const QString& text) {
    return maskEmails(text);
}

// Objects and arrays are rebuilt member by member, and strings are scanned for e-mail addresses.
// Numbers, bools and null pass through unchanged.
QJsonValue masked(const QJsonValue& value) {
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), maskedMember(it.key(), it.value()));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray())
            out.append(masked(v));
        return out;
    }
    if (value.isString())
        return maskedText(value.toString());
    return value;
}

// These are the kinds describe(QVariantMap) prints as masked compact JSON instead of through
// toString().
bool isStructured(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonValue:
        return true;
    default:
        return false;
    }
}
} // namespace

// noquote() prints the text as given, without the quotes and escapes qInfo would add around a
// QString.
void line(const QString& text) {
    qInfo().noquote() << text;
}

bool isSecretField(QStringView name) {
    static const QStringList secrets = {
        QStringLiteral("password"),    QStringLiteral("pass"),         QStringLiteral("save_pass"),
        QStringLiteral("tpassword"),   QStringLiteral("tpasswordold"), QStringLiteral("tpasswordnew"),
        QStringLiteral("anser"),       QStringLiteral("answer"),       QStringLiteral("token"),
        QStringLiteral("mtoken"),      QStringLiteral("usertoken"),    QStringLiteral("formhash"),
        QStringLiteral("hash"),        QStringLiteral("saltkey"),      QStringLiteral("privatekey"),
        QStringLiteral("private_key"), QStringLiteral("rsa_private"),  QStringLiteral("auth"),
        QStringLiteral("cookiepre"),   QStringLiteral("cookepre"),     QStringLiteral("code"),
        QStringLiteral("vcode"),       QStringLiteral("appkey"),       QStringLiteral("secret"),
    };
    for (const QString& s : secrets) {
        if (name.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    }
    // The m-prefixed form that some requests use for the login fields ("mtoken", "mpassword").
    if (name.size() > 1 && name.front().toLower() == u'm') {
        // size() > 1 keeps a lone "m" out. Only the part after one leading m is compared, so
        // "MPassword" matches through "password" and "mmtoken" through "mtoken".
        const QStringView rest = name.sliced(1);
        return std::any_of(secrets.begin(), secrets.end(),
                           [rest](const QString& s) { return rest.compare(s, Qt::CaseInsensitive) == 0; });
    }
    return false;
}

bool isPhoneField(QStringView name) {
    static const QStringList phones = {
        QStringLiteral("mobile"),
        QStringLiteral("phone"),
        QStringLiteral("tel"),
        QStringLiteral("usermobile"),
        QStringLiteral("tg_bind_usermobile"),
    };
    for (const QString& p : phones) {
        if (name.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString maskPhone(const QString& number) {
    // Four digits are enough to tell two numbers of one person apart and too few to call anyone.
    if (number.size() <= 4)
        return kMask;
    // Counts characters, not digits, so "138-0000-1234" becomes "***1234". A value of four
    // characters or fewer is hidden whole rather than shown in full.
    return kMask + number.right(4);
}

QString maskEmails(const QString& text) {
    // The domain tells a work address from a private one; the name would tell who it is.
    QString out;
    qsizetype copied = 0; // text before this is in `out`
    for (qsizetype at = 0; at < text.size(); ++at) {
        // A candidate needs a letter or digit right after it, so a trailing "@" or "a@ b" is
        // skipped.
        if (!isAtSign(text.at(at)) || at + 1 >= text.size() || !text.at(at + 1).isLetterOrNumber())
            continue;
        qsizetype start = at;
        // start > copied stops a name at the last copied point, so it never reaches into text
        // already written: "a@b@c" becomes "a***@b***@c".
        while (start > copied && isNameCharacter(text.at(start - 1)))
            --start;
        if (start == at)
            continue; // a mention, not an address
        // The + 1 keeps the name's first character in front of the mask.
        out += QStringView(text).sliced(copied, start + 1 - copied);
        out += kMask;
        copied = at;
    }
    // copied only moves to an at sign that has a name before it, which is past index 0. So 0 means
    // nothing was masked, and the text is returned as it came.
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

QString describe(const QVariantMap& form) {
    QStringList pairs;
    for (auto it = form.begin(); it != form.end(); ++it) {
        const QVariant& raw = it.value();
        QString value;
        // The secret check comes first, so a secret name hides even a nested map. A phone name
        // over a map or list falls to the structured branch and is walked as JSON, where member
        // names are checked again.
        if (isSecretField(it.key()))
            value = kMask;
        else if (isPhoneField(it.key()) && !isStructured(raw))
            value = maskPhone(raw.toString());
        else if (isStructured(raw))
            value = describe(QJsonValue::fromVariant(raw)); // nested fields are masked too
        else
            value = maskedText(raw.toString());
        // Keys are shown unmasked. QVariantMap iterates in key order, so the pairs come out sorted
        // by name.
        pairs << it.key() + QStringLiteral(" = ") + value;
    }
    return QStringLiteral("{") + pairs.join(QStringLiteral("; ")) + QStringLiteral("}");
}

QString describe(const QJsonValue& json) {
    const QJsonValue m = masked(json);
    if (m.isObject())
        return QString::fromUtf8(QJsonDocument(m.toObject()).toJson(QJsonDocument::Compact));
    if (m.isArray())
        return QString::fromUtf8(QJsonDocument(m.toArray()).toJson(QJsonDocument::Compact));
    // A string is returned bare, without JSON quotes.
    if (m.isString())
        return m.toString();
    // Undefined prints as "(null)", unlike JSON null, which prints as "null" below.
    if (m.isUndefined())
        return QStringLiteral("(null)");
    // QJsonDocument holds only an object or an array, so a number, bool or null is wrapped in a
    // one-element array and the brackets are cut off: 3 prints "3", true prints "true".
    return QString::fromUtf8(QJsonDocument(QJsonArray{m}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

QString describe(const QUrl& url) {
    QUrl copy(url);
    QUrlQuery query(copy);
    bool changed = false;
    // Items come out percent-encoded. Unchanged ones are put back in that form, and only values
    // that are masked get decoded, masked and encoded again.
    const auto items = query.queryItems(QUrl::FullyEncoded);
    QUrlQuery out;
    for (const auto& item : items) {
        if (isSecretField(item.first)) {
            out.addQueryItem(item.first, kMask);
            changed = true;
        } else if (isPhoneField(item.first)) {
            const QString number = QUrl::fromPercentEncoding(item.second.toUtf8());
            // "*" is left unescaped so the log reads mobile=***1234 for mobile=13800001234 rather
            // than a run of %2A.
            out.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(maskPhone(number), "*")));
            changed = true;
        } else if (const QString text = QUrl::fromPercentEncoding(item.second.toUtf8()); maskEmails(text) != text) {
            // "@" is kept as well, so email=bob%40site.org reads email=b***@site.org.
            out.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(maskEmails(text), "*@")));
            changed = true;
        } else {
            out.addQueryItem(item.first, item.second);
        }
    }
    // Without a masked item the query is left alone, and the URL prints with its original
    // encoding.
    if (changed)
        copy.setQuery(out.query(QUrl::FullyEncoded), QUrl::StrictMode);
    // RemoveUserInfo also drops any user name and password written in the URL itself.
    return copy.toString(QUrl::RemoveUserInfo);
}

} // namespace platform::log
