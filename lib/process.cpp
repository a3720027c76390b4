#include <kiv/lib/process.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


namespace {

// What the child reports through the close-on-exec pipe when it cannot get
// as far as running the program: the step and its errno. A successful exec
// closes the pipe with nothing written.
struct ChildFailure {
    int step;
    int error;
};

enum Step { kWorkdir = 1, kInput, kOutput, kErrors, kExec };

[[noreturn]] void child_fails(int pipe_fd, int step) {
    const ChildFailure f{step, errno};
    if (write(pipe_fd, &f, sizeof f) < 0) _exit(127);
    _exit(127);
}

// Opens `path` onto descriptor `target` in the child.
bool redirect(const char* path, int flags, int target) {
    const int fd = open(path, flags, 0644);
    if (fd < 0) return false;
    if (fd != target) {
        if (dup2(fd, target) < 0) return false;
        close(fd);
    }
    return true;
}

std::string step_text(int step, const KIV_ProcessOptions& o, const std::string& program) {
    switch (step) {
        case kWorkdir: return "cannot enter the directory " + o.workdir;
        case kInput: return "cannot open " + o.input;
        case kOutput: return "cannot create " + o.output;
        case kErrors: return "cannot create " + o.errors;
        default: return "cannot start " + program;
    }
}

// Starts the child; with `pipes` (child's stdin read end, stdout write end)
// those become its standard input and output in place of the options' files.
pid_t start(const std::vector<std::string>& argv, const KIV_ProcessOptions& options, const int* pipes,
            std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error != nullptr) *error = m;
        return static_cast<pid_t>(-1);
    };
    if (argv.empty()) return fail("no program to start");
    const std::string program = options.program.empty() ? argv[0] : options.program;
    // Everything the child touches is made before the fork: between fork and
    // exec only async-signal-safe calls run.
    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    const bool search = program.find('/') == std::string::npos;
    const bool same_file = !options.errors.empty() && options.errors == options.output;
    const int out_flags = O_WRONLY | O_CREAT | O_TRUNC;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("cannot start ") + program + ": " + std::strerror(errno));
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const int saved = errno;
        close(fds[0]);
        close(fds[1]);
        return fail(std::string("cannot start ") + program + ": " + std::strerror(saved));
    }
    if (pid == 0) {
        close(fds[0]);
        // The program starts with no signal blocked, whatever its parent
        // blocks to wait for its children.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (options.die_with_parent) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have died before the signal was asked for.
            if (getppid() != parent) _exit(127);
        }
        if (!options.workdir.empty() && chdir(options.workdir.c_str()) != 0) child_fails(fds[1], kWorkdir);
        if (pipes != nullptr) {
            // dup2 leaves the copies open across exec; the originals close there.
            if (dup2(pipes[0], 0) < 0) child_fails(fds[1], kInput);
            if (dup2(pipes[1], 1) < 0) child_fails(fds[1], kOutput);
        } else {
            if (!options.input.empty() && !redirect(options.input.c_str(), O_RDONLY, 0)) child_fails(fds[1], kInput);
            if (!options.output.empty() && !redirect(options.output.c_str(), out_flags, 1))
                child_fails(fds[1], kOutput);
        }
        if (same_file) {
            if (dup2(1, 2) < 0) child_fails(fds[1], kErrors);
        } else if (!options.errors.empty() && !redirect(options.errors.c_str(), out_flags, 2)) {
            child_fails(fds[1], kErrors);
        }
        if (search) execvp(program.c_str(), args.data());
        else execv(program.c_str(), args.data());
        child_fails(fds[1], kExec);
    }
    close(fds[1]);
    ChildFailure f{0, 0};
    ssize_t n = 0;
    while ((n = read(fds[0], &f, sizeof f)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof f)) {
        KIV_Process_wait(pid);
        return fail(step_text(f.step, options, program) + ": " + std::strerror(f.error));
    }
    return pid;
}

}  // namespace

pid_t KIV_Process_start(const std::vector<std::string>& argv, const KIV_ProcessOptions& options, std::string* error) {
    return start(argv, options, nullptr, error);
}

pid_t KIV_Process_start_piped(const std::vector<std::string>& argv, const KIV_ProcessOptions& options, int* to_child,
                              int* from_child, std::string* error) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        if (error != nullptr) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        const int saved = errno;
        close(in[0]);
        close(in[1]);
        if (error != nullptr) *error = std::string("cannot make a pipe: ") + std::strerror(saved);
        return -1;
    }
    const int child[2] = {in[0], out[1]};
    const pid_t pid = start(argv, options, child, error);
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    *to_child = in[1];
    *from_child = out[0];
    return pid;
}

int KIV_Process_status(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return 1;
}

int KIV_Process_wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return KIV_Process_status(status);
}

int KIV_Process_run(const std::vector<std::string>& argv, const KIV_ProcessOptions& options, std::string* error) {
    const pid_t pid = KIV_Process_start(argv, options, error);
    if (pid < 0) return -1;
    return KIV_Process_wait(pid);
}
