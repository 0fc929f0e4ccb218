#!/usr/bin/env python3
"""Compares a recorded stream's reference frame (NAME.final.ppm.xz) with the server's own
screen (an xwd -root dump of a 24-bit true-colour screen), pixel for pixel.

  check-reference.py FRAME.ppm.xz SCREEN.xwd [--eight-bit] [--pointer-at X,Y]

With --eight-bit the screen is first put through what Xvnc does for an 8-bit 3-3-2 client
((v * max + 128) / 255 per channel) and what the viewer does with the result (* 255 / max,
truncated). With --pointer-at the pixels within 16 of the pointer are left out (a server may
draw the pointer into the frame; xwd leaves it out). Prints the number of differing pixels;
exits 1 when there are any."""
import argparse
import lzma
import struct
import sys


def screen_pixels(path):
    data = open(path, 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    if bits_per_pixel != 32 or fields[14:17] != (0xFF0000, 0xFF00, 0xFF):
        sys.exit('only 32-bit pixels with red 16, green 8, blue 0')
    start = header_size + fields[19] * 12
    order = '<' if byte_order == 0 else '>'
    pixels = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        pixels.extend(v & 0xFFFFFF for v in struct.unpack(order + '%dI' % width, row))
    return width, height, pixels


def frame_pixels(path):
    data = lzma.open(path).read()
    magic, size, maximum, pixels = data.split(b'\n', 3)
    if magic != b'P6' or maximum != b'255':
        sys.exit('not a binary 8-bit PPM')
    width, height = map(int, size.split())
    return width, height, [(pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]
                           for i in range(0, width * height * 3, 3)]


def through_eight_bit(rgb):
    out = 0
    for shift, maximum in ((16, 7), (8, 7), (0, 3)):
        level = (((rgb >> shift) & 0xFF) * maximum + 128) // 255
        out |= (level * 255 // maximum) << shift
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('frame')
    parser.add_argument('screen')
    parser.add_argument('--eight-bit', action='store_true')
    parser.add_argument('--pointer-at')
    args = parser.parse_args()
    frame = frame_pixels(args.frame)
    width, height, screen = screen_pixels(args.screen)
    if args.eight_bit:
        screen = [through_eight_bit(v) for v in screen]
    if frame[:2] != (width, height):
        sys.exit('the sizes differ')
    near_pointer = lambda i: False
    if args.pointer_at:
        px, py = map(int, args.pointer_at.split(','))
        near_pointer = lambda i: abs(i % width - px) <= 16 and abs(i // width - py) <= 16
    differing = [i for i, (a, b) in enumerate(zip(frame[2], screen)) if a != b]
    left_out = sum(1 for i in differing if near_pointer(i))
    print('%d differing pixels (%d more near the pointer, not counted)'
          % (len(differing) - left_out, left_out))
    sys.exit(1 if len(differing) > left_out else 0)


if __name__ == '__main__':
    main()
