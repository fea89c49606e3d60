target_sources(platform_screens PRIVATE
    Window.h Window.cpp
    Screen.h Screen.cpp
    NavigationBar.h NavigationBar.cpp
    NavigationController.h NavigationController.cpp
    ProgressHud.h ProgressHud.cpp
    NotificationBanner.h NotificationBanner.cpp
    AlertView.h AlertView.cpp
    ActionSheet.h ActionSheet.cpp
)
