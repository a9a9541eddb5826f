#include "Iconv.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

struct ConversionCase {
    const char* name;
    const char* to;
    const char* from;
    std::string text;
    std::string converted;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesTheWholeTextWithReplacements) {
    const ConversionCase& c = GetParam();
    platform::Iconv converter(c.to, c.from);
    EXPECT_EQ(converter.Convert(c.text, '?'), c.converted);
    EXPECT_EQ(converter.Convert(c.text, '?'), c.converted) << "a second time";
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Conversion,
    ::testing::Values(
        ConversionCase{"empty", "CP1252", "UTF-8", "", ""},
        ConversionCase{"accents_to_their_bytes", "CP1252", "UTF-8", "Déjà", "D\xE9j\xE0"},
        ConversionCase{"a_character_the_target_lacks_is_one_replacement", "CP1252", "UTF-8", "Ω€x",
                       "?\x80x"},
        ConversionCase{"an_invalid_byte_is_replaced", "CP1252", "UTF-8",
                       "a\xFF"
                       "b",
                       "a?b"},
        ConversionCase{"a_sequence_cut_off_at_the_end_is_replaced", "CP1252", "UTF-8", "ab\xC3",
                       "ab?"},
        ConversionCase{"a_sequence_cut_off_before_more_text_takes_none_of_it", "CP1252", "UTF-8",
                       "a\xE2\x82z", "a?z"},
        ConversionCase{"a_NUL_goes_over_and_so_does_the_rest", "CP1252", "UTF-8", "a\0b"s, "a\0b"s},
        ConversionCase{"an_undefined_byte_of_an_8_bit_source_is_replaced_alone", "UTF-8", "CP1252",
                       "x\x81y", "x?y"},
        ConversionCase{"a_text_that_grows_is_given_whole", "UTF-8", "ISO-8859-1",
                       repeated("\xE0\xE9\xFF", 1000), repeated("àéÿ", 1000)}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(Iconv, AConversionTheLibraryLacksIsRefused) {
    EXPECT_THROW(platform::Iconv("NO-SUCH-CHARSET", "UTF-8"), std::runtime_error);
}

}  // namespace
