target_sources(portal_screens PRIVATE
    home/ViewController.h home/ViewController.cpp
    home/HomePPTVC.h home/HomePPTVC.cpp
    home/HomeInfoVC.h home/HomeInfoVC.cpp
    home/HomeViews.h home/HomeViews.cpp
    home/CategoryListCell.h home/CategoryListCell.cpp
    home/CategoryListVC.h home/CategoryListVC.cpp
)
