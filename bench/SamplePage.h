#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/services/Base64.h"

// The replies of a thread page as people write them on the forum: mostly Chinese with its punctuation,
// some Latin words and numbers, smiley codes and emoji, line breaks, now and then an address.
namespace samplepage {

inline QStringList replyTexts(int count, quint32 seed) {
    static const QStringList words = {
        QStringLiteral("楼主"),       QStringLiteral("你好"),
        QStringLiteral("这家店"),     QStringLiteral("在老城区"),
        QStringLiteral("东门附近"),   QStringLiteral("价格实惠"),
        QStringLiteral("味道也不错"), QStringLiteral("周末"),
        QStringLiteral("人比较多"),   QStringLiteral("建议早点去"),
        QStringLiteral("江边公园"),   QStringLiteral("夜市"),
        QStringLiteral("顶"),         QStringLiteral("支持"),
        QStringLiteral("谢谢分享"),   QStringLiteral("同意"),
        QStringLiteral("，"),         QStringLiteral("，"),
        QStringLiteral("。"),         QStringLiteral("！"),
        QStringLiteral("？"),         QStringLiteral("「好」"),
        QStringLiteral("……"),         QStringLiteral(" "),
        QStringLiteral("OK"),         QStringLiteral(" iPhone "),
        QStringLiteral("Wi-Fi"),      QStringLiteral(" the best "),
        QStringLiteral("2024"),       QStringLiteral("18:30"),
        QStringLiteral("3.5"),        QStringLiteral("{:6_350:}"),
        QStringLiteral("{:6_365:}"),  QStringLiteral("{:12_696:}"),
        QStringLiteral("😀"),          QStringLiteral("👍"),
        QStringLiteral("\n"),         QStringLiteral(" http://bbs.example.cn/forum.php?mod=viewthread&tid=12345 "),
    };
    QRandomGenerator random(seed);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int pieces = 2 + int(random.bounded(i % 10 == 0 ? 120 : 30));
        for (int k = 0; k < pieces; ++k)
            text += words.at(int(random.bounded(words.size())));
        texts << text;
    }
    return texts;
}

// A message as the server sends it: Base64 of the percent-encoded UTF-8 text.
inline QString serverMessage(const QString& text) {
    return QString::fromLatin1(platform::base64::encode(QUrl::toPercentEncoding(text)));
}

} // namespace samplepage
