// Child processes: one fork-and-exec for the whole toolkit. No shell ever
// sees an argument: the program gets exactly the argument vector it is given.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct KIV_ProcessOptions {
    std::string program;      // the file to run; empty: argv[0]. Without a "/", looked up on PATH
    std::string workdir;      // working directory of the child; empty: the caller's
    std::string input = "/dev/null";  // standard input; empty: the caller's
    std::string output;       // standard output, created or emptied; empty: the caller's
    std::string errors;       // standard error; empty: the caller's; equal to `output`: the same file
    // The child is killed when the thread that started it ends (a killed
    // runner leaves nothing writing behind it).
    bool die_with_parent = true;
};

// Starts the program without waiting: its process id, or -1 with *error
// saying why (the program missing, the working directory or a redirection
// that cannot be opened), in which case no child is left.
pid_t KIV_Process_start(const std::vector<std::string>& argv, const KIV_ProcessOptions& options, std::string* error);

// As KIV_Process_start, with the child's standard input and output pipes to
// the caller (options.input and options.output unused): *to_child is the
// write end of its input, *from_child the read end of its output, both
// close-on-exec. The caller closes them.
pid_t KIV_Process_start_piped(const std::vector<std::string>& argv, const KIV_ProcessOptions& options, int* to_child,
                              int* from_child, std::string* error);

// Waits for a started child: its exit status, or 128 + the signal that ended it.
int KIV_Process_wait(pid_t pid);

// The status a waitpid reported, as KIV_Process_wait gives it.
int KIV_Process_status(int wait_status);

// Starts and waits: the exit status, or -1 when it could not start (*error says why).
int KIV_Process_run(const std::vector<std::string>& argv, const KIV_ProcessOptions& options, std::string* error);
