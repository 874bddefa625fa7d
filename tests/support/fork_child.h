#pragma once

// A child process for a test that runs the code under test in a process of
// its own (it may end that process, or be killed in the middle):
//
//   const pid_t child = fork_child();
//   if (child == 0) { ...; _exit(0); }
//
// The kernel's own fork, a clone that signals SIGCHLD on its end, rather
// than glibc's fork(): under qemu-user 7.2, the cross lane's emulator for
// armhf, the child of glibc's fork() dies of SIGSEGV before it runs a line,
// while the kernel's fork runs there as natively. The test process has one
// thread when it forks, so the child may call what the parent could.

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace ravelmoor::testing_support {

inline pid_t fork_child() {
    // Every argument after the flags is zero: the child runs on a copy of
    // the parent's stack, as after fork().
    return static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
}

}  // namespace ravelmoor::testing_support
