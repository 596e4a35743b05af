#!/bin/sh
# Type-checks the Windows-only sources (src/host/windows, src/platform/windows), which only MSVC builds in full,
# with clang for the Windows target against the Qt headers and the mingw-w64 system headers, so that a
# Windows-only compile error cannot land unseen. Nothing is linked or run.
# Usage: syntax_check.sh <clang++> <repository root> <generated headers folder> <Qt include folder> <QCoro include folder>
set -eu
clang="$1" root="$2" generated="$3" qt="$4" qcoro="$5"
mingw_cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ | head -n 1)

check() {
    "$clang" --target=x86_64-w64-mingw32 -std=c++20 -fsyntax-only -Werror -Wall -DUNICODE -D_UNICODE \
        -isystem "$mingw_cxx" -isystem "$mingw_cxx/x86_64-w64-mingw32" \
        -I"$root/src" -I"$root/src/host" -I"$root/tools" -I"$generated" \
        -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets" -isystem "$qt/QtNetwork" -isystem "$qt/QtSvg" \
        -isystem "$qcoro" -isystem "$qcoro/qcoro" -isystem "$qcoro/QCoro" "$1"
}

failed=0
for source in "$root"/src/host/windows/*.cpp "$root"/src/platform/windows/*.cpp; do
    if check "$source"; then
        echo "ok   ${source#"$root"/}"
    else
        echo "FAIL ${source#"$root"/}"
        failed=1
    fi
done
exit $failed
