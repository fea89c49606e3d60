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

// A line as replies have them: Chinese with its punctuation, Latin, digits and an emoji, so the
// fallback fonts load too. The first font loads its parts one step each: a fallback font takes a while.
const QString kLatin = QStringLiteral("Forum 2026 ok?");
const QString kChinese = QStringLiteral("本城论坛第12楼：周末去公园，人很多！");
const QString kEmoji = QStringLiteral("😀👍");
const QString kSample = kChinese + kLatin + QLatin1Char(' ') + kEmoji;

// The commonest characters of replies, measured once so the first page's rows find their advances kept.
const QString kCommon = QStringLiteral("的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自"
                                       "着去之过家学对可她里后小么心多天而能好都然没日"
                                       "于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知"
                                       "民样现分将外但身些与高意进把法此实回二理美点月"
                                       "明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第"
                                       "门相次东政海口使教西再平真听世气信北少关并内加"
                                       "化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难"
                                       "神数件安表原车白应路期叫死常提感金何更反合放做"
                                       "系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服"
                                       "毛林题建南度统色字请交爱让认算论百吃义科怎元社"
                                       "术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达"
                                       "办运武半候七必城父强步完革深区即求品士转量空甚"
                                       "众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片"
                                       "容研像找友孩站广改议形委早房音火际则首单据导影"
                                       "失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坏兴切局啊吧吗呀哦嗯谢"
                                       "顶赞楼主帖回复图片附件朋友价格便宜推荐");
const QString kPunctuation = QStringLiteral("，。！？、；：“”‘’（）《》…—～·0123456789.,!?;:'\"()-+/%@#&*");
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
                           {"author", QStringLiteral("本城网友")},
                           {"authorid", "1"},
                           {"createdAt", "2026-12-01 09:30:12"},
                           {"message", QString::fromLatin1(platform::base64::encode(text.toUtf8()))},
                           {"img", "0"},
                           {"images", "0"},
                           {"number", QString::number(floor)}};
    };
    QJsonObject first = post(1, kSample + QStringLiteral("{:6_350:}\n[attach]1[/attach]"));
    first.insert("title", kChinese);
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
    for (const QString& text : {kLatin, kChinese, kEmoji})
        list.emplace_back([text, rowFont] { paintSample(text, rowFont, ThreadHeader::kTextWidth); });
    const QFont fonts[] = {ThreadHeader::titleFont(ThreadHeader::Layout::Forum), platform::systemFont(15),
                           platform::systemFont(13)};
    for (const QFont& font : fonts)
        list.emplace_back([font] { paintSample(kSample, font, ThreadHeader::kTextWidth); });
    const QString common = kPunctuation + kCommon;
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
