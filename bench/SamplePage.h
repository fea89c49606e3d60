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

// Sentences as residents write them, each on its own matter, so that threads drawing on different ones
// differ in their characters.
inline const QStringList& sentences() {
    static const QStringList list = {
        QStringLiteral("今天早上地铁二号线又晚了十分钟，上班差点迟到。"),
        QStringLiteral("小区门口新开了一家面包店，奶油卷很好吃，就是排队的人太多。"),
        QStringLiteral("请问谁知道哪里可以修老式的收音机？家里老人一直想修好。"),
        QStringLiteral("周六带孩子去图书馆看书，那边的儿童区安静又干净。"),
        QStringLiteral("这个价格真的不贵，我上个月买的比这还多花了两百块。"),
        QStringLiteral("楼下的车位被别人占了三天，物业也不管，真让人头疼。"),
        QStringLiteral("刚下过雨，河边的空气特别好，散步的人也多了起来。"),
        QStringLiteral("有没有人一起打羽毛球？每周三晚上，体育馆见。"),
        QStringLiteral("医院挂号现在可以在手机上预约，比以前方便多了。"),
        QStringLiteral("昨天在菜市场买的西红柿很新鲜，黄瓜也便宜。"),
        QStringLiteral("学校附近的路在修，早上送孩子上学要绕一大圈。"),
        QStringLiteral("感谢分享，收藏了，下次去的时候试试。"),
        QStringLiteral("我觉得这家的服务一般，菜倒是还可以，环境有点吵。"),
        QStringLiteral("求推荐靠谱的装修队，房子不大，想简单翻新一下厨房和卫生间。"),
        QStringLiteral("晚上九点以后公交车就很少了，打车也不好打。"),
        QStringLiteral("天气预报说明天降温，大家出门记得多穿件衣服。"),
        QStringLiteral("老街那边的小吃还是老味道，豆腐脑和油条配着吃最香。"),
        QStringLiteral("搬家的时候旧家具不知道怎么处理，有人收吗？"),
        QStringLiteral("社区活动中心下个月有免费的书法班，报名的抓紧。"),
        QStringLiteral("我家猫走丢了，白色带黄斑，脖子上有铃铛，见到请联系我。"),
        QStringLiteral("这条路晚上灯太暗了，骑电动车要小心。"),
        QStringLiteral("楼主拍的照片真漂亮，用的什么相机？"),
        QStringLiteral("火车站的新候车厅已经开放，座位多了不少。"),
        QStringLiteral("周末的跳蚤市场挺热闹，淘到一本旧词典。"),
        QStringLiteral("孩子发烧去了儿科，排队两个小时，医生倒是很耐心。"),
        QStringLiteral("新建的游泳馆水很干净，就是停车位紧张。"),
        QStringLiteral("有谁知道驾校报名要准备什么材料？"),
        QStringLiteral("桥头那家修鞋的师傅手艺好，价钱也公道。"),
        QStringLiteral("年底了，银行排队的人特别多，建议网上办理。"),
        QStringLiteral("山上的红叶正好看，坐缆车上去半小时就到。"),
        QStringLiteral("顶一下，希望更多人看到。"),
        QStringLiteral("同意楼上的说法，我也遇到过一样的情况。"),
    };
    return list;
}

// Latin words, numbers and the like as replies carry them.
inline const QStringList& asides() {
    static const QStringList list = {
        QStringLiteral(" WiFi "),        QStringLiteral(" OK "),      QStringLiteral("iPhone 15"),
        QStringLiteral(" App "),         QStringLiteral("PM2.5"),     QStringLiteral("5G"),
        QStringLiteral(" 18:30 "),       QStringLiteral("2026年3月"), QStringLiteral("128元"),
        QStringLiteral("3.5km"),         QStringLiteral("No.7"),      QStringLiteral(" Hello world "),
        QStringLiteral("QQ群 61803398"), QStringLiteral("+1"),        QStringLiteral(" www.example.cn "),
        QStringLiteral("B2栋1203"),      QStringLiteral("Starbucks"), QStringLiteral("99%"),
    };
    return list;
}

// Whether a reply is written in the commonest characters, or now and then in rarer ones (names, places,
// dishes) that the thread shares with no other.
enum class Characters { Common, Uncommon };

// A reply of thread `thread` at floor `floor`: from a word or two to a dozen lines, in sentences of its
// own thread's choice, with Latin, numbers, smiley codes and emoji here and there. An uncommon reply has
// every third Chinese character replaced by one drawn from the whole CJK block, so each thread brings
// characters no other brought.
inline QString threadReply(Characters characters, quint32 thread, int floor) {
    QRandomGenerator random(thread * 1000003u + quint32(floor));
    const QStringList& pool = sentences();
    const QStringList smileys{QStringLiteral("{:6_350:}"), QStringLiteral("{:12_696:}"), QStringLiteral("{:10_622:}"),
                              QStringLiteral("{:6_368:}")};
    const QStringList emoji{QStringLiteral("😂"), QStringLiteral("👍"), QStringLiteral("🙏"), QStringLiteral("😅"),
                            QStringLiteral("🎉")};
    const int length = int(random.bounded(10));
    const int count = length < 3 ? 1 : length < 8 ? 2 + int(random.bounded(3)) : 6 + int(random.bounded(8));
    QString text;
    for (int i = 0; i < count; ++i) {
        // A thread keeps to a third of the sentences, a different third for each thread.
        const qsizetype pick = (qsizetype(thread) * 11 + random.bounded(pool.size() / 3) * 3) % pool.size();
        QString sentence = pool.at(pick);
        if (length < 2)
            sentence = sentence.left(2 + int(random.bounded(5)));
        text += sentence;
        if (random.bounded(4) == 0)
            text += asides().at(int(random.bounded(asides().size())));
        if (random.bounded(3) == 0)
            text += smileys.at(int(random.bounded(smileys.size())));
        if (random.bounded(8) == 0)
            text += emoji.at(int(random.bounded(emoji.size())));
        if (count > 5 && random.bounded(3) == 0)
            text += QLatin1Char('\n');
    }
    if (characters == Characters::Uncommon) {
        int han = 0;
        for (QChar& c : text) {
            if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fa5 && ++han % 3 == 0)
                c = QChar(char16_t(0x4e00 + random.bounded(0x9fa5 - 0x4e00 + 1)));
        }
    }
    return text;
}

// A message as the server sends it: Base64 of the percent-encoded UTF-8 text.
inline QString serverMessage(const QString& text) {
    return QString::fromLatin1(platform::base64::encode(QUrl::toPercentEncoding(text)));
}

} // namespace samplepage
