target_sources(platform_views PRIVATE
    TableView.h TableView.cpp
    TableViewCell.h TableViewCell.cpp
    PullToRefresh.h PullToRefresh.cpp
    ImageView.h ImageView.cpp
    ../net/ImageLoader.h ../net/ImageLoader.cpp
)
