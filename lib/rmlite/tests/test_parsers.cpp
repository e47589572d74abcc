#include <gtest/gtest.h>

#include "rmlite/Core.h"

TEST(Placeholder, Builds) { SUCCEED(); }
