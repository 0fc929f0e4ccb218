#!/usr/bin/env python3
"""Converts an xwd dump of a 24-bit true-colour screen (32 bits per pixel) to binary PPM."""
import struct
import sys


def main(source, target):
    data = open(source, 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, colours = fields[14:17], fields[19]
    if bits_per_pixel != 32 or masks != (0xFF0000, 0xFF00, 0xFF):
        sys.exit('only 32-bit pixels with red 16, green 8, blue 0')
    start = header_size + colours * 12
    order = '<' if byte_order == 0 else '>'
    out = bytearray(b'P6\n%d %d\n255\n' % (width, height))
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        for value in struct.unpack(order + '%dI' % width, row):
            out += bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))
    open(target, 'wb').write(out)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
