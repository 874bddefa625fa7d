#include "platform/connection_watch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace ravelmoor {
namespace {

using namespace std::chrono_literals;

TEST(ConnectionWatchTest, WhatTheLibrariesPrintComesBackAsOneLine) {
    ConnectionWatch watch("never\n", 60s);
    std::fputs("error: first reason\n\nsecond reason  \n", stderr);
    std::fflush(stderr);
    EXPECT_EQ(watch.finish(), "first reason; second reason");
    EXPECT_EQ(watch.finish(), "");
}

// A crash while the libraries' lines go to the watch's pipe still shows on
// standard error: what they printed, then a line of ours, and the process
// dies as the crash would have it.
TEST(ConnectionWatchDeathTest, CrashWhileWatchingReachesStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> crash;
    };
    const Case cases[] = {
        {"a write to an unmapped address",
         [] {
             volatile std::uintptr_t address = 0x100;
             *reinterpret_cast<volatile int*>(address) = 1;
         }},
        {"abort", [] { std::abort(); }},
        {"a signal sent", [] { std::raise(SIGBUS); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                ConnectionWatch watch("never\n", 60s);
                std::fputs("a library's last words\n", stderr);
                std::fflush(stderr);
                c.crash();
                watch.finish();
                std::exit(0);
            },
            [](int status) { return WIFSIGNALED(status) || WEXITSTATUS(status) != 0; },
            "a library's last words\nravelmoor: crashed while connecting to the display\n");
    }
}

}  // namespace
}  // namespace ravelmoor
