// The plate's line in --dump: the backlight's mix of its three LEDs, lit only
// when driven low, and the buttons held; other boards' frames have no such line.
#include "lcdsim/core/plate_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "lcdsim/core/frame.h"
#include "wire/mcp23017.h"
#include "wire/plate.h"

namespace {

namespace mcp = wire::mcp23017;
using Bytes = std::vector<std::uint8_t>;

TEST(PlateLine, TheLedsMixAndTheButtonsHeld) {
    lcd::Module module(wire::kMcp23017PlateBoard);
    // At power-on every pin is an input: no LED lights, though none is high.
    EXPECT_EQ(lcd::plateLine(module), "backlight off, held none\n");
    struct Case {
        std::uint8_t iodirA, olatA, iodirB, olatB;
        const char* colour;
    };
    const Case cases[] = {
        {0x7F, 0x00, 0xFF, 0x00, "green"},   // GPA7 an output, low
        {0x1F, 0x80, 0xFF, 0x00, "red"},     // GPA6 low, GPA7 high
        {0x1F, 0x00, 0x00, 0x00, "white"},   // all three low
        {0x1F, 0x00, 0x00, 0x01, "yellow"},  // blue's GPB0 high
        {0x1F, 0xC0, 0x00, 0x00, "blue"},    {0x1F, 0x40, 0x00, 0x00, "cyan"},
        {0x1F, 0x80, 0x00, 0x00, "magenta"},
    };
    for (const Case& c : cases) {
        module.receive(Bytes{mcp::kIodirA, c.iodirA, c.iodirB});
        module.receive(Bytes{mcp::kOlatA, c.olatA, c.olatB});
        EXPECT_EQ(lcd::backlightColour(module), c.colour);
    }
    module.holdButtons(0x08 | 0x01);
    EXPECT_EQ(lcd::plateLine(module), "backlight magenta, held Select, Up\n");
    const std::string frame = lcd::frameText(module, {16, 1});
    EXPECT_TRUE(frame.ends_with("display off\nbacklight magenta, held Select, Up\n\n")) << frame;
}

TEST(PlateLine, OtherBoardsFramesStayAsTheyAre) {
    const lcd::Module module;
    EXPECT_EQ(lcd::plateLine(module), "");
    EXPECT_EQ(lcd::frameText(module, {16, 1}), lcd::frameText(module.controller(), {16, 1}));
}

}  // namespace
