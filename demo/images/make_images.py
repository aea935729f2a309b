#!/usr/bin/env python3
"""Draws the images of the bundled show (python3 standard library only).

Every picture here is computed from a few shapes and gradients, so anyone can
remake them exactly: python3 demo/images/make_images.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a) as floats 0..1."""
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")  # filter: none
        for x in range(width):
            for c in pixel(x, y):
                row.append(max(0, min(255, int(c * 255 + 0.5))))
        rows.append(bytes(row))

    def chunk(kind, data):
        crc = zlib.crc32(kind + data) & 0xFFFFFFFF
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def write(name, width, height, pixel):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png(width, height, pixel))


def smooth(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def centred(size):
    """Pixel centre to -1..1 coordinates."""
    return lambda x: (x + 0.5) / size * 2 - 1


# --- soft round things ---------------------------------------------------

def glow(rgb):
    u = centred(256)

    def pixel(x, y):
        r = math.hypot(u(x), u(y))
        a = max(0.0, 1 - r) ** 2.2
        core = max(0.0, 1 - r * 4) ** 2  # a whiter centre
        return tuple(c + (1 - c) * core for c in rgb) + (a,)

    return pixel


def ring(x, y):
    u = centred(256)
    r = math.hypot(u(x), u(y))
    a = math.exp(-((r - 0.86) / 0.045) ** 2) + 0.25 * math.exp(-((r - 0.86) / 0.12) ** 2)
    return (0.75, 0.95, 1.0, min(1.0, a))


def dot(x, y):
    u = centred(32)
    r = math.hypot(u(x), u(y))
    return (1.0, 0.95, 0.85, smooth(1.0, 0.55, r))


def spark(x, y):
    u = centred(64)
    px, py = u(x), u(y)
    arms = math.exp(-abs(px) * 14) * math.exp(-abs(py) * 2.5) \
        + math.exp(-abs(py) * 14) * math.exp(-abs(px) * 2.5)
    core = math.exp(-(px * px + py * py) * 30)
    return (0.9, 0.97, 1.0, min(1.0, arms + core))


def block(rgb):
    """One cell of a level meter: a rounded bar lit from above."""
    def pixel(x, y):
        dx = max(0.0, abs(x + 0.5 - 20) - 16)
        dy = max(0.0, abs(y + 0.5 - 7) - 3)
        a = smooth(3.2, 2.0, math.hypot(dx, dy))
        light = 1.15 - 0.35 * (y / 14)
        return tuple(min(1.0, c * light) for c in rgb) + (a,)

    return pixel


def backdrop(x, y):
    """Deep indigo in the middle, black at the edges; drawn 4x."""
    u, v = (x + 0.5) / 480 * 2 - 1, (y + 0.5) / 270 * 2 - 1
    r = math.hypot(u, v * 0.75)
    k = max(0.0, 1 - r) ** 1.6
    return (0.10 * k, 0.03 * k, 0.20 * k + 0.02 * k * k, 1.0)


# --- the moth --------------------------------------------------------------

def in_ellipse(px, py, cx, cy, rx, ry, angle):
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = px - cx, py - cy
    ex, ey = (dx * c + dy * s) / rx, (-dx * s + dy * c) / ry
    return ex * ex + ey * ey


def moth_sample(px, py):
    """Colour and coverage of one point; px, py in -1..1, wings mirrored."""
    ax = abs(px)
    body = in_ellipse(ax, py, 0, 0.05, 0.07, 0.55, 0)
    head = in_ellipse(ax, py, 0, -0.52, 0.08, 0.08, 0)
    fore = in_ellipse(ax, py, 0.48, -0.18, 0.52, 0.30, -0.35)
    hind = in_ellipse(ax, py, 0.36, 0.34, 0.36, 0.28, 0.45)
    antenna = abs(py + 0.58 + 0.9 * (ax - 0.05) - 1.6 * (ax - 0.05) ** 2) < 0.012 \
        and 0.05 < ax < 0.42
    if body <= 1 or head <= 1:
        stripe = 0.8 + 0.2 * math.cos(py * 40)
        return (0.30 * stripe, 0.18 * stripe, 0.42 * stripe, 1.0)
    if antenna:
        return (0.75, 0.65, 0.95, 1.0)
    if fore <= 1 or hind <= 1:
        wing = min(fore, hind)
        eye = math.hypot(ax - 0.55, py + 0.16)
        if eye < 0.07:
            return (0.05, 0.02, 0.10, 1.0)
        if eye < 0.13:
            return (1.0, 0.75, 0.25, 1.0)
        if eye < 0.16:
            return (0.10, 0.04, 0.16, 1.0)
        vein = 0.85 + 0.15 * math.cos(math.atan2(py + 0.1, ax) * 18)
        edge = 1.0 - 0.5 * smooth(0.75, 1.0, wing)
        hue = 0.5 + 0.5 * py
        return (vein * edge * (0.55 + 0.35 * hue), vein * edge * (0.25 + 0.2 * hue),
                vein * edge * (0.85 - 0.25 * hue), 1.0)
    return (0, 0, 0, 0)


def moth(x, y):
    """2x2 supersampled, premultiplied while averaging."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sx in (0.25, 0.75):
        for sy in (0.25, 0.75):
            px = (x + sx) / 512 * 2 - 1
            py = ((y + sy) / 400 * 2 - 1) * 0.8
            r, g, b, a = moth_sample(px * 1.05, py * 1.05)
            acc[0] += r * a
            acc[1] += g * a
            acc[2] += b * a
            acc[3] += a
    a = acc[3] / 4
    if a == 0:
        return (0, 0, 0, 0)
    return (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a)


# --- the title, in a 5x7 pixel font -------------------------------------------

FONT = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
}
TITLE = "QUAVERMOTH"
CELL = 10
PAD = 12


def title(x, y):
    gx, gy = (x - PAD) // CELL, (y - PAD) // CELL
    letter, col = divmod(gx, 6)
    lit = 0 <= letter < len(TITLE) and col < 5 and 0 <= gy < 7 and x >= PAD and y >= PAD \
        and FONT[TITLE[letter]][gy][col] == "1"
    if lit:
        fx, fy = (x - PAD) % CELL, (y - PAD) % CELL
        bevel = 1.0 if 1 <= fx <= CELL - 2 and 1 <= fy <= CELL - 2 else 0.7
        shade = 1.0 - 0.4 * gy / 6
        return (bevel * 1.0, bevel * (0.55 + 0.4 * shade), bevel * (0.25 + 0.7 * shade), 1.0)
    return (0, 0, 0, 0)


def main():
    write("backdrop.png", 480, 270, backdrop)
    write("glow_amber.png", 256, 256, glow((1.0, 0.55, 0.15)))
    write("glow_cyan.png", 256, 256, glow((0.15, 0.75, 1.0)))
    write("glow_magenta.png", 256, 256, glow((0.95, 0.2, 0.75)))
    write("ring.png", 256, 256, ring)
    write("dot.png", 32, 32, dot)
    write("spark.png", 64, 64, spark)
    write("block_low.png", 40, 14, block((0.2, 0.85, 0.75)))
    write("block_mid.png", 40, 14, block((1.0, 0.75, 0.2)))
    write("block_high.png", 40, 14, block((1.0, 0.25, 0.3)))
    write("moth.png", 512, 400, moth)
    write("title.png", PAD * 2 + CELL * (6 * len(TITLE) - 1), PAD * 2 + CELL * 7, title)


if __name__ == "__main__":
    main()
