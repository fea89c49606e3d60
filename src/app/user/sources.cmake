target_sources(portal_screens PRIVATE
    user/MyVC.h user/MyVC.cpp
    user/MyFriendListCell.h user/MyFriendListCell.cpp
    user/MyMsgDetailVC.h user/MyMsgDetailVC.cpp
    user/MyMsgListCell.h user/MyMsgListCell.cpp
    user/GrowingInput.h user/GrowingInput.cpp
    user/StoredMember.h user/StoredMember.cpp
)
