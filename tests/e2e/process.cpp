/*
 * Starts a program in a child process, watches it through its pid and /proc, and turns its end
 * into a ProcessResult. The Process constructor forks and redirects. Afterwards running(), wait()
 * and the destructor all collect the end through reap(), which records it once, so the other
 * methods can tell whether pid_ still belongs to the child. Captured output passes through files
 * in a folder of the run's own, so wait() has to read them before the destructor removes it.
 * FullPipe supplies a blocked output, and wait_until() polls for states such as reading() or
 * blocked_in().
 */
#include "e2e/process.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// Inherited entries whose name appears in the changes are dropped first, then those with a value
// are added, so no changed name occurs twice. With DISPLAY=:0 and PATH=/bin inherited, removing
// DISPLAY and setting A to 1 gives PATH=/bin and A=1. An empty value still yields "NAME=", which
// is not the same as removal.
std::vector<std::string> environment_with(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (changes.find(name) == changes.end()) entries.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value) entries.push_back(name + "=" + *value);
    }
    return entries;
}

// The pointers borrow the strings' own storage, so the vector must outlive them and stay
// unchanged. The closing null is how exec finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Makes every openat() that asks for an unnamed file fail with EOPNOTSUPP,
// for this process and what it executes; false if the kernel refuses.
bool refuse_unnamed_files() {
    // O_TMPFILE includes the O_DIRECTORY bit, and the filter's JSET matches on any shared bit.
    // Left in, that bit would make ordinary directory opens fail too.
    constexpr std::uint32_t UNNAMED = O_TMPFILE & ~O_DIRECTORY;
    // The flags are the third argument; the filter reads its low 32 bits.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint32_t FLAGS_AT = offsetof(seccomp_data, args[2]);
#else
    constexpr std::uint32_t FLAGS_AT = offsetof(seccomp_data, args[2]) + 4;
#endif
    // Jump distances count from the following instruction. A call other than openat skips three
    // and lands on the final ALLOW; an openat without the flag skips one and lands there as well.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, FLAGS_AT),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UNNAMED, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Without privileges the kernel accepts a filter only once no_new_privs is set, so this order
    // matters. Both settings survive exec.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

::testing::AssertionResult exited_with(const ProcessResult& result, int status) {
    if (result.exited && result.status == status) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // Tested first because wait() kills a program that overruns, which would otherwise be reported
    // as a mere signal 9.
    if (result.timed_out) {
        failure << "ran out of time";
    } else if (result.exited) {
        failure << "exited with status " << result.status;
    } else {
        failure << "ended by signal " << result.signal;
    }
    return failure << " where status " << status << " was expected; standard error:\n"
                   << result.err;
}

// A file that cannot be opened gives an empty string, not an error. wait() meets this when
// output_path is set, since no "out" file is then made in the run's folder.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

FullPipe::FullPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_end_ = ends[0];
    write_end_ = ends[1];
    // Filled without blocking, then made to block again, as a program finds it.
    const int flags = fcntl(write_end_, F_GETFL);
    // Without O_NONBLOCK the write that finds the pipe full would hang here for ever, as nobody is
    // reading.
    fcntl(write_end_, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(write_end_, block.data(), block.size()) > 0) {
    }
    // A write of 4096 bytes to a pipe is all or nothing on Linux, so the loop above can stop with
    // a smaller gap left. Single bytes close it.
    while (write(write_end_, block.data(), 1) > 0) {
    }
    // The flag belongs to the open pipe end, not to the descriptor number, so a program given a
    // duplicate would see non-blocking writes if it stayed set.
    fcntl(write_end_, F_SETFL, flags);
}

FullPipe::~FullPipe() {
    close(read_end_);
    if (write_end_ >= 0) close(write_end_);
}

void FullPipe::close_write_end() {
    close(write_end_);
    // Marks the end as closed, so the destructor does not close a number that may since have been
    // given to another file.
    write_end_ = -1;
}

// read() reports the end only when no write end is left open anywhere, so close_write_end() has to
// come first or this blocks for ever.
std::string FullPipe::read_all() {
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(read_end_, buffer, sizeof buffer)) > 0) text.append(buffer, count);
    // The filling was made of 'x' alone.
    text.erase(0, text.find_first_not_of('x'));
    return text;
}

Process::Process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ravelmoor-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    output_dir_ = pattern;
    const std::string out_path =
        options.output_path.empty() ? (output_dir_ / "out").string() : options.output_path.string();
    const std::string err_path = (output_dir_ / "err").string();

    // Everything the child needs is prepared before the fork.
    std::vector<std::string> arguments = argv;
    std::vector<char*> argument_pointers = pointers_to(arguments);
    // The program keeps files in the user's cache folder; a test's runs keep
    // theirs in the run's own folder, never in the home of whoever runs the
    // tests, unless the test chooses the folder itself.
    std::map<std::string, std::optional<std::string>> changes = options.env;
    // try_emplace leaves an entry the test has already made, even one without a value, which
    // removes the variable.
    changes.try_emplace("XDG_CACHE_HOME", (output_dir_ / "cache").string());
    std::vector<std::string> environment = environment_with(changes);
    std::vector<char*> environment_pointers = pointers_to(environment);
    const std::string working_dir = options.working_dir.string();

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null_input = open("/dev/null", O_RDONLY);
        // Status 126 marks a failed set-up and 127 a failed exec. _exit() skips the exit handlers
        // and buffered output copied from the test runner.
        if (out < 0 || err < 0 || null_input < 0) _exit(126);
        dup2(null_input, 0);
        // dup2() leaves the copy without close-on-exec, so a pipe end opened with O_CLOEXEC still
        // reaches the program as its output.
        dup2(options.output_fd >= 0 ? options.output_fd : out, 1);
        dup2(options.error_fd >= 0 ? options.error_fd : err, 2);
        // As from an interactive shell, whatever the test runner ignores.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        // Pending before the program's first instruction, as a signal sent
        // the moment it was started would be.
        if (!options.pending_signals.empty()) {
            sigset_t pending;
            sigemptyset(&pending);
            for (const int pending_signal : options.pending_signals)
                sigaddset(&pending, pending_signal);
            // Blocking must precede raising: with the default actions restored above, an unblocked
            // SIGTERM would end the child here. The mask and the pending signals both survive
            // exec.
            sigprocmask(SIG_BLOCK, &pending, nullptr);
            for (const int pending_signal : options.pending_signals) raise(pending_signal);
        }
        if (options.close_output) close(1);
        // A limit past what rlim_t holds (on a 32-bit machine) is no limit.
        const auto held = [](std::uint64_t value) {
            // With a 32-bit rlim_t, 5 GiB becomes 4294967295, its largest value; a bare cast would
            // wrap it to 1 GiB.
            return static_cast<rlim_t>(
                std::min<std::uint64_t>(value, std::numeric_limits<rlim_t>::max()));
        };
        if (options.address_space_limit) {
            const rlimit limit{held(*options.address_space_limit),
                               held(*options.address_space_limit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        if (options.file_size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            // The limit also covers the captured output and error, which are regular files.
            const rlimit limit{held(*options.file_size_limit), held(*options.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (options.without_unnamed_files && !refuse_unnamed_files()) _exit(126);
        // Clears close-on-exec in the child's copy alone; the test's own descriptor keeps its
        // flag.
        if (options.inherited_fd >= 0) fcntl(options.inherited_fd, F_SETFD, 0);
        // Comes after the opens above, so a relative output_path is resolved against the test's
        // folder, not the program's.
        if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
        // Dies with the test, should the test itself die before its clean-up.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The PATH searched is the test's own, not one set in options.env.
        execvpe(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
        _exit(127);
    }
}

Process::~Process() {
    if (!reaped_) {
        // SIGKILL ends even a stopped program, so the blocking reap() that follows returns. Only
        // then is the folder removed, when the program can no longer write to it.
        kill(pid_, SIGKILL);
        reap(0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(output_dir_, ignored);
}

// Once the end is collected the kernel may reuse the pid, so reaped_ guards later signals and
// waits. With WNOHANG, wait4() returns 0 while the program lives and nothing is recorded.
bool Process::reap(int options) {
    if (reaped_) return true;
    struct rusage usage {};
    const pid_t result = wait4(pid_, &wait_status_, options, &usage);
    if (result == pid_) peak_rss_kb_ = usage.ru_maxrss;
    if (result == pid_) reaped_ = true;
    return reaped_;
}

bool Process::running() { return !reap(WNOHANG); }

void Process::send(int signal) const {
    if (!reaped_) kill(pid_, signal);
}

bool Process::stop() {
    if (reaped_) return false;
    kill(pid_, SIGSTOP);
    // WNOWAIT leaves the end, if it came first, for reap() to collect.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) {
        return false;
    }
    return info.si_code == CLD_STOPPED;
}

bool Process::reading(const std::filesystem::path& path) const {
    std::error_code error;
    // The links in /proc name resolved paths, so the wanted path has to be resolved before
    // comparing.
    const std::filesystem::path wanted = std::filesystem::canonical(path, error);
    const std::uintmax_t size = std::filesystem::file_size(wanted, error);
    if (error) return false;
    const std::string proc = "/proc/" + std::to_string(pid_);
    for (std::filesystem::directory_iterator entry(proc + "/fd", error), end;
         !error && entry != end; entry.increment(error)) {
        // A descriptor closed since the listing reads as an empty path.
        std::error_code closed;
        if (std::filesystem::read_symlink(entry->path(), closed) != wanted) continue;
        std::ifstream info(proc + "/fdinfo/" + entry->path().filename().string());
        std::string field;
        std::uintmax_t position = 0;
        // For a file of 4096 bytes, offset 1024 counts as reading and 4096 does not; an empty file
        // never does.
        if (info >> field >> position && field == "pos:" && position < size) return true;
    }
    return false;
}

bool Process::blocked_in(long number) const {
    // "running", or the call's number and arguments while it sleeps in one.
    std::ifstream file("/proc/" + std::to_string(pid_) + "/syscall");
    long current = -1;
    // The word "running" does not parse as a number, so the extraction fails and the answer is
    // false.
    return static_cast<bool>(file >> current) && current == number;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds poll) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tried before the clock, so it is checked at least once even with a zero
    // timeout, and again after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

ProcessResult Process::wait(std::chrono::milliseconds timeout) {
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timed_out = true;
            kill(pid_, SIGKILL);
            reap(0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.exited = WIFEXITED(wait_status_);
    result.status = result.exited ? WEXITSTATUS(wait_status_) : -1;
    result.signal = WIFSIGNALED(wait_status_) ? WTERMSIG(wait_status_) : 0;
    result.peak_rss_kb = peak_rss_kb_;
    result.out = read_file(output_dir_ / "out");
    result.err = read_file(output_dir_ / "err");
    return result;
}

ProcessResult run(const std::vector<std::string>& argv, const ProcessOptions& options,
                  std::chrono::milliseconds timeout) {
    Process process(argv, options);
    // The result holds its own copies of the output, so it outlasts the folder that goes with the
    // local Process.
    return process.wait(timeout);
}

double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields 14 and 15 (user and system time), counted after the command's
    // closing parenthesis, which may itself hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // The text now starts at field 3, so eleven reads consume fields 3 to 13 and leave user time
    // next.
    for (int i = 3; i < 14; ++i) fields >> field;
    long user = 0;
    long system = 0;
    fields >> user >> system;
    // Both times are in clock ticks: 150 and 50 at 100 ticks a second make 2.0 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace e2e
