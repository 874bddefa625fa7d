#include "platform/connection_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <utility>

#include "platform/last_words.h"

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

// A crash while the libraries' lines go to the pipe would leave nothing on
// the terminal: neither what they printed nor a sanitizer's report. While a
// watch lives, these signals first put standard error back and pass on what
// the pipe holds, with a line of ours; the fault then happens again under
// the action that was there before (a core dump, or a sanitizer's handler).
constexpr std::array<int, 5> CRASH_SIGNALS = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// A handler can only reach static storage: the watch's descriptors and the
// actions it replaced. One watch at a time, until it finishes (owner_).
std::atomic<int> crash_saved_error{-1};
std::atomic<int> crash_pipe_read{-1};
std::array<struct sigaction, CRASH_SIGNALS.size()> crash_previous{};
std::atomic<bool> watch_alive{false};

void forward_on_crash(int signal, siginfo_t* info, void*) {
    const int saved = crash_saved_error.exchange(-1);
    const int pipe_read = crash_pipe_read.exchange(-1);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        std::array<char, 256> buffer{};
        ssize_t count = 0;
        while (pipe_read >= 0 && (count = read(pipe_read, buffer.data(), buffer.size())) > 0) {
            write_last_words(STDERR_FILENO, buffer.data(), static_cast<std::size_t>(count));
        }
        static constexpr char LINE[] = "ravelmoor: crashed while connecting to the display\n";
        write_last_words(STDERR_FILENO, LINE, sizeof LINE - 1);
    }
    for (std::size_t index = 0; index < CRASH_SIGNALS.size(); ++index) {
        if (CRASH_SIGNALS[index] == signal) sigaction(signal, &crash_previous[index], nullptr);
    }
    // A fault comes back when the handler returns; a signal someone sent
    // has to be sent again.
    if (info == nullptr || info->si_code <= 0) raise(signal);
}

void forward_crashes(int saved_error, int pipe_read) {
    crash_saved_error = saved_error;
    crash_pipe_read = pipe_read;
    struct sigaction action {};
    action.sa_sigaction = forward_on_crash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    for (std::size_t index = 0; index < CRASH_SIGNALS.size(); ++index) {
        sigaction(CRASH_SIGNALS[index], &action, &crash_previous[index]);
    }
}

void stop_forwarding_crashes() {
    // Only the handlers this watch put in place go; one that ran has put the
    // previous action back itself.
    if (crash_saved_error.exchange(-1) < 0) return;
    crash_pipe_read = -1;
    for (std::size_t index = 0; index < CRASH_SIGNALS.size(); ++index) {
        sigaction(CRASH_SIGNALS[index], &crash_previous[index], nullptr);
    }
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
    : owner_(watch_alive, "ConnectionWatch"), no_answer_(std::move(no_answer)) {
    std::fflush(stderr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
        // A library that printed more than the pipe holds loses the rest
        // instead of waiting for a reader.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        saved_error_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_error_ >= 0 && dup2(ends[1], STDERR_FILENO) >= 0) {
            pipe_read_ = ends[0];
            // Read without waiting, by the crash handler as by finish().
            fcntl(pipe_read_, F_SETFL, O_NONBLOCK);
            forward_crashes(saved_error_, pipe_read_);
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
    write_last_words(out, watch->no_answer_.data(), watch->no_answer_.size());
    _exit(1);
}

std::string ConnectionWatch::finish() {
    if (finished_) return {};
    finished_ = true;
    deadline_.reset();
    std::string printed;
    if (saved_error_ >= 0) {
        stop_forwarding_crashes();
        dup2(saved_error_, STDERR_FILENO);
        close(saved_error_);
        saved_error_ = -1;
        // Every writer's end is closed now, so the read ends.
        std::array<char, 256> buffer{};
        ssize_t count = 0;
        while ((count = read(pipe_read_, buffer.data(), buffer.size())) > 0) {
            if (printed.size() < KEPT_BYTES)
                printed.append(buffer.data(), static_cast<std::size_t>(count));
        }
        close(pipe_read_);
        pipe_read_ = -1;
    }
    owner_.release();
    return one_line(printed);
}

ConnectionWatch::~ConnectionWatch() { finish(); }

}  // namespace ravelmoor
