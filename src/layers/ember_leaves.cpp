#include "layers/ember_leaves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "gfx/random.h"
#include "layers/scale_unit.h"

namespace ravelmoor {

namespace {

constexpr std::uint32_t SEED = 97;
constexpr int MIN_LEAVES = 18;
constexpr double LEAVES_PER_UNIT = 30.0;  // leaves per scale unit of width
// Re-entry margins in absolute pixels (not scaled by u).
constexpr double BOTTOM_MARGIN = 14.0;  // below the screen's bottom edge
constexpr double TOP_REENTRY = -14.0;
constexpr double LEFT_MARGIN = -30.0;
constexpr double RIGHT_REENTRY = 30.0;  // past the screen's right edge
constexpr double VERTICAL_STRETCH = 1.35;

constexpr std::array<gfx::Rgb, 4> LEAF_COLORS{
    {{216, 116, 34}, {186, 84, 22}, {236, 150, 52}, {160, 70, 18}}};

// The outline in unit coordinates, x right and y down: a convex hexagon
// pointed at top and bottom, widest (1.1 units) at y = −0.25.
constexpr std::array<gfx::Point, 6> LEAF_SHAPE{
    {{0.0, -1.0}, {0.55, -0.25}, {0.25, 0.45}, {0.0, 1.0}, {-0.25, 0.45}, {-0.55, -0.25}}};

}  // namespace

int leaf_count(int w) {
    return std::max(MIN_LEAVES, static_cast<int>(LEAVES_PER_UNIT * scale_unit(w)));
}

std::array<gfx::Point, 6> leaf_outline(double x, double y, double ang, double s) {
    const double ca = std::cos(ang);
    const double sa = std::sin(ang);
    std::array<gfx::Point, 6> points{};
    for (std::size_t i = 0; i < LEAF_SHAPE.size(); ++i) {
        const gfx::Point p = LEAF_SHAPE[i];
        points[i] = {x + (p.x * ca - p.y * sa) * s,
                     y + (p.x * sa + p.y * ca) * s * VERTICAL_STRETCH};
    }
    return points;
}

EmberLeaves::EmberLeaves(int w, int h) : w_(w), h_(h), overlay_(w, h) {
    const double u = scale_unit(w);
    gfx::Random rng(SEED);
    const int n = leaf_count(w);
    leaves_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Twelve draws per leaf, in field order.
        Leaf leaf{};
        leaf.bx = rng.uniform(0, w);
        leaf.y = rng.uniform(-20, h);
        leaf.fall = rng.uniform(10, 22) * u;
        leaf.wind = rng.uniform(-16, -7) * u;
        leaf.amp = rng.uniform(10, 26);
        leaf.ss = rng.uniform(0.4, 0.9);
        leaf.ph = rng.uniform(0, 6.28);
        leaf.ang = rng.uniform(0, 6.28);
        leaf.spin = rng.uniform(-0.9, 0.9);
        leaf.s = rng.uniform(3.5, 8) * u;
        leaf.c = rng.choice(std::span<const gfx::Rgb>(LEAF_COLORS));
        leaf.a = static_cast<int>(rng.randint(140, 205));
        leaves_.push_back(leaf);
    }
}

void EmberLeaves::step(const gfx::SurfaceView& screen, double t, double dt) {
    advance(t, dt);
    draw(screen, screen.bounds());
}

void EmberLeaves::advance(double t, double dt) {
    overlay_.begin_frame();
    for (Leaf& leaf : leaves_) {
        leaf.y += leaf.fall * dt;
        leaf.bx += leaf.wind * dt;
        leaf.ang += leaf.spin * dt;
        if (leaf.y > h_ + BOTTOM_MARGIN) {
            // The one unrepeatable draw: a fallen leaf comes back somewhere new.
            leaf.y = TOP_REENTRY;
            leaf.bx = gfx::process_random().uniform(0, w_);
        }
        if (leaf.bx < LEFT_MARGIN) leaf.bx = w_ + RIGHT_REENTRY;
        const double x = leaf.bx + std::sin(t * leaf.ss + leaf.ph) * leaf.amp;
        const auto outline = leaf_outline(x, leaf.y, leaf.ang, leaf.s);
        // Written, not blended: a later leaf replaces an earlier one where they overlap.
        gfx::write_polygon(overlay_.target(), outline,
                           gfx::with_alpha(leaf.c, static_cast<std::uint8_t>(leaf.a)));
    }
}

void EmberLeaves::draw(const gfx::SurfaceView& screen, const gfx::Rect& band) {
    overlay_.composite_onto(screen, band);
}

}  // namespace ravelmoor
