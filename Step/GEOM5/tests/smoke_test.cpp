/*
 * Only checks that the geom5 header compiles and the test links.
 */
#include <gtest/gtest.h>
#include "geom5/geom5.h"
TEST(Smoke, Builds) { EXPECT_TRUE(true); }
