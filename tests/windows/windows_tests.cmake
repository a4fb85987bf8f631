# The Windows build's tests, run under Wine: the core's suite and the end-to-end driver
# that works Quorvel.exe through its real controls.

# GoogleTest from Debian's source package, built with the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The native build's test folder: its quorvel-cli writes the outputs the Windows programs
# must match.
set(QUORVEL_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build/test" CACHE PATH "native build whose outputs the Windows run matches")

# Kept out: the command-line tests start quorvel-cli as a child process through a POSIX
# shell and read its wait status.
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS
  support/*.cpp platform/*_test.cpp convert/*_test.cpp channellist/*_test.cpp
  revision/*_test.cpp dispatch/*_test.cpp app/*_test.cpp zapit/*_test.cpp
  model/*_test.cpp enigma2/*_test.cpp receivers/*_test.cpp archives/*_test.cpp
  vdr/*_test.cpp dvbv5/*_test.cpp m3u/*_test.cpp)
list(FILTER WINDOWS_TEST_SOURCES EXCLUDE REGEX "(cli_test|cli_runner)\\.cpp$")
add_executable(quorvel_tests ${WINDOWS_TEST_SOURCES})
target_include_directories(quorvel_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The tests read written documents back with the same static libxml2 the programs use, and
# make their settings packs with the same static libarchive.
target_link_libraries(quorvel_tests PRIVATE quorvel_core quorvel_libxml2 quorvel_libarchive gtest gmock gtest_main)
target_compile_definitions(quorvel_tests PRIVATE QUORVEL_SAMPLES_DIR="Z:${CMAKE_SOURCE_DIR}/samples")

# Tests that need what Windows does not have, each with its reason:
set(POSIX_ONLY_TESTS
  # a symbolic link, which Windows creates only with a privilege users lack
  OutputFile.ThroughALinkReplacesTheLinkedFileAndKeepsItsPermissions
  DurableOutput.ALinkAsOutputKeepsTheLinkAndItsFileAsTheyWereOnFailure
)
list(JOIN POSIX_ONLY_TESTS ":" posix_only)

add_test(NAME windows_suite
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:quorvel_tests> --gtest_filter=-${posix_only})
set_tests_properties(windows_suite PROPERTIES TIMEOUT 600)

add_executable(quorvel_e2e WIN32 windows/end_to_end.cpp)
target_link_libraries(quorvel_e2e PRIVATE quorvel_core comdlg32 gdi32 user32)
set_target_properties(quorvel_e2e PROPERTIES LINK_FLAGS "-mconsole")
add_dependencies(quorvel_e2e quorvel_win32)
add_test(NAME windows_end_to_end
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-end-to-end ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:quorvel_e2e> $<TARGET_FILE:quorvel_win32> ${QUORVEL_NATIVE_BUILD}/quorvel-cli)
set_tests_properties(windows_end_to_end PROPERTIES TIMEOUT 600)

# Files and a folder dropped onto Quorvel.exe's dialogs from the X side, which Wine hands
# to the program as WM_DROPFILES; the script builds the drag source with the host's cc.
add_executable(quorvel_drop_check windows/drop_check.cpp)
target_link_libraries(quorvel_drop_check PRIVATE quorvel_core user32)
add_dependencies(quorvel_drop_check quorvel_win32)
add_test(NAME windows_drop
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-drop-test ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:quorvel_drop_check> $<TARGET_FILE:quorvel_win32>)
set_tests_properties(windows_drop PROPERTIES TIMEOUT 300)

# quorvel-cli.exe api4 against the native quorvel-cli: the same files, byte for byte.
add_test(NAME windows_api4_cli
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-api4-test ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:quorvel-cli> ${QUORVEL_NATIVE_BUILD}/quorvel-cli)
set_tests_properties(windows_api4_cli PROPERTIES TIMEOUT 300)

# The manifest of both programs as Windows reads it, and the main dialog and dialog 800 at
# 100 % and at 150 %: the 96 dpi run shares the suite's prefix, the 144 dpi one has a prefix of its own.
add_executable(quorvel_manifest_check windows/manifest_check.cpp)
target_link_libraries(quorvel_manifest_check PRIVATE quorvel_core gdi32 user32)
add_dependencies(quorvel_manifest_check quorvel_win32 quorvel-cli)
foreach(dpi 96 144)
  set(prefix_home ${CMAKE_BINARY_DIR})
  if(NOT dpi EQUAL 96)
    set(prefix_home ${CMAKE_BINARY_DIR}/dpi-${dpi})
    file(MAKE_DIRECTORY ${prefix_home})
  endif()
  add_test(NAME windows_manifest_${dpi}dpi
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-run ${prefix_home} $<TARGET_FILE:quorvel_manifest_check>
            ${dpi} Z:$<TARGET_FILE:quorvel_win32> Z:$<TARGET_FILE:quorvel-cli>)
  set_tests_properties(windows_manifest_${dpi}dpi PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endforeach()

# quorvel-cli.exe stopped by the console's Ctrl+C and Ctrl+Break while it writes, and at
# moments spread over a whole conversion: the old target or the whole new one, nothing else.
add_executable(quorvel_interrupt_check windows/interrupt_check.cpp)
add_dependencies(quorvel_interrupt_check quorvel-cli)
add_test(NAME windows_interrupt
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR} $<TARGET_FILE:quorvel_interrupt_check>
          Z:$<TARGET_FILE:quorvel-cli> Z:${CMAKE_BINARY_DIR}/interrupt)
# Alone: under Wine a process that ends itself from its console control thread is now and
# then never reported as ended, and a loaded machine makes that likelier.
set_tests_properties(windows_interrupt PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
