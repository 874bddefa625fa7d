#pragma once

// A scene for each window the ride draws into, at that window's size, built
// from the painting read once for all the windows that need one.
//
//   WindowScenes scenes(painting);
//   if (!scenes.follow(outputs)) return;   // the host's window went meanwhile
//   scenes.at(index).step(screen, t);

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/outputs.h"
#include "scene/painting_file.h"
#include "scene/scene.h"

namespace ravelmoor {

class WindowScenes {
  public:
    // `painting` must outlive the scenes.
    explicit WindowScenes(const PaintingFile& painting) : painting_(painting) {}

    // Matches the scenes to the windows open now: a window keeps its scene,
    // a new window takes the scene of a closed one of its size, and the
    // others get scenes built. The scenes no window wants go before new ones
    // take their memory. False when the window drawn into went away
    // meanwhile.
    bool follow(const Outputs& outputs);

    // Rebuilds the scene of window `index` at its size now; the old scene
    // goes first, so the two never hold memory together.
    void rebuild(const Outputs& outputs, std::size_t index);

    Scene& at(std::size_t index) { return *scenes_.at(index).scene; }

  private:
    struct WindowScene {
        std::uint64_t id = 0;  // the window's
        int width = 0;         // the scene's size
        int height = 0;
        std::unique_ptr<Scene> scene;
    };

    const PaintingFile& painting_;
    std::vector<WindowScene> scenes_;  // in the windows' order
};

}  // namespace ravelmoor
