// A push payload as it comes in on the command line: any JSON object. Its alert text reads the same
// after the payload is handed on as a map, and the payload's log line is JSON in which every secret
// member shows at most four characters.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzCheck.h"
#include "platform/outside/PushClient.h"
#include "platform/services/Log.h"

namespace {

// `logged` is `original` as the log printed it: same shape, secret members masked.
void checkMasked(const QJsonValue& original, const QJsonValue& logged) {
    if (original.isObject()) {
        FUZZ_CHECK(logged.isObject(), "logged object");
        const QJsonObject in = original.toObject();
        const QJsonObject out = logged.toObject();
        for (auto it = in.begin(); it != in.end(); ++it) {
            const QJsonValue value = out.value(it.key());
            if (platform::log::isSecretField(it.key())) {
                FUZZ_CHECK(value.isString(), "a secret member is logged as a mask");
                const qsizetype shown = value.toString().size() - value.toString().count(u'*');
                FUZZ_CHECK(shown <= 4, "a secret member shows at most four characters");
            } else {
                checkMasked(it.value(), value);
            }
        }
    } else if (original.isArray()) {
        FUZZ_CHECK(logged.isArray() && logged.toArray().size() == original.toArray().size(), "logged list");
        const QJsonArray in = original.toArray();
        const QJsonArray out = logged.toArray();
        for (qsizetype i = 0; i < in.size(); ++i)
            checkMasked(in.at(i), out.at(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (!document.isObject())
        return 0; // the launch drops it with a log line
    const QVariantMap payload = document.object().toVariantMap();
    const QString alert = platform::PushClient::alertText(payload);
    const QVariantMap handedOn = QJsonObject::fromVariantMap(payload).toVariantMap();
    FUZZ_CHECK(platform::PushClient::alertText(handedOn) == alert, "alert text of the handed-on payload");

    const QJsonObject asJson = QJsonObject::fromVariantMap(payload);
    const QString line = platform::log::describe(QJsonValue(asJson));
    QJsonParseError error{};
    const QJsonDocument logged = QJsonDocument::fromJson(line.toUtf8(), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && logged.isObject(), "the log line is the payload as JSON");
    checkMasked(asJson, logged.object());
    return 0;
}
