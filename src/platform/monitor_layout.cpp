/*
 * Gives each wanted area the first untaken open window equal to it, then lists the leftovers for
 * closing.
 */
#include "platform/monitor_layout.h"

namespace ravelmoor {

LayoutPlan plan_layout(const std::vector<MonitorArea>& open,
                       const std::vector<MonitorArea>& wanted) {
    LayoutPlan plan;
    std::vector<bool> taken(open.size(), false);
    for (const MonitorArea& area : wanted) {
        std::optional<std::size_t> kept;
        for (std::size_t index = 0; index < open.size(); ++index) {
            if (!taken[index] && open[index] == area) {
                kept = index;
                taken[index] = true;
                break;
            }
        }
        // Pushed even when empty, to stay in step with `wanted`: open {A, B} and wanted {B, C}
        // give {1, nothing}, closing 0.
        plan.kept.push_back(kept);
    }
    for (std::size_t index = 0; index < open.size(); ++index) {
        if (!taken[index]) plan.closed.push_back(index);
    }
    return plan;
}

}  // namespace ravelmoor
