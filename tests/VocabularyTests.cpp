#include <gtest/gtest.h>

#include "Arrays.h"

TEST (CtModeSlugs, TrimmedExactMatchOrCubase)
{
    EXPECT_EQ ((int) CtMode (juce::String (" Pro Tools ")), 5);
}
