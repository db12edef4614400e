// What a test does when something it needs from the machine is missing
// (an emulator, root, a mount): it skips with the reason, except in CI (the
// environment variable CI set), where everything is installed and a skip
// would hide a fault, so there the test fails.
#ifndef TESTS_SUPPORT_REQUIRE_H
#define TESTS_SUPPORT_REQUIRE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Ends the current test when sReason (evaluated once) is not empty: a skip
// with the reason, or in CI a failure "<sWhat> is required in CI: <reason>".
// For TEST bodies and other functions that return void.
#define KORM_REQUIRE(sWhat, sReason)                                                 \
    do {                                                                             \
        const std::string sReason_ = (sReason);                                      \
        if (!sReason_.empty()) {                                                     \
            if (std::getenv("CI") != nullptr)                                        \
                FAIL() << (sWhat) << " is required in CI: " << sReason_;             \
            GTEST_SKIP() << sReason_;                                                \
        }                                                                            \
    } while (0)

#endif
