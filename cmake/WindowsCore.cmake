# Cross-compiles the Windows core (src/platform/windows) and its tests with mingw-w64 and runs the tests under
# Wine, so the Windows code is built and exercised on every Linux build and CI run.
#
# KORVANE_WINDOWS_CORE_TESTS: AUTO (on when the cross compiler and wine64 are installed), ON or OFF.
include_guard(GLOBAL)

set(KORVANE_WINDOWS_CORE_TESTS AUTO CACHE STRING "Cross-build the Windows core and test it under Wine: AUTO, ON or OFF")
set_property(CACHE KORVANE_WINDOWS_CORE_TESTS PROPERTY STRINGS AUTO ON OFF)
set(KORVANE_WINDOWS_CORE_JOBS 2 CACHE STRING "Parallel jobs of the nested Windows core build")

find_program(KORVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
# Debian's wine64 package keeps its loader outside the PATH.
find_program(KORVANE_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine)

if(KORVANE_WINDOWS_CORE_TESTS STREQUAL "OFF")
    return()
endif()
if(NOT KORVANE_MINGW_CXX OR NOT KORVANE_WINE64)
    if(KORVANE_WINDOWS_CORE_TESTS STREQUAL "ON")
        message(FATAL_ERROR "Windows core tests need x86_64-w64-mingw32-g++-posix and wine64; run scripts/setup")
    endif()
    message(STATUS "Windows core tests skipped: mingw-w64 or wine64 not installed (scripts/setup installs them)")
    return()
endif()

include(ExternalProject)

get_filename_component(KORVANE_REPO_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(KORVANE_WINDOWS_CORE_DIR ${CMAKE_BINARY_DIR}/windows_core)
set(KORVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)

ExternalProject_Add(windows_core
    SOURCE_DIR ${KORVANE_REPO_ROOT}/tests/windows_core
    BINARY_DIR ${KORVANE_WINDOWS_CORE_DIR}
    PREFIX ${KORVANE_WINDOWS_CORE_DIR}/external
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${KORVANE_REPO_ROOT}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${KORVANE_WINDOWS_CORE_JOBS}
    # The nested build decides itself what is out of date; it is quick when nothing is.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS
        ${KORVANE_WINDOWS_CORE_DIR}/windows_core_tests.exe
        ${KORVANE_WINDOWS_CORE_DIR}/second_instance_probe.exe
    INSTALL_COMMAND "")

# One Wine prefix per build folder, made once by the first test run; each run starts and ends a Wine session.
get_filename_component(KORVANE_WINE_DIR ${KORVANE_WINE64} DIRECTORY)
find_program(KORVANE_WINESERVER wineserver HINTS ${KORVANE_WINE_DIR} REQUIRED)
add_test(NAME windows_core_wine_prefix
    COMMAND sh ${KORVANE_REPO_ROOT}/tests/windows_core/prepare_wine_prefix.sh ${KORVANE_WINE64} ${KORVANE_WINE_PREFIX})
add_test(NAME windows_core_wine_session_end
    COMMAND sh -c "WINEPREFIX='${KORVANE_WINE_PREFIX}' '${KORVANE_WINESERVER}' -k || true")
set_tests_properties(windows_core_wine_prefix PROPERTIES FIXTURES_SETUP windows_core_wine TIMEOUT 300)
set_tests_properties(windows_core_wine_session_end PROPERTIES FIXTURES_CLEANUP windows_core_wine TIMEOUT 60)

file(GLOB KORVANE_WINDOWS_CORE_TEST_SOURCES CONFIGURE_DEPENDS ${KORVANE_REPO_ROOT}/tests/windows_core/test_*.cpp)
foreach(test_source IN LISTS KORVANE_WINDOWS_CORE_TEST_SOURCES)
    get_filename_component(test_group ${test_source} NAME_WE)
    string(REGEX REPLACE "^test_" "" test_group ${test_group})
    add_test(NAME windows_core_${test_group}
        COMMAND ${KORVANE_WINE64} ${KORVANE_WINDOWS_CORE_DIR}/windows_core_tests.exe ${test_group}
        WORKING_DIRECTORY ${KORVANE_WINDOWS_CORE_DIR})
    set_tests_properties(windows_core_${test_group} PROPERTIES
        ENVIRONMENT "WINEPREFIX=${KORVANE_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
        FIXTURES_REQUIRED windows_core_wine
        LABELS windows_core
        TIMEOUT 120)
endforeach()
