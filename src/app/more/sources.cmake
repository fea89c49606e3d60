target_sources(portal_screens PRIVATE more/MoreVC.h more/MoreVC.cpp)
