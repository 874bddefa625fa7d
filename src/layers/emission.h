#pragma once

// The emission accumulator of the particle layers: a real-valued count of
// particles owed. Each frame adds rate × dt; every whole particle owed is then
// spent, and becomes a birth unless the layer already holds its cap. A credit
// spent at the cap draws nothing from the layer's generator, so the next real
// birth continues the generator's sequence where the last one left it.
//
//   acc.emit(dt * 26.0 * (1.0 + 0.9 * surge), parts, MAX_MOTES, [&] { return born(); });

#include <cstddef>
#include <vector>

namespace ravelmoor {

class EmissionAccumulator {
  public:
    // Adds `owed` particles of credit, then appends one `birth()` to `parts`
    // per whole credit while `parts` holds fewer than `cap`.
    template <typename Particle, typename Birth>
    void emit(double owed, std::vector<Particle>& parts, std::size_t cap, Birth&& birth) {
        acc_ += owed;
        while (acc_ >= 1.0) {
            acc_ -= 1.0;
            if (parts.size() < cap) parts.push_back(birth());
        }
    }

    // The fraction of a particle carried to the next frame.
    double acc() const { return acc_; }

  private:
    double acc_ = 0.0;
};

}  // namespace ravelmoor
