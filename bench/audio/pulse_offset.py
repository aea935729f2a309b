"""How far the clock is from the sound: click onsets in a recording of the
sink's monitor, timed by when the server handed them over plus the latency
the sink renders ahead, against the moment the logged clock reached each
click.

pulse_offset.py DECODED.raw REC.raw REC.log CLOCK.log SINK_LATENCY_US
Prints one line: offset mean, sd and n (ms; positive: the clock is ahead)."""
import array
import statistics
import sys

RATE = 44100
THRESHOLD = 3000  # well above the codec's noise, well below a click
GAP = RATE // 4   # clicks are 600 ms apart


def onsets(path):
    samples = array.array("h", open(path, "rb").read())
    found, last = [], -GAP
    for i in range(0, len(samples) // 2):
        if abs(samples[2 * i]) > THRESHOLD and i - last > GAP:
            found.append(i)
            last = i
    return found


def rows(path):
    out = []
    for line in open(path):
        if not line.startswith("#"):
            t, *counts = line.split()
            out.append((int(t) / 1e9, *map(int, counts)))
    return out


def main():
    decoded, rec_raw, rec_log, clock_log, sink_us = sys.argv[1:6]
    stream = onsets(decoded)  # frames from the start of the music
    heard = onsets(rec_raw)   # frames from the start of the recording
    # The server's sample clock need not run at exactly 44 100 frames a
    # second of ours: fit its rate, then place frame 0 by the earliest bound,
    # since a frame is handed over no later than the piece it came in (and as
    # soon as it is rendered when it ends a rendered block).
    stamps = rows(rec_log)
    n = len(stamps)
    mean_t = sum(t for t, _ in stamps) / n
    mean_f = sum(f for _, f in stamps) / n
    slope = sum((f - mean_f) * (t - mean_t) for t, f in stamps) / sum(
        (f - mean_f) ** 2 for _, f in stamps)
    base = min(t - f * slope for t, f in stamps)
    latency = float(sink_us) / 1e6
    clock = [(t, bytes_ / 4, delivered) for t, bytes_, delivered in rows(clock_log)]
    offsets, buffered = [], []
    k = 1
    for s, r in zip(stream, heard):
        heard_at = base + r * slope + latency
        # the moment the clock reached frame s, between two polls
        while k < len(clock) and clock[k][1] < s:
            k += 1
        if s == 0 or k == len(clock):
            continue
        (t0, f0, _), (t1, f1, _) = clock[k - 1], clock[k]
        said_at = t1 if f1 == f0 else t0 + (t1 - t0) * (s - f0) / (f1 - f0)
        offsets.append((heard_at - said_at) * 1000)
        # frames handed to the device but not yet heard when the click was
        j = next((j for j, row in enumerate(clock) if row[0] >= heard_at), None)
        if j is not None:
            buffered.append(clock[j][2] - s)
    if len(offsets) < 2:
        sys.exit("too few clicks matched")
    print("offset %.2f ms, sd %.2f ms, n %d; delivered but not heard: mean %.0f frames" % (
        statistics.mean(offsets), statistics.stdev(offsets), len(offsets),
        statistics.mean(buffered)))


main()
