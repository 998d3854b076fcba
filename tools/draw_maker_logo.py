#!/usr/bin/env python3
"""Draws the maker's logo: three bubbles above the word "tulmar", set in Lato Bold and turned
into outlines, as one SVG document of 800 x 800 units with the paths "bubbles" and "tulmar".
Standard library only: the glyphs are read straight from the TrueType file.

    tools/draw_maker_logo.py /usr/share/fonts/truetype/lato/Lato-Bold.ttf editor/resources

writes TulmarLogo.svg. The artwork spans 80 .. 720 units both ways: the bubbles fill the upper part,
the word runs from the left edge of the artwork to its right edge, its lowest point on the bottom
edge."""

import os
import struct
import sys

WORD = "tulmar"
LEFT, RIGHT, BOTTOM = 80.0, 720.0, 720.0

BUBBLES = ("M250 230 A150 150 0 1 1 550 230 A150 150 0 1 1 250 230 Z "
           "M110 450 A85 85 0 1 1 280 450 A85 85 0 1 1 110 450 Z "
           "M540 470 A65 65 0 1 1 670 470 A65 65 0 1 1 540 470 Z")


class Font:
    """The few tables of a TrueType file that outlines and spacing need."""

    def __init__(self, data):
        self.data = data
        count = struct.unpack(">H", data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.table("head")
        self.units_per_em = struct.unpack(">H", head[18:20])[0]
        self.long_loca = struct.unpack(">h", head[50:52])[0] == 1
        self.num_glyphs = struct.unpack(">H", self.table("maxp")[4:6])[0]
        self.num_h_metrics = struct.unpack(">H", self.table("hhea")[34:36])[0]
        self.cmap = self.read_cmap()
        self.kerning = self.read_kern()

    def table(self, tag):
        offset, length = self.tables[tag]
        return self.data[offset:offset + length]

    def read_cmap(self):
        cmap = self.table("cmap")
        count = struct.unpack(">H", cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
            if platform == 3 and encoding == 1 and struct.unpack(">H", cmap[offset:offset + 2])[0] == 4:
                return self.read_cmap_format4(cmap, offset)
        raise SystemExit("no Unicode BMP character map")

    @staticmethod
    def read_cmap_format4(cmap, offset):
        segments = struct.unpack(">H", cmap[offset + 6:offset + 8])[0] // 2
        ends_at = offset + 14
        starts_at = ends_at + 2 * segments + 2
        deltas_at = starts_at + 2 * segments
        ranges_at = deltas_at + 2 * segments
        mapping = {}
        for s in range(segments):
            end, start = (struct.unpack(">H", cmap[at + 2 * s:at + 2 * s + 2])[0] for at in (ends_at, starts_at))
            delta = struct.unpack(">h", cmap[deltas_at + 2 * s:deltas_at + 2 * s + 2])[0]
            range_offset = struct.unpack(">H", cmap[ranges_at + 2 * s:ranges_at + 2 * s + 2])[0]
            for code in range(start, end + 1):
                if range_offset == 0:
                    glyph = (code + delta) & 0xFFFF
                else:
                    at = ranges_at + 2 * s + range_offset + 2 * (code - start)
                    glyph = struct.unpack(">H", cmap[at:at + 2])[0]
                    glyph = (glyph + delta) & 0xFFFF if glyph else 0
                mapping[code] = glyph
        return mapping

    def read_kern(self):
        pairs = {}
        if "kern" not in self.tables:
            return pairs
        kern = self.table("kern")
        count = struct.unpack(">H", kern[2:4])[0]
        at = 4
        for _ in range(count):
            _, length, coverage = struct.unpack(">HHH", kern[at:at + 6])
            if coverage >> 8 == 0 and coverage & 1:  # format 0, horizontal
                n = struct.unpack(">H", kern[at + 6:at + 8])[0]
                for i in range(n):
                    left, right, value = struct.unpack(">HHh", kern[at + 14 + 6 * i:at + 20 + 6 * i])
                    pairs[(left, right)] = value
            at += length
        return pairs

    def advance(self, glyph):
        hmtx = self.table("hmtx")
        index = min(glyph, self.num_h_metrics - 1)
        return struct.unpack(">H", hmtx[4 * index:4 * index + 2])[0]

    def contours(self, glyph):
        """The glyph's closed contours, each a list of (x, y, on-curve) in font units."""
        loca = self.table("loca")
        if self.long_loca:
            start, end = struct.unpack(">II", loca[4 * glyph:4 * glyph + 8])
        else:
            start, end = (2 * v for v in struct.unpack(">HH", loca[2 * glyph:2 * glyph + 4]))
        glyf = self.table("glyf")[start:end]
        if not glyf:
            return []
        count = struct.unpack(">h", glyf[0:2])[0]
        if count < 0:
            raise SystemExit("composite glyph %d is not supported" % glyph)
        ends = struct.unpack(">%dH" % count, glyf[10:10 + 2 * count])
        points = ends[-1] + 1
        at = 10 + 2 * count
        at += 2 + struct.unpack(">H", glyf[at:at + 2])[0]  # skip the instructions
        flags = []
        while len(flags) < points:
            flag = glyf[at]
            at += 1
            repeat = 1
            if flag & 8:
                repeat += glyf[at]
                at += 1
            flags.extend([flag] * repeat)

        def coordinates(short_bit, same_bit):
            nonlocal at
            values, value = [], 0
            for flag in flags:
                if flag & short_bit:
                    step = glyf[at]
                    at += 1
                    value += step if flag & same_bit else -step
                elif not flag & same_bit:
                    value += struct.unpack(">h", glyf[at:at + 2])[0]
                    at += 2
                values.append(value)
            return values

        xs = coordinates(2, 16)
        ys = coordinates(4, 32)
        result, first = [], 0
        for last in ends:
            result.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(first, last + 1)])
            first = last + 1
        return result


def number(v):
    text = "%.1f" % v
    return text[:-2] if text.endswith(".0") else text


def contour_to_svg(points, transform):
    """One closed quadratic contour as SVG path commands: off-curve points between two others of
    their kind imply an on-curve point halfway."""
    n = len(points)
    start = next((i for i in range(n) if points[i][2]), None)
    if start is None:  # only off-curve points: start halfway between the first two
        a, b = points[0], points[1]
        points = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, True)] + points[1:] + points[:1]
        start = 0
        n = len(points)
    ordered = points[start:] + points[:start]
    x, y = transform(ordered[0][0], ordered[0][1])
    parts = ["M%s %s" % (number(x), number(y))]
    pending = None
    for px, py, on in ordered[1:] + ordered[:1]:
        if on:
            tx, ty = transform(px, py)
            if pending is None:
                parts.append("L%s %s" % (number(tx), number(ty)))
            else:
                parts.append("Q%s %s %s %s" % (number(pending[0]), number(pending[1]), number(tx), number(ty)))
            pending = None
        else:
            control = transform(px, py)
            if pending is not None:
                mid = ((pending[0] + control[0]) / 2, (pending[1] + control[1]) / 2)
                parts.append("Q%s %s %s %s" % (number(pending[0]), number(pending[1]), number(mid[0]), number(mid[1])))
            pending = control
    parts.append("Z")
    return "".join(parts)


def word_outline(font, word):
    """The word's contours in font units, glyph after glyph at their advances and kerning."""
    glyphs = [font.cmap[ord(c)] for c in word]
    pen, contours = 0, []
    for i, glyph in enumerate(glyphs):
        for contour in font.contours(glyph):
            contours.append([(x + pen, y, on) for x, y, on in contour])
        pen += font.advance(glyph)
        if i + 1 < len(glyphs):
            pen += font.kerning.get((glyph, glyphs[i + 1]), 0)
    return contours


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as f:
        font = Font(f.read())
    contours = word_outline(font, WORD)
    xs = [x for contour in contours for x, _, _ in contour]
    bottom = min(y for contour in contours for _, y, _ in contour)  # the overshoot of the round letters
    low, high = min(xs), max(xs)
    scale = (RIGHT - LEFT) / (high - low)

    def transform(x, y):
        return LEFT + (x - low) * scale, BOTTOM - (y - bottom) * scale

    word = " ".join(contour_to_svg(c, transform) for c in contours)
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 800 800" width="800" height="800">\n'
           '<!-- The maker\'s logo: three bubbles over the word "tulmar", set in Lato Bold (SIL Open Font'
           ' License) as outlines, drawn by tools/draw_maker_logo.py. -->\n'
           '  <defs>\n'
           '    <filter id="shadow"><feDropShadow dx="0" dy="8" stdDeviation="10" flood-opacity="0.35"/></filter>\n'
           '  </defs>\n'
           '  <path id="tulmar" filter="url(#shadow)" fill="#3a4150"\n'
           '        d="%s"/>\n'
           '  <path id="bubbles" fill="#6f7a8c"\n'
           '        d="%s"/>\n'
           '</svg>\n') % (word, BUBBLES)
    with open(os.path.join(sys.argv[2], "TulmarLogo.svg"), "w") as f:
        f.write(svg)


if __name__ == "__main__":
    main()
