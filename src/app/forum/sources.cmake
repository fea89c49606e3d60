target_sources(portal_screens PRIVATE
    forum/TopVC.h forum/TopVC.cpp
    forum/ForumVC.h forum/ForumVC.cpp
)
