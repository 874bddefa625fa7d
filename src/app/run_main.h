#pragma once

// The program: reads the command line, runs the chosen mode and turns any
// failure into one line on standard error and a non-zero status.
//
//   0    a normal end
//   1    the painting is missing ("plate.png not found beside the program"),
//        or any other failure ("ravelmoor: <what went wrong>")
//   130  a capture stopped by Ctrl-C (SIGINT); 143 by SIGTERM. Before the
//        run loop begins, both signals keep their default action, which a
//        shell reports with the same numbers.

#include <string>
#include <vector>

namespace ravelmoor {

// `argv` is the whole argument vector, program name first.
int run_main(const std::vector<std::string>& argv);

}  // namespace ravelmoor
