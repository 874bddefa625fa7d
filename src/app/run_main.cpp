#include "app/run_main.h"

#include <iostream>
#include <new>
#include <stdexcept>

#include "app/capture.h"
#include "app/command_line.h"
#include "app/saver.h"
#include "app/version.h"
#include "camera/gallop_plate.h"
#include "gfx/path_text.h"

namespace ravelmoor {

namespace {

constexpr int FAILURE_STATUS = 1;

int run_mode(const CommandLine& command_line) {
    switch (command_line.mode) {
        case RunMode::Capture: {
            const CaptureRequest& capture = command_line.capture;
            return run_capture(capture.out_dir, capture.seconds, capture.size.width,
                               capture.size.height);
        }
        case RunMode::Version:
            std::cout << version_line() << std::endl;
            if (!std::cout) throw std::runtime_error("cannot write to standard output");
            return 0;
        case RunMode::WindowedSaver:
            return run_saver(SaverWindow::Windowed);
        case RunMode::FullscreenSaver:
            return run_saver(SaverWindow::Fullscreen);
    }
    return FAILURE_STATUS;
}

}  // namespace

int run_main(const std::vector<std::string>& argv) {
    try {
        return run_mode(read_command_line(argv));
    } catch (const PlateNotFound& missing) {
        std::cerr << missing.what() << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "ravelmoor: out of memory\n";
    } catch (const std::exception& failure) {
        std::cerr << "ravelmoor: " << gfx::printable_text(failure.what()) << '\n';
    }
    return FAILURE_STATUS;
}

}  // namespace ravelmoor
