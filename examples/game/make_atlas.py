#!/usr/bin/env python3
# Paints atlas.png, the game's 128 x 128 atlas, with Python alone:
#   python3 examples/game/make_atlas.py examples/game/atlas.png
# Its frames (game.c's table, x1 y1 width height):
#   player  0 0 16 16    a green square with a dark eye
#   ball    16 0 16 16   an orange disc
#   digit0 .. digit9     i*8+1 17 6 10   the digits, white, 3 x 5 pixels doubled
import struct
import sys
import zlib

W = H = 128
px = [[(0, 0, 0, 0)] * W for _ in range(H)]

for y in range(16):
    for x in range(16):
        px[y][x] = (60, 200, 90, 255)
for y in range(4, 8):
    for x in range(9, 13):
        px[y][x] = (20, 40, 30, 255)
for y in range(16):
    for x in range(16):
        cx, cy = 2 * x + 1 - 16, 2 * y + 1 - 16
        if cx * cx + cy * cy <= 16 * 16:
            px[y][16 + x] = (255, 150, 40, 255)

DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111",
          "101101111001001", "111100111001111", "111100111101111", "111001001001001",
          "111101111101111", "111101111001111"]
for i, bits in enumerate(DIGITS):
    for row in range(5):
        for col in range(3):
            if bits[row * 3 + col] == "1":
                for dy in range(2):
                    for dx in range(2):
                        px[17 + row * 2 + dy][i * 8 + 1 + col * 2 + dx] = (255, 255, 255, 255)

raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in px)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
with open(sys.argv[1], "wb") as f:
    f.write(png)
