target_sources(portal_screens PRIVATE user/MyVC.h user/MyVC.cpp)
