#pragma once

namespace ravelmoor {

// The frame interval dt in seconds: the one process-wide cell. The run modes
// write it before each frame (the saver) or once (the capture); the scene
// reads it. It starts at the nominal interval of a 30 fps saver.
inline double DT = 0.03333333333333333;

}  // namespace ravelmoor
