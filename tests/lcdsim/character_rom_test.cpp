#include "lcdsim/core/character_rom.h"

#include <gtest/gtest.h>

#include "lcdsim/core/frame.h"
#include "lcdsim/model/module.h"
#include "port_driver.h"

namespace {

TEST(CharacterRom, ShowsTheCodesAsRomA00Does) {
    struct Named {
        std::uint8_t code;
        const char* character;
    };
    for (const Named& n : std::initializer_list<Named>{{0x20, " "},
                                                       {0x41, "A"},
                                                       {0x7D, "}"},
                                                       {0x5C, "¥"},
                                                       {0x7E, "→"},
                                                       {0x7F, "←"},
                                                       {0xA1, "｡"},
                                                       {0xB1, "ｱ"},
                                                       {0xDF, "ﾟ"},
                                                       {0xE0, "α"},
                                                       {0xE4, "μ"},
                                                       {0xF4, "Ω"},
                                                       {0xF7, "π"},
                                                       {0x00, "▒"},
                                                       {0x0F, "▒"},
                                                       {0x10, " "},
                                                       {0x80, " "},
                                                       {0xA0, " "}}) {
        EXPECT_EQ(lcd::romCharacter(n.code), n.character) << int(n.code);
    }
}

TEST(CharacterRom, KatakanaFollowJisX0201) {
    // 0xA1-0xDF are U+FF61-U+FF9F, in order.
    for (int code = 0xA1; code <= 0xDF; ++code) {
        const std::string_view utf8 = lcd::romCharacter(static_cast<std::uint8_t>(code));
        ASSERT_EQ(utf8.size(), 3u) << code;
        const int codePoint = (utf8[0] & 0x0F) << 12 | (utf8[1] & 0x3F) << 6 | (utf8[2] & 0x3F);
        EXPECT_EQ(codePoint, 0xFF61 + code - 0xA1) << code;
    }
}

TEST(CharacterRom, EveryPrintableCodeHasDotsAndBlankCodesHaveNone) {
    const auto lit = [](std::uint8_t code) {
        for (std::uint8_t row : lcd::romGlyph(code)) {
            if (row) {
                return true;
            }
        }
        return false;
    };
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const bool printable =
            (code > 0x20 && code < 0x80) || (code >= 0xA1 && code < 0xFE) || code == 0xFF;
        EXPECT_EQ(lit(c), printable) << code;
        for (std::uint8_t row : lcd::romGlyph(c)) {
            EXPECT_EQ(row & ~0x1F, 0) << code;  // five dots wide
        }
    }
    // A few dots as the ROM has them: 'A', and the full block at 0xFF.
    EXPECT_EQ(lcd::romGlyph(0x41), (lcd::Glyph{0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x00}));
    EXPECT_EQ(lcd::romGlyph(0xFF), (lcd::Glyph{0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}));
}

TEST(Frame, ShowsRowsCursorAndDisplayState) {
    lcd::Module module;
    testing_support::PortDriver driver(module);
    EXPECT_EQ(frameText(module.controller(), {16, 1}),
              "|                |\ncursor 0,0 off display off\n\n");
    driver.initialise();
    driver.text("a\xE0\x01");
    driver.command(0x0F);  // cursor and blink
    EXPECT_EQ(frameText(module.controller(), {16, 1}),
              "|aα▒             |\ncursor 0,3 both display on\n\n");
    driver.command(0x80 | 0x20);  // off the 16-column glass
    driver.command(0x0D);
    EXPECT_EQ(frameText(module.controller(), {16, 1}),
              "|aα▒             |\ncursor - blink display on\n\n");
}

}  // namespace
