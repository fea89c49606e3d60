target_sources(portal_screens PRIVATE
    user/MyVC.h user/MyVC.cpp
    user/MyFriendListCell.h user/MyFriendListCell.cpp
    user/MyMsgListVC.h user/MyMsgListVC.cpp
    user/MyMsgListCell.h user/MyMsgListCell.cpp
    user/MyMsgDetailVC.h user/MyMsgDetailVC.cpp
    user/StoredMember.h user/StoredMember.cpp
)
