/*
 * Keeps one scene for each open window, in the order Outputs lists them, so the same index serves
 * both. After a layout change, follow() carries over the scenes that still fit and builds the rest
 * from the painting; rebuild() replaces a single scene after a resize. A scene is tied to its
 * pixel size, so one is reused only where width and height both match.
 */
#include "app/window_scenes.h"

#include <algorithm>

namespace ravelmoor {

bool WindowScenes::follow(const Outputs& outputs) {
    std::vector<WindowScene> next;
    for (std::size_t index = 0; index < outputs.count(); ++index) {
        const OutputWindow window = outputs.window(index);
        WindowScene& placed =
            next.emplace_back(WindowScene{window.id, window.width, window.height, {}});
        const auto same =
            std::find_if(scenes_.begin(), scenes_.end(),
                         [&](const WindowScene& kept) { return kept.id == window.id; });
        if (same != scenes_.end() && same->width == window.width && same->height == window.height) {
            placed.scene = std::move(same->scene);
        }
    }
    // What closed windows leave serves a new window of the same size.
    for (WindowScene& placed : next) {
        // Runs after all windows have been matched by id, so a new window cannot take the scene of
        // one that stayed.
        if (placed.scene) continue;
        const auto fits =
            std::find_if(scenes_.begin(), scenes_.end(), [&](const WindowScene& kept) {
                // A scene already moved out is null here, so two new 1920 × 1080 windows never
                // claim the same one.
                return kept.scene && kept.width == placed.width && kept.height == placed.height;
            });
        if (fits != scenes_.end()) placed.scene = std::move(fits->scene);
    }
    scenes_ = std::move(next);

    std::vector<WindowScene*> bare;
    for (WindowScene& placed : scenes_) {
        if (!placed.scene) bare.push_back(&placed);
    }
    if (bare.empty()) return true;
    // The last scene takes the painting over, so its full-size pixels are
    // gone before that scene builds its layers.
    PlatePainting painting = painting_.open();
    for (std::size_t n = 0; n < bare.size(); ++n) {
        // The new list is already in place with some scenes still null, so after false nothing may
        // be drawn.
        if (outputs.gone()) return false;
        WindowScene& placed = *bare[n];
        placed.scene =
            n + 1 < bare.size()
                ? std::make_unique<Scene>(placed.width, placed.height, painting)
                : std::make_unique<Scene>(placed.width, placed.height, std::move(painting));
    }
    painting_.check_unchanged();
    return true;
}

void WindowScenes::rebuild(const Outputs& outputs, std::size_t index) {
    const OutputWindow window = outputs.window(index);
    WindowScene& placed = scenes_.at(index);
    // Frees the old scene first, so both are never held in memory together.
    placed.scene.reset();
    placed.width = window.width;
    placed.height = window.height;
    placed.scene = std::make_unique<Scene>(window.width, window.height, painting_.open());
    painting_.check_unchanged();
}

}  // namespace ravelmoor
