# The same sources as 64-bit Windows programs, for machines that run 64-bit Wine only
# (where 32-bit Linux programs, and so 32-bit Wine, cannot run).
set(QUORVEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
