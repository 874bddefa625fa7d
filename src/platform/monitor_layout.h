#pragma once

// Monitors as places on the desktop, and which windows a change of their
// layout keeps: plain values, so the choice is tested without a display.

#include <cstddef>
#include <optional>
#include <vector>

namespace ravelmoor {

// A monitor's place and size on the desktop, in pixels.
struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const MonitorArea&) const = default;
};

// How the windows open over `open` follow the monitors now at `wanted`.
struct LayoutPlan {
    // For each area of `wanted`, in its order: the index in `open` of the
    // window that stays for it, or nothing where a window must open.
    std::vector<std::optional<std::size_t>> kept;
    // The indices in `open` of the windows no monitor keeps, to close once
    // the new ones are shown.
    std::vector<std::size_t> closed;
};

// A window stays where a monitor kept its place and size exactly; each
// window serves one monitor at most, so two windows over the same place
// (which the areas never ask for) keep only the first.
LayoutPlan plan_layout(const std::vector<MonitorArea>& open,
                       const std::vector<MonitorArea>& wanted);

}  // namespace ravelmoor
