#!/usr/bin/env bash
# Each Windows program imports only DLLs that every Windows system has: linked -static, it must not need
# libwinpthread-1.dll, libstdc++-6.dll, libgcc_s_seh-1.dll or anything else shipped beside it.
#   win_imports.sh PROGRAM...
set -euo pipefail
allowed=" kernel32.dll user32.dll gdi32.dll opengl32.dll winmm.dll msvcrt.dll "
status=0
for program in "$@"; do
    [ -f "$program" ] || { echo "FAIL: $program is missing (scripts/build-windows makes it)" >&2; status=1; continue; }
    dlls=$(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ {print tolower($3)}')
    [ -n "$dlls" ] || { echo "FAIL: $(basename "$program") imports nothing: not a program objdump can read" >&2; status=1; }
    for dll in $dlls; do
        if [[ "$allowed" != *" $dll "* ]]; then
            echo "FAIL: $(basename "$program") imports $dll" >&2
            status=1
        fi
    done
    echo "$(basename "$program"): $(echo $dlls)"
done
exit $status
