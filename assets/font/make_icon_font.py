#!/usr/bin/python3
"""Generates KorvaneX7.ttf, the program's icon font, from the outlines below.

Run with Debian's python3-fonttools (scripts/setup.sh installs it) and Debian's own
interpreter, where that package lives:

    /usr/bin/python3 assets/font/make_icon_font.py [output.ttf]
    /usr/bin/python3 assets/font/make_icon_font.py --check

The generated font is committed next to this script; the build does not run it.
--check builds the font into a temporary folder and compares it byte for byte with
the committed file (ctest runs it as icon_font); it exits 77, which ctest reports as
skipped, when python3-fonttools is missing.
The channel letters cut out of the ground markers are taken from DejaVu Sans Bold
(Debian's fonts-dejavu-core), scaled and reversed into holes.

Characters:
  "0".."3"  trigger condition: level below, level above, falling edge, rising edge
  "4" close, "5" minimise, "6" normalise, "7" separate plot window, "8" sample dots
  "A".."D", "R", "S"  ground markers pointing at their top edge (letter cut out)
  "a".."d"  the same markers pointing at their bottom edge
  U+001A    the arrow between two cursor texts
  " "       blank
The em is 1000 units: 800 above the baseline, 200 below, so a glyph box spans
y = -200 .. 800. Outer contours run clockwise, holes anticlockwise.
"""
import math
import os
import sys
import tempfile

try:
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.recordingPen import RecordingPen
    from fontTools.pens.reverseContourPen import ReverseContourPen
    from fontTools.pens.transformPen import TransformPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont
except ImportError:
    FontBuilder = None

EM = 1000
ASCENT = 800
DESCENT = 200
LETTER_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def clockwise(points):
    """Points ordered clockwise (y up), as TrueType outer contours want them."""
    area = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        area += x0 * y1 - x1 * y0
    return points if area < 0 else list(reversed(points))


class Glyph:
    def __init__(self, advance=EM):
        self.advance = advance
        self.pen = TTGlyphPen(None)

    def polygon(self, points, hole=False):
        pts = clockwise([(round(x), round(y)) for x, y in points])
        if hole:
            pts = list(reversed(pts))
        self.pen.moveTo(pts[0])
        for p in pts[1:]:
            self.pen.lineTo(p)
        self.pen.closePath()

    def rect(self, x0, y0, x1, y1, hole=False):
        self.polygon([(x0, y0), (x0, y1), (x1, y1), (x1, y0)], hole)

    def stroke(self, x0, y0, x1, y1, width):
        """A straight bar of the given width with square ends extended by half the width."""
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        ux, uy = dx / length, dy / length
        nx, ny = -uy * width / 2, ux * width / 2
        ex, ey = ux * width / 2, uy * width / 2
        self.polygon([(x0 - ex + nx, y0 - ey + ny), (x1 + ex + nx, y1 + ey + ny),
                      (x1 + ex - nx, y1 + ey - ny), (x0 - ex - nx, y0 - ey - ny)])

    def polyline(self, points, width):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            self.stroke(x0, y0, x1, y1, width)

    def disc(self, cx, cy, r, hole=False, n=24):
        self.polygon([(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n))
                      for i in range(n)], hole)

    def frame(self, x0, y0, x1, y1, width, title=0):
        """A window outline, with a solid title bar of the given height."""
        self.rect(x0, y0, x1, y0 + width)
        self.rect(x0, y1 - max(width, title), x1, y1)
        self.rect(x0, y0, x0 + width, y1)
        self.rect(x1 - width, y0, x1, y1)

    def draw_recording(self, recording, transform, reverse):
        pen = ReverseContourPen(self.pen) if reverse else self.pen
        recording.replay(TransformPen(pen, transform))

    def build(self):
        return self.pen.glyph()


def letter_outline(source, char):
    """The outline of a letter of the source font, with its bounds."""
    glyph_set = source.getGlyphSet()
    name = source.getBestCmap()[ord(char)]
    rec = RecordingPen()
    glyph_set[name].draw(rec)
    g = source["glyf"][name]
    g.recalcBounds(source["glyf"])
    return rec, (g.xMin, g.yMin, g.xMax, g.yMax)


def ground_marker(source, char, pointing_up):
    """A tag whose point touches the top (or bottom) edge of the em box, the
    channel letter cut out of its body."""
    g = Glyph(advance=700)
    left, right, mid = 40, 660, 350
    if pointing_up:
        body_bottom, body_top, tip = -170, 410, ASCENT
        g.polygon([(left, body_bottom), (left, body_top), (mid, tip), (right, body_top), (right, body_bottom)])
        centre_y = (body_bottom + body_top) / 2
    else:
        body_top, body_bottom, tip = ASCENT - 30, 190, -DESCENT
        g.polygon([(left, body_top), (right, body_top), (right, body_bottom), (mid, tip), (left, body_bottom)])
        centre_y = (body_bottom + body_top) / 2
    rec, (x0, y0, x1, y1) = letter_outline(source, char)
    height = 430.0
    scale = height / (y1 - y0)
    width = (x1 - x0) * scale
    dx = mid - width / 2 - x0 * scale
    dy = centre_y - height / 2 - y0 * scale
    # Reversed, the letter's outer contours cut holes and its counters fill again.
    g.draw_recording(rec, (scale, 0, 0, scale, dx, dy), reverse=True)
    return g


def build_glyphs():
    glyphs = {}

    notdef = Glyph(600)
    notdef.frame(50, 0, 550, 700, 60)
    glyphs[".notdef"] = (None, notdef)
    glyphs["space"] = (ord(" "), Glyph(500))

    # Trigger conditions.
    g = Glyph()
    g.polyline([(780, 680), (220, 300), (780, -80)], 120)
    glyphs["trig_below"] = (ord("0"), g)
    g = Glyph()
    g.polyline([(220, 680), (780, 300), (220, -80)], 120)
    glyphs["trig_above"] = (ord("1"), g)
    g = Glyph()
    g.polyline([(60, 640), (500, 640), (500, -40), (940, -40)], 90)
    g.polygon([(300, 380), (700, 380), (500, 120)])
    glyphs["trig_falling"] = (ord("2"), g)
    g = Glyph()
    g.polyline([(60, -40), (500, -40), (500, 640), (940, 640)], 90)
    g.polygon([(300, 220), (700, 220), (500, 480)])
    glyphs["trig_rising"] = (ord("3"), g)

    # Window and display buttons.
    g = Glyph()
    g.stroke(190, 0, 810, 620, 140)
    g.stroke(190, 620, 810, 0, 140)
    glyphs["close"] = (ord("4"), g)
    g = Glyph()
    g.rect(180, -20, 820, 120)
    glyphs["minimise"] = (ord("5"), g)
    g = Glyph()
    g.frame(360, 240, 880, 720, 60, title=140)
    g.frame(120, -40, 640, 440, 60, title=140)
    glyphs["normalise"] = (ord("6"), g)
    g = Glyph()
    g.frame(80, -40, 640, 520, 60, title=140)
    g.stroke(420, 220, 820, 620, 100)
    g.polygon([(600, 700), (920, 720), (900, 400)])
    glyphs["separate"] = (ord("7"), g)
    # Sample dots: drawn at 20.25 pt (27 pixels to the em) on a button of 15 pixels whose
    # face is 9 pixels across, so the dots keep within 300 units around the point the
    # button centres its face on (518, 281).
    g = Glyph()
    for i in range(5):
        x = 408 + i * 55
        y = 281 + 90 * math.sin(2 * math.pi * i / 4)
        g.disc(x, y, 36)
    glyphs["dots"] = (ord("8"), g)

    # The arrow between two cursor texts.
    g = Glyph(900)
    g.rect(70, 250, 560, 350)
    g.polygon([(520, 520), (840, 300), (520, 80)])
    glyphs["cursor_arrow"] = (0x1A, g)

    source = TTFont(LETTER_SOURCE)
    for ch in "ABCDRS":
        glyphs["marker_" + ch] = (ord(ch), ground_marker(source, ch, True))
    for ch in "abcd":
        glyphs["marker_" + ch + "_down"] = (ord(ch), ground_marker(source, ch.upper(), False))
    return glyphs


COMMITTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "KorvaneX7.ttf")
SKIPPED = 77  # ctest's SKIP_RETURN_CODE for the icon_font test


def build_font(out):
    glyphs = build_glyphs()
    order = list(glyphs.keys())
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({code: name for name, (code, _) in glyphs.items() if code is not None})
    built = {name: g.build() for name, (_, g) in glyphs.items()}
    fb.setupGlyf(built)
    metrics = {}
    for name, (_, g) in glyphs.items():
        gl = built[name]
        gl.recalcBounds(fb.font["glyf"])
        metrics[name] = (g.advance, getattr(gl, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({"familyName": "KorvaneX7", "styleName": "Regular",
                       "uniqueFontIdentifier": "KorvaneX7 Regular icons 1.0",
                       "fullName": "KorvaneX7 Regular", "psName": "KorvaneX7-Regular",
                       "version": "Version 1.000"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, achVendID="KVX7",
                fsType=0, usWeightClass=400)
    fb.setupPost()
    fb.font["head"].created = fb.font["head"].modified = 3786912000  # fixed, so rebuilds are identical
    fb.save(out)


def check():
    """0 when the generator gives the committed font byte for byte, 1 otherwise."""
    with tempfile.TemporaryDirectory() as folder:
        built = os.path.join(folder, "KorvaneX7.ttf")
        build_font(built)
        with open(built, "rb") as f:
            fresh = f.read()
    with open(COMMITTED, "rb") as f:
        committed = f.read()
    if fresh == committed:
        print("the committed font is what the generator builds (%d bytes)" % len(fresh))
        return 0
    at = next((i for i, (a, b) in enumerate(zip(fresh, committed)) if a != b), min(len(fresh), len(committed)))
    print("the committed font differs from the generator's: %d bytes built, %d committed, first difference "
          "at byte %d; run this script without --check to write it again" % (len(fresh), len(committed), at))
    return 1


def main():
    if FontBuilder is None:
        print("SKIP: python3-fonttools is not installed for %s (Debian package python3-fonttools, which "
              "scripts/setup.sh installs)" % sys.executable)
        return SKIPPED if "--check" in sys.argv[1:] else 1
    if "--check" in sys.argv[1:]:
        return check()
    out = sys.argv[1] if len(sys.argv) > 1 else COMMITTED
    build_font(out)
    print("wrote", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
