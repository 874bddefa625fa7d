#pragma once

// A host's window over its life, as one state machine: shown, covered,
// unmapped (it or a window above it), reparented and destroyed, in any order
// and at any moment. Its size is not watched here: SDL follows it, and the
// run rebuilds its scene from SDL's size. The X watch (x11_host.cpp) feeds it what the
// server tells; the run asks it whether to draw and whether the window is
// gone. Destroyed is final: nothing that arrives after it (a late unmapping,
// the cover going away) brings the window back, so a window destroyed while
// covered or unmapped still ends the run.

namespace ravelmoor {

enum class HostWindowChange {
    Covered,     // wholly under other windows
    Uncovered,   // some of it in sight again
    Unmapped,    // it, or a window above it, no longer mapped
    Mapped,      // it and every window above it mapped again
    Reparented,  // moved under another parent; the windows above it changed
    Destroyed,   // gone from the server
};

class HostWindowLife {
  public:
    void note(HostWindowChange change);

    // Whether drawing into it can be seen: mapped, not wholly covered, not gone.
    bool showing() const { return !destroyed_ && mapped_ && !covered_; }
    bool destroyed() const { return destroyed_; }
    // Whether it moved to another parent since the last call, so the windows
    // above it must be followed afresh; never once it is gone.
    bool take_reparented();

  private:
    bool mapped_ = true;
    bool covered_ = false;
    bool destroyed_ = false;
    bool reparented_ = false;
};

}  // namespace ravelmoor
