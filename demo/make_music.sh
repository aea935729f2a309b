#!/bin/sh
# Makes lowrider.mp3, the bundled show's music: 100 beats a minute (a beat
# every 600 ms, the first at 0), 32 bars = 76.8 s, 44.1 kHz stereo, a kick on
# every beat, hats on the sixteenths and a bass line in eighths over
# Am F C G. Needs sox and lame; nothing is downloaded.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
s() { sox -V1 "$@"; }
mk() { s -n -r 44100 -c 2 "$@"; }

# Drums: one beat is a kick and four hats, the off-beat eighth accented.
mk "$tmp/kick.wav" synth 0.25 sine 150-42 fade q 0.002 0.25 0.22 gain -2
mk "$tmp/click.wav" synth 0.006 whitenoise fade q 0 0.006 0.005 gain -12
s -m "$tmp/kick.wav" "$tmp/click.wav" "$tmp/kick_c.wav"
s "$tmp/kick_c.wav" "$tmp/kick600.wav" pad 0 0.35
for v in 18 12; do
  mk "$tmp/hat$v.wav" synth 0.04 whitenoise gain -$v highpass 7000 \
    fade q 0.001 0.04 0.035
  s "$tmp/hat$v.wav" "$tmp/hat${v}_150.wav" pad 0 0.11
done
s "$tmp/hat18_150.wav" "$tmp/hat18_150.wav" "$tmp/hat12_150.wav" "$tmp/hat18_150.wav" \
  "$tmp/hats600.wav"
s -m "$tmp/kick600.wav" "$tmp/hats600.wav" "$tmp/beat.wav"
s "$tmp/beat.wav" "$tmp/drums.wav" repeat 127 # 128 beats

# Bass: eighth notes, root and octave, one chord a bar.
note() { # name frequency
  mk "$tmp/$1.wav" synth 0.3 sawtooth "$2" lowpass 500 fade q 0.004 0.3 0.12 gain -9
}
bar() { # name root-frequency octave-frequency
  note "$1_lo" "$2"
  note "$1_hi" "$3"
  s "$tmp/$1_lo.wav" "$tmp/$1_lo.wav" "$tmp/$1_hi.wav" "$tmp/$1_lo.wav" \
    "$tmp/$1_lo.wav" "$tmp/$1_hi.wav" "$tmp/$1_lo.wav" "$tmp/$1_hi.wav" "$tmp/bar_$1.wav"
}
bar a 55.000 110.000
bar f 43.654 87.307
bar c 65.406 130.813
bar g 48.999 97.999
s "$tmp/bar_a.wav" "$tmp/bar_f.wav" "$tmp/bar_c.wav" "$tmp/bar_g.wav" "$tmp/prog.wav"
s "$tmp/prog.wav" "$tmp/bass.wav" repeat 7 # 8 times 4 bars

s -m "$tmp/drums.wav" "$tmp/bass.wav" "$tmp/mix.wav" trim 0 76.8 gain -n -1 fade 0 76.8 0.05
lame --quiet --resample 44.1 -b 112 "$tmp/mix.wav" lowrider.mp3
