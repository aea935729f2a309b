"""How far the clock is from the sound, as the sound server accounts for it:
click onsets in a recording of a null sink's monitor, each given the moment
the server has it played, against the moment the logged clock reached it.

sound_offset.py pulse|pipewire FOLDER [CHANGE_NS]
FOLDER holds decoded.raw (the song as decoded), rec.raw and rec.log (from
monitor_record or pipewire_record) and clock.log (from clock_log). With
CHANGE_NS, only clicks heard a second after that moment count.
Prints one line: offset mean, sd and n (ms; positive: the clock is ahead),
and the clock's backward steps."""
import array
import bisect
import statistics
import sys

RATE = 44100
THRESHOLD = 3000  # well above the codec's noise, well below a click
GAP = RATE // 4   # clicks are 600 ms apart
SETTLE_CLICKS = 3  # the start is a step from nothing


def onsets(path):
    samples = array.array("h", open(path, "rb").read())
    found, last = [], -GAP
    for i in range(len(samples) // 2):
        if abs(samples[2 * i]) > THRESHOLD and i - last > GAP:
            found.append(i)
            last = i
    return found


def pulse_heard(folder):
    """A monitor hands over what its sink rendered before the sink plays it:
    the record stream's latency is negative, the time until its newest frame
    is played. Each piece after a frame gives an estimate; they must agree."""
    rows = []
    for line in open(folder + "/rec.log"):
        t, frames, latency = line.split()
        if latency != "x":
            rows.append((int(t) / 1e9, int(frames), int(latency) / 1e6))
    received = [r[1] for r in rows]

    def heard(r):
        k = bisect.bisect_right(received, r)
        estimates = [t - latency - (frames - r) / RATE for t, frames, latency in rows[k:k + 10]]
        if len(estimates) < 3 or max(estimates) - min(estimates) > 0.002:
            return None
        return statistics.median(estimates)
    return heard


def pipewire_heard(folder):
    """A monitor hands over in one cycle what its sink played in the cycle
    before, from that cycle's start, behind the recorder's resampler."""
    cycles = []
    for line in open(folder + "/rec.log"):
        start, frames, buffered = line.split()
        cycles.append((int(start) / 1e9, int(frames), int(buffered)))
    ends = [c[1] for c in cycles]

    def heard(r):
        k = bisect.bisect_right(ends, r)
        if k < 2 or k >= len(cycles):
            return None
        played_from = cycles[k - 1][0]
        return played_from + (r - cycles[k - 1][1] - cycles[k][2]) / RATE
    return heard


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    change = int(sys.argv[3]) / 1e9 if len(sys.argv) > 3 else None
    heard = (pulse_heard if kind == "pulse" else pipewire_heard)(folder)
    stream = onsets(folder + "/decoded.raw")[SETTLE_CLICKS:]
    clock = []
    for line in open(folder + "/clock.log"):
        if not line.startswith("#"):
            t, position = line.split()[:2]
            clock.append((int(t) / 1e9, int(position) / 4))
    backward = sum(1 for a, b in zip(clock, clock[1:]) if b[1] < a[1])
    positions = [c[1] for c in clock]

    def said(s):  # the moment the clock reached song frame s
        k = bisect.bisect_left(positions, s)
        if k == 0 or k == len(clock):
            return None
        (t0, f0), (t1, f1) = clock[k - 1], clock[k]
        return t1 if f1 == f0 else t0 + (t1 - t0) * (s - f0) / (f1 - f0)
    reached = [t for t in map(said, stream) if t is not None]
    offsets = []
    for r in onsets(folder + "/rec.raw"):
        h = heard(r)
        if h is None or not reached or (change is not None and h < change + 1.0):
            continue
        t = min(reached, key=lambda x: abs(x - h))
        if abs(t - h) < 0.15:
            offsets.append((h - t) * 1000)
    if len(offsets) < 2:
        sys.exit("too few clicks matched")
    print("offset %.2f ms, sd %.2f ms, n %d; backward steps %d" % (
        statistics.mean(offsets), statistics.stdev(offsets), len(offsets), backward))


main()
