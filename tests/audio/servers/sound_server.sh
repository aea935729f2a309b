#!/bin/sh
# A private sound server for the tests and benchmarks, headless, as root or
# as a user, with one null sink "null" (44.1 kHz stereo) that is the default
# sink, its monitor the default source. Everything lives in DIR and is
# stopped by PID, so nothing of anyone else's is touched.
#
#   sound_server.sh start pulseaudio|pipewire DIR [OWNER-PID]
#       Prints the variables a client needs, one NAME=VALUE a line. On
#       failure prints why on standard error, stops what it started, exits 1.
#       With OWNER-PID, the server stops by itself once that process has
#       ended, however it ended.
#   sound_server.sh quantum DIR FRAMES   (pipewire: force the graph's
#       quantum; 0 lets the streams choose again)
#   sound_server.sh beside DIR MSEC   (another stream of silence joins the
#       sink, asking for MSEC of latency; stopped with the server)
#   sound_server.sh stop DIR
#
# pipewire is the stack Debian 12's desktop runs: a session bus (wireplumber
# will not start without one), pipewire, wireplumber and pipewire-pulse.
set -u
command=${1:-}
kind=""
owner=""
if [ "$command" = start ]; then
  kind=${2:-}
  dir=${3:-}
  owner=${4:-}
else
  dir=${2:-}
fi
[ -n "$dir" ] || { echo "usage: sound_server.sh start|quantum|beside|stop ..." >&2; exit 2; }
run="$dir/run"

client_env() {
  export XDG_RUNTIME_DIR="$run" PULSE_SERVER="unix:$run/pulse/native"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus"
  unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
}

# Each started process is recorded in DIR, in order, to be stopped in reverse.
spawn() { # name command...
  name=$1
  shift
  "$@" </dev/null >"$dir/$name.log" 2>&1 &
  echo "$!" >"$dir/$name.pid"
  echo "$name" >>"$dir/started"
}

# A process that has ended but is not yet reaped (its parent, this script,
# is gone) is a zombie: ended all the same.
running() { [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
alive() { [ -f "$dir/$1.pid" ] && running "$(cat "$dir/$1.pid")"; }

# Polls a command every 0.1 s for up to SECONDS while process NAME lives.
wait_for() { # seconds name command...
  tries=$(($1 * 10))
  name=$2
  shift 2
  while [ $tries -gt 0 ]; do
    "$@" >/dev/null 2>&1 && return 0
    alive "$name" || return 1
    tries=$((tries - 1))
    sleep 0.1
  done
  return 1
}

stop_all() {
  [ -f "$dir/started" ] || return 0
  for name in $(tac "$dir/started"); do
    pid=$(cat "$dir/$name.pid" 2>/dev/null) || continue
    kill "$pid" 2>/dev/null
    tries=50
    while [ $tries -gt 0 ] && running "$pid"; do
      tries=$((tries - 1))
      sleep 0.1
    done
    running "$pid" && kill -9 "$pid" 2>/dev/null
    rm -f "$dir/$name.pid"
  done
  rm -f "$dir/started"
}

# A server that did not start is stopped again, whatever of it had started.
fail() { # why [log]
  echo "sound_server.sh: $1" >&2
  [ -n "${2:-}" ] && [ -f "$dir/$2.log" ] && tail -5 "$dir/$2.log" >&2
  [ "$command" = start ] && stop_all
  exit 1
}

# Stops the server once the process that asked for it has gone.
watch_owner() {
  while running "$owner"; do sleep 1; done
  rm -f "$dir/watch.pid"
  stop_all
}

sink_is_default() {
  [ "$(pactl get-default-sink 2>/dev/null)" = null ] &&
    [ "$(pactl get-default-source 2>/dev/null)" = null.monitor ]
}

start_pulseaudio() {
  command -v pulseaudio >/dev/null || fail "pulseaudio is not installed"
  # -n: no default.pa, so no hardware probed and nothing suspended when idle.
  spawn pulseaudio pulseaudio --daemonize=no -n --exit-idle-time=-1 \
    --log-target=stderr -L module-native-protocol-unix \
    -L "module-null-sink sink_name=null rate=44100 channels=2"
  wait_for 10 pulseaudio pactl info || fail "pulseaudio did not answer" pulseaudio
  pactl set-default-sink null && pactl set-default-source null.monitor ||
    fail "no null sink" pulseaudio
}

start_pipewire() {
  for program in dbus-daemon pipewire wireplumber pipewire-pulse pw-metadata; do
    command -v $program >/dev/null || fail "$program is not installed"
  done
  spawn dbus dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
  wait_for 10 dbus test -S "$run/bus" || fail "dbus-daemon did not start" dbus
  spawn pipewire pipewire
  wait_for 10 pipewire test -S "$run/pipewire-0" || fail "pipewire did not start" pipewire
  spawn wireplumber wireplumber
  # Up once it has made the "default" metadata.
  wait_for 10 wireplumber sh -c 'timeout 3 pw-metadata -n default | grep -q "Found \"default\""' ||
    fail "wireplumber did not start" wireplumber
  spawn pipewire-pulse pipewire-pulse
  wait_for 10 pipewire-pulse pactl info || fail "pipewire-pulse did not answer" pipewire-pulse
  pactl load-module module-null-sink sink_name=null rate=44100 channels=2 >/dev/null ||
    fail "no null sink" pipewire-pulse
  wait_for 5 pipewire-pulse sh -c 'pactl list short sinks | grep -q "	null	"' ||
    fail "the null sink did not appear" pipewire-pulse
  pactl set-default-sink null && pactl set-default-source null.monitor ||
    fail "cannot make the null sink the default" pipewire-pulse
  # What a native client (SDL's pipewire driver, ours) reads as the default.
  wait_for 5 wireplumber sh -c \
    'timeout 3 pw-metadata -n default | grep -q "default.audio.sink.*\"null\""' ||
    fail "wireplumber did not take the null sink as the default" wireplumber
}

case "$command" in
start)
  mkdir -p "$run" && chmod 700 "$run" || fail "cannot make $run"
  [ -f "$dir/started" ] && fail "a server already runs in $dir"
  client_env
  case "$kind" in
  pulseaudio) start_pulseaudio ;;
  pipewire) start_pipewire ;;
  *) fail "no such server: $kind" ;;
  esac
  sink_is_default || fail "the null sink is not the default" "$kind"
  if [ -n "$owner" ]; then
    watch_owner </dev/null >/dev/null 2>&1 &
    echo "$!" >"$dir/watch.pid"
  fi
  echo "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
  echo "PULSE_SERVER=$PULSE_SERVER"
  echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  ;;
quantum)
  client_env
  pw-metadata -n settings 0 clock.force-quantum "${3:-0}" >/dev/null
  ;;
beside)
  client_env
  spawn beside pacat --playback --latency-msec="${3:-10}" --raw --format=s16le \
    --rate=44100 --channels=2 --stream-name=beside /dev/zero
  wait_for 5 beside sh -c 'pactl list sink-inputs | grep -q "media.name = \"beside\""' ||
    fail "the stream beside did not start" beside
  ;;
stop)
  [ -f "$dir/watch.pid" ] && kill "$(cat "$dir/watch.pid")" 2>/dev/null
  rm -f "$dir/watch.pid"
  stop_all
  ;;
*)
  echo "usage: sound_server.sh start|quantum|beside|stop ..." >&2
  exit 2
  ;;
esac
