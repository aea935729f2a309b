#!/bin/sh
# The clock against the sound on the sound servers a Linux desktop runs,
# one row for each condition: plays a click track (a click every 600 ms)
# through the audio library into a private server's null sink, records the
# sink's monitor, gives every recorded click the moment the server has it
# played (see sound_offset.py) and compares it with the moment the clock
# reached it. Prints the table: per row, each run's mean offset (positive:
# the clock is ahead), its sd and the clicks matched, and the clock's
# backward steps. Rows marked "->" change the server while the song plays
# (at 8 s); only clicks heard a second after the change count.
#
#   BUILD_DIR=build-folder sound_offset.sh [runs=3] [row ...]   (default build-test)
# Rows: pa pa-beside pw-pulse-256 pw-pulse-128 pw-pulse-1024 pw-256 pw-1024
#       pa-joins pw-256-1024 pw-pulse-256-1024
# Needs pulseaudio, pulseaudio-utils, pipewire, pipewire-pulse, wireplumber,
# pipewire-bin, dbus, sox, lame, mpg123 and python3. Quiet machine: the
# servers and the clock share it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-test}
runs=${1:-3}
[ $# -gt 0 ] && shift
rows=${*:-pa pa-beside pw-pulse-256 pw-pulse-128 pw-pulse-1024 pw-256 pw-1024 pa-joins pw-256-1024 pw-pulse-256-1024}
tools=$(cd "$build" && pwd)/bench/audio
server_sh="$root/tests/audio/servers/sound_server.sh"
work=$(mktemp -d)
cleanup() {
  stop_beside
  for kind in pulseaudio pipewire; do
    [ -d "$work/$kind" ] && sh "$server_sh" stop "$work/$kind" >/dev/null 2>&1
  done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
cd "$work"

# 41 clicks of 4 ms, 600 ms apart; the decoded file gives their true places.
sox -n -r 44100 -c 2 -b 16 click.wav synth 0.004 sine 2000 gain -3 pad 0 0.596
sox click.wav track.wav repeat 40
lame --quiet -b 192 track.wav track.mp3
mpg123 -q -s track.mp3 >decoded.raw
sox -n -r 48000 -c 2 -b 16 silence.wav trim 0 60

# Starts (once) and joins the server of `kind`: its variables in this shell.
use_server() {
  if [ ! -d "$work/$1" ]; then
    mkdir "$work/$1"
    sh "$server_sh" start "$1" "$work/$1" $$ >"$work/$1.env" ||
      { echo "no $1 server" >&2; exit 1; }
  fi
  while IFS='=' read -r name value; do export "$name=$value"; done <"$work/$1.env"
}

quantum() { sh "$server_sh" quantum "$work/pipewire" "$1"; }

start_beside() { # pulse MS | native FRAMES: another stream of silence on the sink
  if [ "$1" = pulse ]; then
    pacat --playback --latency-msec="$2" --raw --format=s16le --rate=44100 --channels=2 \
      /dev/zero </dev/null >/dev/null 2>&1 &
  else
    pw-cat --playback --latency="$2" silence.wav </dev/null >/dev/null 2>&1 &
  fi
  echo $! >"$work/beside.pid"
  sleep 1
}

stop_beside() {
  [ -f "$work/beside.pid" ] && kill "$(cat "$work/beside.pid")" 2>/dev/null
  rm -f "$work/beside.pid"
}

# One run: server kind, SDL driver, and what changes at 8 s ("" for nothing).
run() { # kind driver change
  mkdir -p run && rm -f run/*
  cp decoded.raw run/
  if [ "$1" = pulseaudio ]; then
    "$tools/monitor_record" run/rec.raw run/rec.log 24 &
  else
    "$tools/pipewire_record" run/rec.raw run/rec.log 24 &
  fi
  recorder=$!
  sleep 1
  SDL_AUDIODRIVER=$2 "$tools/clock_log" track.mp3 21 run/clock.log &
  player=$!
  changed=""
  if [ -n "$3" ]; then
    sleep 8
    changed=$(python3 -c 'import time; print(time.monotonic_ns())')
    $3
  fi
  wait $player
  wait $recorder
  kind=pulse
  [ "$1" = pipewire ] && kind=pipewire
  python3 "$here/sound_offset.py" $kind run $changed || true
}

for row in $rows; do
  label=$row
  : >summary
  for i in $(seq "$runs"); do
    stop_beside
    case $row in
    pa) use_server pulseaudio; line=$(run pulseaudio pulseaudio "") ;;
    pa-beside) use_server pulseaudio; start_beside pulse 10
      line=$(run pulseaudio pulseaudio "") ;;
    pw-pulse-256) use_server pipewire; quantum 256; line=$(run pipewire pulseaudio "") ;;
    pw-pulse-128) use_server pipewire; quantum 0; start_beside native 128
      line=$(run pipewire pulseaudio "") ;;
    pw-pulse-1024) use_server pipewire; quantum 1024; line=$(run pipewire pulseaudio "") ;;
    pw-256) use_server pipewire; quantum 256; line=$(run pipewire pipewire "") ;;
    pw-1024) use_server pipewire; quantum 1024; line=$(run pipewire pipewire "") ;;
    pa-joins) use_server pulseaudio; line=$(run pulseaudio pulseaudio "start_beside pulse 10") ;;
    pw-256-1024) use_server pipewire; quantum 256
      line=$(run pipewire pipewire "quantum 1024") ;;
    pw-pulse-256-1024) use_server pipewire; quantum 256
      line=$(run pipewire pulseaudio "quantum 1024") ;;
    *) echo "no such row: $row" >&2; exit 2 ;;
    esac
    printf '%-18s run %d: %s\n' "$label" "$i" "$line"
    echo "$line" >>summary
    [ -d "$work/pipewire" ] && quantum 0
  done
  # "offset M ms, sd S ms, n N; backward steps B"
  awk -v row="$label" '$1 == "offset" {
      gsub(/,/, ""); m += $2; n++; if ($5 > sd) sd = $5; back += $NF }
    END { if (n) printf "%-18s mean of %d runs %+.2f ms, worst sd %.2f ms, backward steps %d\n",
                        row, n, m / n, sd, back }' summary
done
