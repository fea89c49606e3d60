target_sources(portal_screens PRIVATE
    forum/TopVC.h forum/TopVC.cpp
    forum/ForumVC.h forum/ForumVC.cpp
    forum/ThreadListVC.h forum/ThreadListVC.cpp
    forum/ThreadListItem.h forum/ThreadListItem.cpp
    forum/ThreadListCell.h forum/ThreadListCell.cpp
    forum/ThreadCell.h forum/ThreadCell.cpp
    forum/ThreadReader.h forum/ThreadReader.cpp forum/ThreadReaderMenus.cpp
    forum/ThreadHeader.h forum/ThreadHeader.cpp
    forum/ThreadDetailVC.h forum/ThreadDetailVC.cpp
    forum/ReaderRows.h forum/ReaderRows.cpp
    forum/ReplyText.h forum/ReplyText.cpp
    forum/ThreadDetailCell.h forum/ThreadDetailCell.cpp
)
# The reader's reply bar, the composer and the photo upload they share.
target_sources(portal_screens PRIVATE
    forum/ReplyBar.h forum/ReplyBar.cpp
    forum/PhotoUpload.h forum/PhotoUpload.cpp
    forum/ThreadPostVC.h forum/ThreadPostVC.cpp
)
