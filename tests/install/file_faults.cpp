/*
 * Runs a piece of work on its own thread under a seccomp filter that hands its file calls to a
 * supervising loop. The loop lets each call go on except the n-th, which gets an errno instead or
 * brings SIGKILL on the process. The filter binds the worker thread and what that starts, so the
 * supervisor's own calls pass freely. When the last thread under the filter ends, so does the
 * loop.
 */
#include "install/file_faults.h"

#include "common/file.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <thread>

namespace velmora {
namespace {

constexpr uint32_t FILE_CALLS[] = {
    SYS_openat,
    SYS_read,
    SYS_write,
    SYS_fsync,
    SYS_fdatasync,
    SYS_newfstatat,
    SYS_statx,
    SYS_getdents64,
    SYS_readlinkat,
    SYS_mkdirat,
    SYS_linkat,
    SYS_unlinkat,
    SYS_renameat2,
    SYS_fchmod,
    SYS_fchmodat,
    SYS_sendfile,
#ifdef SYS_rename // Newer architectures have only the "at" forms.
    SYS_readlink,
    SYS_mkdir,
    SYS_link,
    SYS_unlink,
    SYS_rmdir,
    SYS_rename,
    SYS_renameat,
#endif
};

// From here on each file call of this thread waits for an answer on the descriptor.
int report_file_calls()
{
    std::vector<sock_filter> rules{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const uint32_t call : FILE_CALLS) {
        // A match falls through to the notify rule below; a mismatch skips that one rule. With all
        // 23 calls this makes 1 + 2 * 23 + 1 = 48 rules.
        rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
        rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    }
    rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<uint16_t>(rules.size()), rules.data()};

    // Without this the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const long listener = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter);
    if (listener < 0)
        throw std::runtime_error("Cannot watch system calls: " + os_error().text);
    return static_cast<int>(listener);
}

// `disturb` gives the errno for the n-th call.
bool supervise(int n, const std::function<int()>& disturb, const std::function<void()>& work)
{
    std::promise<int> started;
    const std::jthread worker([&] {
        started.set_value(report_file_calls());
        work();
    });

    int calls = 0;
    pollfd listener{started.get_future().get(), POLLIN, 0};
    // POLLHUP comes once no thread uses the filter any more, so the work is over.
    while (poll(&listener, 1, -1) < 0 || (listener.revents & POLLHUP) == 0) {
        seccomp_notif call{};
        if (ioctl(listener.fd, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0)
            continue;
        seccomp_notif_resp answer{.id = call.id, .flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE};
        // With n = 3, calls 1 and 2 continue, the third is answered without the CONTINUE flag and
        // so is not executed, and later ones continue again.
        if (++calls == n)
            answer = {.id = call.id, .error = -disturb()};
        ioctl(listener.fd, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }
    close(listener.fd);
    return calls >= n;
}

} // namespace

bool fail_file_operation(int n, int error, const std::function<void()>& work)
{
    return supervise(n, [error] { return error; }, work);
}

bool kill_at_file_operation(int n, const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        supervise(n, [] { return raise(SIGKILL); }, work);
        // Ends the child without the exit handlers it inherited from the test process.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // Status 0 means that the work ended before its n-th call; any other end but SIGKILL is the
    // work's own.
    if (!killed && status != 0)
        throw std::runtime_error("The work crashed by itself.");
    return killed;
}

} // namespace velmora
