#!/usr/bin/env bash
# Plays the whole show with the given program (from build/dist) and checks that it ends by itself just after
# 205 s of show time, with exit code 0.
set -u
program=$1
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
start=$(date +%s%N)
timeout 390 "$program"
status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "render_full_show: exit code $status after $elapsed_ms ms"
if [ "$status" -eq 124 ]; then
    echo "render_full_show: the show did not end by itself" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "render_full_show: exit code $status, not 0" >&2
    exit 1
fi
# Start-up (program builds, textures, the bake is later) comes on top of the 205 s of show time.
if [ "$elapsed_ms" -lt 205000 ]; then
    echo "render_full_show: ended after $elapsed_ms ms, before the show's 205 s" >&2
    exit 1
fi
if [ "$elapsed_ms" -gt 300000 ]; then
    echo "render_full_show: ended only after $elapsed_ms ms, not just after 205 s" >&2
    exit 1
fi
