#!/usr/bin/env bash
# Measures the soundtrack with ffmpeg's EBU R128 meter: integrated loudness -14 LUFS +-1, true peak at most
# -1 dBTP.
# usage: content_loudness.sh MUSIC.wav
set -euo pipefail
wav=$1
[ -f "$wav" ] || { echo "FAIL: $wav missing"; exit 1; }
report=$(ffmpeg -hide_banner -nostats -i "$wav" -filter_complex ebur128=peak=true -f null - 2>&1)
# NOTE: ffmpeg prints an empty summary while it sets the graph up; the last one is the measurement.
lufs=$(printf '%s\n' "$report" | awk '$1 == "I:" { v = $2 } END { print v }')
peak=$(printf '%s\n' "$report" | awk '$1 == "Peak:" { v = $2 } END { print v }')
if [ -z "$lufs" ] || [ -z "$peak" ]; then
    echo "FAIL: no loudness summary from ffmpeg"
    printf '%s\n' "$report" | tail -20
    exit 1
fi
echo "integrated loudness $lufs LUFS, true peak $peak dBTP"
awk -v l="$lufs" -v p="$peak" 'BEGIN {
    bad = 0
    if (l < -15.0 || l > -13.0) { print "FAIL: loudness " l " LUFS is not within -14 +-1"; bad = 1 }
    if (p > -1.0) { print "FAIL: true peak " p " dBTP is above -1"; bad = 1 }
    exit bad
}'
