#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's pictures and writes them beside this script: the ten 16x16 button icons
icon_NN.png (NN the image number), the 32x32 window icon window_icon.png, and the same mast for the
desktop's icon theme on a transparent ground, app_icon_N.png at N = 16 to 256 pixels and
app_icon.svg.

Shapes are signed distance functions (negative inside) painted in layers; every pixel is sampled
on an 8x8 grid, so edges come out anti-aliased. Pixels no shape touches are written as fully
transparent white. Each file holds exactly: signature, IHDR, gAMA 45000, one tEXt naming this
script, one IDAT, IEND, and the same drawing always yields the same bytes.

Python 3 standard library only. Run it after changing a picture and commit the PNG files;
`--preview FILE` also writes every icon enlarged on a chequered ground, for looking at;
`--output-dir DIR` writes the files there instead (the build's check compares them with the
committed ones).
"""

import math
import os
import struct
import sys
import zlib

SAMPLES_PER_AXIS = 8
SOFTWARE_TEXT = b"quarvel draw_icons.py"
GAMMA_TIMES_100000 = 45000

COLOUR_TYPE_GREY_ALPHA = 4
COLOUR_TYPE_RGB = 2
COLOUR_TYPE_RGB_ALPHA = 6


# ---- shapes: each maps a point (x, y) in pixel units, y downwards, to a signed distance ----

def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def box(left, top, right, bottom, corner_radius=0.0):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    half_w = (right - left) / 2 - corner_radius
    half_h = (bottom - top) / 2 - corner_radius

    def distance(x, y):
        qx, qy = abs(x - cx) - half_w, abs(y - cy) - half_h
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - corner_radius
    return distance


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def polygon(points):
    edges = list(zip(points, points[1:] + points[:1]))

    def distance(x, y):
        nearest = min(segment_distance(x, y, ax, ay, bx, by) for (ax, ay), (bx, by) in edges)
        inside = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -nearest if inside else nearest
    return distance


def line(ax, ay, bx, by, width):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) - width / 2


def arc(cx, cy, radius, direction_deg, half_span_deg, width):
    """A stroke along a circle with round ends; the direction is measured clockwise from up."""
    direction = math.radians(direction_deg)
    half_span = math.radians(half_span_deg)
    ends = [(cx + radius * math.sin(a), cy - radius * math.cos(a))
            for a in (direction - half_span, direction + half_span)]

    def distance(x, y):
        angle = math.atan2(x - cx, -(y - cy))
        off = (angle - direction + math.pi) % (2 * math.pi) - math.pi
        if abs(off) <= half_span:
            return abs(math.hypot(x - cx, y - cy) - radius) - width / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return distance


def ellipse(cx, cy, radius_x, radius_y, angle_deg):
    # Scaled distance: not exact away from the edge, but only its sign and the edge matter here.
    cos_a, sin_a = math.cos(math.radians(angle_deg)), math.sin(math.radians(angle_deg))
    scale = min(radius_x, radius_y)

    def distance(x, y):
        u = (x - cx) * cos_a + (y - cy) * sin_a
        v = -(x - cx) * sin_a + (y - cy) * cos_a
        return (math.hypot(u / radius_x, v / radius_y) - 1.0) * scale
    return distance


def union(*shapes):
    return lambda x, y: min(shape(x, y) for shape in shapes)


def mirrored(shape, size):
    return lambda x, y: shape(size - x, y)


# ---- paints ----

def vertical_gradient(top_colour, bottom_colour, top, bottom):
    def paint(_x, y):
        t = min(max((y - top) / (bottom - top), 0.0), 1.0)
        return tuple(a + (b - a) * t for a, b in zip(top_colour, bottom_colour))
    return paint


def flat(colour):
    return lambda _x, _y: colour


def grey(level):
    return (level, level, level)


class Layer:
    def __init__(self, shape, fill, outline=None, outline_width=0.0):
        self.shape = shape
        self.fill = fill if callable(fill) else flat(fill)
        self.outline = outline
        self.outline_width = outline_width

    def colour_at(self, x, y):
        """The layer's colour at the point, or None where the layer does not cover it."""
        distance = self.shape(x, y)
        if distance > 0:
            return None
        if self.outline is not None and distance > -self.outline_width:
            return self.outline
        return self.fill(x, y)


def render(size, layers, drawn_size=None, samples_per_axis=SAMPLES_PER_AXIS):
    """Returns rows of (r, g, b, alpha) tuples, 0..255; untouched pixels are (255, 255, 255, 0).
    A drawing made for drawn_size pixels is scaled to size; a pixel whose centre lies further
    from every shape than its corners is left untouched without sampling it (the shapes' distances
    never overstate the true one, so no sample there could land inside)."""
    drawn_size = drawn_size or size
    scale = drawn_size / size
    reach = scale * math.sqrt(0.5)
    samples = samples_per_axis * samples_per_axis
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            covered = 0
            total = [0.0, 0.0, 0.0]
            if scale != 1 and all(layer.shape((px + 0.5) * scale, (py + 0.5) * scale) > reach
                                  for layer in layers):
                row.append((255, 255, 255, 0))
                continue
            for sy in range(samples_per_axis):
                for sx in range(samples_per_axis):
                    x = (px + (sx + 0.5) / samples_per_axis) * scale
                    y = (py + (sy + 0.5) / samples_per_axis) * scale
                    colour = None
                    for layer in layers:
                        colour = layer.colour_at(x, y) or colour
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered == 0:
                row.append((255, 255, 255, 0))
            else:
                rgb = tuple(round(c / covered) for c in total)
                row.append(rgb + (round(255 * covered / samples),))
        rows.append(row)
    return rows


# ---- PNG writing ----

def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, previous, bpp):
    out = bytearray()
    for i, value in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = previous[i]
        c = previous[i - bpp] if i >= bpp else 0
        predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
        out.append((value - predictor) & 0xFF)
    return bytes([kind]) + bytes(out)


def compress_scanlines(raw_rows, bpp):
    """Tries each filter for the whole image and a per-row choice; keeps the smallest stream."""
    empty = bytes(len(raw_rows[0]))
    candidates = []
    for kind in range(5):
        previous, data = empty, b""
        for row in raw_rows:
            data += filter_row(kind, row, previous, bpp)
            previous = row
        candidates.append(data)
    previous, data = empty, b""
    for row in raw_rows:
        options = [filter_row(kind, row, previous, bpp) for kind in range(5)]
        data += min(options, key=lambda f: sum(v if v < 128 else 256 - v for v in f[1:]))
        previous = row
    candidates.append(data)
    return min((zlib.compress(c, 9) for c in candidates), key=len)


def encode_png(pixels, colour_type):
    size = len(pixels)
    raw_rows = []
    for row in pixels:
        raw = bytearray()
        for r, g, b, alpha in row:
            if colour_type == COLOUR_TYPE_GREY_ALPHA:
                assert r == g == b, "a grey image was painted in colour"
                raw += bytes((r, alpha))
            elif colour_type == COLOUR_TYPE_RGB:
                assert alpha == 255, "the window icon must be opaque"
                raw += bytes((r, g, b))
            else:
                raw += bytes((r, g, b, alpha))
        raw_rows.append(bytes(raw))
    bpp = {COLOUR_TYPE_GREY_ALPHA: 2, COLOUR_TYPE_RGB: 3, COLOUR_TYPE_RGB_ALPHA: 4}[colour_type]
    header = struct.pack(">IIBBBBB", size, size, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"gAMA", struct.pack(">I", GAMMA_TIMES_100000))
            + chunk(b"tEXt", b"Software\x00" + SOFTWARE_TEXT)
            + chunk(b"IDAT", compress_scanlines(raw_rows, bpp))
            + chunk(b"IEND", b""))


def on_white(pixels):
    """Composites onto an opaque white ground."""
    return [[tuple(round(c * a / 255 + 255 * (1 - a / 255)) for c in (r, g, b)) + (255,)
             for r, g, b, a in row] for row in pixels]


# ---- the pictures ----

ARROW_GREEN = dict(fill=vertical_gradient((132, 214, 96), (38, 150, 44), 1, 15),
                   outline=(24, 98, 30), outline_width=1.0)


def left_arrow():
    return polygon([(0.5, 8), (7.5, 1), (7.5, 5), (15.5, 5), (15.5, 11), (7.5, 11), (7.5, 15)])


def icon_download():
    return [Layer(left_arrow(), **ARROW_GREEN)]


def icon_upload():
    return [Layer(mirrored(left_arrow(), 16), **ARROW_GREEN)]


def icon_delete():
    return [Layer(circle(8, 8, 7.5), vertical_gradient((240, 96, 84), (180, 26, 26), 1, 15),
                  outline=(128, 18, 18), outline_width=1.0),
            Layer(box(3, 6, 13, 10, 0.6), (255, 255, 255))]


def player_disc():
    return Layer(circle(8, 8, 7.5), vertical_gradient(grey(244), grey(200), 1, 15),
                 outline=grey(138), outline_width=1.0)


SYMBOL_GREY = grey(72)


def fast_forward_shape():
    return union(polygon([(3.5, 4.5), (8, 8), (3.5, 11.5)]),
                 polygon([(8, 4.5), (12.5, 8), (8, 11.5)]))


def icon_fast_forward():
    return [player_disc(), Layer(fast_forward_shape(), SYMBOL_GREY)]


def icon_pause():
    return [player_disc(),
            Layer(union(box(5, 4.5, 7, 11.5), box(9, 4.5, 11, 11.5)), SYMBOL_GREY)]


def icon_stop():
    return [player_disc(), Layer(box(5, 5, 11, 11), SYMBOL_GREY)]


def icon_rewind():
    return [player_disc(), Layer(mirrored(fast_forward_shape(), 16), SYMBOL_GREY)]


def icon_refresh():
    upper = polygon([(1.5, 3), (10, 3), (10, 0), (15.5, 4.5), (10, 9), (10, 6), (1.5, 6)])
    lower = polygon([(14.5, 10), (6, 10), (6, 7), (0.5, 11.5), (6, 16), (6, 13), (14.5, 13)])
    return [Layer(upper, vertical_gradient((132, 214, 96), (38, 150, 44), 0, 9),
                  outline=(24, 98, 30), outline_width=1.0),
            Layer(lower, vertical_gradient((132, 214, 96), (38, 150, 44), 7, 16),
                  outline=(24, 98, 30), outline_width=1.0)]


def icon_notes():
    heads = union(ellipse(4.0, 12.6, 2.7, 1.9, -22), ellipse(11.6, 11.2, 2.7, 1.9, -22))
    stems = union(box(5.6, 3.6, 6.9, 12.4), box(13.2, 2.2, 14.5, 11.0))
    beam = polygon([(5.6, 2.8), (14.5, 1.0), (14.5, 3.8), (5.6, 5.6)])
    return [Layer(union(heads, stems, beam), grey(96))]


def icon_loudspeaker():
    body = union(box(0.5, 5.5, 4.5, 10.5), polygon([(4, 5.5), (8, 1.5), (8, 14.5), (4, 10.5)]))
    waves = union(arc(8, 8, 3.4, 90, 45, 1.5), arc(8, 8, 6.3, 90, 50, 1.5))
    return [Layer(body, vertical_gradient(grey(196), grey(122), 2, 14),
                  outline=grey(78), outline_width=1.0),
            Layer(waves, (214, 36, 30))]


WINDOW_ICON_SIZE = 32
MAST_TIP = (16, 14)


def window_icon_parts():
    """The mast as (colour, primitives) from the back to the front, in the 32-pixel drawing's
    units; a primitive is ("line", ax, ay, bx, by, width), ("circle", cx, cy, radius) or
    ("arc", cx, cy, radius, direction_deg, half_span_deg, width). Both the pixel pictures and the
    SVG are made from this one list."""
    tip_x, tip_y = MAST_TIP
    mast = [("line", 8.5, 31, tip_x, tip_y, 2.0), ("line", 23.5, 31, tip_x, tip_y, 2.0)]

    def leg_x(y, side):
        # x of the left (side -1) or right (+1) leg at height y
        return tip_x + side * (7.5 * (y - tip_y) / (31 - tip_y))

    levels = [18.5, 24, 30]
    for upper, lower in zip([tip_y + 1.5] + levels, levels):
        mast.append(("line", leg_x(lower, -1), lower, leg_x(upper, 1), upper, 1.2))
        mast.append(("line", leg_x(lower, 1), lower, leg_x(upper, -1), upper, 1.2))
    for y in levels:
        mast.append(("line", leg_x(y, -1), y, leg_x(y, 1), y, 1.2))
    waves = [("arc", tip_x, tip_y, radius, 0, 52, 2.2) for radius in (5.0, 9.0, 13.0)]
    return [(grey(112), mast), (grey(88), [("circle", tip_x, tip_y, 2.2)]), ((245, 138, 24), waves)]


PRIMITIVE_SHAPES = {"line": line, "circle": circle, "arc": arc}


def window_icon():
    return [Layer(union(*[PRIMITIVE_SHAPES[kind](*args) for kind, *args in primitives]), colour)
            for colour, primitives in window_icon_parts()]


def svg_number(value):
    return ("%.3f" % value).rstrip("0").rstrip(".")


def svg_element(kind, args, colour):
    paint = "#%02x%02x%02x" % colour
    stroke = 'fill="none" stroke="%s" stroke-linecap="round" stroke-width="%s"'
    if kind == "circle":
        cx, cy, radius = args
        return '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (
            svg_number(cx), svg_number(cy), svg_number(radius), paint)
    if kind == "line":
        ax, ay, bx, by, width = args
        return '<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (
            svg_number(ax), svg_number(ay), svg_number(bx), svg_number(by),
            stroke % (paint, svg_number(width)))
    cx, cy, radius, direction_deg, half_span_deg, width = args
    ends = [(cx + radius * math.sin(math.radians(a)), cy - radius * math.cos(math.radians(a)))
            for a in (direction_deg - half_span_deg, direction_deg + half_span_deg)]
    large_arc = 1 if 2 * half_span_deg > 180 else 0
    # Sweep flag 1: clockwise on the y-down canvas, from the first end to the second.
    path = "M%s %s A%s %s 0 %d 1 %s %s" % (
        svg_number(ends[0][0]), svg_number(ends[0][1]), svg_number(radius), svg_number(radius),
        large_arc, svg_number(ends[1][0]), svg_number(ends[1][1]))
    return '<path d="%s" %s/>' % (path, stroke % (paint, svg_number(width)))


def window_icon_svg():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Written by quarvel draw_icons.py from the same shapes as the PNG icons. -->',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % ((WINDOW_ICON_SIZE,) * 4)]
    for colour, primitives in window_icon_parts():
        lines += ["  " + svg_element(kind, args, colour) for kind, *args in primitives]
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode("utf-8")


# The desktop's icon theme asks for these; smaller ones keep the full sampling, larger ones need
# fewer samples a pixel for the same smooth edge.
APP_ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]


def app_icon_samples_per_axis(size):
    return max(2, SAMPLES_PER_AXIS * WINDOW_ICON_SIZE // max(size, WINDOW_ICON_SIZE))


ICONS = [
    (0, COLOUR_TYPE_RGB_ALPHA, icon_download),
    (1, COLOUR_TYPE_RGB_ALPHA, icon_upload),
    (2, COLOUR_TYPE_RGB_ALPHA, icon_delete),
    (3, COLOUR_TYPE_RGB_ALPHA, icon_fast_forward),
    (4, COLOUR_TYPE_RGB_ALPHA, icon_pause),
    (5, COLOUR_TYPE_GREY_ALPHA, icon_stop),
    (6, COLOUR_TYPE_RGB_ALPHA, icon_rewind),
    (15, COLOUR_TYPE_RGB_ALPHA, icon_refresh),
    (16, COLOUR_TYPE_GREY_ALPHA, icon_notes),
    (17, COLOUR_TYPE_RGB_ALPHA, icon_loudspeaker),
]


def write_preview(path, pictures, scale=8, gap=8):
    """All pictures side by side, enlarged, over a chequered ground that shows transparency."""
    height = max(len(p) for p in pictures) * scale
    width = sum(len(p) * scale + gap for p in pictures) + gap
    canvas = [[(255, 255, 255, 255)] * width for _ in range(height + 2 * gap)]
    for y in range(len(canvas)):
        for x in range(width):
            canvas[y][x] = grey(204 if (x // 8 + y // 8) % 2 else 238) + (255,)
    left = gap
    for picture in pictures:
        for y in range(len(picture) * scale):
            for x in range(len(picture) * scale):
                r, g, b, a = picture[y // scale][x // scale]
                under = canvas[gap + y][left + x]
                canvas[gap + y][left + x] = tuple(
                    round(c * a / 255 + u * (1 - a / 255)) for c, u in zip((r, g, b), under)) + (255,)
        left += len(picture) * scale + gap
    rows = [bytes(v for px in row for v in px[:3]) for row in canvas]
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, len(canvas), 8, COLOUR_TYPE_RGB, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    folder = os.path.dirname(os.path.abspath(__file__))
    preview = None
    args = argv[1:]
    while args:
        if len(args) >= 2 and args[0] == "--preview":
            preview = args[1]
        elif len(args) >= 2 and args[0] == "--output-dir":
            folder = args[1]
        else:
            print("usage: draw_icons.py [--preview FILE] [--output-dir DIR]", file=sys.stderr)
            return 2
        args = args[2:]
    pictures = []
    for number, colour_type, draw in ICONS:
        pixels = render(16, draw())
        pictures.append(pixels)
        data = encode_png(pixels, colour_type)
        with open(os.path.join(folder, "icon_%02d.png" % number), "wb") as out:
            out.write(data)
        print("icon_%02d.png %d bytes" % (number, len(data)))
    window = on_white(render(32, window_icon()))
    pictures.append(window)
    data = encode_png(window, COLOUR_TYPE_RGB)
    with open(os.path.join(folder, "window_icon.png"), "wb") as out:
        out.write(data)
    print("window_icon.png %d bytes" % len(data))
    for size in APP_ICON_SIZES:
        pixels = render(size, window_icon(), WINDOW_ICON_SIZE, app_icon_samples_per_axis(size))
        name = "app_icon_%d.png" % size
        data = encode_png(pixels, COLOUR_TYPE_RGB_ALPHA)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        print("%s %d bytes" % (name, len(data)))
    with open(os.path.join(folder, "app_icon.svg"), "wb") as out:
        out.write(window_icon_svg())
    print("app_icon.svg")
    if preview:
        write_preview(preview, pictures)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
