#include <gtest/gtest.h>
#include "model/subview_registry.h"
TEST(Smoke, Builds) { quillon::av::SubviewRegistry r; EXPECT_EQ(r.Count(), 0u); }
