#include "lcdsim/model/geometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(Geometry, NamesTheSizesModulesAreSoldIn) {
    struct Named {
        const char* name;
        int columns;
        int rows;
        bool secondLineOnRightHalf;
    };
    for (const Named& n : std::initializer_list<Named>{{"16x1", 16, 1, true},
                                                       {"16x1-one-line", 16, 1, false},
                                                       {"16x2", 16, 2, false},
                                                       {"16x4", 16, 4, false},
                                                       {"20x2", 20, 2, false},
                                                       {"20x4", 20, 4, false},
                                                       {"40x2", 40, 2, false}}) {
        const auto geometry = lcd::parseGeometry(n.name);
        ASSERT_TRUE(geometry) << n.name;
        EXPECT_EQ(geometry->columns, n.columns) << n.name;
        EXPECT_EQ(geometry->rows, n.rows) << n.name;
        EXPECT_EQ(geometry->secondLineOnRightHalf, n.secondLineOnRightHalf) << n.name;
    }
    for (const char* name : {"", "16x3", "16X2", "16x1-", "16x1 ", "x", "16x1-two-lines"}) {
        EXPECT_FALSE(lcd::parseGeometry(name)) << name;
    }
}

// The names a usage message offers are exactly the ones accepted.
TEST(Geometry, EveryNameOfferedIsAccepted) {
    std::istringstream names(lcd::geometryNames());
    int count = 0;
    for (std::string name; names >> name; ++count) {
        EXPECT_TRUE(lcd::parseGeometry(name)) << name;
    }
    EXPECT_EQ(count, 7);
}

}  // namespace
