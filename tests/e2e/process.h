#pragma once

// Running programs from the end-to-end tests: fork and exec with a chosen
// working directory and environment, standard output and error captured in
// files, the exit status or signal reported, and nothing left running.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace e2e {

struct ProcessOptions {
    std::filesystem::path working_dir;  // empty: the test's own
    // Variables to set (a value) or remove (no value); the rest are inherited.
    std::map<std::string, std::optional<std::string>> env;
    int inherited_fd = -1;              // a descriptor the program keeps open, or -1
    std::filesystem::path output_path;  // standard output goes here; empty: captured
    bool close_output = false;          // the program starts with standard output closed
    // Descriptors to give the program as its standard output or error
    // instead (a pipe, say), or -1.
    int output_fd = -1;
    int error_fd = -1;
    // Signals already pending when the program starts: blocked and raised
    // just before it is executed, so they wait for the program to unblock them.
    std::vector<int> pending_signals;
    // A limit on the program's address space, in bytes (RLIMIT_AS), or none.
    std::optional<std::uint64_t> address_space_limit;
    // A limit on the size of any file the program writes, in bytes
    // (RLIMIT_FSIZE, with SIGXFSZ ignored so that writes fail instead), or none.
    std::optional<std::uint64_t> file_size_limit;
    // Opening an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, as on file
    // systems without it (FUSE, some network file systems).
    bool without_unnamed_files = false;
};

struct ProcessResult {
    bool exited = false;  // ended by returning or exit(), not by a signal
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it otherwise
    bool timed_out = false;
    long peak_rss_kb = 0;  // the largest resident set the program reached, in KiB
    std::string out;
    std::string err;
};

class Process {
  public:
    // Starts argv[0], looked up on PATH when it has no slash.
    Process(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    // Kills the program if it is still running.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void send(int signal) const;
    // Stops the program (SIGSTOP) and returns once it has stopped; false if
    // it ended instead. Signals sent while it is stopped wait until resume().
    bool stop();
    void resume() const { send(SIGCONT); }
    // Whether the program has `path` open with its offset short of the file's
    // end, in the middle of reading it, read from /proc.
    bool reading(const std::filesystem::path& path) const;
    // Whether the program's main thread is blocked in the system call
    // `number` (SYS_write, say), read from /proc.
    bool blocked_in(long number) const;
    // Waits for the end; after `timeout` the program is killed and
    // timed_out is set.
    ProcessResult wait(std::chrono::milliseconds timeout);

  private:
    bool reap(int options);

    std::filesystem::path output_dir_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int wait_status_ = 0;
    long peak_rss_kb_ = 0;
};

// Calls `condition` every `poll` until it holds or `timeout` passes; whether
// it held. A test waits for a state this way, never for a fixed time.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds poll = std::chrono::milliseconds(1));

// Starts a program and waits for it.
ProcessResult run(const std::vector<std::string>& argv, const ProcessOptions& options = {},
                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

using ravelmoor::testing_support::TemporaryDirectory;

std::string read_file(const std::filesystem::path& path);

// CPU seconds the process `pid` has used so far, from /proc.
double cpu_seconds(pid_t pid);

// A pipe whose write end is full: a program that writes into it blocks until
// someone reads, and nobody does. Both ends close when it goes.
class FullPipe {
  public:
    FullPipe();
    ~FullPipe();
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;
    int write_end() const { return write_end_; }
    // Closes our copy of the write end, so that the pipe ends with the
    // program's.
    void close_write_end();
    // Reads until every write end is closed; what was written first, to fill
    // the pipe, is dropped.
    std::string read_all();

  private:
    int read_end_ = -1;
    int write_end_ = -1;
};

}  // namespace e2e
