#include "app/account/RegistInterface.h"

RegistInterface::RegistInterface(QWidget* parent)
    : Screen(parent) {}
