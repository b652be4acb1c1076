#!/usr/bin/env python3
"""Draws the Norvane Engineering emblem (norvane-b.png): a tall faceted shield outline with an
N monogram and two small diamonds, pearl ink on a transparent ground, 90 x 240 RGBA.

Standard library only: shapes are polygons, rasterised with 4 x 4 supersampling for smooth edges.
Run from this folder: python3 make_logo.py ../norvane-b.png
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 90, 240
INK = (0xED, 0xEA, 0xF2)
SUB = 4


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def diamond(cx, cy, r):
    return [(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]


outer = [(45, 3), (87, 38), (87, 202), (45, 237), (3, 202), (3, 38)]
inner = [(45, 10), (81, 41), (81, 199), (45, 230), (9, 199), (9, 41)]
# Shapes drawn as ink; the ring is the outer shape less the inner one.
solids = [
    [(24, 72), (34, 72), (34, 168), (24, 168)],   # left stem of the N
    [(56, 72), (66, 72), (66, 168), (56, 168)],   # right stem
    [(24, 72), (35, 72), (66, 168), (55, 168)],   # diagonal
    diamond(45, 44, 8),
    diamond(45, 196, 8),
]


def coverage(x, y):
    hits = 0
    for sy in range(SUB):
        for sx in range(SUB):
            px = x + (sx + 0.5) / SUB
            py = y + (sy + 0.5) / SUB
            ring = inside(outer, px, py) and not inside(inner, px, py)
            if ring or any(inside(p, px, py) for p in solids):
                hits += 1
    return hits / (SUB * SUB)


def png(path):
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter: none
        for x in range(WIDTH):
            a = round(255 * coverage(x, y))
            rows += bytes((*INK, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    png(sys.argv[1] if len(sys.argv) > 1 else "norvane-b.png")
