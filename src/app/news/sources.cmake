target_sources(portal_screens PRIVATE
    news/NewsDetailVC.h news/NewsDetailVC.cpp
    news/NewsVC.h news/NewsVC.cpp
    news/NewsCell.h news/NewsCell.cpp
)
