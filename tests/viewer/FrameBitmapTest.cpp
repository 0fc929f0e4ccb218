/*
 * Checks FrameBitmap's pixel storage, row layout, copy and move behaviour, and its clipped
 * drawing. Colours are 0x00RRGGBB-style values that are stored with the low three bytes reversed
 * and the top byte set to 0xFF; GetPixel turns them back. Fill, area and copy tests compare the
 * frame against exact expected regions using test::OnlyAreaHas and test::PixelsOf. Numbered and
 * CopiedThroughTemporary build a frame and a pixel-by-pixel reference for the CopyRect tests.
 */
#include "viewer/FrameBitmap.h"

#include "decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace corvex::viewer {
namespace {

using test::Rgb;

TEST(FrameBitmapTest, StoresColoursAsOpaqueRgb32) {
    FrameBitmap frame(3, 2);
    EXPECT_EQ(frame.Width(), 3);
    EXPECT_EQ(frame.Height(), 2);
    // Stride is counted in bytes and Row returns uint32 pointers, so rows sit Stride()/4 pixels
    // apart.
    EXPECT_EQ(frame.Row(1), frame.Row(0) + frame.Stride() / 4);
    // Three pixels of 4 bytes each need at least 12 bytes per row.
    EXPECT_GE(frame.Stride(), 12);
    // A new frame is black; its memory is not filled, so the top byte of a pixel not yet
    // written is clear.
    EXPECT_EQ(frame.GetPixel(2, 1), 0u);
    EXPECT_EQ(frame.Row(1)[2] & 0x00FFFFFFu, 0u);
    frame.SetPixel(2, 1, 0x00302010);
    // Storing reverses the three colour bytes (0x30,0x20,0x10 become 0x10,0x20,0x30) and sets the
    // top byte to 0xFF.
    EXPECT_EQ(frame.Row(1)[2], 0xFF102030u);
    EXPECT_EQ(frame.GetPixel(2, 1), 0x00302010u);
    // ToColour undoes ToStored exactly for any value whose top byte is clear.
    EXPECT_EQ(FrameBitmap::ToColour(FrameBitmap::ToStored(0x00ABCDEF)), 0x00ABCDEFu);
}

TEST(FrameBitmapTest, RowsStartOnACacheLineAndTakeAnOddNumberOfLines) {
    for (const int width : {1, 3, 16, 17, 640, 1024, 1280, 1920, 2048, 4096}) {
        const FrameBitmap frame(width, 3);
        const int lines = frame.Stride() / int{FrameBitmap::CacheLine};
        EXPECT_EQ(frame.Stride() % FrameBitmap::CacheLine, 0u) << width;
        EXPECT_EQ(lines % 2, 1) << width;
        // Rounding up to a whole line and then to an odd line count each add less than one line,
        // so padding stays below two lines.
        EXPECT_LT(frame.Stride(), width * 4 + 2 * int{FrameBitmap::CacheLine}) << width;
        // Row 2 is aligned only if the buffer start and the stride are both aligned.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame.Row(2)) % FrameBitmap::CacheLine, 0u)
            << width;
    }
}

TEST(FrameBitmapTest, CopiesAreDeepAndMovesKeepThePixels) {
    FrameBitmap frame(5, 3);
    frame.SetPixel(4, 2, 0x00112233);
    FrameBitmap copy = frame;
    frame.SetPixel(4, 2, 0x00445566);
    EXPECT_EQ(copy.GetPixel(4, 2), 0x00112233u);
    EXPECT_EQ(copy.GetPixel(0, 0), 0u);
    const std::uint32_t* pixels = frame.Pixels();
    FrameBitmap moved = std::move(frame);
    // A move hands over the same pixel buffer instead of copying it.
    EXPECT_EQ(moved.Pixels(), pixels);
    EXPECT_EQ(moved.GetPixel(4, 2), 0x00445566u);
    copy = moved;
    EXPECT_EQ(copy.GetPixel(4, 2), 0x00445566u);
    // Copy assignment gives the target its own buffer even when the target already had one.
    EXPECT_NE(copy.Pixels(), moved.Pixels());
}

TEST(FrameBitmapTest, PixelAccessOutsideIsIgnored) {
    FrameBitmap frame(2, 2);
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {65535, 65535}}) {
        frame.SetPixel(x, y, Rgb(255, 255, 255));
        // Reads outside the frame return 0, the same as an unwritten pixel.
        EXPECT_EQ(frame.GetPixel(x, y), 0u);
    }
    // The whole 2x2 frame is still black, so no write outside the frame wrapped onto a real pixel.
    EXPECT_TRUE(test::OnlyAreaHas(frame, 0, 0, 2, 2, 0));
}

TEST(FrameBitmapTest, NegativeSizeGivesAnEmptyBitmap) {
    FrameBitmap frame(-5, 3);
    EXPECT_EQ(frame.Width(), 0);
    frame.FillRect(0, 0, 10, 10, Rgb(1, 1, 1));
    frame.CopyRect(0, 0, 5, 5, 1, 1);
}

TEST(FrameBitmapTest, FillIsClippedWithRightAndBottomExclusive) {
    struct Case {
        int left, top, right, bottom;
        int inLeft, inTop, inRight, inBottom; // the part inside a 10 x 8 frame
    };
    // The expected rectangle 0,0,0,0 means nothing is filled: zero width, reversed edges, a start
    // at the right edge, or a start far below all fill nothing.
    for (const Case c :
         {Case{2, 3, 5, 7, 2, 3, 5, 7}, Case{-4, -4, 3, 2, 0, 0, 3, 2},
          Case{8, 6, 30, 30, 8, 6, 10, 8}, Case{-100, 2, 100, 3, 0, 2, 10, 3},
          Case{4, 4, 4, 9, 0, 0, 0, 0}, Case{6, 2, 3, 5, 0, 0, 0, 0},
          Case{10, 0, 20, 8, 0, 0, 0, 0}, Case{0, 65535, 10, 65535 + 4, 0, 0, 0, 0}}) {
        FrameBitmap frame(10, 8);
        frame.FillRect(c.left, c.top, c.right, c.bottom, Rgb(9, 8, 7));
        EXPECT_TRUE(
            test::OnlyAreaHas(frame, c.inLeft, c.inTop, c.inRight, c.inBottom, Rgb(9, 8, 7)))
            << c.left << "," << c.top << " " << c.right << "," << c.bottom;
    }
}

// Fills are written in several ways by width; every width and height leaves exactly its
// block, next to untouched neighbours.
TEST(FrameBitmapTest, FillsOfEveryWidthWriteExactlyTheirBlock) {
    for (int w = 1; w <= 21; ++w) {
        for (const int h : {1, 2, 5, 16}) {
            FrameBitmap frame(30, 20);
            // FillStored takes a value already in stored form, so the colour is converted first.
            frame.FillStored(3, 2, 3 + w, 2 + h, FrameBitmap::ToStored(Rgb(7, 7, 7)));
            // An ASSERT stops at the first failing size, so a single width fault does not flood
            // the log.
            ASSERT_TRUE(test::OnlyAreaHas(frame, 3, 2, 3 + w, 2 + h, Rgb(7, 7, 7)))
                << w << " x " << h;
        }
    }
}

TEST(FrameBitmapTest, AreaInsideTheBitmapFillsRelativeToItsCorner) {
    FrameBitmap frame(40, 30);
    const FrameBitmap::Area area = frame.AreaAt(16, 8, 16, 16);
    // Holds takes a rectangle relative to the area's corner and checks that it lies wholly within
    // the 16 x 16 area.
    EXPECT_TRUE(area.Holds(0, 0, 16, 16));
    EXPECT_TRUE(area.Holds(15, 15, 1, 1));
    // Each case runs one pixel past an edge, has zero width or height, or starts at a negative
    // offset.
    for (const auto& [x, y, w, h] : {std::tuple{15, 0, 2, 1},
                                     {0, 15, 1, 2},
                                     {0, 0, 0, 3},
                                     {0, 0, 3, 0},
                                     {-1, 0, 1, 1},
                                     {0, -1, 1, 1}}) {
        EXPECT_FALSE(area.Holds(x, y, w, h)) << x << "," << y << " " << w << "x" << h;
    }
    // Offsets are relative to (16, 8): x 2 and y 3 give the frame block from 18,11 to 19,15, as
    // checked below.
    area.Fill(2, 3, 1, 4, FrameBitmap::ToStored(Rgb(1, 0, 0)));
    // 16+5 = 21 and 8+6 = 14, so the 7 x 2 block covers 21,14 to 28,16 in the frame.
    area.Fill(5, 6, 7, 2, FrameBitmap::ToStored(Rgb(0, 1, 0)));
    EXPECT_TRUE(test::OnlyAreaHas(frame, 18, 11, 19, 15, Rgb(1, 0, 0)));
    EXPECT_TRUE(test::OnlyAreaHas(frame, 21, 14, 28, 16, Rgb(0, 1, 0)));
}

TEST(FrameBitmapTest, AreaReachingOutsideTheBitmapHoldsNothing) {
    FrameBitmap frame(40, 30);
    for (const auto& [x, y, w, h] : {std::tuple{30, 0, 16, 16},
                                     {0, 20, 16, 16},
                                     {-1, 0, 4, 4},
                                     {0, -1, 4, 4},
                                     {65535, 65535, 16, 16}}) {
        const FrameBitmap::Area area = frame.AreaAt(x, y, w, h);
        // An area that crosses the frame edge by any amount holds not even its first pixel.
        EXPECT_FALSE(area.Holds(0, 0, 1, 1)) << x << "," << y;
    }
    // 24+16 = 40 and 14+16 = 30 end exactly at the frame edges, which is still inside.
    EXPECT_TRUE(frame.AreaAt(24, 14, 16, 16).Holds(0, 0, 16, 16)) << "touching the corner";
}

// Every pixel different, so any misplaced pixel shows.
FrameBitmap Numbered(int w, int h) {
    FrameBitmap frame(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The +1 keeps every value non-zero, so a pixel that was never copied stays
            // distinguishable. The y*256 term keeps values distinct for widths up to 255.
            frame.SetPixel(x, y, static_cast<std::uint32_t>(y * 256 + x + 1));
        }
    }
    return frame;
}

// What a copy through a temporary area gives, keeping only pixels whose source and
// destination both lie inside.
std::vector<std::uint32_t> CopiedThroughTemporary(const FrameBitmap& original, int srcX, int srcY,
                                                  int w, int h, int dstX, int dstY) {
    FrameBitmap result = original;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int sx = srcX + i, sy = srcY + j, dx = dstX + i, dy = dstY + j;
            if (sx >= 0 && sy >= 0 && sx < original.Width() && sy < original.Height() && dx >= 0 &&
                dy >= 0 && dx < original.Width() && dy < original.Height()) {
                // Reading always from the unchanged original means earlier writes never feed later
                // reads.
                result.SetPixel(dx, dy, original.GetPixel(sx, sy));
            }
        }
    }
    return test::PixelsOf(result);
}

TEST(FrameBitmapTest, OverlappingCopyInEveryDirectionActsThroughATemporaryArea) {
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const FrameBitmap original = Numbered(20, 16);
            FrameBitmap frame = original;
            // A 9 x 7 block shifted by at most 3 always overlaps its source. Copying in the wrong
            // order would read pixels already overwritten, and that would differ from the
            // reference.
            frame.CopyRect(5, 4, 9, 7, 5 + dx, 4 + dy);
            const auto expected = CopiedThroughTemporary(original, 5, 4, 9, 7, 5 + dx, 4 + dy);
            ASSERT_EQ(test::PixelsOf(frame), expected) << dx << "," << dy;
        }
    }
}

TEST(FrameBitmapTest, CopyReachingOutsideCopiesOnlyWhatLiesInsideOnBothSides) {
    struct Case {
        int srcX, srcY, w, h, dstX, dstY;
    };
    for (const Case c :
         {Case{-5, -5, 10, 10, 3, 3}, Case{3, 3, 10, 10, -5, -5}, Case{15, 10, 10, 10, 0, 0},
          Case{0, 0, 10, 10, 15, 12}, Case{60000, 60000, 500, 500, 0, 0},
          Case{0, 0, 65535, 65535, 1, 1}, Case{2, 2, 0, 5, 0, 0}, Case{0, 0, 30, 30, 0, 0}}) {
        const FrameBitmap original = Numbered(20, 16);
        FrameBitmap frame = original;
        frame.CopyRect(c.srcX, c.srcY, c.w, c.h, c.dstX, c.dstY);
        // Capping the reference at 100 keeps the 65535 cases from looping over billions of pixels.
        // No source here starts left of or above -5, so no pixel inside the 20 x 16 frame lies
        // past offset 100.
        const auto expected = CopiedThroughTemporary(original, c.srcX, c.srcY, std::min(c.w, 100),
                                                     std::min(c.h, 100), c.dstX, c.dstY);
        EXPECT_EQ(test::PixelsOf(frame), expected)
            << c.srcX << "," << c.srcY << " -> " << c.dstX << "," << c.dstY;
    }
}

} // namespace
} // namespace corvex::viewer
