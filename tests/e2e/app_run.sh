#!/usr/bin/env bash
# Runs the real show program on a private Xvfb and checks one way it starts and ends.
#   app_run.sh SCENARIO PROGRAM SEND_CLOSE SHIM
# PROGRAM runs from its own folder (it reads its files relative to the working directory).
# Scenarios:
#   draw-escape       it draws something other than black, and Escape ends it with exit code 0
#   close             a window-manager close (WM_DELETE_WINDOW) ends it with exit code 0
#   sigterm           SIGTERM ends it with exit code 0
#   no-32-bit-depth   a driver without 32-bit depth buffers: it settles for 24 bits, draws, ends on Escape
#   full-show         left alone, it ends by itself after 205 s with exit code 0, and its memory, sampled every
#                     second, stays flat after start-up: at most 1 MB of growth outside the frames in which
#                     the driver compiles a program on its first use
#   small-display     on a 1280x720 screen: box "window_init()!", exit code 0 once dismissed
#   16-bit-display    on a 1920x1080 screen of 16 bits a pixel: the same
#   no-audio          no audio device opens: box "mzk???", exit code 0 once dismissed
#   missing-gl-entry  the driver lacks glTexImage2DMultisample: box "intro_init()!", exit code 0
#   no-display        no X server at all: "window_init()!" on stderr, exit code 0
set -euo pipefail

scenario=$1
program=$(realpath "$2")
send_close=$(realpath "$3")
shim=$(realpath "$4")

tmp=$(mktemp -d)
xvfb_pid=
show_pid=

cleanup() {
    if [ -n "$show_pid" ] && kill -0 "$show_pid" 2>/dev/null; then kill -KILL "$show_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($scenario): $*" >&2
    if [ -s "$tmp/show.log" ]; then
        echo "--- program output:" >&2
        tail -n 40 "$tmp/show.log" >&2
    fi
    exit 1
}

# A private Xvfb on the first free display number, so tests can run side by side.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$tmp/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
        sleep 0.05
    done
    [ -s "$tmp/display" ] || fail "Xvfb gave no display number"
    export DISPLAY=":$(head -n 1 "$tmp/display")"
}

# Starts the program in the background; extra environment as env's arguments (-u NAME, NAME=value).
# NOTE: SDL would quietly fall back to another video driver; x11 makes a missing display fail loudly.
start_show() {
    (cd "$(dirname "$program")" && exec env "$@" SDL_VIDEODRIVER=x11 "$program") >"$tmp/show.log" 2>&1 &
    show_pid=$!
}

# Appends "uptime_ms kB" to $1 once a second while the program runs: its anonymous and shared pages, resident
# or swapped out. A leak grows these; the pages of mapped files come and go with the page cache, so they are
# left out.
sample_memory() {
    local kb
    while kb=$(awk '/^(RssAnon|RssShmem|VmSwap):/ {sum += $2; seen = 1} END {if (seen) print sum}' \
        "/proc/$show_pid/status" 2>/dev/null) && [ -n "$kb" ]; do
        echo "$(awk '{printf "%.0f", $1 * 1000}' /proc/uptime) $kb" >>"$1"
        sleep 1
    done
}

# Waits up to $1 seconds for the program to end; fails unless its exit code is 0.
# NOTE: after Escape, close or SIGTERM the wait stays well below the show's 205 s, which would also end
# it with exit code 0.
expect_exit_zero() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$show_pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "still running after $1 s"
        sleep 0.1
    done
    local rc=0
    wait "$show_pid" || rc=$?
    show_pid=
    [ "$rc" -eq 0 ] || fail "exit code $rc"
}

# Waits up to $1 seconds for the show window to be on screen.
wait_for_window() {
    local deadline=$((SECONDS + $1))
    until xwininfo -name ZAVOV 2>/dev/null | grep -q 'IsViewable'; do
        kill -0 "$show_pid" 2>/dev/null || fail "ended before its window appeared"
        xwininfo -root -children 2>/dev/null | grep -q '"error"' && fail "showed an error box instead of its window"
        [ $SECONDS -lt $deadline ] || fail "no window after $1 s"
        sleep 0.1
    done
    local size
    size=$(xwininfo -name ZAVOV | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = "1920x1080" ] || fail "window is $size, not 1920x1080"
}

# Waits up to $1 seconds for a frame with a pixel that is not black.
wait_for_picture() {
    local deadline=$((SECONDS + $1)) max
    while :; do
        import -window root "$tmp/shot.png" 2>/dev/null || true
        max=$(identify -format '%[max]' "$tmp/shot.png" 2>/dev/null || echo 0)
        [ "${max%.*}" -gt 0 ] && return 0
        kill -0 "$show_pid" 2>/dev/null || fail "ended before it drew anything"
        [ $SECONDS -lt $deadline ] || fail "screen still black after $1 s"
        sleep 0.5
    done
}

# Waits up to $1 seconds for the "error" box, checks what the program asked it to say, dismisses it.
dismiss_box() {
    local text=$2 deadline=$((SECONDS + $1)) box=
    # NOTE: the box's title is UTF-8 typed, so xdotool search --name misses it; xwininfo lists it.
    until [ -n "$box" ]; do
        box=$(xwininfo -root -children 2>/dev/null | awk '/"error"/ {print $1; exit}')
        [ -n "$box" ] && break
        kill -0 "$show_pid" 2>/dev/null || fail "ended without showing a box"
        [ $SECONDS -lt $deadline ] || fail "no box after $1 s"
        sleep 0.1
    done
    xwininfo -name ZAVOV >/dev/null 2>&1 && fail "the show window is still there while the box shows"
    # 32 is the warning icon.
    [ "$(cat "$tmp/boxes")" = "error|32|$text" ] || fail "box said '$(cat "$tmp/boxes")', wanted '$text'"
    # Without a window manager the box never takes focus: send the key to it directly.
    xdotool key --window "$box" Return
}

case "$scenario" in
draw-escape)
    start_xvfb 1920x1080x24
    start_show SDL_AUDIODRIVER=dummy
    wait_for_window 120
    wait_for_picture 240
    xdotool key Escape
    expect_exit_zero 120
    ;;
close)
    start_xvfb 1920x1080x24
    start_show SDL_AUDIODRIVER=dummy
    wait_for_window 120
    "$send_close" || fail "could not send the close message"
    expect_exit_zero 120
    ;;
sigterm)
    start_xvfb 1920x1080x24
    start_show SDL_AUDIODRIVER=dummy
    wait_for_window 120
    kill -TERM "$show_pid"
    expect_exit_zero 120
    ;;
no-32-bit-depth)
    start_xvfb 1920x1080x24
    start_show SDL_AUDIODRIVER=dummy LD_PRELOAD="$shim" ZAVOV_TEST_MAX_DEPTH=24 ZAVOV_TEST_WINDOW_LOG="$tmp/windows"
    wait_for_window 120
    wait_for_picture 240
    [ "$(cat "$tmp/windows")" = "depth 24" ] || fail "windows made: '$(cat "$tmp/windows")', wanted one of depth 24"
    xdotool key Escape
    expect_exit_zero 120
    ;;
full-show)
    start_xvfb 1920x1080x24
    start_show SDL_AUDIODRIVER=dummy LD_PRELOAD="$shim" ZAVOV_TEST_SETTLE_LOG="$tmp/settling"
    sample_memory "$tmp/memory" &
    sampler_pid=$!
    wait_for_window 120
    started=$SECONDS
    # The show clock starts after the loading bar, so the show cannot end sooner than 205 s from here.
    expect_exit_zero $((205 + 240))
    [ $((SECONDS - started)) -ge 205 ] || fail "ended after $((SECONDS - started)) s, before the show's 205 s"
    wait "$sampler_pid" || true
    python3 "$(dirname "$0")/soak_memory.py" "$tmp/memory" "$tmp/settling" || fail "memory grew while the show ran"
    ;;
small-display | 16-bit-display)
    if [ "$scenario" = small-display ]; then start_xvfb 1280x720x24; else start_xvfb 1920x1080x16; fi
    start_show SDL_AUDIODRIVER=dummy LD_PRELOAD="$shim" ZAVOV_TEST_BOX_LOG="$tmp/boxes"
    dismiss_box 120 "window_init()!"
    expect_exit_zero 60
    ;;
no-audio)
    start_xvfb 1920x1080x24
    start_show SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/dir/x LD_PRELOAD="$shim" \
        ZAVOV_TEST_BOX_LOG="$tmp/boxes"
    dismiss_box 240 "mzk???"
    expect_exit_zero 60
    ;;
missing-gl-entry)
    start_xvfb 1920x1080x24
    start_show SDL_AUDIODRIVER=dummy LD_PRELOAD="$shim" ZAVOV_TEST_BOX_LOG="$tmp/boxes" \
        ZAVOV_TEST_MISSING_GL=glTexImage2DMultisample
    dismiss_box 120 "intro_init()!"
    expect_exit_zero 60
    ;;
no-display)
    start_show -u DISPLAY SDL_AUDIODRIVER=dummy
    expect_exit_zero 60
    grep -qx 'window_init()!' "$tmp/show.log" || fail "no 'window_init()!' on stderr"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "ok ($scenario)"
