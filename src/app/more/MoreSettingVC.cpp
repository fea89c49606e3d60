/*
 * A white screen with one button that empties the shared image loader's memory and disk caches and
 * then shows a success message. viewDidLoad builds the button and a divider, and the button's
 * click runs clearCache.
 */
#include "app/more/MoreSettingVC.h"

#include "app/account/AccountViews.h"
#include "platform/net/ImageLoader.h"
#include "platform/screens/ProgressHud.h"
#include "platform/views/StretchedImageView.h"

MoreSettingVC::MoreSettingVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MoreSettingVC"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

MoreSettingVC::~MoreSettingVC() = default;

void MoreSettingVC::viewDidLoad() {
    auto* button = new accountviews::ImageButton(QStringLiteral("清除图片缓存"), this);
    button->setObjectName(QStringLiteral("clearCacheButton"));
    button->setGeometry(22, 20, 276, 37);
    // The background stretches only between 10-pixel left and right insets, so its ends keep their
    // width across the 276-pixel button.
    button->setBackgroundImage(QStringLiteral("btn_bg_o.png"), platform::EdgeInsets{0, 10, 0, 10});
    connect(button, &QPushButton::clicked, this, [this] { clearCache(); });

    // A one-pixel divider 16 pixels under the button: the button ends at 20 + 37 = 57, and the
    // line sits at 73.
    auto* line = new platform::StretchedImageView(QStringLiteral("line_lighgray_h.png"), {}, this);
    line->setObjectName(QStringLiteral("line"));
    line->setGeometry(10, 73, 300, 1);
}

void MoreSettingVC::clearCache() {
    // Image views and web pages share the one loader: its memory cache, then its disk cache.
    platform::ImageLoader& loader = platform::ImageLoader::shared();
    loader.clearMemory();
    loader.clearDisk();
    platform::ProgressHud::showSuccess(QStringLiteral("已经清除图片缓存"));
}
