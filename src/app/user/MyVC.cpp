#include "app/user/MyVC.h"

#include <QLabel>

#include "common/sysconfig.h"

MyVC::MyVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MyVC"));
    setTitle(QStringLiteral("我的"));
    tabBarItem() = {QStringLiteral("tabbar_my_g"), title()};
}

MyVC* MyVC::memberPage(const QString& uid, const QString& name) {
    auto* page = new MyVC;
    page->setUid(uid);
    page->setTargetusername(name);
    page->setTitle(QStringLiteral("查看%1的信息").arg(name));
    return page;
}

void MyVC::viewDidLoad() {
    m_titleLabel = new QLabel;
    m_titleLabel->setObjectName(QStringLiteral("myTitleView"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(palette);
    QFont font = m_titleLabel->font();
    font.setPixelSize(17);
    font.setBold(true);
    m_titleLabel->setFont(font);
    navigationItem().setTitleView(m_titleLabel);
    navigationItem().setRightItem(new platform::BarButtonItem(QStringLiteral("登录"), [this] { showLogin(); }));
    refreshTitle();
}

void MyVC::viewWillAppear(bool animated) {
    Screen::viewWillAppear(animated);
    refreshTitle();
}

QString MyVC::titleViewText() const {
    return m_titleLabel ? m_titleLabel->text() : QString();
}

void MyVC::refreshTitle() {
    if (!m_titleLabel)
        return;
    const QString name = sysconfig::getUserName().toString();
    m_titleLabel->setText(name.isEmpty() ? title() : QStringLiteral("%1(%2)").arg(title(), name));
    m_titleLabel->adjustSize();
}

void MyVC::showLogin() {
    if (m_container)
        return;
    auto* container = new BaseAccontContainer;
    container->setDelegate(this);
    m_container = container;
    presentModal(container, true);
}

void MyVC::showDidContainer() {
    dismissModal(true);
    refreshTitle();
}

void MyVC::showCancelContainer() {
    dismissModal(true);
}
