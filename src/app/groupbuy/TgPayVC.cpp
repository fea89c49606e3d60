#include "app/groupbuy/TgPayVC.h"

#include <QLabel>

#include "app/groupbuy/TgDetailCell.h"

TgPayVC::TgPayVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgPayVC"));
    tg::setScreenBackground(this);
}

void TgPayVC::viewDidLoad() {
    auto* container = new QWidget(this);
    container->setObjectName(QStringLiteral("payForm"));
    container->setGeometry(0, 0, 320, 200);
    auto* background =
        new tg::StretchedImage(QStringLiteral("table_bg_w.png"), platform::EdgeInsets{10, 0, 3, 0}, container);
    background->setGeometry(container->rect());
    background->setFallbackColor(Qt::white);

    QLabel* title = tg::makeLabel(container, QStringLiteral("protitle"), 12);
    title->setGeometry(20, 20, 280, 40);
    title->setWordWrap(true);
    title->setText(m_protitle);

    const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QLabel* order = tg::makeLabel(container, QStringLiteral("orderId"), 14, grey);
    order->setGeometry(20, 70, 280, 24);
    order->setText(QStringLiteral("订单号: ") + m_checkId);

    QLabel* summary = tg::makeLabel(container, QStringLiteral("proinfo"), 14, grey);
    summary->setGeometry(20, 100, 280, 24);
    summary->setText(QStringLiteral("单价:%1 X 数量:%2 = 总价:%3元").arg(m_price, m_num, m_allprice));

    QLabel* pending = tg::makeLabel(container, QStringLiteral("paymentPending"), 14, grey);
    pending->setGeometry(20, 140, 280, 40);
    pending->setWordWrap(true);
    pending->setText(QStringLiteral("订单已提交,付款功能即将开放。"));
}
