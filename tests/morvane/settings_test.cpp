#include "morvane/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "wire/socket_path.h"

namespace {

struct AddressCase {
    const char* setting;  // nullptr: not set
    std::uint8_t address;
    bool problem;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << (c.setting ? c.setting : "unset");
}

class AddressSetting : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressSetting, OverridesTheCallersAddressWhenValid) {
    const AddressCase& c = GetParam();
    if (c.setting) {
        ::setenv("MORVANE_ADDRESS", c.setting, 1);
    } else {
        ::unsetenv("MORVANE_ADDRESS");
    }
    const morvane::Settings settings = morvane::readSettings(112);
    EXPECT_EQ(settings.address, c.address);
    EXPECT_EQ(!settings.problem.empty(), c.problem) << settings.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Values, AddressSetting,
    ::testing::Values(AddressCase{nullptr, 0x38, false}, AddressCase{"0x27", 0x27, false},
                      AddressCase{"0X3f", 0x3F, false}, AddressCase{"39", 0x27, false},
                      AddressCase{"0x08", 0x08, false}, AddressCase{"0x77", 0x77, false},
                      // the two reserved groups of eight
                      AddressCase{"0x07", 0x38, true}, AddressCase{"0", 0x38, true},
                      AddressCase{"0x78", 0x38, true}, AddressCase{"0x7f", 0x38, true},
                      AddressCase{"0x80", 0x38, true}, AddressCase{"0x0027", 0x27, false},
                      AddressCase{"128", 0x38, true}, AddressCase{"0x", 0x38, true},
                      AddressCase{"27h", 0x38, true}, AddressCase{"-1", 0x38, true}));

TEST(CallerAddress, IsTheEightBitBusAddress) {
    ::unsetenv("MORVANE_ADDRESS");
    EXPECT_EQ(morvane::readSettings(0x70).address, 0x38);
    EXPECT_EQ(morvane::readSettings(0x4E).address, 0x27);
}

TEST(DefaultSocketPath, FollowsTheRuntimeDirectory) {
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(wire::defaultSocketPath(), "/run/user/1000/morvane-lcd.sock");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(wire::defaultSocketPath(),
              "/tmp/morvane-" + std::to_string(::getuid()) + "/lcd.sock");
    ::unsetenv("MORVANE_DEVICE");
    const morvane::Settings settings = morvane::readSettings(112);
    EXPECT_TRUE(settings.defaultDevice);
    EXPECT_EQ(settings.device, wire::defaultSocketPath());
}

}  // namespace
