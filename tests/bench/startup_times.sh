#!/usr/bin/env bash
# Prints the start-up time of each build, from process start to the first frame, split into window, program
# builds, textures and render targets, show setup and the first frame; three runs per build, on the display
# tests/with-display provides (Xvfb + llvmpipe unless $DISPLAY answers), with the chunk files and images of
# the build folder.
#
# usage: tests/bench/startup_times.sh [build folder]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target gpu_startup_timer chunks content >/dev/null
cd "$build/dist"
export SDL_VIDEODRIVER=x11
for quality in high medium low; do
    for run in 1 2 3; do
        "$root/tests/with-display" "$build/bench/gpu_startup_timer" "$quality"
    done
done
