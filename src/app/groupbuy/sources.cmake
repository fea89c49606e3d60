target_sources(portal_screens PRIVATE
    groupbuy/TgDetailVC.h groupbuy/TgDetailVC.cpp
)
