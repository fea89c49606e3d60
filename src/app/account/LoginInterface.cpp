#include "app/account/LoginInterface.h"

LoginInterface::LoginInterface(QWidget* parent)
    : Screen(parent) {}
