#!/usr/bin/env bash
# The fault matrix: the real show program against broken files, a missing device, a small display, a thin GL
# driver and ill-timed input, one case a run, each on its own Xvfb and its own scratch copy of the program's
# folder, so cases run side by side.
#   fault_matrix.sh CASE PROGRAM SHIM      (fault_matrix.sh --list prints the case names)
# Every case must end with exit code 0, no sanitizer report, the cursor shown again and the display as it was;
# each also states its own outcome (the table below).
set -euo pipefail

# One row a case. Columns:
#   change   what is done to the scratch copy before the run (helpers below), "-" for nothing
#   run      escape    Escape pressed as the loading bar ends: the show starts, draws one frame and ends
#            loading   Escape pressed while the loading bar advances (after its 3rd step): the same
#            bake      Escape pressed as the frame that bakes the body starts (the clock jumps to 163.4 s)
#            sigterm   SIGTERM after the first frame
#            box       start-up fails with a box
#   box      the box's text, or "-" for none
#   sound    sound: the device played something other than silence; silent: only silence; "-" not looked at
#   images   how many of the nine texture slots got an image (the rest sample as black)
#   setup    screen of the Xvfb, and extra environment for the program
Cases='
chunk-one-missing      | drop chunk/5.ck                       | escape   | -              | sound  | 9 | 1920x1080x24
chunk-all-missing      | drop chunk/*.ck                       | escape   | -              | sound  | 9 | 1920x1080x24
chunk-one-empty        | empty chunk/7.ck                      | escape   | -              | sound  | 9 | 1920x1080x24
chunk-one-truncated    | cut_half chunk/23.ck                  | escape   | -              | sound  | 9 | 1920x1080x24
chunk-one-garbage      | garbage chunk/1.ck 4096               | escape   | -              | sound  | 9 | 1920x1080x24
chunk-one-50mb         | garbage chunk/22.ck 52428800          | escape   | -              | sound  | 9 | 1920x1080x24
texture-one-missing    | drop textures/title06.png             | escape   | -              | sound  | 8 | 1920x1080x24
texture-all-missing    | drop textures/*.png                   | escape   | -              | sound  | 0 | 1920x1080x24
texture-truncated      | cut_half textures/2k_mercury.png      | escape   | -              | sound  | 8 | 1920x1080x24
texture-garbage        | garbage textures/credits.png 65536    | escape   | -              | sound  | 8 | 1920x1080x24
texture-60000-square   | giant_png textures/title07.png        | escape   | -              | sound  | 8 | 1920x1080x24
texture-trailing-bytes | append_note textures/background08.png | escape   | -              | sound  | 9 | 1920x1080x24
music-missing          | drop music/Zezedizid-4-5.wav          | escape   | -              | silent | 9 | 1920x1080x24
music-garbage          | garbage music/Zezedizid-4-5.wav 65536 | escape   | -              | silent | 9 | 1920x1080x24
music-tracker-module   | module music/Zezedizid-4-5.wav        | escape   | -              | sound  | 9 | 1920x1080x24
music-lying-sizes      | lying_wav music/Zezedizid-4-5.wav     | escape   | -              | sound  | 9 | 1920x1080x24
music-ulaw             | ulaw_wav music/Zezedizid-4-5.wav      | escape   | -              | silent | 9 | 1920x1080x24
no-audio-device        | -                                     | box      | mzk???         | -      | 9 | 1920x1080x24 SDL_DISKAUDIOFILE=/nonexistent/dir/x
small-display          | -                                     | box      | window_init()! | -      | 0 | 1280x720x24
gl-entry-missing       | -                                     | box      | intro_init()!  | -      | 0 | 1920x1080x24 ZAVOV_TEST_MISSING_GL=glTexImage2DMultisample
gl-3.1-no-multisample  | -                                     | box      | intro_init()!  | -      | 0 | 1920x1080x24 ZAVOV_TEST_GL_VERSION=3.1 ZAVOV_TEST_GL_HIDE_EXTENSION=GL_ARB_texture_multisample
gl-1.5                 | -                                     | box      | intro_init()!  | -      | 0 | 1920x1080x24 ZAVOV_TEST_GL_VERSION=1.5
escape-while-loading   | -                                     | loading  | -              | -      | 9 | 1920x1080x24
escape-at-body-bake    | -                                     | bake     | -              | -      | 9 | 1920x1080x24
sigterm-mid-show       | -                                     | sigterm  | -              | -      | 9 | 1920x1080x24
'

# The loading bar's steps: one swap per program built.
LoadingSwaps=12

trim() {
    local s=$1
    s=${s#"${s%%[![:space:]]*}"}
    printf '%s' "${s%"${s##*[![:space:]]}"}"
}

if [ "${1:-}" = --list ]; then
    while IFS='|' read -r name _; do
        name=$(trim "$name")
        [ -n "$name" ] && echo "$name"
    done <<<"$Cases"
    exit 0
fi

case_name=$1
program=$(realpath "$2")
shim=$(realpath "$3")

row=
while IFS= read -r line; do
    [ "$(trim "${line%%|*}")" = "$case_name" ] && row=$line
done <<<"$Cases"
[ -n "$row" ] || { echo "FAIL: unknown case '$case_name'" >&2; exit 1; }
IFS='|' read -r _ change run box sound images setup <<<"$row"
change=$(trim "$change") run=$(trim "$run") box=$(trim "$box") sound=$(trim "$sound") images=$(trim "$images")
extra_env=()
read -r screen extra <<<"$(trim "$setup")"
[ -n "${extra:-}" ] && read -r -a extra_env <<<"$extra"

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
    echo "FAIL ($case_name): $*" >&2
    if [ -s "$tmp/show.log" ]; then
        echo "--- program output:" >&2
        tail -n 40 "$tmp/show.log" >&2
    fi
    exit 1
}

# --- The scratch copy: the program's folder as links, so a case replaces only the files it breaks. -----------
dist=$tmp/dist
source_dir=$(dirname "$program")
for folder in chunk textures music; do
    mkdir -p "$dist/$folder"
    for file in "$source_dir/$folder"/*; do ln -s "$file" "$dist/$folder/"; done
done

# Each helper takes paths relative to the scratch copy and never writes through a link to the real file.
drop() { rm -f "$@"; }
empty() { rm -f "$dist/$1"; : >"$dist/$1"; }
cut_half() {
    local original
    original=$(readlink -f "$dist/$1")
    rm -f "$dist/$1"
    head -c $(($(stat -c %s "$original") / 2)) "$original" >"$dist/$1"
}
# The file made by maker NAME of the Python helper below.
make_file() { rm -f "$dist/$2"; python3 - "$1" "$dist/$2" "${3:-0}" "$(readlink -f "$source_dir/$2" || true)" <<'PY'
import random, struct, sys, zlib
kind, path, size, original = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def wav(tag, bits, data, riff_size=None, data_size=None):
    channels, rate = 1, 44100
    fmt = struct.pack('<HHIIHH', tag, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    riff = 4 + 8 + len(fmt) + 8 + len(data)
    return (b'RIFF' + struct.pack('<I', riff if riff_size is None else riff_size) + b'WAVE' +
            b'fmt ' + struct.pack('<I', len(fmt)) + fmt +
            b'data' + struct.pack('<I', len(data) if data_size is None else data_size) + data)

def tone(seconds):
    # A 441 Hz square wave, loud enough that any playing of it is plainly not silence.
    return b''.join(struct.pack('<h', 8000 if (i // 50) % 2 else -8000) for i in range(int(44100 * seconds)))

def module():
    # A four-channel module: one looped square-wave sample, one pattern that strikes it on row 0 of every
    # channel. Our own bytes, made here.
    title = b'zavov test module'.ljust(20, b'\0')
    sample = bytes([0x40] * 16 + [0xC0] * 16) * 32
    words = len(sample) // 2
    header = b'square'.ljust(22, b'\0') + struct.pack('>HBBHH', words, 0, 64, 0, words)
    samples = header + (b'\0' * 22 + struct.pack('>HBBHH', 0, 0, 0, 0, 1)) * 30
    order = bytes([1, 127]) + bytes(128)
    note = struct.pack('>BBBB', 0x00, 214, 0x1C, 0x40)  # sample 1, period 214, set volume 64
    row0 = note * 4
    pattern = row0 + bytes(4 * 4 * 63)
    return title + samples + order + b'M.K.' + pattern + sample

rng = random.Random(20261213)
if kind == 'garbage':
    data = rng.randbytes(size)
elif kind == 'giant_png':
    # A header that claims 60000 x 60000 pixels in front of a few bytes of image data.
    ihdr = struct.pack('>IIBBBBB', 60000, 60000, 8, 6, 0, 0, 0)
    data = (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', ihdr) +
            png_chunk(b'IDAT', zlib.compress(bytes(64))) + png_chunk(b'IEND', b''))
elif kind == 'append_note':
    data = open(original, 'rb').read() + b'Saved by an image editor; this note follows the end chunk.\n'
elif kind == 'module':
    data = module()
elif kind == 'lying_wav':
    # Two seconds of sound under a header that claims a gigabyte.
    data = wav(1, 16, tone(2), riff_size=0x7FFFFFF0, data_size=0x40000000)
elif kind == 'ulaw_wav':
    data = wav(7, 8, bytes(rng.randrange(256) for _ in range(44100 * 2)))
open(path, 'wb').write(data)
PY
}
garbage() { make_file garbage "$1" "$2"; }
giant_png() { make_file giant_png "$1"; }
append_note() { make_file append_note "$1"; }
module() { make_file module "$1"; }
lying_wav() { make_file lying_wav "$1"; }
ulaw_wav() { make_file ulaw_wav "$1"; }

# Run inside the copy, so the table's paths and patterns name its files.
[ "$change" = - ] || (cd "$dist" && eval "$change")

# --- The run. -------------------------------------------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    sleep 0.05
done
[ -s "$tmp/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$tmp/display")"
display_before=$(xdpyinfo | grep -E 'dimensions|depth of root')

gate=
case "$run" in
escape) gate=$LoadingSwaps ;;
loading) gate=3 ;;
bake | sigterm) gate=$((LoadingSwaps + 1)) ;;
esac
mkdir "$tmp/gate"
# The body is baked on the first frame at or after 163324 ms: the clock jumps there once the gate opens.
[ "$run" = bake ] && extra_env+=(ZAVOV_TEST_CLOCK_JUMP=163400)

# NOTE: SDL would quietly fall back to another video driver; x11 makes a missing display fail loudly. The disk
# audio driver writes what the device played, so silence can be told from sound.
(cd "$dist" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw" \
    LD_PRELOAD="$shim" ZAVOV_TEST_BOX_LOG="$tmp/boxes" ZAVOV_TEST_CURSOR_LOG="$tmp/cursor" \
    ZAVOV_TEST_TEXTURE_LOG="$tmp/images" ZAVOV_TEST_SWAP_LOG="$tmp/swaps" \
    ZAVOV_TEST_GATE_SWAP="${gate:-0}" ZAVOV_TEST_GATE_DIR="$tmp/gate" "${extra_env[@]}" "$program") \
    >"$tmp/show.log" 2>&1 &
show_pid=$!

# Waits up to $1 seconds for the program to reach its gate.
wait_for_gate() {
    local deadline=$((SECONDS + $1))
    until [ -e "$tmp/gate/reached" ]; do
        kill -0 "$show_pid" 2>/dev/null || fail "ended before its ${gate}th buffer swap"
        [ $SECONDS -lt $deadline ] || fail "no ${gate}th buffer swap after $1 s"
        sleep 0.05
    done
}

# Sends Escape to the show window; the pause lets the X server hand the key to the program before it goes on.
press_escape() {
    xdotool key Escape
    sleep 0.3
}

expected_swaps=
case "$run" in
escape | loading | bake)
    wait_for_gate 240
    press_escape
    touch "$tmp/gate/go"
    # The frame in which the quit message arrives is still drawn.
    expected_swaps=$((gate < LoadingSwaps ? LoadingSwaps + 1 : gate + 1))
    ;;
sigterm)
    wait_for_gate 240
    kill -TERM "$show_pid"
    sleep 0.3
    touch "$tmp/gate/go"
    expected_swaps=$((gate + 1))
    ;;
box)
    deadline=$((SECONDS + 240)) box_window=
    until [ -n "$box_window" ]; do
        # NOTE: the box's title is UTF-8 typed, so xdotool search --name misses it; xwininfo lists it.
        box_window=$(xwininfo -root -children 2>/dev/null | awk '/"error"/ {print $1; exit}')
        [ -n "$box_window" ] && break
        kill -0 "$show_pid" 2>/dev/null || fail "ended without showing a box"
        [ $SECONDS -lt $deadline ] || fail "no box after 240 s"
        sleep 0.1
    done
    xwininfo -name ZAVOV >/dev/null 2>&1 && fail "the show window is still there while the box shows"
    if grep -q hide "$tmp/cursor" 2>/dev/null; then
        [ "$(tail -n 1 "$tmp/cursor")" = show ] || fail "the cursor is still hidden while the box shows"
    fi
    # 32 is the warning icon.
    [ "$(cat "$tmp/boxes")" = "error|32|$box" ] || fail "box said '$(cat "$tmp/boxes")', wanted '$box'"
    # Without a window manager the box never takes focus: send the key to it directly.
    xdotool key --window "$box_window" Return
    ;;
*) fail "unknown run '$run'" ;;
esac

# --- What every case must end with. ----------------------------------------------------------------------------
deadline=$((SECONDS + 120))
while kill -0 "$show_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "still running 120 s after it was told to end"
    sleep 0.1
done
rc=0
wait "$show_pid" || rc=$?
show_pid=
[ "$rc" -eq 0 ] || fail "exit code $rc"
if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer' "$tmp/show.log"; then
    fail "a sanitizer reported a fault"
fi
if grep -q hide "$tmp/cursor" 2>/dev/null; then
    [ "$(tail -n 1 "$tmp/cursor")" = show ] || fail "the cursor was left hidden"
fi
[ "$(xdpyinfo | grep -E 'dimensions|depth of root')" = "$display_before" ] || fail "the display mode changed"
xwininfo -name ZAVOV >/dev/null 2>&1 && fail "the show window outlived the program"

# --- What this case must end with. -----------------------------------------------------------------------------
if [ "$box" = - ]; then
    [ ! -s "$tmp/boxes" ] || fail "showed a box: $(cat "$tmp/boxes")"
fi
if [ -n "$expected_swaps" ]; then
    [ "$(cat "$tmp/swaps")" = "$expected_swaps" ] ||
        fail "$(cat "$tmp/swaps") buffer swaps, wanted $expected_swaps"
fi
loaded=0
[ -f "$tmp/images" ] && loaded=$(wc -l <"$tmp/images")
[ "$loaded" -eq "$images" ] || fail "$loaded images uploaded, wanted $images"
if [ "$sound" != - ]; then
    heard=silent
    [ -s "$tmp/audio.raw" ] || fail "the audio device wrote nothing"
    # Any byte that is not zero is a sample that is not silence.
    [ -n "$(tr -d '\0' <"$tmp/audio.raw" | head -c 1)" ] && heard=sound
    [ "$heard" = "$sound" ] || fail "the device played $heard, wanted $sound"
fi
echo "ok ($case_name: box $box, sound $sound, $loaded images, $(cat "$tmp/swaps") swaps)"
