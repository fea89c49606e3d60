target_sources(portal_screens PRIVATE
    groupbuy/TgDetailVC.h groupbuy/TgDetailVC.cpp
)
target_sources(portal_screens PRIVATE
    groupbuy/TgDetailCell.h groupbuy/TgDetailCell.cpp
    groupbuy/TgInfoVC.h groupbuy/TgInfoVC.cpp
    groupbuy/TgBuyVC.h groupbuy/TgBuyVC.cpp
    groupbuy/TgPayVC.h groupbuy/TgPayVC.cpp
    groupbuy/MoreBindTgVC.h groupbuy/MoreBindTgVC.cpp
)
target_sources(portal_screens PRIVATE
    groupbuy/DealRecords.h groupbuy/DealRecords.cpp
    groupbuy/TgListCell.h groupbuy/TgListCell.cpp
    groupbuy/TgVC.h groupbuy/TgVC.cpp
    groupbuy/PickerTable.h groupbuy/PickerTable.cpp
    groupbuy/TgSelectAreaVC.h groupbuy/TgSelectAreaVC.cpp
    groupbuy/TgSelectCatVC.h groupbuy/TgSelectCatVC.cpp
    groupbuy/TgSelectSubCatVC.h groupbuy/TgSelectSubCatVC.cpp
)
target_sources(portal_screens PRIVATE
    groupbuy/TgAnnotation.h groupbuy/TgAnnotation.cpp
    groupbuy/TgMapVC.h groupbuy/TgMapVC.cpp
)
target_sources(portal_screens PRIVATE
    groupbuy/TgMyCouponCell.h groupbuy/TgMyCouponCell.cpp
    groupbuy/TgMyCouponVC.h groupbuy/TgMyCouponVC.cpp
)
