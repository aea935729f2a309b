#!/bin/sh
# Peak resident memory for a 1-minute and a 60-minute MP3, made in a temporary
# folder (never kept). Usage: memory.sh path/to/audio_memory
set -eu
bin=${1:?usage: memory.sh path/to/audio_memory}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -V1 -n -r 44100 -c 2 "$tmp/minute.wav" synth 60 sine 220 sine 331 tremolo 1.66 60 gain -6
lame --quiet -b 128 "$tmp/minute.wav" "$tmp/1min.mp3"
# An hour: the minute repeated, streamed into the encoder (no hour-long WAV).
sox -V1 "$tmp/minute.wav" -t wav - repeat 59 | lame --quiet -b 128 -q 7 - "$tmp/60min.mp3"
for song in 1min 60min; do
  printf '%-6s %s\n' "$song" "$("$bin" "$tmp/$song.mp3" 2>/dev/null)"
done
