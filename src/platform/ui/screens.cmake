target_sources(platform_screens PRIVATE ProgressHud.h NotificationBanner.h Placeholder.cpp)
