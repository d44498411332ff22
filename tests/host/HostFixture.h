/*
 * Gives host tests a fixture whose session already holds a loaded plug-in instance when the test
 * body starts; a failed load skips the body.
 */
#pragma once

#include "HostKit.h"
#include "HostParams.h"
#include <gtest/gtest.h>

// Loads the freshly built bundle once per test.
class HostTest : public ::testing::Test
{
protected:
    static juce::File bundle() { return varnhost::bundleFromBinary (juce::File (VARN_BUNDLE_BINARY)); }

    void SetUp() override
    {
        const auto err = session.load (bundle());
        ASSERT_TRUE (err.isEmpty()) << err;
        ASSERT_NE (session.instance(), nullptr);
    }

    varnhost::Session session;
};
