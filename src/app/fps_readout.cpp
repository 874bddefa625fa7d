#include "app/fps_readout.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "gfx/bitmap_font.h"
#include "gfx/blit.h"

namespace ravelmoor {

namespace {

// Rows of the screen per step of the font's scale: a 7-pixel glyph at scale
// 2 stands about 2 % of a 720-row window high.
constexpr int ROWS_PER_SCALE = 360;
// In font pixels: around the text inside the box, and from the box to the
// screen's edges.
constexpr int BOX_PADDING = 2;
constexpr int BOX_MARGIN = 3;

std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::string readout_text(int frames, double wall_seconds, double cpu_seconds) {
    if (!(wall_seconds > 0)) return "FPS: -\nCPU: -";
    return "FPS: " + one_decimal(frames / wall_seconds) +
           "\nCPU: " + one_decimal(100.0 * std::max(0.0, cpu_seconds) / wall_seconds) + "%";
}

int readout_scale(int height) {
    return std::max(1, (height + ROWS_PER_SCALE / 2) / ROWS_PER_SCALE);
}

gfx::Rect readout_box(int w, int h, const std::string& text) {
    const int scale = readout_scale(h);
    const gfx::Rect extent = gfx::text_extent(text, scale);
    const int width = extent.width + 2 * BOX_PADDING * scale;
    const int height = extent.height + 2 * BOX_PADDING * scale;
    const gfx::Rect box{BOX_MARGIN * scale, h - BOX_MARGIN * scale - height, width, height};
    return gfx::intersect(box, {0, 0, w, h});
}

FpsReadout::FpsReadout(double wall_seconds, double cpu_seconds)
    : period_start_wall_(wall_seconds),
      period_start_cpu_(cpu_seconds),
      text_(readout_text(0, 0, 0)) {}

void FpsReadout::count_frame(double wall_seconds, double cpu_seconds) {
    ++frames_;
    const double period = wall_seconds - period_start_wall_;
    if (period < READOUT_PERIOD) return;
    text_ = readout_text(frames_, period, cpu_seconds - period_start_cpu_);
    period_start_wall_ = wall_seconds;
    period_start_cpu_ = cpu_seconds;
    frames_ = 0;
}

void FpsReadout::draw(const gfx::SurfaceView& screen) const {
    const gfx::Rect box = readout_box(screen.width(), screen.height(), text_);
    if (box.empty()) return;
    const int scale = readout_scale(screen.height());
    gfx::blend_color(screen, READOUT_BOX, READOUT_BOX_ALPHA, box);
    // Placed from the unclipped box, so that text in a window too small for
    // it is cut off rather than moved.
    const gfx::Rect extent = gfx::text_extent(text_, scale);
    const int text_x = (BOX_MARGIN + BOX_PADDING) * scale;
    const int text_y = screen.height() - (BOX_MARGIN + BOX_PADDING) * scale - extent.height;
    gfx::write_text(screen.sub(box), text_x - box.x, text_y - box.y, text_, scale,
                    {READOUT_TEXT.r, READOUT_TEXT.g, READOUT_TEXT.b, 255});
}

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace ravelmoor
