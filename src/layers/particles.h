#pragma once

// The particles the dust and the sparks are made of, and the list that
// gives birth to them, ages them and lets them die. Each layer's record adds
// its own fields to Particle; each layer moves and draws its survivors.
//
//   ParticleList<Spark> parts_{MAX_SPARKS};
//   parts_.emit(dt * rate, [&] { return born(); });   // births first, in order
//   parts_.age(dt, [&](Spark& spark) { /* move it, draw it */ });

#include <cstddef>
#include <vector>

#include "layers/emission.h"

namespace ravelmoor {

struct Particle {
    double x;  // on screen, pixels
    double y;
    double vx;  // pixels per second
    double vy;
    double age;   // seconds since birth
    double life;  // seconds
};

template <typename Record>
class ParticleList {
  public:
    explicit ParticleList(std::size_t cap) : cap_(cap) {}

    // Adds `owed` births of credit and appends one birth() per whole credit
    // while fewer than the cap live; see EmissionAccumulator.
    template <typename Birth>
    void emit(double owed, Birth&& birth) {
        acc_.emit(owed, parts_, cap_, birth);
    }

    // Ages every particle by dt and drops those whose life is over; each
    // survivor is then handed to live(), in birth order, and kept in that order.
    template <typename Live>
    void age(double dt, Live&& live) {
        std::size_t kept = 0;
        for (Record& part : parts_) {
            part.age += dt;
            if (part.age >= part.life) continue;
            live(part);
            parts_[kept++] = part;
        }
        parts_.resize(kept);
    }

    const std::vector<Record>& parts() const { return parts_; }
    double acc() const { return acc_.acc(); }

  private:
    std::size_t cap_;
    std::vector<Record> parts_;
    EmissionAccumulator acc_;
};

}  // namespace ravelmoor
