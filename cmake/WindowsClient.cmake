# Checks of the Windows client that scripts/windows builds into <build>-windows: the executable read as a PE file,
# then started under Wine (and, once packed, installed, started from its shortcut and uninstalled).
# They skip, with one line, when that build is absent (no Qt for Windows on this machine).
include_guard(GLOBAL)

find_program(KORVANE_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine)
if(NOT KORVANE_WINE64)
    message(STATUS "Windows client checks skipped: wine64 not installed (scripts/setup installs it)")
    return()
endif()
get_filename_component(KORVANE_REPO_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(KORVANE_WINDOWS_OUT ${CMAKE_BINARY_DIR}-windows CACHE PATH "Where scripts/windows puts the Windows build")
set(KORVANE_WINDOWS_EXE ${KORVANE_WINDOWS_OUT}/deploy/KorvaneVPN.exe)
set(KORVANE_CLIENT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix-client)
string(REGEX MATCH ":([0-9]+)/" _port_match "${KORVANE_API_BASE_URL}")
set(KORVANE_DEMO_PORT ${CMAKE_MATCH_1})

# The one line a check prints when there is nothing to check, with CTest's "skipped" code.
set(KORVANE_NEEDS_WINDOWS_BUILD
    "[ -f '${KORVANE_WINDOWS_EXE}' ] || { echo 'skipped: no Windows build (scripts/windows found no Qt for Windows)'; exit 77; }")

add_test(NAME windows_client_pe
    COMMAND sh -c "${KORVANE_NEEDS_WINDOWS_BUILD}; sh '${KORVANE_REPO_ROOT}/tests/windows_client/check_pe.sh' \
'${KORVANE_WINDOWS_EXE}' '${PROJECT_VERSION}'")

add_test(NAME windows_client_wine_prefix
    COMMAND sh -c "${KORVANE_NEEDS_WINDOWS_BUILD}; sh '${KORVANE_REPO_ROOT}/tests/windows_core/prepare_wine_prefix.sh' \
'${KORVANE_WINE64}' '${KORVANE_CLIENT_WINE_PREFIX}'")
add_test(NAME windows_client_start
    COMMAND sh -c "${KORVANE_NEEDS_WINDOWS_BUILD}; sh '${KORVANE_REPO_ROOT}/tests/windows_client/start_under_wine.sh' \
'${KORVANE_WINE64}' '${KORVANE_CLIENT_WINE_PREFIX}' '${KORVANE_WINDOWS_EXE}' '$<TARGET_FILE:korvane-demo-service>' \
${KORVANE_DEMO_PORT}")
set_tests_properties(windows_client_wine_prefix PROPERTIES FIXTURES_SETUP windows_client_wine TIMEOUT 300
                     SKIP_RETURN_CODE 77)
set_tests_properties(windows_client_pe PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS windows_client)
# The demo service listens on the port the client is built for, so these checks take turns with anything else
# that uses it.
set_tests_properties(windows_client_start PROPERTIES FIXTURES_REQUIRED windows_client_wine SKIP_RETURN_CODE 77
                     TIMEOUT 300 RESOURCE_LOCK korvane_demo_port LABELS windows_client)

# On a screen: the window's title, and the one notification-area icon. A prefix of its own, which draws on a display.
add_test(NAME windows_client_desktop
    COMMAND sh -c "${KORVANE_NEEDS_WINDOWS_BUILD}; sh '${KORVANE_REPO_ROOT}/tests/windows_client/desktop_under_wine.sh' \
'${KORVANE_WINE64}' '${CMAKE_BINARY_DIR}/wineprefix-desktop' '${KORVANE_WINDOWS_EXE}' \
'$<TARGET_FILE:korvane-demo-service>' ${KORVANE_DEMO_PORT}")
set_tests_properties(windows_client_desktop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     RESOURCE_LOCK korvane_demo_port LABELS windows_client)

add_test(NAME windows_client_install
    COMMAND sh -c "${KORVANE_NEEDS_WINDOWS_BUILD}; sh '${KORVANE_REPO_ROOT}/tests/windows_client/install_under_wine.sh' \
'${KORVANE_WINE64}' '${KORVANE_CLIENT_WINE_PREFIX}' '${KORVANE_WINDOWS_OUT}/installer' \
'$<TARGET_FILE:korvane-demo-service>' ${KORVANE_DEMO_PORT} '${PROJECT_VERSION}'")
# After the start check: both use the one Wine session of the prefix.
set_tests_properties(windows_client_install PROPERTIES FIXTURES_REQUIRED windows_client_wine SKIP_RETURN_CODE 77
                     TIMEOUT 300 RESOURCE_LOCK korvane_demo_port DEPENDS windows_client_start LABELS windows_client)
