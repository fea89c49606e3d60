#include "app/forum/ReaderWarmUp.h"

#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTextLayout>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "app/forum/ReaderRows.h"
#include "app/forum/TextWorkers.h"
#include "app/forum/ThreadDetailCell.h"
#include "app/forum/ThreadHeader.h"
#include "app/forum/ThreadListCell.h"
#include "core/records/Post.h"
#include "platform/services/Base64.h"
#include "platform/services/TextMeasurer.h"
#include "platform/views/Images.h"
#include "platform/views/Labels.h"
#include "platform/views/PreparedTextLabel.h"
#include "platform/views/StretchedImageView.h"

namespace readerwarmup {

namespace {

bool g_started = false;
bool g_stepsDone = false;

// General material only, in frequency order: no sentence of any thread. The Chinese characters are the
// 1,000 commonest of a general word-frequency dictionary (each character counted by the frequency of the
// words it occurs in), some 87% of running text.
const QString kCommon = QStringLiteral(
    "一是人了不在有大中国和为这上他个地年来我会以到时要出的生学说道民家子也成行下们于后就发自之对得主长可"
    "过天作分方用多你着部能市等业全里工公经本都而高政法面门动日进区事代那去心小同北定开产前其军还然起种所"
    "如现理机体表力好外与文当两实重新三么只山水关明从化平建又制南内西没此将员名手最东头者月间无安看见各城"
    "十相但已些正口通想度加第她合院物性战由位常点海意场武使次二向治因立数样身情入原问把路被并利石老教万知"
    "级量任江及应省资委务元美特期世湖回系比气汉总展电科金先声提品设或义王社很统处四首共马形己儿司太目基领"
    "队直计别女权话少流命至报米给打变果书清活几州华解议更称程今决张导术府才保交放管结师便走达族反再题色五"
    "京河接条规式县白它改风光运信受什组听布百济党指论强做取技黄神选记斯真却职号界件花类何眼兵传带空干农边"
    "据集联古广完质阳难增历史专官每住商即步认车台林必死游举线言皇土团收考求德叫近备研争非具李众连调感转笑"
    "革该持始英克士尔让拉思根格造较际亲单朝红型价校约器字段周亚深候则功属积快图火千准究往极育装许参半令吃"
    "观鱼精办像帝八复影告远群包整构料随划算象容示投势热值夫网望源息语股铁断派速怎需片爱律纪支早况病境证编"
    "越局推满且列觉服双未居除乐企引标确织初青志率项飞球节察龙响药站施均消客失轻存低甚般击曾防请离落显罗营"
    "足素视护副食创余照兴占巴虽洲村费易试星木黑左宝置跟央识维采六底宫房音环案批切斗富乡另倒若按查故突责严"
    "桥模仅胜杀围席态破承招杨负层须父供续状域似依银范修找九致密终血旅钱赛独细效玉冲获习医演毛尽脸弹楼艺航"
    "陆右协七攻镇检写苏宗章注阿抗弟坐验封紧劳户优财养适陈喜卫排射哥油刻留急降念云微伤例景拿绝阶座刘刚害印"
    "亿沙母酒助闻超审待压升送监策略限竟香配藏敌呢差仍兰温园树征善波哪词岛止预怕继皮执味份角草男普答益谁船"
    "惊核街夏宣掌田久著画辑奇尼剑吧谈背免孩礼材愿洋春架筑括晚乱乎讲尚良友临激刀夜室既敢邦挥昌板胡欧福港叶"
    "简苦担句岁荆贵娘守辖威宜衣帮块堂额错剧充欢够孙班呼阵销坚练脚退读测吴希宁换版异某顾曲楚典朱毒菜判救宋"
    "茶洪含顺啊鲜败货矿端兄归冷忙买险康评肉吗厂永哈沉散遗停笔假输牛洞松渐顶训录否述毕督控丰献姑忽爷互亮纳"
    "襄登咱钟伯臣雄季脑介鄂召饭暗扩祖齐短烈赶牌恩诉移诗础露届蒙静喝盘卖植授伊湾博痛减穿逐秘庭陵固禁票灵杂"
    "姓泽吸侧庆妈遇追甲馆补唐炮沿殿刺怪彩俄旧警索岸轮妇载靠附毫怀软骨探雷旁罪枪牙迎序慢盛雨墙恶谷顿危稳熟");
const QString kPunctuation = QStringLiteral("，。、！？：；“”‘’（）《》…—～·");
// English letters by frequency, then digits and ASCII punctuation.
const QString kLatin = QStringLiteral("etaoinshrdlcumwfgypbvkjxqzETAOINSHRDLCUMWFGYPBVKJXQZ");
const QString kDigits = QStringLiteral("0123456789.,!?;:'\"()-+/%@#&*");
// The most used emoji, so the colour emoji font loads too.
const QString kEmoji = QStringLiteral("😂❤️🤣👍😭🙏😘🥰😍😊");
// One line of each kind, laid out and painted so the fonts, their fallbacks and the shaper are loaded.
const QString kSample = kCommon.left(24) + kPunctuation.left(4) + QLatin1Char(' ') + kLatin.left(16) +
                        QLatin1Char(' ') + kDigits.left(10) + QLatin1Char(' ') + kEmoji.left(4);
constexpr int kCommonPerStep = 80;

// The reader's own pictures: the row and header backgrounds, the placeholders and the header's icons.
const char* const kPictures[] = {"table_detailcellbg_w.png", "table_bg_w.png",      "noavatar72.png",
                                 "icon_imgplacebg.png",      "line_lighgray_h.png", "icon_viewnum.png",
                                 "icon_replaynum.png"};

// Lays the sample out as a label does and paints it, so this thread loads the font, shapes with it and
// fills its glyph cache.
void paintSample(const QString& text, const QFont& font, int width) {
    QTextLayout layout;
    platform::TextMeasurer::setUpLabelLayout(layout, text, font);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    QImage canvas(width, std::max(1, int(y) + 1), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    layout.draw(&painter, QPointF(0, 0));
}

// A first page of one post and one reply, as the portal sends it: smiley codes, an attachment tag, a picture.
QJsonObject samplePage() {
    const auto post = [](int floor, const QString& text) {
        return QJsonObject{{"id", QString::number(floor)},
                           {"author", kCommon.mid(24, 4)},
                           {"authorid", "1"},
                           {"createdAt", "2026-12-01 09:30:12"},
                           {"message", QString::fromLatin1(platform::base64::encode(text.toUtf8()))},
                           {"img", "0"},
                           {"images", "0"},
                           {"number", QString::number(floor)}};
    };
    QJsonObject first = post(1, kSample + QStringLiteral("{:6_350:}\n[attach]1[/attach]"));
    first.insert("title", kCommon.left(24));
    first.insert("views", "1");
    first.insert("replies", "1");
    return QJsonObject{{"status", 1},
                       {"msg", ""},
                       {"page", QJsonObject{{"pagecount", 1}}},
                       {"activities", QJsonArray{first, post(2, kSample + QStringLiteral("{:12_696:}"))}}};
}

// Paints `widget` off screen, as the reader's first frame paints its kind.
void render(QWidget& widget) {
    QImage canvas(widget.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    widget.render(&canvas);
}

std::vector<std::function<void()>> steps() {
    std::vector<std::function<void()>> list;
    list.emplace_back([] { textworkers::warmUp(ThreadListCell::titleFont()); });
    const QFont rowFont = ReplyRows::textFont();
    for (const QString& text : QStringList{kLatin.left(26), kCommon.left(24) + kPunctuation.left(4), kEmoji})
        list.emplace_back([text, rowFont] { paintSample(text, rowFont, ThreadHeader::kTextWidth); });
    const QFont fonts[] = {ThreadHeader::titleFont(ThreadHeader::Layout::Forum), platform::systemFont(15),
                           platform::systemFont(13)};
    for (const QFont& font : fonts)
        list.emplace_back([font] { paintSample(kSample, font, ThreadHeader::kTextWidth); });
    const QString common = kPunctuation + kDigits + kLatin + kCommon;
    for (qsizetype from = 0; from < common.size(); from += kCommonPerStep) {
        list.emplace_back([chunk = common.mid(from, kCommonPerStep)] {
            platform::TextMeasurer::heightForText(chunk, ReplyRows::textFont(), ThreadDetailCell::kTextWidth);
        });
    }
    for (const char* picture : kPictures)
        list.emplace_back([name = QLatin1String(picture)] { platform::imageNamed(name); });
    // The first page's own first time: a reply decoded, a row's label and the header's and rows' backgrounds
    // painted. (Headers and cells themselves are not built here: they would ask for avatars.)
    list.emplace_back([] { ThreadPage::fromJson(samplePage()); });
    list.emplace_back([rowFont] {
        platform::PreparedTextLabel label;
        platform::styleLabel(&label, QStringLiteral("sample"), rowFont, Qt::darkGray, true);
        label.setText(kSample);
        label.resize(ThreadDetailCell::kTextWidth, label.heightForWidth(ThreadDetailCell::kTextWidth));
        render(label);
    });
    list.emplace_back([] {
        platform::StretchedImageView background(QStringLiteral("table_bg_w.png"), {10, 0, 3, 0});
        background.resize(ThreadHeader::kWidth, 240);
        render(background);
    });
    list.emplace_back([] {
        platform::StretchedImageView background(QStringLiteral("table_detailcellbg_w.png"), {10, 0, 11, 0});
        background.resize(ThreadHeader::kWidth, 120);
        render(background);
    });
    return list;
}

void runFrom(std::shared_ptr<std::vector<std::function<void()>>> list, size_t index) {
    if (index == list->size()) {
        g_stepsDone = true;
        return;
    }
    (*list)[index]();
    // The next step waits for the events that came meanwhile.
    QTimer::singleShot(0, [list, index] { runFrom(list, index + 1); });
}

} // namespace

QStringList material() {
    return {kCommon, kPunctuation, kLatin, kDigits, kEmoji, kSample};
}

void start() {
    if (g_started)
        return;
    g_started = true;
    runFrom(std::make_shared<std::vector<std::function<void()>>>(steps()), 0);
}

bool hasStarted() {
    return g_started;
}

bool isDone() {
    return g_stepsDone && textworkers::warmedWorkers() >= textworkers::pool()->maxThreadCount();
}

} // namespace readerwarmup
