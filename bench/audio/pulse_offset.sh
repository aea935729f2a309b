#!/bin/sh
# The clock against the sound on a PulseAudio server: plays a click track (a
# click every 600 ms) into a private server's null sink through the audio
# library, records the sink's monitor with parecord, and prints how far the
# clock is from the clicks as recorded (mean, sd, n; positive: ahead).
#
#   BUILD_DIR=build-folder pulse_offset.sh [runs=1]   (default build-test)
# Needs pulseaudio, pulseaudio-utils, sox, lame, mpg123 and python3. Runs as
# root or as a user; the server lives in a temporary folder and is stopped.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../../build-test}
runs=${1:-1}
tools=$(cd "$build" && pwd)/bench/audio
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
export XDG_RUNTIME_DIR="$work/run" HOME="$work"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$work"

pulseaudio -n --daemonize=no --exit-idle-time=-1 -L module-native-protocol-unix \
  -L module-null-sink >server.log 2>&1 &
server=$!
tries=0
until pactl info >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ $tries -lt 50 ] || { echo "the server did not start" >&2; exit 1; }
  sleep 0.1
done

# 41 clicks of 4 ms, 600 ms apart; the decoded file gives their true places.
sox -n -r 44100 -c 2 -b 16 click.wav synth 0.004 sine 2000 gain -3 pad 0 0.596
sox click.wav track.wav repeat 40
lame --quiet -b 192 track.wav track.mp3
mpg123 -q -s track.mp3 >decoded.raw

for run in $(seq "$runs"); do
  mkfifo rec.fifo
  "$tools/pulse_stamp" rec.raw rec.log <rec.fifo &
  stamp=$!
  # 10 ms: above what the player's stream asks of the sink, so the recording
  # does not change the sink's latency.
  parecord --raw --format=s16le --rate=44100 --channels=2 --latency-msec=10 \
    -d null.monitor >rec.fifo &
  recorder=$!
  sleep 1
  SDL_AUDIODRIVER=pulseaudio "$tools/pulse_clock" track.mp3 26 clock.log &
  player=$!
  sleep 4
  # How far ahead the sink renders what it plays, as it runs with the player.
  latency=$(pactl list sinks | sed -n 's/.*configured \([0-9]*\) usec.*/\1/p' | head -1)
  wait $player
  sleep 0.5
  kill $recorder
  wait $stamp || true
  rm rec.fifo
  echo "run $run: sink latency ${latency} us, $(head -1 clock.log | sed 's/^# //')"
  python3 "$here/pulse_offset.py" decoded.raw rec.raw rec.log clock.log "$latency"
done
