#include "platform/connection_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <utility>

namespace ravelmoor {

namespace {

// Library lines beyond this are dropped; a reason fits in far less.
constexpr std::size_t KEPT_BYTES = 1024;

std::string one_line(const std::string& text) {
    std::string joined;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("error: ", 0) == 0) line.erase(0, 7);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        if (!joined.empty()) joined += "; ";
        joined += line;
    }
    return joined;
}

}  // namespace

std::string seconds_text(std::chrono::nanoseconds limit) {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

ConnectionWatch::ConnectionWatch(std::string no_answer, std::chrono::nanoseconds limit)
    : no_answer_(std::move(no_answer)) {
    std::fflush(stderr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
        // A library that printed more than the pipe holds loses the rest
        // instead of waiting for a reader.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        saved_error_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_error_ >= 0 && dup2(ends[1], STDERR_FILENO) >= 0) {
            pipe_read_ = ends[0];
        } else {
            close(ends[0]);
            if (saved_error_ >= 0) close(saved_error_);
            saved_error_ = -1;
        }
        close(ends[1]);
    }
    deadline_.emplace(give_up, this);
    deadline_->arm(limit);
}

void ConnectionWatch::give_up(const void* context) {
    const auto* watch = static_cast<const ConnectionWatch*>(context);
    const int out = watch->saved_error_ >= 0 ? watch->saved_error_ : STDERR_FILENO;
    [[maybe_unused]] const ssize_t written =
        write(out, watch->no_answer_.data(), watch->no_answer_.size());
    _exit(1);
}

std::string ConnectionWatch::finish() {
    if (finished_) return {};
    finished_ = true;
    deadline_.reset();
    std::string printed;
    if (saved_error_ >= 0) {
        dup2(saved_error_, STDERR_FILENO);
        close(saved_error_);
        saved_error_ = -1;
        // Every writer's end is closed now, so the read ends.
        fcntl(pipe_read_, F_SETFL, O_NONBLOCK);
        std::array<char, 256> buffer{};
        ssize_t count = 0;
        while ((count = read(pipe_read_, buffer.data(), buffer.size())) > 0) {
            if (printed.size() < KEPT_BYTES)
                printed.append(buffer.data(), static_cast<std::size_t>(count));
        }
        close(pipe_read_);
        pipe_read_ = -1;
    }
    return one_line(printed);
}

ConnectionWatch::~ConnectionWatch() { finish(); }

}  // namespace ravelmoor
