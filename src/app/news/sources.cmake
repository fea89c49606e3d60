target_sources(portal_screens PRIVATE
    news/NewsVC.h news/NewsVC.cpp
    news/NewsCell.h news/NewsCell.cpp
)
