// What a message may show of outside text: nothing that moves, clears or
// reorders a terminal's line, and everything else as it is.
#include "wire/printable.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Printable : public ::testing::TestWithParam<Case> {};

TEST_P(Printable, EscapesWhatCouldTakeOverTheTerminal) {
    EXPECT_EQ(wire::printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    ::testing::Values(Case{"plain", "rs=P0,e=P2", "rs=P0,e=P2"},
                      Case{"c0_controls", "a\nb\tc\rd\x1b[2J\x7f", "a\\nb\\tc\\rd\\x1b[2J\\x7f"},
                      Case{"c1_csi",
                           "rs=P0,\xc2\x9b"
                           "2J",
                           "rs=P0,\\xc2\\x9b2J"},
                      Case{"c1_bounds", "\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
                      Case{"bidi_override", "x\xe2\x80\xaey", "x\\xe2\\x80\\xaey"},
                      Case{"bidi_isolate", "\xe2\x81\xa6z\xe2\x81\xa9",
                           "\\xe2\\x81\\xa6z\\xe2\\x81\\xa9"},
                      Case{"letters_and_signs_pass", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac",
                           "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
                      Case{"invalid_bytes_one_by_one", "a\xff\xc3(", "a\\xff\\xc3("},
                      Case{"truncated_sequence", "\xe2\x82", "\\xe2\\x82"},
                      Case{"overlong_slash", "\xc0\xaf", "\\xc0\\xaf"},
                      Case{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
