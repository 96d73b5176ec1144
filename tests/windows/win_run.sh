#!/usr/bin/env bash
# Runs a Windows build of the show under Wine on a private Xvfb and checks one way it starts and ends.
#   win_run.sh SCENARIO DIST SEND_CLOSE PREFIX [TEST_PROGRAM]
# DIST is the Windows release folder (programs and data); the program runs from it. PREFIX is the Wine
# prefix the tests share: made on first use, it is used by one test at a time (ctest's resource lock).
# Scenarios:
#   draw-escape       intro_low.exe draws something other than black, and Escape ends it with exit code 0
#   close             a window-manager close ends it with exit code 0
#   music             with Wine's ALSA driver writing into a file, the music comes out of waveOut
#   small-display     on a 1280x720 screen: box "window_init()!", exit code 0 once dismissed
#   window-proc       TEST_PROGRAM (win_window_test.exe) checks the window procedure on a real window; exit 0
#   missing-gl-entry  the driver lacks glTexImage2DMultisample, so WGL answers null for it: box
#                     "intro_init()!", exit code 0 once dismissed
set -euo pipefail

scenario=$1
dist=$(realpath "$2")
send_close=$(realpath "$3")
prefix=$4
program=intro_low.exe
[ -z "${5:-}" ] || program=$(realpath "$5")

tmp=$(mktemp -d)
xvfb_pid=
show_pid=

export WINEPREFIX=$prefix WINEARCH=win64
# Wine's own diagnostics stay off; the box scenarios turn on the relay trace, which the prefix limits to
# MessageBoxA, to see what a box says.
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
    if [ -n "$show_pid" ] && kill -0 "$show_pid" 2>/dev/null; then kill -KILL "$show_pid" 2>/dev/null || true; fi
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    [ -n "${KEEP_TMP:-}" ] && cp -r "$tmp" /tmp/w/kept || true; rm -rf "$tmp"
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

# A private Xvfb on the first free display number, so tests can run beside other displays.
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

# Makes the shared prefix on first use (inside this test's X session), or starts the existing one here.
# NOTE: without a sound driver the tests cannot hang on a device, and with unmanaged windows the X11
# driver does not stall two seconds at teardown.
start_wine() {
    wineserver -k 2>/dev/null || true
    if [ ! -f "$prefix/.zavov-ready" ]; then
        # NOTE: a first wineboot on a busy machine now and then gives up half-way (seen in CI while the
        # whole-show run held both cores); a fresh prefix on the next try has always come up.
        for attempt in 1 2 3; do
            rm -rf "$prefix"
            wineboot -i >"$tmp/wineboot.log" 2>&1 && break
            wineserver -k 2>/dev/null || true
            [ "$attempt" = 3 ] && fail "wineboot: $(tail -n 5 "$tmp/wineboot.log")"
        done
        wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1 || fail "registry: Audio"
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || fail "registry: Managed"
        wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d user32.MessageBoxA /f >/dev/null 2>&1 ||
            fail "registry: RelayInclude"
        wineserver -w
        touch "$prefix/.zavov-ready"
    fi
}

# Starts the program in the background; extra environment as env's arguments.
start_show() {
    (cd "$dist" && exec env "$@" wine "$program") >"$tmp/show.log" 2>&1 &
    show_pid=$!
}

# Waits up to $1 seconds for the program to end; fails unless its exit code is 0.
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

# Waits up to $1 seconds for the show window to be on screen at 1920x1080.
wait_for_window() {
    local deadline=$((SECONDS + $1))
    until xwininfo -name ZAVOV 2>/dev/null | grep -q 'IsViewable'; do
        kill -0 "$show_pid" 2>/dev/null || fail "ended before its window appeared"
        xwininfo -root -children 2>/dev/null | grep -q '"error"' && fail "showed an error box instead of its window"
        [ $SECONDS -lt $deadline ] || fail "no window after $1 s"
        sleep 0.2
    done
    local size
    size=$(xwininfo -name ZAVOV | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = "1920x1080" ] || fail "window is $size, not 1920x1080"
}

# Waits up to $1 seconds for a screenshot of the root window with a pixel that is not black.
wait_for_picture() {
    local deadline=$((SECONDS + $1)) max
    while :; do
        xwd -root -silent >"$tmp/shot.xwd" 2>/dev/null || true
        max=$(convert "xwd:$tmp/shot.xwd" -format '%[max]' info: 2>/dev/null || echo 0)
        [ "${max%.*}" -gt 0 ] && return 0
        kill -0 "$show_pid" 2>/dev/null || fail "ended before it drew anything"
        [ $SECONDS -lt $deadline ] || fail "screen still black after $1 s"
        sleep 0.5
    done
}

# The X window of the "error" box while it is on screen, or nothing.
find_box() {
    local box
    box=$(xwininfo -root -children 2>/dev/null | awk '/"error"/ {print $1; exit}')
    [ -n "$box" ] && xwininfo -id "$box" 2>/dev/null | grep -q IsViewable && echo "$box"
    return 0
}

# Waits up to $1 seconds for the "error" box, checks its text ($2), and dismisses it by its window id.
dismiss_box() {
    local text=$2 deadline=$((SECONDS + $1)) box=
    until [ -n "$box" ]; do
        box=$(find_box)
        [ -n "$box" ] && break
        kill -0 "$show_pid" 2>/dev/null || fail "ended without showing a box"
        [ $SECONDS -lt $deadline ] || fail "no box after $1 s"
        sleep 0.2
    done
    xwininfo -name ZAVOV >/dev/null 2>&1 && fail "the show window is still there while the box shows"
    # 30 is the warning icon with one OK button.
    grep -q "MessageBoxA(00000000,[0-9a-f]* \"$text\",[0-9a-f]* \"error\",00000030)" "$tmp/show.log" ||
        fail "the box does not say '$text' with caption 'error' and the warning icon"
    # A box must wait for its reader: one that closes by itself (a pending quit message ends its modal loop
    # at once) is never seen on a real screen.
    sleep 2
    kill -0 "$show_pid" 2>/dev/null || fail "the box closed by itself"
    # NOTE: Wine may replace the box's X window while it settles, so a key can miss: send it again, to the
    # box's current window, until the program ends.
    deadline=$((SECONDS + 60))
    while kill -0 "$show_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        box=$(find_box)
        [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null || true
        sleep 1
    done
}

case "$scenario" in
draw-escape)
    start_xvfb 1920x1080x24
    start_wine
    start_show
    wait_for_window 120
    wait_for_picture 240
    xdotool key Escape
    expect_exit_zero 60
    ;;
close)
    start_xvfb 1920x1080x24
    start_wine
    start_show
    wait_for_window 120
    "$send_close" || fail "could not send the close message"
    expect_exit_zero 60
    ;;
music)
    start_xvfb 1920x1080x24
    start_wine
    # ALSA's default device becomes a file; the prefix's audio driver is off again when the test ends.
    mkdir -p "$tmp/home"
    printf 'pcm.!default {\n type file\n slave.pcm "null"\n file "%s"\n format "raw"\n}\n' "$tmp/played.raw" \
        >"$tmp/home/.asoundrc"
    restore_audio() { wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1 || true; }
    trap 'restore_audio; cleanup' EXIT
    wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 || fail "registry: Audio"
    start_show HOME="$tmp/home"
    wait_for_window 120
    # The null device takes sound as fast as it comes, so a few seconds hold a long stretch of the music.
    deadline=$((SECONDS + 120))
    until [ "$(stat -c %s "$tmp/played.raw" 2>/dev/null || echo 0)" -gt 4000000 ]; do
        kill -0 "$show_pid" 2>/dev/null || fail "ended while playing"
        [ $SECONDS -lt $deadline ] || fail "less than 4 MB of sound after 120 s"
        sleep 0.5
    done
    xdotool key Escape
    expect_exit_zero 60
    # 16-bit samples: the silent in-memory WAVE alone would give zeros.
    loudest=$(python3 -c 'import array, sys; a = array.array("h"); a.frombytes(open(sys.argv[1], "rb").read(4000000)); print(max(abs(x) for x in a))' "$tmp/played.raw")
    [ "$loudest" -gt 1000 ] || fail "the sound is silent (loudest sample $loudest)"
    ;;
window-proc)
    start_xvfb 1920x1080x24
    start_wine
    start_show
    # A failed case makes the exit code non-zero; the program's output then shows which.
    expect_exit_zero 120
    grep -E '^(ok|FAIL)' "$tmp/show.log"
    ;;
small-display)
    start_xvfb 1280x720x24
    start_wine
    start_show WINEDEBUG=-all,+relay
    dismiss_box 120 "window_init()!"
    expect_exit_zero 60
    ;;
missing-gl-entry)
    start_xvfb 1920x1080x24
    start_wine
    # Mesa offers neither the GL version nor the extension that carries the function.
    start_show WINEDEBUG=-all,+relay MESA_GL_VERSION_OVERRIDE=3.0COMPAT MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_multisample
    dismiss_box 120 "intro_init()!"
    expect_exit_zero 60
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "ok ($scenario)"
