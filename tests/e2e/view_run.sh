#!/usr/bin/env bash
# Runs zavov-view (the low build's prefixes) on a private Xvfb, drives it with keys and reads back its
# status file.
#   view_run.sh SCENARIO VIEW SHADER_SOURCES
# VIEW runs from its own folder (build/dist). Scenarios:
#   window   a 1280x720 window that draws a picture other than black; Escape ends it with exit code 0
#   seek     paused, Home, PageDown, Right, Left and Down put the show time exactly where each key says
#   pause    paused, two screenshots a second apart are identical and the show time stands still; Tab
#            draws the overlay over the held frame; Period steps one frame
#   edit     --shaders on a copy of the sources: a syntax error in the first scene's file keeps the frames
#            coming and the status shows the compiler's error; fixing it builds the edited program
set -euo pipefail

scenario=$1
view=$(realpath "$2")
sources=$(realpath "$3")

tmp=$(mktemp -d)
xvfb_pid=
view_pid=

cleanup() {
    if [ -n "$view_pid" ] && kill -0 "$view_pid" 2>/dev/null; then kill -KILL "$view_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($scenario): $*" >&2
    [ -s "$tmp/status" ] && { echo "--- status:" >&2; cat "$tmp/status" >&2; }
    [ -s "$tmp/view.log" ] && { echo "--- output:" >&2; tail -n 40 "$tmp/view.log" >&2; }
    exit 1
}

# The machine may be shared and llvmpipe is slow: every wait is for a state, with a generous deadline.
Deadline=300

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    sleep 0.05
done
[ -s "$tmp/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$tmp/display")"

start_view() {
    (cd "$(dirname "$view")" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$view" --quality low \
        --status-file "$tmp/status" "$@") >"$tmp/view.log" 2>&1 &
    view_pid=$!
}

# The value of one status field ("" before the first status).
status() {
    sed -n "s/^$1=//p" "$tmp/status" 2>/dev/null || true
}

# Waits until a status field has the given value.
wait_status() {
    local deadline=$((SECONDS + Deadline))
    until [ "$(status "$1")" = "$2" ]; do
        kill -0 "$view_pid" 2>/dev/null || fail "ended while waiting for $1=$2"
        [ $SECONDS -lt $deadline ] || fail "$1 is '$(status "$1")', not '$2' after $Deadline s"
        sleep 0.2
    done
}

# Waits until a numeric status field is at least the given value.
wait_at_least() {
    local deadline=$((SECONDS + Deadline))
    until [ "$(status "$1")" -ge "$2" ] 2>/dev/null; do
        kill -0 "$view_pid" 2>/dev/null || fail "ended while waiting for $1 >= $2"
        [ $SECONDS -lt $deadline ] || fail "$1 is '$(status "$1")', not $2 or more after $Deadline s"
        sleep 0.2
    done
}

# A key to the focused viewer window.
key() {
    xdotool key "$1"
}

screenshot() {
    import -window "$window" "$1" 2>/dev/null || fail "no screenshot"
}

expect_exit_zero() {
    local deadline=$((SECONDS + 60))
    while kill -0 "$view_pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "still running 60 s after Escape"
        sleep 0.1
    done
    local rc=0
    wait "$view_pid" || rc=$?
    view_pid=
    [ "$rc" -eq 0 ] || fail "exit code $rc"
}

# Started, its window found, the first frame drawn.
start_and_wait() {
    start_view "$@"
    wait_at_least frames 1
    window=$(xdotool search --name '^ZAVOV view$' | head -n 1)
    [ -n "$window" ] || fail "no window named 'ZAVOV view'"
    # Without a window manager nothing gives the window the keyboard.
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}

# Pauses and waits until the pause is in the status.
pause() {
    key space
    wait_status paused 1
}

# Seeks with a key while paused and checks the show time it lands on.
seek_key() {
    key "$1"
    wait_status t "$2"
    wait_status seeking 0
}

case $scenario in
window)
    start_and_wait
    size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = "1280x720" ] || fail "window is $size, not 1280x720"
    [ "$(status window)" = "1280x720" ] || fail "status says window=$(status window)"
    deadline=$((SECONDS + Deadline))
    while :; do
        screenshot "$tmp/shot.png"
        max=$(identify -format '%[max]' "$tmp/shot.png" 2>/dev/null || echo 0)
        [ "${max%.*}" -gt 0 ] && break
        [ $SECONDS -lt $deadline ] || fail "window still black after $Deadline s"
        sleep 0.5
    done
    key Escape
    expect_exit_zero
    ;;
seek)
    # Without drawing the second before each target (--settle 0) a seek costs one frame, not eleven.
    start_and_wait --settle 0
    pause
    # Key, then the show time it must land on: the cut after 0 is the second scene's, 9586 ms.
    seek_key Home 0
    seek_key Next 9586
    seek_key Right 10586
    seek_key Left 9586
    seek_key Prior 0
    seek_key Down 0
    seek_key Up 10000
    [ "$(status scene)" = scene02 ] || fail "at 10000 ms the scene is $(status scene), not scene02"
    [ "$(status paused)" = 1 ] || fail "a seek while paused started playing"
    key Escape
    expect_exit_zero
    ;;
pause)
    start_and_wait
    wait_at_least frames 2
    pause
    held=$(status t)
    frames=$(status frames)
    screenshot "$tmp/a.png"
    sleep 1
    screenshot "$tmp/b.png"
    differing=$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "$differing pixels changed while paused"
    [ "$(status t)" = "$held" ] || fail "show time moved from $held to $(status t) while paused"
    [ "$(status frames)" = "$frames" ] || fail "frames drawn while paused"
    # Tab draws the overlay over the held frame (its text in the top-left corner), and hides it again.
    key Tab
    wait_status overlay 1
    sleep 1
    screenshot "$tmp/overlay.png"
    corner_changed=$(compare -metric AE -extract 300x60+0+0 "$tmp/b.png" "$tmp/overlay.png" null: 2>&1 || true)
    [ "$corner_changed" -gt 100 ] 2>/dev/null || fail "the overlay changed $corner_changed pixels of the corner"
    [ "$(status t)" = "$held" ] || fail "the overlay moved the show time"
    key Tab
    wait_status overlay 0
    # Period draws exactly one frame, one step of the 60 fps grid on.
    key period
    wait_at_least frames $((frames + 1))
    [ "$(status t)" -gt "$held" ] && [ "$(status t)" -le $((held + 17)) ] ||
        fail "one frame forward went from $held to $(status t)"
    key Escape
    expect_exit_zero
    ;;
edit)
    cp -r "$sources" "$tmp/shaders"
    start_and_wait --shaders "$tmp/shaders"
    [ "$(status error)" = "" ] || fail "an error before any edit: $(status error)"
    rebuilds=$(status rebuilds)
    cp "$tmp/shaders/scene01.fsh" "$tmp/scene01.good"
    printf '\nthis is not GLSL\n' >>"$tmp/shaders/scene01.fsh"
    deadline=$((SECONDS + Deadline))
    until status error | grep -q '^scene01 fragment: .*[Ee]rror'; do
        kill -0 "$view_pid" 2>/dev/null || fail "ended after the faulty edit"
        [ $SECONDS -lt $deadline ] || fail "no compile error in the status after $Deadline s"
        sleep 0.2
    done
    [ "$(status rebuilds)" = "$rebuilds" ] || fail "the faulty program was counted as rebuilt"
    # It keeps drawing, with the last good program.
    wait_at_least frames $(($(status frames) + 2))
    # The fix: the good text and one more line, so the program built is the edited one.
    { cat "$tmp/scene01.good"; printf '\n// edited\n'; } >"$tmp/shaders/scene01.fsh"
    wait_status error ""
    wait_at_least rebuilds $((rebuilds + 1))
    grep -q 'rebuilt scene01' "$tmp/view.log" || fail "no rebuild of scene01 in the output"
    wait_at_least frames $(($(status frames) + 1))
    key Escape
    expect_exit_zero
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
