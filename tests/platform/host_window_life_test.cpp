#include "platform/host_window_life.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravelmoor {
namespace {

using Change = HostWindowChange;

// Every transition, from the states a host can leave its window in: what
// the window looks like after the sequence, and whether it is gone.
TEST(HostWindowLifeTest, EachChangeFromEachStateLeavesTheWindowAsTheServerHasIt) {
    struct Case {
        std::string name;
        std::vector<Change> changes;
        bool showing;
        bool destroyed;
    };
    const std::vector<Case> cases = {
        {"new", {}, true, false},
        {"covered", {Change::Covered}, false, false},
        {"covered, uncovered", {Change::Covered, Change::Uncovered}, true, false},
        {"unmapped", {Change::Unmapped}, false, false},
        {"unmapped, mapped", {Change::Unmapped, Change::Mapped}, true, false},
        // Mapping again does not uncover it, nor uncovering map it.
        {"covered, unmapped, mapped",
         {Change::Covered, Change::Unmapped, Change::Mapped},
         false,
         false},
        {"unmapped, uncovered", {Change::Unmapped, Change::Uncovered}, false, false},
        {"reparented", {Change::Reparented}, true, false},
        {"destroyed", {Change::Destroyed}, false, true},
        {"covered, destroyed", {Change::Covered, Change::Destroyed}, false, true},
        {"unmapped, destroyed", {Change::Unmapped, Change::Destroyed}, false, true},
        {"reparented, destroyed", {Change::Reparented, Change::Destroyed}, false, true},
        // Nothing after the end brings it back: the cover going, a late
        // mapping event, a new parent that was on its way.
        {"covered, destroyed, uncovered, mapped, reparented",
         {Change::Covered, Change::Destroyed, Change::Uncovered, Change::Mapped,
          Change::Reparented},
         false,
         true},
        {"destroyed twice", {Change::Destroyed, Change::Destroyed}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostWindowLife life;
        for (const Change change : c.changes) life.note(change);
        EXPECT_EQ(life.showing(), c.showing);
        EXPECT_EQ(life.destroyed(), c.destroyed);
    }
}

// A new parent is told once, and never for a window that is gone.
TEST(HostWindowLifeTest, NewParentIsToldOnceAndNotAfterTheEnd) {
    HostWindowLife life;
    EXPECT_FALSE(life.take_reparented());
    life.note(Change::Reparented);
    life.note(Change::Covered);
    life.note(Change::Reparented);
    EXPECT_TRUE(life.take_reparented());
    EXPECT_FALSE(life.take_reparented());

    life.note(Change::Reparented);
    life.note(Change::Destroyed);
    EXPECT_FALSE(life.take_reparented());
    life.note(Change::Reparented);
    EXPECT_FALSE(life.take_reparented());
}

}  // namespace
}  // namespace ravelmoor
