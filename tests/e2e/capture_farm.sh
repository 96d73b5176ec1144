#!/usr/bin/env bash
# scripts/capture-farm on this machine: two parts through GNU parallel give the frames of one whole
# zavov-capture run over the same range, byte for byte, and the video holds them all. The second part is
# killed after its first frame the first time it runs: the farm runs it again for the missing frame only.
# The range lies between the last scene and the credits (cheap frames), warm-ups included.
#
# usage: tests/e2e/capture_farm.sh DIST_DIR FARM_SCRIPT
set -euo pipefail
dist=$(cd "$1" && pwd)
farm=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
range=(--quality low --fps 20 --from 193500 --to 193650)

(cd "$dist" && xvfb-run -a -s "-screen 0 1920x1080x24" ./zavov-capture "${range[@]}" --out "$scratch/whole" \
    2>"$scratch/whole.log") || { cat "$scratch/whole.log"; exit 1; }

# A dist whose zavov-capture logs its calls, and is killed once its first frame is written the first time it
# renders part 2/2.
mkdir "$scratch/dist"
ln -s "$dist/chunk" "$dist/textures" "$dist/music" "$scratch/dist/"
cp "$dist/zavov-capture" "$scratch/dist/zavov-capture.real"
cat >"$scratch/dist/zavov-capture" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$scratch/calls"
args=" \$* "
if [[ \$args == *" --part 2/2 "* && \$args != *" --list "* ]] && mkdir "$scratch/killed" 2>/dev/null; then
    out=""
    prev=""
    for a in "\$@"; do [ "\$prev" != --out ] || out=\$a; prev=\$a; done
    "$scratch/dist/zavov-capture.real" "\$@" &
    pid=\$!
    until compgen -G "\$out/t*.png" >/dev/null || ! kill -0 \$pid 2>/dev/null; do sleep 0.1; done
    kill -9 \$pid
    exit 137
fi
exec "$scratch/dist/zavov-capture.real" "\$@"
EOF
chmod +x "$scratch/dist/zavov-capture"

"$farm" "${range[@]}" --parts 2 --dist "$scratch/dist" --work "$scratch/work" --keep-frames \
    --out "$scratch/show.mp4"

fail=0
expected=$(ls "$scratch/whole")
got=$(ls "$scratch/work/frames")
if [ "$expected" != "$got" ]; then
    echo "FAIL: the farm's frames are not the whole run's:"
    diff <(echo "$expected") <(echo "$got") || true
    fail=1
fi
for png in "$scratch/whole"/t*.png; do
    cmp -s "$png" "$scratch/work/frames/$(basename "$png")" || { echo "FAIL: $(basename "$png") differs"; fail=1; }
done
[ -d "$scratch/killed" ] || { echo "FAIL: part 2/2 was never killed"; fail=1; }
# The killed part had written t193600 before it died: only t193650 is rendered again.
renders=$(grep -v -- --list "$scratch/calls" || true)
echo "zavov-capture runs:"
echo "$renders"
[ "$(grep -c -- '--part 2/2' <<<"$renders")" = 1 ] || { echo "FAIL: part 2/2 ran more than once"; fail=1; }
grep -q -- '--from 193650 --to 193650 --part 1/1' <<<"$renders" ||
    { echo "FAIL: no run for the missing frame alone"; fail=1; }
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    "$scratch/show.mp4")
[ "$frames" = 4 ] || { echo "FAIL: the video holds $frames frames, not 4"; fail=1; }
ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$scratch/show.mp4" | grep -q aac ||
    { echo "FAIL: the video has no sound"; fail=1; }
exit $fail
