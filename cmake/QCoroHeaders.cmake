# korvane_qcoro: QCoro's header-only parts (QCoro::Task, awaiting a signal) without its compiled libraries, which
# not every Qt the client is built against comes with. Code awaits signals, never QCoro's timer, network, process
# or socket wrappers.
find_path(KORVANE_QCORO_INCLUDE_DIR qcoro/qcorotask.h PATH_SUFFIXES qcoro6)
if(NOT KORVANE_QCORO_INCLUDE_DIR AND CMAKE_CROSSCOMPILING)
    # A cross build searches only the target's root; the headers are the build machine's.
    find_path(KORVANE_QCORO_INCLUDE_DIR qcoro/qcorotask.h PATHS /usr/include PATH_SUFFIXES qcoro6
              NO_CMAKE_FIND_ROOT_PATH)
endif()
if(NOT KORVANE_QCORO_INCLUDE_DIR)
    message(FATAL_ERROR "QCoro's headers were not found (Debian: qcoro-qt6-dev)")
endif()
add_library(korvane_qcoro INTERFACE)
target_include_directories(korvane_qcoro SYSTEM INTERFACE ${KORVANE_QCORO_INCLUDE_DIR}
                           ${KORVANE_QCORO_INCLUDE_DIR}/qcoro ${KORVANE_QCORO_INCLUDE_DIR}/QCoro)
target_link_libraries(korvane_qcoro INTERFACE Qt6::Core)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND CMAKE_CXX_FLAGS " -fcoroutines")
endif()
