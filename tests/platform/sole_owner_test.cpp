// The objects that hold process-wide state (signal handlers and their
// cells, Xlib's error handlers): one at a time, a second refused while one
// lives rather than overwriting the first's cells.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/connection_watch.h"
#include "platform/interrupt_watch.h"
#include "platform/x11_host.h"

namespace ravelmoor {
namespace {

using namespace std::chrono_literals;

TEST(SoleOwnerTest, SecondWhileOneLivesIsRefusedAndOneAfterItIsNot) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<void>()> make;
    };
    const Case cases[] = {
        {"InterruptWatch", [] { return std::make_shared<InterruptWatch>(); }},
        {"XErrorWatch", [] { return std::make_shared<XErrorWatch>(); }},
        {"ConnectionWatch", [] { return std::make_shared<ConnectionWatch>("never\n", 60s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<void> first = c.make();
        EXPECT_THROW(c.make(), std::logic_error);
        // The refused one took nothing from the first.
        EXPECT_THROW(c.make(), std::logic_error);
        first.reset();
        EXPECT_NO_THROW(first = c.make());
    }
}

// A connection watch's hold on the process ends when it finishes, before
// it goes: the next attempt at a display opens its own.
TEST(SoleOwnerTest, FinishedConnectionWatchLetsTheNextOneIn) {
    ConnectionWatch first("never\n", 60s);
    first.finish();
    EXPECT_NO_THROW(ConnectionWatch("never\n", 60s));
}

}  // namespace
}  // namespace ravelmoor
