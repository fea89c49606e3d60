/*
 * Turns the two recovery steps into posts of plugin functions, and their replies into the result
 * maps the screen reads. requestCode() and resetPassword() only name the function and its fields.
 * post() adds the client parameters and sends, and resultOf() keeps state, msg and data.vid.
 * stateOf() reads the state back as an integer.
 */
#include "app/account/PasswordRecovery.h"

#include <QJsonValue>

#include "core/Request.h"
#include "platform/services/Json.h"

namespace json = platform::json;

qint64 PasswordRecovery::stateOf(const QVariantMap& result) {
    const QVariant state = result.value(QStringLiteral("state"));
    // Text such as "1" is parsed as text. A number or a missing state goes through toLongLong(),
    // and anything it cannot convert, an absent key included, reads 0.
    if (state.typeId() == QMetaType::QString)
        return json::integerOfText(state.toString());
    bool ok = false;
    const qint64 value = state.toLongLong(&ok);
    return ok ? value : 0;
}

void PortalPasswordRecovery::requestCode(const QString& phone, Done done) {
    post(QStringLiteral("findpwcode"), {{QStringLiteral("phone"), phone}}, std::move(done));
}

void PortalPasswordRecovery::resetPassword(const QString& vid, const QString& code, const QString& password,
                                           Done done) {
    post(QStringLiteral("findpwreset"),
         {{QStringLiteral("vid"), vid}, {QStringLiteral("code"), code}, {QStringLiteral("password"), password}},
         std::move(done));
}

QVariantMap PortalPasswordRecovery::resultOf(const QJsonValue& reply) {
    if (!reply.isObject())
        return {};
    QVariantMap result;
    // State is always present for an object reply. msg and data appear only when the reply carries
    // them as text, so a missing vid leaves no data key.
    result.insert(QStringLiteral("state"), json::integer(json::member(reply, QLatin1StringView("state"))));
    const QString msg = json::text(json::member(reply, QLatin1StringView("msg")));
    if (!msg.isNull())
        result.insert(QStringLiteral("msg"), msg);
    const QString vid = json::text(json::path(reply, QLatin1StringView("data.vid")));
    if (!vid.isNull())
        result.insert(QStringLiteral("data"), QVariantMap{{QStringLiteral("vid"), vid}});
    return result;
}

// Both outcomes end in done: a reply through resultOf(), a failed request with an empty map, which
// stateOf() reads as 0.
void PortalPasswordRecovery::post(const QString& func, const QVariantMap& form, Done done) {
    portal::RequestForm fields;
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        fields.set(it.key(), it.value());
    fields.addClientParams();
    portal::Request request;
    request.path = portal::endpoint::plugin(func);
    request.form = fields.fields();
    // No context: the step ends on its own, and the screen's handler checks that the screen still stands.
    portal::send(
        request, nullptr, [done](const QJsonValue& reply) { done(resultOf(reply)); },
        [done](const portal::Failure&) { done({}); });
}
