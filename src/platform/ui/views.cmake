target_sources(platform_views PRIVATE
    TableView.h TableView.cpp TableViewLayout.cpp TableViewScrolling.cpp TableViewTouch.cpp
    DragScroller.h DragScroller.cpp
    ViewClient.h ViewClient.cpp
    TableViewCell.h TableViewCell.cpp
    PullToRefresh.h PullToRefresh.cpp
    ImageView.h ImageView.cpp
    MapView.h MapView.cpp
    Images.h Images.cpp
    Labels.h Labels.cpp
    ../net/ImageLoader.h ../net/ImageLoader.cpp
)
# Images.cpp renders the SVG pictures.
target_link_libraries(platform_views PUBLIC Qt6::Svg)
target_sources(platform_views PRIVATE BubbleTable.h BubbleTable.cpp)
target_sources(platform_views PRIVATE StretchedImageView.h StretchedImageView.cpp)
target_sources(platform_views PRIVATE ElidedLabel.h ElidedLabel.cpp)
