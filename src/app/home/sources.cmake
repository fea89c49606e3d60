target_sources(portal_screens PRIVATE home/ViewController.h home/ViewController.cpp)
