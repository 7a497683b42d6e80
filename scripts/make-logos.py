#!/usr/bin/env python3
"""Draws the plug-in's globe logos into resources/images: RGBA PNG, and the premultiplied
pixels the plug-in builds in."""
import math, struct, sys, zlib
from pathlib import Path


def globe(size, premultiplied=False):
    rows = []
    c = (size - 1) / 2.0
    r = size * 0.46
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            dx, dy = (x - c) / r, (y - c) / r
            d2 = dx * dx + dy * dy
            if d2 > 1.0:
                # soft edge
                edge = max(0.0, 1.0 - (math.sqrt(d2) - 1.0) * r)
                row += bytes((20, 70, 150, int(255 * edge))) if edge > 0 else bytes(4)
                continue
            dz = math.sqrt(1.0 - d2)
            lat = math.asin(-dy)
            lon = math.atan2(dx, dz)
            shade = 0.35 + 0.65 * max(0.0, 0.45 * dz - 0.35 * dx - 0.4 * dy + 0.45)
            base = (40, 120, 210)
            grid = (min(abs(math.degrees(lat)) % 30, 30 - abs(math.degrees(lat)) % 30) < 1.2 or
                    min(math.degrees(lon) % 30, 30 - math.degrees(lon) % 30) < 1.2 * (1 / max(dz, 0.2)))
            if grid:
                base = (200, 235, 255)
            row += bytes(min(255, int(v * shade)) for v in base) + b'\xff'
        rows.append(bytes(row))
    raw = b''.join(rows)
    if premultiplied:
        # What the plug-in hands out as is: premultiplied pixels in the byte order of the
        # raster engine's own format on a little-endian box (B, G, R, A), no filter bytes.
        out = bytearray()
        for row in rows:
            for i in range(1, len(row), 4):
                r, g, b, a = row[i:i + 4]
                out += bytes(((b * a + 127) // 255, (g * a + 127) // 255, (r * a + 127) // 255, a))
        return bytes(out)

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / 'resources' / 'images')
(out / 'korvelstbbrowser_b.png').write_bytes(globe(450))
(out / 'korvelstbbrowser_s.png').write_bytes(globe(300))
# The built-in logos as the plug-in reads them: no decoding beyond the resource's own.
(out / 'korvelstbbrowser_b.bgra').write_bytes(globe(450, True))
(out / 'korvelstbbrowser_s.bgra').write_bytes(globe(300, True))
