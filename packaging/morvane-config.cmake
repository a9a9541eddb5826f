# find_package(morvane): the display driver library, as the imported target morvane::morvane.
include("${CMAKE_CURRENT_LIST_DIR}/morvane-targets.cmake")
