#!/usr/bin/env python3
"""Draws the icons of the control row's image buttons: 32 x 32 RGBA PNGs, one single-colour glyph
on a transparent background each, anti-aliased by 8 x 8 supersampling. Standard library only.

    tools/draw_control_icons.py editor/resources

writes SyncToHostNormal.png, SyncToHostDown.png (two interlocked chain links running from bottom
left to top right), ResetAllNormal.png and ResetAllDown.png (a diagonal cross over the whole
image), in the idle colour 0xff8895a7 and the pressed colour 0xff171b21."""

import math
import os
import struct
import sys
import zlib

SIZE = 32
SUPERSAMPLING = 8
IDLE = (0x88, 0x95, 0xA7)
PRESSED = (0x17, 0x1B, 0x21)


def segment_distance(px, py, ax, ay, bx, by):
    """Distance of (px, py) from the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def cross(x, y):
    """Two strokes 3.6 px wide from corner to corner, round ends 2.5 px inside the edges."""
    half = 1.8
    lo, hi = 2.5, SIZE - 2.5
    return min(segment_distance(x, y, lo, lo, hi, hi), segment_distance(x, y, lo, hi, hi, lo)) <= half


def chain(x, y):
    """Two stadium-shaped link outlines (stroke 2.5 px) along the rising diagonal, overlapping in
    the middle; at each crossing one link is cut open where the other passes in front."""
    # Coordinates along (u) and across (v) the diagonal from bottom left to top right.
    cx, cy = SIZE / 2.0, SIZE / 2.0
    u = ((x - cx) - (y - cy)) / math.sqrt(2.0)
    v = ((x - cx) + (y - cy)) / math.sqrt(2.0)
    half_length, radius, stroke = 4.6, 3.6, 1.25

    def link_distance(centre):
        # Distance from the centre line of a stadium outline centred at u = centre.
        d = segment_distance(u, v, centre - half_length, 0.0, centre + half_length, 0.0)
        return abs(d - radius)

    lower, upper = -5.4, 5.4
    on_lower = link_distance(lower) <= stroke
    on_upper = link_distance(upper) <= stroke
    # Interlocking: at the two crossings each link passes once in front of the other, so each
    # leaves a gap around the other's stroke on one side of the diagonal.
    upper_gap = v < 0.0 and link_distance(lower) <= stroke + 1.0
    lower_gap = v > 0.0 and link_distance(upper) <= stroke + 1.0
    return (on_lower and not lower_gap) or (on_upper and not upper_gap)


def render(shape, colour):
    rows = []
    n = SUPERSAMPLING
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            covered = 0
            for sy in range(n):
                for sx in range(n):
                    if shape(px + (sx + 0.5) / n, py + (sy + 0.5) / n):
                        covered += 1
            alpha = round(255 * covered / (n * n))
            row += bytes([colour[0], colour[1], colour[2], alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9))
            + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, shape in (("SyncToHost", chain), ("ResetAll", cross)):
        for state, colour in (("Normal", IDLE), ("Down", PRESSED)):
            with open(os.path.join(folder, name + state + ".png"), "wb") as f:
                f.write(png(render(shape, colour)))


if __name__ == "__main__":
    main()
