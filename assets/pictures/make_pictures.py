#!/usr/bin/env python3
"""Draws the program's own pictures and skins (Python 3 standard library only).

Run from anywhere:  python3 assets/pictures/make_pictures.py [--check]
--check rebuilds every picture in memory and compares it byte for byte with the
committed file (exit status 1 and the differing names when one differs).

Pictures (resource path in the program -> file here), all 24-bit BMP:
  :/pictures/main_skin.bmp    main_skin.bmp     650 x 451  main window (built-in skin)
  :/pictures/tab_ch1.bmp      tab_ch1.bmp       138 x 260  channel 1 tab
  :/pictures/tab_ch2.bmp      tab_ch2.bmp       138 x 260  channel 2 tab
  :/pictures/tab_ch3.bmp      tab_ch3.bmp       138 x 260  channel 3 tab
  :/pictures/tab_ch4.bmp      tab_ch4.bmp       138 x 260  channel 4 tab
  :/pictures/tab_math.bmp     tab_math.bmp      138 x 260  math tab
  :/pictures/tab_data.bmp     tab_data.bmp      138 x 260  data tab
  :/pictures/tab_curs.bmp     tab_curs.bmp      138 x 260  cursor tab
  :/pictures/tab_horz.bmp     tab_horz.bmp      138 x 260  horizontal tab
  :/pictures/tab_about.bmp    tab_about.bmp     138 x 260  about tab
  :/pictures/splash.bmp       splash.bmp        350 x 196  splash window
  :/pictures/skin_picker.bmp  skin_picker.bmp    64 x 64   skin picker image
  :/pictures/web_link.bmp     web_link.bmp       37 x 18   update link on the about tab
Skin files copied next to the program (assets/skins/):
  KorvaneX7_skin_blue.bmp, KorvaneX7_skin_green.bmp, KorvaneX7_skin_graphite.bmp,
  KorvaneX7_skin_copper.bmp (650 x 451 each), each in its own colours and with its
  own outline (corner cuts; copper keys its outline with magenta instead of the
  windows' back colour)

Shaped pictures take their transparent key colour from the top-right pixel; every
shape here is drawn with hard edges, so no pixel blends into the key colour.
"""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SKINS = os.path.join(os.path.dirname(HERE), "skins")

KEY = (0xFF, 0xFF, 0xC0)          # RGB of the windows' back colour 0xC0FFFF (BGR order in the program)
TWIPS_PER_PIXEL = 15


# ---------------------------------------------------------------- canvas and BMP

class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        """Fills [x0, x1) x [y0, y1)."""
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, light, dark, width=1):
        """A bevel: light top and left edges, dark bottom and right edges."""
        for i in range(width):
            self.rect(x0 + i, y0 + i, x1 - i, y0 + i + 1, light)
            self.rect(x0 + i, y0 + i, x0 + i + 1, y1 - i, light)
            self.rect(x0 + i, y1 - i - 1, x1 - i, y1 - i, dark)
            self.rect(x1 - i - 1, y0 + i, x1 - i, y1 - i, dark)

    def round_rect(self, x0, y0, x1, y1, r, c):
        """Fills [x0, x1) x [y0, y1) with corners of radius r cut on whole pixels."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                if inside_round(x, y, x0, y0, x1, y1, r):
                    self.px[y][x] = c

    def vgradient(self, x0, y0, x1, y1, top, bottom, mask=None):
        n = max(1, y1 - y0 - 1)
        for y in range(max(0, y0), min(self.h, y1)):
            t = (y - y0) / n
            c = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
            for x in range(max(0, x0), min(self.w, x1)):
                if mask is None or mask(x, y):
                    self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r0, r1, c):
        for y in range(int(cy - r1) - 1, int(cy + r1) + 2):
            for x in range(int(cx - r1) - 1, int(cx + r1) + 2):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if r0 * r0 <= d <= r1 * r1:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            glyph = FONT.get(ch)
            if glyph is None:
                x += 4 * scale
                continue
            for gy, bits in enumerate(glyph):
                for gx, bit in enumerate(bits):
                    if bit == "#":
                        self.rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += (len(glyph[0]) + 1) * scale
        return x

    def bmp(self):
        """The picture as a bottom-up 24-bit BMP file."""
        line = ((self.w + 1) * 3) & ~3
        pad = line - 3 * self.w
        body = bytearray()
        for y in range(self.h - 1, -1, -1):
            for (r, g, b) in self.px[y]:
                body += bytes((b, g, r))
            body += b"\0" * pad
        header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(body), 3780, 3780, 0, 0)
        return header + info + bytes(body)


def inside_round(x, y, x0, y0, x1, y1, r):
    if r <= 0:
        return x0 <= x < x1 and y0 <= y < y1
    cx = min(max(x + 0.5, x0 + r), x1 - r)
    cy = min(max(y + 0.5, y0 + r), y1 - r)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def text_width(s, scale=1):
    return sum(((len(FONT[ch][0]) + 1) if ch in FONT else 4) * scale for ch in s) - scale


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def bgr_int(c):
    """0x00BBGGRR of an RGB tuple."""
    return c[0] | (c[1] << 8) | (c[2] << 16)


def rgb_of(v):
    """RGB tuple of a 0x00BBGGRR value."""
    return (v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF)


FONT = {
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
}


# ---------------------------------------------------------------- main window layout
# Left, top, width, height in twips of the main window (15 twips to a pixel).

CONTROLS = {
    # role: cursor bar (back colour from the skin)
    "VertCursorBar": ("bar", (1770, 5520, 5175, 135)),
    "HorizCursorBar": ("bar", (660, 1530, 135, 3405)),
    # role: button (back colour from the skin)
    "RunButton": ("button", (8040, 1230, 765, 465)),
    "OnceButton": ("button", (8040, 1710, 765, 465)),
    "CloseButton": ("button", (8580, 690, 525, 525)),
    "MinimiseButton": ("button", (8190, 600, 435, 435)),
    "MinimiseMostlyButton": ("button", (510, 930, 285, 285)),
    "UsersGuideButton": ("button", (7830, 570, 375, 375)),
    "FullScreenButton": ("button", (480, 570, 375, 375)),
    "NormaliseButton": ("button", (690, 5880, 375, 375)),
    "SampleDotsButton": ("button", (540, 1200, 225, 225)),
    # role: trigger buttons (back and fill colours from the skin)
    "TrigModeButton": ("trig", (7890, 5490, 615, 405)),
    "TrigTypeButton": ("trig", (8280, 5790, 675, 465)),
    # role: knob (border from the skin, fill 0x202020 brighter)
    "HorizZoomKnob": ("knob", (900, 5610, 885, 675)),
    "TimeBaseKnob": ("knob", (7770, 2580, 1275, 1440)),
    "TriggerKnob": ("knob", (7770, 4080, 1275, 1335)),
    "VertZoomKnob": ("knob", (120, 5160, 885, 675)),
    # role: slider (fill from the skin)
    "HorizPanSlider": ("slider", (1680, 5790, 5355, 255)),
    "VertPanSlider": ("slider", (390, 1440, 255, 3585)),
    "PretriggerSlider": ("slider", (1680, 6030, 5355, 225)),
}

# Positions the window's own layout fixes (core/MainLayout.h holds the same values).
LAYOUT = {
    "MainPlotCanvas": (1770, 1530, 5175, 3405),
    "AcqModeLabel": (1050, 4980, 6615, 210),
    "TriggerStatusLabel": (8040, 2220, 765, 240),
    "DemoLabel": (3060, 1050, 2595, 330),
    "SkinColourImage": (7260, 555, 420, 405),
}

MAIN_W, MAIN_H = 650, 451
# The tab windows dock at (7530, 1530) twips and are 2100 x 3885 twips: their
# name ears show to the right of the main window's body in that band.
TAB_BAND_TOP, TAB_BAND_BOTTOM = 1530 // 15, (1530 + 3885) // 15
BODY_RIGHT = 611          # body edge above and below the tab band
BODY_RIGHT_BAND = 604     # body edge beside the tab ears


def px_rect(r):
    """[x0, y0, x1, y1) covering a twips rectangle."""
    left, top, width, height = r
    x0, y0 = left // TWIPS_PER_PIXEL, top // TWIPS_PER_PIXEL
    x1 = -(-(left + width) // TWIPS_PER_PIXEL)
    y1 = -(-(top + height) // TWIPS_PER_PIXEL)
    return x0, y0, x1, y1


def round_half_even(v):
    return int(round(v))   # Python rounds halves to even


def sample_pixel(r):
    left, top, width, height = r
    return (round_half_even((left + width * 0.5) / TWIPS_PER_PIXEL),
            round_half_even((top + height * 0.5) / TWIPS_PER_PIXEL))


# ---------------------------------------------------------------- skins

# Colours that carry text keep it legible (WCAG contrast 4.5:1 or more, which
# tests/widgets/test_skin_contrast.cpp measures on the drawn window):
#   knob   the knobs' wells: their value texts are black on the skin colour sampled
#          there, so the wells are mid-tones (black on them 5.3:1 or more), light
#          enough for the text and dark enough for the light marker ticks;
#   trig   the trigger buttons' faces, which carry white captions;
#   readout the strip behind the acquisition-mode line under the plot, whose text
#          is white, and red during repetitive sampling (red on it 4.9:1 or more).
# The body carries the demonstration label's white text.
SKIN_PALETTES = {
    # the built-in skin
    "steel": dict(base=(92, 100, 112), light=(150, 158, 172), dark=(44, 48, 56), bezel=(58, 64, 74),
                  bar=(36, 40, 48), button=(70, 78, 90), trig=(150, 36, 36), knob=(128, 136, 150),
                  slider=(80, 88, 100), accent=(220, 180, 70), title=(230, 236, 244), readout=(8, 9, 11)),
    "blue": dict(base=(36, 70, 130), light=(96, 136, 200), dark=(14, 30, 62), bezel=(22, 44, 88),
                 bar=(16, 28, 56), button=(30, 56, 108), trig=(170, 90, 0), knob=(110, 140, 196),
                 slider=(50, 90, 156), accent=(250, 210, 90), title=(220, 232, 255), readout=(3, 6, 13)),
    "green": dict(base=(52, 104, 60), light=(112, 168, 112), dark=(20, 44, 24), bezel=(32, 70, 38),
                  bar=(18, 40, 22), button=(40, 84, 48), trig=(170, 40, 30), knob=(112, 156, 112),
                  slider=(70, 128, 76), accent=(230, 230, 120), title=(226, 250, 226), readout=(4, 10, 5)),
    "graphite": dict(base=(44, 44, 48), light=(100, 100, 108), dark=(16, 16, 18), bezel=(28, 28, 32),
                     bar=(12, 12, 14), button=(36, 36, 40), trig=(0, 100, 180), knob=(128, 128, 136),
                     slider=(60, 60, 66), accent=(0, 200, 170), title=(210, 210, 216), readout=(6, 6, 7)),
    "copper": dict(base=(140, 80, 44), light=(206, 144, 96), dark=(64, 32, 14), bezel=(96, 52, 26),
                   bar=(48, 24, 10), button=(116, 64, 32), trig=(40, 90, 160), knob=(196, 140, 96),
                   slider=(168, 104, 60), accent=(255, 220, 150), title=(255, 236, 210), readout=(14, 8, 4)),
}
SKIN_FILES = ["blue", "green", "graphite", "copper"]
# The transparent colour is whatever the top-right pixel holds; one skin uses
# another key than the windows' back colour.
SKIN_KEYS = {"copper": (0xFF, 0x00, 0xFF)}


# Each skin cuts its own outline: the four outer corners (top-left, top-right,
# bottom-left, bottom-right), each ("round", radius) or ("chamfer", size). The
# body's edges stay where the tab band and the controls need them.
SKIN_CORNERS = {
    "steel": [("round", 22)] * 4,
    "blue": [("round", 44)] * 4,
    "green": [("chamfer", 30)] * 4,
    "graphite": [("chamfer", 40), ("round", 10), ("round", 10), ("chamfer", 40)],
    "copper": [("round", 14), ("round", 14), ("round", 60), ("round", 60)],
}


def in_corner(dx, dy, corner):
    """Whether the pixel dx, dy pixels in from both edges of a corner stays on the body."""
    kind, r = corner
    if dx >= r or dy >= r:
        return True
    if kind == "round":
        return (dx + 0.5 - r) ** 2 + (dy + 0.5 - r) ** 2 <= r * r
    return (dx + 0.5) + (dy + 0.5) >= r


def body_mask_for(corners):
    def body_mask(x, y):
        right = BODY_RIGHT_BAND if TAB_BAND_TOP <= y < TAB_BAND_BOTTOM else BODY_RIGHT
        if x >= right:
            return False
        # the outer corners are cut; the band's inner corners stay square
        left_dx, right_dx = x, right - 1 - x
        top_dy, bottom_dy = y, MAIN_H - 1 - y
        tl, tr, bl, br = corners
        return (in_corner(left_dx, top_dy, tl) and in_corner(right_dx, top_dy, tr) and
                in_corner(left_dx, bottom_dy, bl) and in_corner(right_dx, bottom_dy, br))
    return body_mask


def make_skin(p, corners, key=KEY):
    body_mask = body_mask_for(corners)
    c = Canvas(MAIN_W, MAIN_H, key)
    # body: a soft vertical gradient, then a bevelled rim
    c.vgradient(0, 0, MAIN_W, MAIN_H, mix(p["base"], p["light"], 0.25), mix(p["base"], p["dark"], 0.25), body_mask)
    for y in range(MAIN_H):
        row = [x for x in range(MAIN_W) if body_mask(x, y)]
        if not row:
            continue
        x0, x1 = row[0], row[-1]
        for d in range(2):
            if x0 + d <= x1:
                c.put(x0 + d, y, p["light"])
            if x1 - d >= x0:
                c.put(x1 - d, y, p["dark"])
    for x in range(MAIN_W):
        col = [y for y in range(MAIN_H) if body_mask(x, y)]
        if not col:
            continue
        for d in range(2):
            c.put(x, col[0] + d, p["light"])
            c.put(x, col[-1] - d, p["dark"])

    # title
    title = "KORVANEX7"
    tw = text_width(title, 2)
    plot = px_rect(LAYOUT["MainPlotCanvas"])
    tx = (plot[0] + plot[2]) // 2 - tw // 2
    c.text(tx + 1, 21, title, p["dark"], 2)
    c.text(tx, 20, title, p["title"], 2)
    c.rect(tx, 38, tx + tw, 40, p["accent"])

    # Wells: unions of rounded rectangles in the colour the controls on them take
    # from the skin, with a sunken rim.
    def shape(rects, fill, sunken=True):
        def inside(x, y):
            return any(inside_round(x, y, *r) for r in rects)
        hi, lo = (p["dark"], p["light"]) if sunken else (p["light"], p["dark"])
        x0 = min(r[0] for r in rects)
        y0 = min(r[1] for r in rects)
        x1 = max(r[2] for r in rects)
        y1 = max(r[3] for r in rects)
        for y in range(y0, y1):
            for x in range(x0, x1):
                if not inside(x, y) or not body_mask(x, y):
                    continue
                if not inside(x - 1, y) or not inside(x, y - 1):
                    c.put(x, y, hi)
                elif not inside(x + 1, y) or not inside(x, y + 1):
                    c.put(x, y, lo)
                else:
                    c.put(x, y, fill)

    # the screen: level bar, plot, acquisition line and time bar in one sunken panel
    shape([(43, 96, 514, 341, 0), (69, 330, 514, 383, 0)], p["bezel"])
    # sliders
    shape([(22, 93, 44, 339, 4)], p["slider"])
    shape([(108, 383, 473, 421, 4)], p["slider"])
    # knobs
    shape([(514, 168, 604, 365, 6)], p["knob"])
    shape([(5, 341, 70, 392, 6), (57, 371, 122, 422, 6)], p["knob"])
    # buttons, the skin picker and the trigger status box
    shape([(28, 34, 62, 97, 6)], p["button"])
    shape([(480, 33, 610, 85, 6), (532, 78, 592, 169, 6)], p["button"])
    shape([(43, 389, 74, 421, 5)], p["button"])
    shape([(523, 363, 570, 396, 5), (549, 383, 600, 420, 5)], p["trig"])

    # the strip behind the acquisition-mode line
    x0, y0, x1, y1 = px_rect(LAYOUT["AcqModeLabel"])
    c.rect(x0, y0, x1, y1, p["readout"])

    # the cursor bars and the plot
    for name in ("VertCursorBar", "HorizCursorBar"):
        x0, y0, x1, y1 = px_rect(CONTROLS[name][1])
        c.rect(x0, y0, x1, y1, p["bar"])
    x0, y0, x1, y1 = px_rect(LAYOUT["MainPlotCanvas"])
    c.rect(x0, y0, x1, y1, (0, 0, 0))

    # accent dots between the screen and the knobs
    for i in range(5):
        c.disc(489, 120 + i * 10, 2, p["accent"])

    # every control's skin sample must carry its role's colour
    for name, (role, r) in CONTROLS.items():
        sx, sy = sample_pixel(r)
        got = c.get(sx, sy)
        assert got == p[role], (name, (sx, sy), got, p[role])
    # every control, label and the plot lie on the body
    for name, (role, r) in list(CONTROLS.items()) + [(n, ("", r)) for n, r in LAYOUT.items()]:
        x0, y0, x1, y1 = px_rect(r)
        for y in range(y0, y1):
            for x in range(x0, x1):
                assert c.get(x, y) != key, (name, x, y)
    assert c.get(MAIN_W - 1, 0) == key
    return c


# ---------------------------------------------------------------- tab pictures

TAB_W, TAB_H = 138, 260
# The tabs' controls use the back colour 0x98B6BC; the body matches it.
TAB_BODY = rgb_of(0x98B6BC)
TAB_EDGE = mix(TAB_BODY, (0, 0, 0), 0.45)
TAB_LIGHT = mix(TAB_BODY, (255, 255, 255), 0.45)
EAR_X0, EAR_X1 = 100, 136

TABS = [
    # file, name-label top (twips), ear colour (0x00BBGGRR)
    ("tab_ch1", 90, 0x00FFFF),
    ("tab_ch2", 525, 0xFFE21B),
    ("tab_ch3", 960, 0xF71BFF),
    ("tab_ch4", 1395, 0x86FF1B),
    ("tab_math", 1875, 0xFF1B76),
    ("tab_data", 2295, 0xFF1B8C),
    ("tab_curs", 2730, 0xFF1B56),
    ("tab_horz", 3165, 0xFF1BA1),
    ("tab_about", 3570, 0x31FF1B),
]


def ear_rows(label_top_twips):
    t = round_half_even(label_top_twips / TWIPS_PER_PIXEL * TAB_H / 259)
    return max(2, t - 4), min(TAB_H - 2, t + 22)


def make_tab(label_top, colour):
    c = Canvas(TAB_W, TAB_H, KEY)
    ear = rgb_of(colour)
    e0, e1 = ear_rows(label_top)
    # the ear first, so that the body's rim runs over its root
    c.round_rect(EAR_X0 - 8, e0, EAR_X1, e1, 5, mix(ear, (0, 0, 0), 0.5))
    c.round_rect(EAR_X0 - 8, e0 + 1, EAR_X1 - 1, e1 - 1, 4, ear)
    # body
    c.round_rect(0, 0, 102, TAB_H, 8, TAB_EDGE)
    c.round_rect(2, 2, 100, TAB_H - 2, 6, TAB_BODY)
    for x in range(8, 94):
        c.put(x, 3, TAB_LIGHT)
    # the ear's root opens into the body
    c.rect(98, e0 + 2, 102, e1 - 2, ear)
    assert c.get(TAB_W - 1, 0) == KEY
    return c


# ---------------------------------------------------------------- other pictures

def make_splash():
    orange = rgb_of(0x0080FF)
    c = Canvas(350, 196, orange)
    c.vgradient(0, 0, 350, 196, mix(orange, (255, 255, 255), 0.15), mix(orange, (0, 0, 0), 0.2))
    # a screen in the lower right with a trace on a graticule
    x0, y0, x1, y1 = 196, 96, 338, 184
    c.rect(x0, y0, x1, y1, (20, 20, 24))
    c.frame(x0 - 2, y0 - 2, x1 + 2, y1 + 2, (120, 60, 0), (255, 200, 140), 2)
    for i in range(1, 8):
        gx = x0 + (x1 - x0) * i // 8
        for y in range(y0, y1, 3):
            c.put(gx, y, (70, 70, 80))
    for j in range(1, 4):
        gy = y0 + (y1 - y0) * j // 4
        for x in range(x0, x1, 3):
            c.put(x, gy, (70, 70, 80))
    prev = None
    for x in range(x0 + 2, x1 - 2):
        t = (x - x0) / (x1 - x0)
        y = int(round((y0 + y1) / 2 - 30 * math.sin(t * 2 * math.pi * 2.5) * (1 - 0.5 * t)))
        if prev is not None:
            c.line(prev[0], prev[1], x, y, (255, 255, 0))
        prev = (x, y)
    return c


def make_skin_picker():
    c = Canvas(64, 64, (40, 40, 44))
    names = ["blue", "green", "graphite", "copper"]
    for i, name in enumerate(names):
        p = SKIN_PALETTES[name]
        x0, y0 = 4 + (i % 2) * 29, 4 + (i // 2) * 29
        c.rect(x0, y0, x0 + 27, y0 + 27, p["dark"])
        c.rect(x0 + 1, y0 + 1, x0 + 26, y0 + 26, p["base"])
        c.rect(x0 + 5, y0 + 5, x0 + 22, y0 + 22, p["knob"])
        c.disc(x0 + 13.5, y0 + 13.5, 6, p["accent"])
    c.frame(0, 0, 64, 64, (140, 140, 150), (16, 16, 18), 2)
    return c


def make_web_link():
    back = rgb_of(0x98B6BC)
    c = Canvas(37, 18, back)
    c.round_rect(0, 0, 37, 18, 4, (40, 70, 140))
    c.round_rect(1, 1, 36, 17, 3, (60, 110, 200))
    c.ring(9, 9, 4.2, 5.6, (255, 255, 255))
    c.rect(3, 8, 15, 9, (255, 255, 255))
    c.rect(8, 3, 9, 15, (255, 255, 255))
    c.text(17, 5, "W", (255, 255, 255))
    c.text(23, 5, "W", (255, 255, 255))
    c.rect(30, 6, 34, 8, (255, 255, 255))
    c.line(30, 11, 34, 11, (255, 255, 255))
    c.line(32, 9, 34, 11, (255, 255, 255))
    c.line(32, 13, 34, 11, (255, 255, 255))
    return c


# ---------------------------------------------------------------- output

def outputs():
    out = {}
    out[os.path.join(HERE, "main_skin.bmp")] = make_skin(SKIN_PALETTES["steel"], SKIN_CORNERS["steel"]).bmp()
    for name, top, colour in TABS:
        out[os.path.join(HERE, name + ".bmp")] = make_tab(top, colour).bmp()
    out[os.path.join(HERE, "splash.bmp")] = make_splash().bmp()
    out[os.path.join(HERE, "skin_picker.bmp")] = make_skin_picker().bmp()
    out[os.path.join(HERE, "web_link.bmp")] = make_web_link().bmp()
    for name in SKIN_FILES:
        skin = make_skin(SKIN_PALETTES[name], SKIN_CORNERS[name], SKIN_KEYS.get(name, KEY))
        out[os.path.join(SKINS, "KorvaneX7_skin_%s.bmp" % name)] = skin.bmp()
    return out


def main(argv):
    check = "--check" in argv
    bad = []
    for path, data in outputs().items():
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                bad.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    for path in bad:
        print("differs: " + os.path.relpath(path, os.path.dirname(os.path.dirname(HERE))))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
