target_sources(platform_views PRIVATE PullToRefresh.h PlaceholderViews.cpp)
