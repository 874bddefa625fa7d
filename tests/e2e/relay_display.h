#pragma once

// A display in front of a real one that passes the first `answered`
// connections on to it and takes every later one without ever answering,
// as a server that stalls under load does to its newest clients.

#include <sys/types.h>

#include <string>
#include <vector>

#include "e2e/silent_display.h"

namespace e2e {

class RelayDisplay {
  public:
    // In front of the X display `real` (":N"); throws if no display number
    // is free.
    RelayDisplay(const std::string& real, int answered);
    ~RelayDisplay();
    RelayDisplay(const RelayDisplay&) = delete;
    RelayDisplay& operator=(const RelayDisplay&) = delete;

    const std::string& display() const { return listening_.display(); }

  private:
    void relay();

    std::string real_path_;
    int answered_ = 0;
    SilentDisplay listening_;  // answered by the relay
    int stop_[2] = {-1, -1};
    pid_t relay_ = -1;
};

}  // namespace e2e
