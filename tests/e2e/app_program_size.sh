#!/usr/bin/env bash
# The 36 MB silent WAVE lives in zero-initialised storage: a program that carried it in its file would
# have an initialiser somewhere in the show record. Each program must stay far below that size.
set -euo pipefail
limit=$((16 * 1024 * 1024))
status=0
for program in "$@"; do
    size=$(stat -c %s "$program")
    echo "$(basename "$program"): $size bytes"
    if [ "$size" -ge "$limit" ]; then
        echo "FAIL: $(basename "$program") is $size bytes, at least $limit" >&2
        status=1
    fi
done
exit $status
