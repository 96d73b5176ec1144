#!/usr/bin/env bash
# Runs each content generator twice into scratch folders and checks that both runs, and the build's own
# output, hold the same bytes.
# usage: content_repeat.sh MAKE_IMAGES MAKE_MUSIC BOLD.ttf REGULAR.ttf DIST
set -euo pipefail
make_images=$1 make_music=$2 bold=$3 regular=$4 dist=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/a" "$scratch/b"

status=0
compare() { # name first second
    if ! cmp -s "$2" "$3"; then
        echo "FAIL: $1 differs between $2 and $3"
        status=1
    fi
}

for image in stone_tex_01 2k_mercury title04 title06 title07 credits background08; do
    for run in a b; do
        "$make_images" "$image" "$scratch/$run/$image.png" "$bold" "$regular" >/dev/null
    done
    compare "$image.png" "$scratch/a/$image.png" "$scratch/b/$image.png"
    compare "$image.png" "$scratch/a/$image.png" "$dist/textures/$image.png"
done

for run in a b; do
    start=$(date +%s%N)
    "$make_music" "$scratch/$run/music.wav" >/dev/null
    end=$(date +%s%N)
    echo "music render $run: $(((end - start) / 1000000)) ms"
done
compare music.wav "$scratch/a/music.wav" "$scratch/b/music.wav"
compare music.wav "$scratch/a/music.wav" "$dist/music/Zezedizid-4-5.wav"

[ $status -eq 0 ] && echo "all generators repeat byte for byte"
exit $status
