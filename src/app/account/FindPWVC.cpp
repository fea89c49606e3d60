#include "app/account/FindPWVC.h"

#include "app/account/PasswordRecovery.h"

// (being built: the layout and the two steps follow)
FindPWVC::FindPWVC(QWidget* parent)
    : Screen(parent) {}

FindPWVC::~FindPWVC() = default;

void FindPWVC::setRecovery(std::shared_ptr<PasswordRecovery> recovery) {
    m_recovery = std::move(recovery);
}

void FindPWVC::setDefaultRecovery(std::shared_ptr<PasswordRecovery>) {}

void FindPWVC::viewDidLoad() {}
void FindPWVC::getCode() {}
void FindPWVC::postPW() {}
void FindPWVC::buttonClose() {}
void FindPWVC::alert(const QString&) {}
void FindPWVC::mousePressEvent(QMouseEvent*) {}
void FindPWVC::initInterface() {}
void FindPWVC::handleCodeResult(const QVariantMap&) {}
void FindPWVC::handleResetResult(const QVariantMap&) {}
bool FindPWVC::textFieldShouldReturn(platform::TextField*) {
    return true;
}
void FindPWVC::textFieldDidBeginEditing(platform::TextField*) {}
void FindPWVC::textFieldDidEndEditing(platform::TextField*) {}
void FindPWVC::resignFields() {}
void FindPWVC::moveViewTo(int) {}
