// The stack of windows kept from the display server's news, fed by hand:
// whether the windows above a background of ours hide its monitor, and what
// is wrong with where it lies.

#include "platform/window_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ravelmoor {
namespace {

// The ids differ from one another and from 0, which configured() takes as "no sibling below", the
// very bottom of the stack.
constexpr WindowStack::Id OURS = 1;
constexpr WindowStack::Id OTHER = 2;
constexpr WindowStack::Id THIRD = 3;
const MonitorArea MONITOR{0, 0, 1280, 720};
// The halves meet exactly at x = 640 and end at 640 + 640 = 1280, so together they leave no column
// of MONITOR bare.
const MonitorArea LEFT_HALF{0, 0, 640, 720};
const MonitorArea RIGHT_HALF{640, 0, 640, 720};

// Ours at the bottom and shown, as a background starts.
WindowStack with_ours() {
    WindowStack stack;
    stack.created(OURS, MONITOR);
    stack.shown(OURS);
    return stack;
}

// A newly created window goes on top of the stack, so this one lies above ours until it is
// restacked. Its kind is set before it is shown, so it never counts as shown with a kind the case
// did not ask for.
void show(WindowStack& stack, WindowStack::Id window, const MonitorArea& area,
          WindowKind kind = WindowKind::Opaque) {
    stack.created(window, area);
    stack.set_kind(window, kind);
    stack.shown(window);
}

// Each case starts from a fresh stack with ours alone at the bottom, replays its events and asks
// once, so no earlier answer can influence the result.
TEST(WindowStackTest, CoveredOnlyByShownOpaqueWindowsAboveOurs) {
    struct Case {
        const char* name;
        std::function<void(WindowStack&)> events;
        bool covered;
    };
    const Case cases[] = {
        {"nothing above", [](WindowStack&) {}, false},
        {"one window over the monitor", [](WindowStack& s) { show(s, OTHER, MONITOR); }, true},
        {"created but never shown", [](WindowStack& s) { s.created(OTHER, MONITOR); }, false},
        {"shown, then hidden",
         [](WindowStack& s) {
             show(s, OTHER, MONITOR);
             s.hidden(OTHER);
         },
         false},
        {"cut to a shape", [](WindowStack& s) { show(s, OTHER, MONITOR, WindowKind::SeeThrough); },
         false},
        {"input only", [](WindowStack& s) { show(s, OTHER, MONITOR, WindowKind::NoPixels); },
         false},
        {"made see-through after it was shown",
         [](WindowStack& s) {
             show(s, OTHER, MONITOR);
             s.set_kind(OTHER, WindowKind::SeeThrough);
         },
         false},
        {"two halves",
         [](WindowStack& s) { show(s, OTHER, LEFT_HALF), show(s, THIRD, RIGHT_HALF); }, true},
        {"two halves, one moved a pixel away",
         [](WindowStack& s) {
             show(s, OTHER, LEFT_HALF);
             show(s, THIRD, RIGHT_HALF);
             // The left half ends before x = 640 and this one now starts at 641, so the single
             // column at 640 stays bare.
             s.moved(THIRD, {641, 0, 640, 720});
         },
         false},
        {"restacked below ours",
         [](WindowStack& s) {
             show(s, OTHER, MONITOR);
             // The last argument is the sibling directly beneath the window; 0 puts it under
             // everything, ours included.
             EXPECT_TRUE(s.configured(OTHER, MONITOR, 0));
         },
         false},
        {"restacked just above ours",
         [](WindowStack& s) {
             s.created(OTHER, MONITOR);
             // Lowered first, since a created window already lies above ours; this way only the
             // configured() call below can bring it back over ours.
             s.lowered_to_bottom(OTHER);
             s.shown(OTHER);
             EXPECT_TRUE(s.configured(OTHER, MONITOR, OURS));
         },
         true},
        {"ours raised over it",
         [](WindowStack& s) {
             show(s, OTHER, MONITOR);
             s.raised_to_top(OURS);
         },
         false},
        {"taken into a frame that covers nothing yet",
         [](WindowStack& s) {
             show(s, OTHER, MONITOR);
             // Leaving takes the window out of the stack. The frame created next has the right
             // area but was never shown, so it hides nothing.
             s.left(OTHER);
             s.created(THIRD, MONITOR);
         },
         false},
        {"destroyed", [](WindowStack& s) { show(s, OTHER, MONITOR), s.destroyed(OTHER); }, false},
        {"ours not known", [](WindowStack& s) { show(s, OTHER, MONITOR), s.left(OURS); }, false},
    };
    for (const Case& c : cases) {
        WindowStack stack = with_ours();
        c.events(stack);
        EXPECT_EQ(stack.covered(OURS, MONITOR), c.covered) << c.name;
    }
}

// An answer is kept until a change can alter it; each change below must be
// seen after the same question was answered the other way.
TEST(WindowStackTest, AnAnswerFollowsEveryChangeThatAltersIt) {
    // One stack runs through all the steps down to the tiles, so each step relies on the state the
    // one before it left, and the order of the steps matters.
    WindowStack stack = with_ours();
    show(stack, OTHER, LEFT_HALF);
    EXPECT_FALSE(stack.covered(OURS, MONITOR));
    show(stack, THIRD, RIGHT_HALF);
    EXPECT_TRUE(stack.covered(OURS, MONITOR)) << "the bare half was covered";
    // Dragged off and back, a pixel at a time past the seam.
    stack.moved(THIRD, {641, 0, 640, 720});
    EXPECT_FALSE(stack.covered(OURS, MONITOR)) << "a one-pixel gap opened";
    // Spans 600 to 1280, overlapping the left half by 40 columns; an overlap counts as covered
    // just as an exact seam does.
    stack.moved(THIRD, {600, 0, 680, 720});
    EXPECT_TRUE(stack.covered(OURS, MONITOR)) << "the gap closed";
    stack.hidden(OTHER);
    EXPECT_FALSE(stack.covered(OURS, MONITOR));
    stack.shown(OTHER);
    EXPECT_TRUE(stack.covered(OURS, MONITOR));
    stack.set_kind(OTHER, WindowKind::SeeThrough);
    EXPECT_FALSE(stack.covered(OURS, MONITOR)) << "a shape cut into it";
    stack.set_kind(OTHER, WindowKind::Opaque);
    EXPECT_TRUE(stack.covered(OURS, MONITOR));
    // Another monitor's question is its own.
    const MonitorArea beside{1280, 0, 1280, 720};
    // This area starts where MONITOR ends, so neither half touches it. Asking about MONITOR again
    // afterwards shows that the answer for one area is not handed out for another.
    EXPECT_FALSE(stack.covered(OURS, beside));
    EXPECT_TRUE(stack.covered(OURS, MONITOR));
    // Ours moved above both.
    EXPECT_TRUE(stack.configured(OURS, MONITOR, THIRD));
    EXPECT_FALSE(stack.covered(OURS, MONITOR));
    EXPECT_TRUE(stack.configured(OURS, MONITOR, 0));
    EXPECT_TRUE(stack.covered(OURS, MONITOR));
    // Many small windows over every pixel but one, then that one.
    WindowStack tiles = with_ours();
    // Starts well clear of the id of ours. The grid has 18 rows of 32 tiles, 576 in all; 575 are
    // shown here, so id ends at 675, unused and ready for the tile left out.
    WindowStack::Id id = 100;
    for (int y = 0; y < 720; y += 40) {
        for (int x = 0; x < 1280; x += 40) {
            if (x == 640 && y == 360) continue;
            show(tiles, id++, {x, y, 40, 40});
        }
    }
    EXPECT_FALSE(tiles.covered(OURS, MONITOR));
    show(tiles, id, {640, 360, 40, 40});
    EXPECT_TRUE(tiles.covered(OURS, MONITOR));
}

// An empty Misplacement means nothing needs correcting. The cases pin down which windows beneath
// ours count: those that are shown, have pixels and overlap the monitor.
TEST(WindowStackTest, TellsWhatIsWrongWithWhereOursLies) {
    struct Case {
        const char* name;
        std::function<void(WindowStack&)> events;
        Misplacement wrong;
    };
    const Case cases[] = {
        {"at the bottom, shown, in place", [](WindowStack& s) { show(s, OTHER, MONITOR); }, {}},
        {"a window shown below it",
         [](WindowStack& s) {
             show(s, OTHER, LEFT_HALF);
             // Half the monitor is enough: a window below ours need not cover all of it to call
             // for lowering.
             s.lowered_to_bottom(OTHER);
         },
         {.lower = true}},
        {"a window below it, on another monitor",
         [](WindowStack& s) {
             // Starts at x = 1280, just past the right edge of MONITOR, so the two areas share no
             // pixel.
             show(s, OTHER, {1280, 0, 1280, 720});
             s.lowered_to_bottom(OTHER);
         },
         {}},
        {"a window below it, never shown",
         [](WindowStack& s) {
             s.created(OTHER, MONITOR);
             s.lowered_to_bottom(OTHER);
         },
         {}},
        {"an input-only window below it",
         [](WindowStack& s) {
             show(s, OTHER, MONITOR, WindowKind::NoPixels);
             s.lowered_to_bottom(OTHER);
         },
         {}},
        {"moved by someone",
         [](WindowStack& s) {
             // The size is unchanged, so the shift of the corner from (0, 0) to (2, 29) is by
             // itself enough to ask for a move.
             s.moved(OURS, {2, 29, 1280, 720});
         },
         {.move = true}},
        {"hidden by someone", [](WindowStack& s) { s.hidden(OURS); }, {.show = true}},
        {"ours not known", [](WindowStack& s) { s.left(OURS); }, {}},
    };
    for (const Case& c : cases) {
        WindowStack stack = with_ours();
        c.events(stack);
        const Misplacement wrong = stack.misplacement(OURS, MONITOR);
        // All three flags are compared in every case, so a flag raised needlessly fails the test
        // as surely as one that is missing.
        EXPECT_EQ(wrong.lower, c.wrong.lower) << c.name;
        EXPECT_EQ(wrong.move, c.wrong.move) << c.name;
        EXPECT_EQ(wrong.show, c.wrong.show) << c.name;
    }
}

// order() lists the windows from the bottom up. The steps share one stack, and each expected order
// follows from the one before.
TEST(WindowStackTest, KeepsTheOrderTheNewsGivesAndTellsWhenItLosesStep) {
    WindowStack stack = with_ours();
    stack.created(OTHER, MONITOR);
    stack.created(THIRD, MONITOR);
    EXPECT_EQ(stack.order(), (std::vector<WindowStack::Id>{OURS, OTHER, THIRD}));
    EXPECT_TRUE(stack.configured(THIRD, MONITOR, OURS));
    EXPECT_EQ(stack.order(), (std::vector<WindowStack::Id>{OURS, THIRD, OTHER}));
    // Ours is taken out of the bottom place and put back directly above OTHER, which turns OURS,
    // THIRD, OTHER into THIRD, OTHER, OURS.
    EXPECT_TRUE(stack.configured(OURS, MONITOR, OTHER));
    EXPECT_EQ(stack.order(), (std::vector<WindowStack::Id>{THIRD, OTHER, OURS}));
    // Told twice (across a new reading of the stack), a window keeps its place.
    stack.created(THIRD, MONITOR);
    EXPECT_EQ(stack.order(), (std::vector<WindowStack::Id>{THIRD, OTHER, OURS}));
    // False means the window could not be placed, because the sibling is not in the stack. OTHER
    // keeps its place, as the last check of the order confirms.
    EXPECT_FALSE(stack.configured(OTHER, MONITOR, 99)) << "a sibling it never heard of";
    // News of windows it does not know change nothing.
    stack.destroyed(99);
    stack.shown(99);
    // Here the unknown one is the window itself, not its sibling: the news is passed over with
    // true, and 99 is not added to the stack.
    EXPECT_TRUE(stack.configured(99, MONITOR, OURS));
    EXPECT_EQ(stack.order(), (std::vector<WindowStack::Id>{THIRD, OTHER, OURS}));
}

}  // namespace
}  // namespace ravelmoor
