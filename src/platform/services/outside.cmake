# Stand-ins for the outside services (analytics, map, push backend, payment client). Included from
# src/platform.
add_library(platform_outside STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/services/OutsideCalls.h ${CMAKE_CURRENT_SOURCE_DIR}/services/OutsideCalls.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/services/AnalyticsClient.h ${CMAKE_CURRENT_SOURCE_DIR}/services/AnalyticsClient.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/services/MapManager.h ${CMAKE_CURRENT_SOURCE_DIR}/services/MapManager.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/services/PushClient.h ${CMAKE_CURRENT_SOURCE_DIR}/services/PushClient.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/services/PaymentClient.h ${CMAKE_CURRENT_SOURCE_DIR}/services/PaymentClient.cpp
)
# The push stand-in shows received pushes as banners, hence the screens library.
target_link_libraries(platform_outside PUBLIC platform_services platform_screens)
target_link_libraries(platform INTERFACE platform_outside)
