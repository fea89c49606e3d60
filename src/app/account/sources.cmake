target_sources(portal_screens PRIVATE
    account/BaseAccontContainer.h account/BaseAccontContainer.cpp
    account/LoginInterface.h account/LoginInterface.cpp
    account/RegistInterface.h account/RegistInterface.cpp
)
