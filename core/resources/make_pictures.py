#!/usr/bin/env python3
"""Draws the pictures of the desktop application's resource archive.

Every picture is a short list of flat shapes. The pictures of the analytic
objects, fibres and cross sections are written as SVG, each shape one
element; the other pictures are painted onto a transparent canvas with
3 x 3 super-sampling and written as PNG; the three flow diagrams are written
as SVG. Only the standard library is used, so the build needs no imaging
package.

    make_pictures.py --list            prints the archive paths, one a line
    make_pictures.py --output FOLDER   writes every picture below FOLDER
"""

import argparse
import math
import os
import struct
import sys
import zlib

# --- colours -------------------------------------------------------------

BLUE = (38, 98, 168, 255)
LIGHT_BLUE = (120, 170, 225, 255)
PALE_BLUE = (196, 220, 245, 255)
DARK_BLUE = (20, 55, 105, 255)
GREY = (120, 124, 130, 255)
LIGHT_GREY = (200, 203, 208, 255)
DARK_GREY = (60, 62, 66, 255)
ORANGE = (232, 140, 40, 255)
GREEN = (70, 160, 80, 255)
RED = (200, 60, 50, 255)
YELLOW = (240, 200, 50, 255)
WHITE = (255, 255, 255, 255)
FOLDER = (226, 180, 80, 255)
FOLDER_DARK = (190, 140, 50, 255)

# --- shapes ----------------------------------------------------------------
# Each is (inside(x, y) -> bool, bounding box, element(fill) -> SVG text, path
# data or None): the canvas samples the first, SVG pictures use the third, and
# minus() joins two path outlines.


def num(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


def path_element(d, rule="nonzero"):
    return lambda fill: '<path d="%s" fill-rule="%s" %s/>' % (d, rule, fill)


def outline(inside, box, d):
    return inside, box, path_element(d), d


def rect(x0, y0, x1, y1):
    d = "M%s,%s H%s V%s H%s Z" % (num(x0), num(y0), num(x1), num(y1), num(x0))
    return outline(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, (x0, y0, x1, y1), d)


def ellipse_path(cx, cy, rx, ry, angle):
    # Two half arcs between the ends of the first axis, which points along angle.
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    ax, ay, bx, by = cx - rx * c, cy - rx * s, cx + rx * c, cy + rx * s
    arc = "A%s,%s %s 1,0 %%s,%%s" % (num(rx), num(ry), num(angle))
    return "M%s,%s %s %s Z" % (num(ax), num(ay), arc % (num(bx), num(by)), arc % (num(ax), num(ay)))


def circle(cx, cy, r):
    return outline(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r),
                   ellipse_path(cx, cy, r, r, 0.0))


def ellipse(cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def inside(x, y):
        u = (x - cx) * c + (y - cy) * s
        v = -(x - cx) * s + (y - cy) * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0

    r = max(rx, ry)
    return outline(inside, (cx - r, cy - r, cx + r, cy + r), ellipse_path(cx, cy, rx, ry, angle))


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    d = "M" + " L".join("%s,%s" % (num(x), num(y)) for x, y in points) + " Z"
    return outline(inside, (min(xs), min(ys), max(xs), max(ys)), d)


def capsule(x0, y0, x1, y1, width):
    """A segment of the given width with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-12
    r = width / 2.0

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= r * r

    def element(fill):
        # A round-capped stroke is exactly the segment widened by r all round.
        return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke-width="%s" stroke-linecap="round" %s/>'
                % (num(x0), num(y0), num(x1), num(y1), num(width), fill.replace("fill=", "stroke=")))

    return inside, (min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r), element, None


def arc(cx, cy, radius, width, start, end):
    """A ring sector from start to end degrees, counted counter-clockwise on screen."""
    ro, ri = radius + width / 2.0, radius - width / 2.0

    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not ri * ri <= d2 <= ro * ro:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360.0
        return (a - start) % 360.0 <= (end - start) % 360.0

    return inside, (cx - ro, cy - ro, cx + ro, cy + ro), None, None


def minus(shape, hole):
    """The shape without the hole, which lies inside it."""
    inside, box, _, d = shape
    joined = d + " " + hole[3] if d and hole[3] else None
    return (lambda x, y: inside(x, y) and not hole[0](x, y)), box, joined and path_element(joined, "evenodd"), joined


def ring(cx, cy, ro, ri):
    return minus(circle(cx, cy, ro), circle(cx, cy, ri))


def arrow(x0, y0, x1, y1, width, head):
    """A shaft from (x0, y0) with a triangular head ending at (x1, y1)."""
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    bx, by = x1 - ux * head, y1 - uy * head
    shaft = capsule(x0, y0, bx, by, width)
    tip = polygon([(x1, y1), (bx - uy * head * 0.6, by + ux * head * 0.6), (bx + uy * head * 0.6, by - ux * head * 0.6)])
    return [shaft, tip]


# --- canvas ----------------------------------------------------------------

SAMPLES = 3


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, shape, colour):
        inside, (bx0, by0, bx1, by1) = shape[0], shape[1]
        x_from, x_to = max(0, int(math.floor(bx0)) - 1), min(self.width, int(math.ceil(bx1)) + 1)
        y_from, y_to = max(0, int(math.floor(by0)) - 1), min(self.height, int(math.ceil(by1)) + 1)
        offsets = [(k + 0.5) / SAMPLES for k in range(SAMPLES)]
        alpha = colour[3] / 255.0
        for py in range(y_from, y_to):
            for px in range(x_from, x_to):
                hits = sum(1 for oy in offsets for ox in offsets if inside(px + ox, py + oy))
                if hits:
                    self._blend(px, py, colour, alpha * hits / (SAMPLES * SAMPLES))

    def _blend(self, px, py, colour, a):
        # Premultiplied "over" compositing.
        p = self.pixels[py * self.width + px]
        for i in range(3):
            p[i] = colour[i] / 255.0 * a + p[i] * (1.0 - a)
        p[3] = a + p[3] * (1.0 - a)

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)  # filter: none
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                if a > 0.0:
                    r, g, b = r / a, g / a, b / a
                rows.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                + chunk(b"IEND", b""))


def svg_picture(width, height, shapes):
    """The shapes as SVG elements in painting order, on a transparent ground."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (width, height, width, height)]
    for shape, colour in shapes:
        fill = 'fill="#%02x%02x%02x"' % colour[:3]
        if colour[3] != 255:
            fill += ' fill-opacity="%s"' % num(colour[3] / 255.0)
        lines.append("  " + shape[2](fill))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


# --- recurring parts ---------------------------------------------------------


def folder():
    return [(polygon([(2, 9), (12, 9), (14, 11), (30, 11), (30, 28), (2, 28)]), FOLDER_DARK),
            (polygon([(2, 14), (30, 14), (30, 28), (2, 28)]), FOLDER)]


def disk():
    return [(rect(3, 3, 29, 29), DARK_BLUE), (rect(8, 3, 24, 12), LIGHT_GREY), (rect(19, 5, 22, 10), DARK_GREY),
            (rect(7, 17, 25, 29), WHITE)]


def cube(x, y, s, front=BLUE, top=LIGHT_BLUE, side=DARK_BLUE):
    d = s * 0.4
    return [(polygon([(x, y + d), (x + s, y + d), (x + s, y + d + s), (x, y + d + s)]), front),
            (polygon([(x, y + d), (x + d, y), (x + d + s, y), (x + s, y + d)]), top),
            (polygon([(x + s, y + d), (x + d + s, y), (x + d + s, y + s), (x + s, y + d + s)]), side)]


def ball(cx, cy, r, colour=BLUE, light=LIGHT_BLUE):
    return [(circle(cx, cy, r), colour), (circle(cx - r * 0.35, cy - r * 0.35, r * 0.35), light)]


def sliders(x, y, w):
    parts = []
    for i, knob in enumerate((0.3, 0.7, 0.5)):
        yy = y + i * 5
        parts.append((capsule(x, yy, x + w, yy, 1.5), DARK_GREY))
        parts.append((circle(x + knob * w, yy, 2.2), ORANGE))
    return parts


def pencil(x0, y0, x1, y1):
    return [(capsule(x0, y0, x1, y1, 4), ORANGE), (circle(x1, y1, 1.6), DARK_GREY)]


def pointer(x, y):
    return [(polygon([(x, y), (x, y + 14), (x + 4, y + 10), (x + 7, y + 16), (x + 9, y + 15), (x + 6, y + 9),
                      (x + 11, y + 9)]), DARK_GREY)]


def voxels(x, y, n, s):
    return [(rect(x + i * s + 0.5, y + j * s + 0.5, x + (i + 1) * s - 0.5, y + (j + 1) * s - 0.5),
             LIGHT_BLUE if (i + j) % 2 else BLUE) for i in range(n) for j in range(n)]


def rosetta(cx, cy, r):
    return [(circle(cx + r * math.cos(a), cy + r * math.sin(a), r * 1.05), BLUE)
            for a in (math.radians(-90), math.radians(30), math.radians(150))]


def mosaic(x, y, n, s, colours):
    return [(rect(x + i * s + 1, y + j * s + 1, x + (i + 1) * s - 1, y + (j + 1) * s - 1),
             colours[(i * 2 + j * 3) % len(colours)]) for i in range(n) for j in range(n)]


DIRECTIONS = {"U": (0, -1), "D": (0, 1), "L": (-1, 0), "R": (1, 0)}


def order(first, second):
    """Ordering picture: a long arrow along the first direction, then a short one along the second."""
    fx, fy = DIRECTIONS[first]
    sx, sy = DIRECTIONS[second]
    # Start in the corner opposite to where the two arrows lead.
    x0 = 12 - 8 * (fx + sx)
    y0 = 12 - 8 * (fy + sy)
    x1, y1 = x0 + 16 * fx, y0 + 16 * fy
    parts = [(s, BLUE) for s in arrow(x0, y0, x1, y1, 2.5, 5)]
    parts += [(s, ORANGE) for s in arrow(x1, y1, x1 + 14 * sx, y1 + 14 * sy, 1.5, 4)]
    return parts


# --- the pictures ------------------------------------------------------------

PICTURES = {
    # analytic objects
    "Box": (64, 64, cube(10, 12, 34)),
    "Sphere": (64, 64, ball(32, 32, 24)),
    "HollowSphere": (64, 64, [(ring(32, 32, 24, 15), BLUE), (circle(32, 32, 15), PALE_BLUE),
                              (circle(24, 24, 5), LIGHT_BLUE)]),
    "Ellipsoid": (64, 64, [(ellipse(32, 32, 27, 15, 25), BLUE), (ellipse(24, 27, 8, 4, 25), LIGHT_BLUE)]),
    "Pyramid": (64, 64, [(polygon([(32, 6), (6, 54), (36, 58)]), BLUE),
                         (polygon([(32, 6), (36, 58), (58, 48)]), DARK_BLUE)]),
    "ConvexPolyhedron": (64, 64, [(polygon([(32, 4), (56, 18), (56, 46), (32, 60), (8, 46), (8, 18)]), BLUE),
                                  (polygon([(32, 4), (56, 18), (32, 30), (8, 18)]), LIGHT_BLUE),
                                  (polygon([(32, 30), (56, 18), (56, 46), (32, 60)]), DARK_BLUE)]),
    "PlanPolyhedron": (64, 64, [(polygon([(6, 30), (20, 18), (46, 18), (58, 30), (46, 42), (20, 42)]), LIGHT_BLUE),
                                (polygon([(6, 30), (20, 42), (46, 42), (58, 30), (58, 40), (46, 52), (20, 52),
                                          (6, 40)]), BLUE)]),
    "CombinedObject": (64, 64, cube(4, 22, 28) + ball(42, 24, 17)),
    "DefaultObject": (64, 64, [(rect(8, 8, 56, 56), GREY), (rect(14, 14, 50, 50), LIGHT_GREY)]),
    "Empty": (64, 64, [(minus(rect(6, 6, 58, 58), rect(8, 8, 56, 56)), LIGHT_GREY)]),
    # fibre bundles and short fibres
    "CircularBundle": (64, 64, [(circle(32 + 16 * math.cos(a), 32 + 16 * math.sin(a), 8), BLUE)
                                for a in [math.radians(60 * k) for k in range(6)]] + [(circle(32, 32, 8), DARK_BLUE)]),
    "EllipticalBundle": (64, 64, [(ellipse(32 + dx, 32 + dy, 11, 6), BLUE)
                                  for dx, dy in ((-12, -10), (12, -10), (0, 0), (-12, 10), (12, 10))]),
    "RosettaBundle": (64, 64, [(shape, colour) for cx, cy in ((20, 22), (44, 22), (32, 44))
                               for shape, colour in rosetta(cx, cy, 6)]),
    "ShortCircular": (64, 64, [(capsule(8, 44, 36, 10, 7), BLUE), (capsule(20, 56, 56, 30, 7), DARK_BLUE),
                               (capsule(30, 36, 58, 52, 7), LIGHT_BLUE)]),
    "ShortElliptical": (64, 64, [(capsule(10, 46, 46, 14, 9), BLUE), (ellipse(46, 14, 7, 4, -40), LIGHT_BLUE),
                                 (capsule(22, 56, 58, 40, 9), DARK_BLUE)]),
    "ShortRectangular": (64, 64, [(polygon([(8, 40), (40, 8), (46, 14), (14, 46)]), BLUE),
                                  (polygon([(22, 54), (56, 30), (60, 36), (26, 60)]), DARK_BLUE)]),
    "ShortRosetta": (64, 64, [(capsule(8 + d, 44 + d, 40 + d, 12 + d, 4), BLUE) for d in (-3, 0, 3)]
                     + [(capsule(26 + d, 56, 58 + d, 34, 4), DARK_BLUE) for d in (-3, 0, 3)]),
    "ShortHollow": (64, 64, [(capsule(10, 48, 50, 14, 12), BLUE), (capsule(10, 48, 50, 14, 5), PALE_BLUE)]),
    "ShortCellulose": (64, 64, [(capsule(8, 40, 30, 24, 10), BLUE), (capsule(30, 24, 56, 30, 7), BLUE),
                                (capsule(8, 40, 30, 24, 3), PALE_BLUE), (capsule(30, 24, 56, 30, 2), PALE_BLUE)]),
    "ShortAngular": (64, 64, [(polygon([(8, 44), (42, 10), (50, 14), (16, 50)]), BLUE),
                              (polygon([(42, 10), (50, 14), (52, 6)]), LIGHT_BLUE)]),
    "ShortArbitrary": (64, 64, [(capsule(6, 40, 20, 24, 6), BLUE), (capsule(20, 24, 36, 30, 6), BLUE),
                                (capsule(36, 30, 46, 48, 6), BLUE), (capsule(46, 48, 58, 40, 6), BLUE)]),
    # fibre cross sections
    "CircularCrossSection": (64, 64, [(circle(32, 32, 24), BLUE)]),
    "EllipticalCrossSection": (64, 64, [(ellipse(32, 32, 27, 14), BLUE)]),
    "RectangularCrossSection": (64, 64, [(rect(8, 18, 56, 46), BLUE)]),
    "RosettaCrossSection": (64, 64, rosetta(32, 34, 12)),
    "HollowCrossSection": (64, 64, [(ring(32, 32, 24, 12), BLUE)]),
    "CelluloseCrossSection": (64, 64, [(minus(ellipse(32, 32, 27, 15), ellipse(32, 32, 20, 5)), BLUE)]),
    "AngularCrossSection": (64, 64, [(polygon([(32, 6), (58, 54), (6, 54)]), BLUE)]),
    "ArbitraryCrossSection": (64, 64, [(polygon([(14, 12), (34, 6), (56, 18), (48, 34), (58, 52), (30, 58),
                                                 (22, 44), (6, 40)]), BLUE)]),
    # window and toolbar icons
    "TessaroIcon": (32, 32, mosaic(2, 2, 2, 14, [BLUE, LIGHT_BLUE, ORANGE, DARK_BLUE])),
    "TSLogo": (32, 32, mosaic(1, 1, 3, 10, [BLUE, LIGHT_BLUE, DARK_BLUE, ORANGE, PALE_BLUE])),
    "TADopenIcon": (32, 32, folder() + ball(21, 21, 6)),
    "TSRopenIcon": (32, 32, folder() + [(rect(10, 20, 13, 26), BLUE), (rect(15, 17, 18, 26), BLUE),
                                        (rect(20, 22, 23, 26), BLUE)]),
    "TSTopenIcon": (32, 32, folder() + cube(12, 15, 9)),
    "TPSopenIcon": (32, 32, folder() + sliders(8, 18, 16)),
    "TPSsaveIcon": (32, 32, disk() + sliders(9, 19, 14)),
    "SaveStartUpIcon": (32, 32, disk() + [(polygon([(16, 17), (18, 21), (22, 22), (19, 25), (20, 29), (16, 27),
                                                    (12, 29), (13, 25), (10, 22), (14, 21)]), ORANGE)]),
    "LoadStartUpIcon": (32, 32, folder() + [(capsule(12, 16, 12, 27, 1.5), DARK_GREY),
                                            (polygon([(12, 16), (22, 19), (12, 22)]), RED)]),
    "LoadBuiltInIcon": (32, 32, folder() + [(rect(11, 17, 21, 26), DARK_GREY)]
                        + [(rect(x, 15, x + 1, 28), GREY) for x in (12, 15, 18)]),
    "SaveStructureIcon": (32, 32, disk() + cube(11, 18, 8)),
    "SaveImageIcon": (32, 32, disk() + [(polygon([(8, 28), (14, 20), (18, 25), (21, 22), (25, 28)]), GREEN),
                                        (circle(21, 20, 2), YELLOW)]),
    "SaveFilmIcon": (32, 32, disk() + [(rect(8, 19, 24, 27), DARK_GREY)]
                     + [(rect(x, 20, x + 2, 21), WHITE) for x in (9, 13, 17, 21)]
                     + [(rect(x, 25, x + 2, 26), WHITE) for x in (9, 13, 17, 21)]),
    "UndoIcon": (32, 32, [(arc(17, 18, 9, 4, 300, 150), BLUE), (polygon([(2, 14), (14, 14), (8, 23)]), BLUE)]),
    "RedoIcon": (32, 32, [(arc(15, 18, 9, 4, 30, 240), BLUE), (polygon([(30, 14), (18, 14), (24, 23)]), BLUE)]),
    "ZoomIcon": (32, 32, [(ring(13, 13, 10, 7), DARK_GREY), (circle(13, 13, 7), PALE_BLUE),
                          (capsule(20, 20, 28, 28, 5), DARK_GREY)]),
    "PanIcon": (32, 32, [(s, DARK_GREY) for x1, y1 in ((16, 2), (16, 30), (2, 16), (30, 16))
                         for s in arrow(16, 16, x1, y1, 2.5, 6)]),
    "RotateIcon": (32, 32, [(arc(16, 16, 10, 4, 60, 340), BLUE), (polygon([(18, 2), (28, 8), (18, 14)]), BLUE)]),
    "NaviIcon": (32, 32, [(ring(16, 16, 14, 12), DARK_GREY), (polygon([(16, 4), (20, 16), (12, 16)]), RED),
                          (polygon([(16, 28), (20, 16), (12, 16)]), GREY)]),
    "MousePaintIcon": (32, 32, [(capsule(26, 4, 12, 20, 4), FOLDER_DARK),
                                (polygon([(12, 17), (15, 21), (8, 29), (4, 28), (5, 24)]), BLUE)]),
    "SelectTADIcon": (32, 32, ball(20, 20, 10) + pointer(3, 3)),
    "EditSelectedTADIcon": (32, 32, ball(13, 18, 11) + pencil(28, 4, 18, 14)),
    "SelectVoxIcon": (32, 32, voxels(12, 12, 3, 6) + pointer(3, 3)),
    "EditSelectedVoxelsIcon": (32, 32, voxels(2, 10, 3, 6) + pencil(28, 4, 18, 14)),
    "ConstituentMaterialsIcon": (32, 32, [(circle(11, 11, 8), BLUE), (circle(21, 11, 8), ORANGE),
                                          (circle(16, 21, 8), GREEN)]),
    "ColorOptionsIcon": (32, 32, [(minus(circle(16, 16, 14), circle(22, 22, 4)), LIGHT_GREY)]
                         + [(circle(x, y, 3), c) for (x, y), c in (((10, 10), RED), ((18, 8), YELLOW),
                                                                     ((24, 13), GREEN), ((9, 19), BLUE))]),
    "ViewOptions": (32, 32, [(ellipse(16, 16, 14, 8), DARK_GREY), (ellipse(16, 16, 12, 6), WHITE),
                             (circle(16, 16, 5), BLUE)]),
    "ViewSettingsIcon": (32, 32, [(ellipse(16, 10, 13, 7), DARK_GREY), (ellipse(16, 10, 11, 5), WHITE),
                                  (circle(16, 10, 4), BLUE)] + sliders(6, 20, 20)[:4]),
    "View2DIcon": (32, 32, voxels(3, 3, 4, 6.5)),
    "View3DIcon": (32, 32, cube(3, 4, 18)),
    "LightPosIcon": (32, 32, [(capsule(16 + 8 * math.cos(a), 16 + 8 * math.sin(a), 16 + 14 * math.cos(a),
                                       16 + 14 * math.sin(a), 2), ORANGE)
                              for a in [math.radians(45 * k) for k in range(8)]] + [(circle(16, 16, 7), YELLOW)]),
    "ProjectFolderIcon": (32, 32, folder()),
    "PorousOverlayIcon": (32, 32, [(minus(minus(minus(rect(3, 3, 29, 29), circle(11, 11, 5)), circle(21, 19, 6)),
                                          circle(10, 23, 3)), GREY)]),
    "FluidOverlayIcon": (32, 32, [(circle(16, 20, 9), LIGHT_BLUE), (polygon([(16, 2), (24.5, 17), (7.5, 17)]),
                                                                    LIGHT_BLUE), (circle(12, 21, 2.5), WHITE)]),
    "Expand": (32, 32, [(polygon([(6, 11), (26, 11), (16, 23)]), DARK_GREY)]),
    "Retract": (32, 32, [(polygon([(6, 21), (26, 21), (16, 9)]), DARK_GREY)]),
    # ordering pictures
    "icons/order_X.png": (24, 24, [(capsule(4, 4, 20, 20, 3), BLUE), (capsule(20, 4, 4, 20, 3), BLUE)]),
    "icons/order_UL.png": (24, 24, order("U", "L")),
    "icons/order_UR.png": (24, 24, order("U", "R")),
    "icons/order_RU.png": (24, 24, order("R", "U")),
    "icons/order_RD.png": (24, 24, order("R", "D")),
    "icons/order_DR.png": (24, 24, order("D", "R")),
    "icons/order_DL.png": (24, 24, order("D", "L")),
    "icons/order_LU.png": (24, 24, order("L", "U")),
    "icons/order_LD.png": (24, 24, order("L", "D")),
    # logo
    "images/Logo_Tessaro.png": (128, 48, [(rect(0, 0, 128, 48), WHITE)]
                                + [(rect(4 + 12 * i + 1, 4 + 10 * j + 1, 4 + 12 * (i + 1) - 1, 4 + 10 * (j + 1) - 1),
                                    (BLUE, LIGHT_BLUE, DARK_BLUE, PALE_BLUE, ORANGE)[(i * 3 + j * 2) % 5])
                                   for i in range(10) for j in range(4)]),
}


# The object pictures of the editors and generator lists, drawn as SVG.
SVG_PICTURES = {
    "Box", "Sphere", "HollowSphere", "Ellipsoid", "Pyramid", "ConvexPolyhedron", "PlanPolyhedron",
    "CombinedObject", "DefaultObject", "CircularBundle", "EllipticalBundle", "RosettaBundle",
    "ShortCircular", "ShortElliptical", "ShortRectangular", "ShortRosetta", "ShortHollow", "ShortCellulose",
    "ShortAngular", "ShortArbitrary", "CircularCrossSection", "EllipticalCrossSection", "RectangularCrossSection",
    "RosettaCrossSection", "HollowCrossSection", "CelluloseCrossSection", "AngularCrossSection",
    "ArbitraryCrossSection",
}


def filter_diagram(title, loop, label):
    """Flow through a filter medium; loop adds the return path of a multi-pass test."""
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120" viewBox="0 0 240 120">',
        '  <title>%s</title>' % title,
        '  <defs><marker id="head" markerWidth="8" markerHeight="8" refX="6" refY="4" orient="auto">'
        '<path d="M0,0 L8,4 L0,8 z" fill="#2662a8"/></marker></defs>',
        '  <rect x="105" y="20" width="30" height="60" fill="#c4dcf5" stroke="#14376a" stroke-width="2"/>',
    ]
    for i in range(6):
        for j in range(3):
            parts.append('  <circle cx="%d" cy="%d" r="3" fill="#2662a8"/>' % (112 + 8 * j, 27 + 10 * i))
    parts.append('  <line x1="20" y1="50" x2="98" y2="50" stroke="#2662a8" stroke-width="4" marker-end="url(#head)"/>')
    parts.append('  <line x1="142" y1="50" x2="220" y2="50" stroke="#2662a8" stroke-width="4" '
                 'marker-end="url(#head)"/>')
    if loop:
        parts.append('  <path d="M200,58 L200,100 L40,100 L40,58" fill="none" stroke="#e88c28" stroke-width="3" '
                     'marker-end="url(#head)"/>')
    if label:
        parts.append('  <text x="120" y="114" font-family="sans-serif" font-size="12" text-anchor="middle">%s</text>'
                     % label)
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


DIAGRAMS = {
    "images/singlepass.svg": filter_diagram("Single pass", False, ""),
    "images/singlepass_constp.svg": filter_diagram("Single pass at constant pressure", False, "p = const"),
    "images/multipass.svg": filter_diagram("Multi pass", True, ""),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--list", action="store_true")
    group.add_argument("--output")
    args = parser.parse_args()

    names = sorted(list(PICTURES) + list(DIAGRAMS))
    if args.list:
        sys.stdout.write("".join(name + "\n" for name in names))
        return 0
    for name in names:
        path = os.path.join(args.output, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if name in DIAGRAMS:
            data = DIAGRAMS[name].encode("utf-8")
        elif name in SVG_PICTURES:
            data = svg_picture(*PICTURES[name]).encode("utf-8")
        else:
            width, height, shapes = PICTURES[name]
            canvas = Canvas(width, height)
            for shape, colour in shapes:
                canvas.paint(shape, colour)
            data = canvas.png()
        # Write beside the target and rename, so an interrupted run leaves no half picture.
        with open(path + ".tmp", "wb") as stream:
            stream.write(data)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
