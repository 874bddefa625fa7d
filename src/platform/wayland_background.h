#pragma once

// The desktop's background on a Wayland compositor that offers the layer
// shell: a surface on the background layer of each output, under every
// window and panel, drawn through shared-memory buffers. Outputs uses it for
// the desktop's role in a Wayland session; its surfaces are that role's
// windows.
//
//   auto background = WaylandBackground::open(answer_limit);
//   background->follow_layout();
//   for (;;) {
//       if (background->take_news()) background->follow_layout();  // outputs came or went
//       for (std::size_t index = 0; index < background->count(); ++index) {
//           if (!background->wants_frame(index)) continue;
//           background->follow_size(index);
//           draw(background->begin_frame(index));
//           background->end_frame(index);
//       }
//   }
//
// Only opening waits for the compositor, and never longer than the answer
// limit; afterwards nothing does. A compositor gone, or one that ends our
// connection, is "lost the display", thrown.

#include <chrono>
#include <cstdint>
#include <memory>

#include "gfx/surface.h"

namespace ravelmoor {

// A surface listed now: `id` stays with it while it lives and is never
// given to another; the size is its buffer's, in pixels.
struct BackgroundSurface {
    std::uint64_t id = 0;
    int width = 0;
    int height = 0;
};

class WaylandBackground {
  public:
    // Connects to the compositor the environment names and puts a surface on
    // the background layer of each of its outputs. Throws one line when the
    // socket is no compositor, does not answer within `answer_limit`, or the
    // compositor lacks what a background needs (the layer shell, above all).
    static std::unique_ptr<WaylandBackground> open(std::chrono::milliseconds answer_limit);
    ~WaylandBackground();
    WaylandBackground(const WaylandBackground&) = delete;
    WaylandBackground& operator=(const WaylandBackground&) = delete;

    // Reads what the compositor has sent, without waiting. True when the
    // surfaces ready to draw are no longer those listed: outputs came or
    // went, or the compositor closed a surface.
    bool take_news();

    // Lists the surfaces ready now, in the order of their outputs. A surface
    // that stays keeps its place's id.
    void follow_layout();

    std::size_t count() const;
    BackgroundSurface surface(std::size_t index) const;

    // Whether the compositor wants a frame of surface `index` now: it asked
    // for one since the last (or none was drawn yet) and holds at most one
    // of its two buffers. A surface closed since the listing wants none.
    bool wants_frame(std::size_t index) const;
    // Takes the output's size and scale as the compositor gave them last;
    // true when the surface's size in pixels changed.
    bool follow_size(std::size_t index);
    // The buffer the compositor does not hold, at the surface's size. Throws
    // when the memory for it cannot be had.
    gfx::SurfaceView begin_frame(std::size_t index);
    // Hands the buffer drawn to the compositor and asks to hear when the
    // next frame is wanted.
    void end_frame(std::size_t index);

  private:
    struct State;
    explicit WaylandBackground(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace ravelmoor
