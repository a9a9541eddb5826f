#include "lcdsim-run/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = lcdrun::CommandLine::Action;

lcdrun::CommandLine parse(std::vector<const char*> arguments) {
    return lcdrun::parseCommandLine(arguments);
}

TEST(CommandLine, BusesSocketAndCommand) {
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::pair<unsigned, std::string>> buses;
        std::string socket;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {{"i2cdetect", "-y", "1"}, {{1, "plain"}}, "", {"i2cdetect", "-y", "1"}},
        {{"--bus", "3:cp2112", "--bus=0", "prog"}, {{3, "cp2112"}, {0, "plain"}}, "", {"prog"}},
        {{"--socket", "/s", "--", "--bus", "x"}, {{1, "plain"}}, "/s", {"--bus", "x"}},
        {{"--socket=/s", "--bus", "1:no-zero-length", "prog", "--bus"},
         {{1, "no-zero-length"}},
         "/s",
         {"prog", "--bus"}},
    };
    for (const Case& c : cases) {
        const lcdrun::CommandLine line = parse(c.arguments);
        ASSERT_EQ(line.action, Action::run) << line.problem;
        std::vector<std::pair<unsigned, std::string>> buses;
        for (const lcdrun::BusOption& bus : line.buses) {
            buses.emplace_back(bus.number, std::string(bus.kind->name));
        }
        EXPECT_EQ(buses, c.buses);
        EXPECT_EQ(line.socket, c.socket);
        EXPECT_EQ(line.command, c.command);
    }
}

TEST(CommandLine, MistakesAreNamed) {
    struct Case {
        std::vector<const char*> arguments;
        std::string problem;
    };
    const Case cases[] = {
        {{}, "no command to run (see --help)"},
        {{"--bus", "1"}, "no command to run (see --help)"},
        {{"--bus"}, "--bus needs N or N:KIND"},
        {{"--bus", "x", "p"}, "--bus x: not a bus number from 0 to 1048575"},
        {{"--bus", "1048576", "p"}, "--bus 1048576: not a bus number from 0 to 1048575"},
        {{"--bus", "1:", "p"},
         "--bus 1:: no adapter kind  (plain, cp2112, cp2615, ch341, smbus, no-zero-length, "
         "stuck)"},
        {{"--bus", "2:i801", "p"},
         "--bus 2:i801: no adapter kind i801 (plain, cp2112, cp2615, ch341, smbus, "
         "no-zero-length, stuck)"},
        {{"--bus", "1", "--bus", "1:smbus", "p"}, "--bus 1:smbus: bus 1 is given twice"},
        {{"--socket"}, "--socket needs a PATH"},
        {{"--busy", "p"}, "unknown option --busy (see --help)"},
    };
    for (const Case& c : cases) {
        const lcdrun::CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, Action::usageError);
        EXPECT_EQ(line.problem, c.problem);
    }
}

TEST(CommandLine, HelpAndVersionComeBeforeTheRest) {
    EXPECT_EQ(parse({"--help"}).action, Action::help);
    EXPECT_EQ(parse({"--bus", "1", "-h", "--nonsense"}).action, Action::help);
    EXPECT_EQ(parse({"--version"}).action, Action::version);
    EXPECT_EQ(parse({"prog", "--help"}).action, Action::run);  // the command's own
}

}  // namespace
