#pragma once

// The windows stacked on a screen, bottom to top, kept from the news the
// display server sends about them (created, destroyed, shown, hidden, moved,
// restacked, reparented), and what follows for a window of ours at the
// bottom: whether the windows above hide a monitor, and whether it still
// lies where it should. No display server is asked anything here: a frame
// that wants the answer costs nothing while nothing changes, a change costs
// the same however many windows there are, and windows never shown cost
// nothing at all.
//
// Ids are the server's; the translation from its events lives with the X11
// code (x11_desktop.cpp), so this can be fed by hand in tests.

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/x11_monitors.h"

namespace ravelmoor {

// Whether the rectangles of `above` together cover `area` wholly. Rectangles
// may overlap, reach past the area or be empty.
bool wholly_covered(const MonitorArea& area, const std::vector<MonitorArea>& above);

// What hides what lies beneath a window: a window that draws (not input
// only) hides its rectangle only when it is opaque there, so one with
// translucent pixels, made translucent as a whole, or cut to a shape (whose
// holes show through) never counts as covering.
enum class WindowKind { NoPixels, SeeThrough, Opaque };

// Where a window of ours stands against where it should: at the bottom of
// every window that draws over its monitor, shown, and over its monitor
// exactly.
struct Misplacement {
    bool lower = false;
    bool move = false;
    bool show = false;
    bool any() const { return lower || move || show; }
};

class WindowStack {
  public:
    using Id = unsigned long;

    // A window new on the screen: on top of the others, not shown, and of
    // an opaque kind until told otherwise.
    void created(Id window, const MonitorArea& area);
    void destroyed(Id window);
    void shown(Id window);
    void hidden(Id window);
    // Moved or resized, and now just above `sibling` (0: at the bottom).
    // False when the sibling is not known: the stack is then out of step
    // and should be read again.
    bool configured(Id window, const MonitorArea& area, Id sibling);
    // Moved or resized in place.
    void moved(Id window, const MonitorArea& area);
    void raised_to_top(Id window);
    void lowered_to_bottom(Id window);
    // Taken into another window (a window manager's frame), out of this stack.
    void left(Id window);
    void set_kind(Id window, WindowKind kind);
    // Forgets every window, before the stack is read anew.
    void clear();

    bool knows(Id window) const { return places_.count(window) != 0; }
    // Bottom to top, for tests and for reading the stack anew.
    std::vector<Id> order() const;

    // Whether the shown opaque windows above `ours` cover all of `area`.
    // A window this stack does not know is covered by nothing it knows.
    bool covered(Id ours, const MonitorArea& area);
    // What is wrong with where `ours` lies, for a window that should be the
    // bottom of everything that draws over `area` and cover it exactly.
    Misplacement misplacement(Id ours, const MonitorArea& area) const;

  private:
    struct Window {
        Id id = 0;
        MonitorArea area;
        bool shown = false;
        WindowKind kind = WindowKind::Opaque;
    };
    using Place = std::list<Window>::iterator;
    // A question asked before, and a pixel found bare when it was last
    // answered "not covered": while no window above covers that pixel, the
    // answer stands without subtracting rectangles again.
    struct Question {
        Id ours = 0;
        MonitorArea area;
        bool answered = false;
        bool covered = false;
        std::optional<std::pair<int, int>> bare;
    };

    // A change to a window that is shown (or was, before the change) or not.
    void changed(bool shown);
    bool reckon(Question& question) const;
    void move_to(Place place, std::list<Window>::iterator before);

    std::list<Window> stack_;  // bottom to top
    std::unordered_map<Id, Place> places_;
    std::vector<Question> questions_;
};

}  // namespace ravelmoor
