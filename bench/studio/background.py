# Writes a 16-bit RGB 1920 x 1080 PNG to the path given: smooth gradients
# with noise in the low bytes, as a photograph or a rendered backdrop has, so
# that decoding it costs what such a background costs.
# Usage: python3 bench/studio/background.py OUT.png
import os
import random
import struct
import sys
import zlib

W, H = 1920, 1080
rnd = random.Random(17)
ramp = bytes(x * 255 // (W - 1) for x in range(W))
raw = bytearray()
for y in range(H):
    row = bytearray(6 * W)
    row[0::6] = ramp
    row[2::6] = bytes([y * 255 // (H - 1)]) * W
    row[4::6] = bytes((x + y) // 12 % 256 for x in range(W))
    for channel in (1, 3, 5):
        row[channel::6] = rnd.randbytes(W)
    raw += b"\0" + row  # filter: none


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 16, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))
with open(sys.argv[1] + ".new", "wb") as out:
    out.write(png)
os.rename(sys.argv[1] + ".new", sys.argv[1])
