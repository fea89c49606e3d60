target_sources(portal_screens PRIVATE
    account/BaseAccontContainer.h account/BaseAccontContainer.cpp
    account/LoginInterface.h account/LoginInterface.cpp
    account/RegistInterface.h account/RegistInterface.cpp
    account/FindPWVC.h account/FindPWVC.cpp
    account/PasswordRecovery.h account/PasswordRecovery.cpp
    account/RegXYVC.h account/RegXYVC.cpp
    account/AccountViews.h account/AccountViews.cpp
)
