target_sources(portal_screens PRIVATE
    more/MoreVC.h more/MoreVC.cpp
    more/MoreListCell.h more/MoreListCell.cpp
    more/MoreSettingVC.h more/MoreSettingVC.cpp
    more/MoreShowInfoVC.h more/MoreShowInfoVC.cpp
    more/MoreEditUserVC.h more/MoreEditUserVC.cpp
)
