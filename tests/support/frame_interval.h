#pragma once

// The process-wide frame interval DT set for as long as a test needs it, and
// put back as it was when the test ends, however it ends.
//
//   const FrameInterval interval(1.0 / 30);

#include "scene/frame_interval.h"

namespace ravelmoor::testing_support {

class FrameInterval {
  public:
    explicit FrameInterval(double dt) : saved_(DT) { DT = dt; }
    ~FrameInterval() { DT = saved_; }
    FrameInterval(const FrameInterval&) = delete;
    FrameInterval& operator=(const FrameInterval&) = delete;

  private:
    double saved_;
};

}  // namespace ravelmoor::testing_support
