#include "ScreenPointer.h"
#include "WindowTestSupport.h"

#include <QCursor>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// A pointer shape sent by the server is what the user sees as the pointer over the view:
// the same pixels, transparent where the mask is clear, with the hot spot at the pointer.
TEST(CursorWindowTest, TheServersPointerShapeIsThePointerOverTheView) {
    ConnectedSession session(200, 120, "pointer");
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(Settled(*session.window));
    constexpr int Width = 11; // mask rows of two bytes, the second padded
    constexpr int Height = 6;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> mask;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            pixels.push_back(static_cast<std::uint32_t>((x * 23) << 16 | (y * 41) << 8 | 0x80));
        mask.push_back(static_cast<std::uint8_t>(0xFF >> y));
        mask.push_back(0xE0);
    }
    session.server.SendCursorShape(3, 4, Width, Height, pixels, mask);
    QWidget* viewport = session.View().viewport();
    ASSERT_TRUE(WaitUntil([&] { return viewport->cursor().shape() == Qt::BitmapCursor; }));
    QCursor::setPos(viewport->mapToGlobal(QPoint(50, 40)));

    ScreenPointer seen;
    ASSERT_TRUE(WaitUntil([&] {
        seen = PointerOnScreen();
        return seen.width == Width && seen.height == Height;
    })) << "the screen shows a pointer of "
        << seen.width << " x " << seen.height;
    EXPECT_EQ(seen.hotX, 3);
    EXPECT_EQ(seen.hotY, 4);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool visible = ((mask[2 * y + x / 8] >> (7 - x % 8)) & 1) != 0;
            const std::uint32_t expected = visible ? 0xFF000000u | pixels[y * Width + x] : 0u;
            EXPECT_EQ(seen.argb[y * Width + x], expected) << x << "," << y;
        }
    }
}

} // namespace
} // namespace corvex::shell::test
