/*
 * Turns a pool of child processes into an optimisation problem: decision vectors go out as text
 * through pipes, and objectives and constraint values come back the same way. KIV_Evaluator_alloc
 * checks the parameters and fills a problem record whose function pointers lead to one Evaluator,
 * shared by the record's copies. The first batch with rows starts the workers and later batches
 * reuse them. One thread serves all the pipes through poll, so a pool can handle just one batch at
 * a time. A malformed answer, a dead worker or a spent time limit stops the pool and ends in a
 * fatal error.
 */
#include <kiv/framework/evaluator.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <kiv/framework/common.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/process.h>
#include <kiv/lib/text.h>

namespace {

// One child process and its part of the current batch. A pid or descriptor of -1 means there is
// none, which is how stop knows what is left to close or reap. evaluate resets the fields from
// request to answered for each batch; eof is set just before a failure is reported and tells fail
// to find out how the process ended.
struct Worker {
    pid_t pid = -1;
    int in = -1;   // its standard input (we write)
    int out = -1;  // its standard output (we read)
    std::string request;  // the share's rows, as text
    std::size_t sent = 0;
    std::string answer;   // what it has written, not yet parsed
    int first = 0;        // the share: rows [first, first + rows)
    int rows = 0;
    int parsed = 0;       // answer rows read
    bool answered = false;  // the answer's closing empty line has come
    bool eof = false;
};

// How long a worker may take to exit once its input is closed (or its
// output has ended) before it is killed.
constexpr double kExitGrace = 2.0;

// Waits up to `seconds` for the worker to end on its own, then kills it:
// its status as KIV_Process_wait gives it.
int reap(pid_t pid, double seconds) {
    // With seconds at 0 the worker still gets one waitpid before the kill, so one that has already
    // ended keeps its own status.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return KIV_Process_status(status);
        // An interrupted wait is tried again; another error would not go away by waiting, so it is
        // returned as a plain failure status.
        if (r < 0 && errno != EINTR) return 1;
        if (std::chrono::steady_clock::now() >= end) break;
        // Looking every 5 ms makes a full grace of 2 s cost about 400 calls instead of a busy
        // loop.
        usleep(5000);
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this blocking wait comes to an end, and it collects
    // the dead process.
    return KIV_Process_wait(pid);
}

// The settings and the running pool. Copies of the problem record share this object, so the
// workers, the batch count and the started flag are common to them.
struct Evaluator {
    std::vector<std::string> command;
    int workers = 1;
    double timeout = 0;  // seconds per batch; 0: none
    int nvar = 0, nobj = 0, ncon = 0;
    std::vector<Worker> pool;
    long long batch = 0;  // batches handed out so far
    bool started = false;

    ~Evaluator() { stop(false); }

    // Closes every input (a worker ends at the end of its input) and reaps
    // the workers, killing one that outstays the grace; `kill` ends them at once.
    void stop(bool kill) {
        // Every input is closed before the first wait, so the workers wind down side by side
        // rather than one after the other.
        for (Worker& w : pool) {
            if (w.in >= 0) close(w.in);
            w.in = -1;
            // The parameter hides the system call of the same name, hence the leading colons.
            if (kill && w.pid > 0) ::kill(w.pid, SIGKILL);
        }
        // One deadline serves the whole pool: eight workers that do not end cost about 2 s
        // together, not 16. A worker reached after the deadline gets a single look and is then
        // killed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kExitGrace);
        for (Worker& w : pool) {
            // With our end closed, a worker blocked on a full output pipe has its write fail
            // instead of hanging until the kill.
            if (w.out >= 0) close(w.out);
            w.out = -1;
            if (w.pid > 0)
                reap(w.pid, std::max(0.0, std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count()));
            w.pid = -1;
        }
        pool.clear();
        started = false;
    }

    void start() {
        // Fresh slots hold -1 for pid and descriptors, so when a start fails midway stop passes
        // over the slots not yet reached.
        pool.assign(static_cast<std::size_t>(workers), Worker{});
        started = true;
        for (Worker& w : pool) {
            KIV_ProcessOptions o;
            o.errors = "";  // the worker's messages go where ours go
            std::string why;
            w.pid = KIV_Process_start_piped(command, o, &w.in, &w.out, &why);
            if (w.pid < 0) {
                stop(true);
                kiv::fatalf("Error, cannot start the evaluator %s: %s.", command[0].c_str(), why.c_str());
            }
            // poll reports an input as writable when there is room for a part of the request. A
            // blocking write of the rest could then wait on a worker that is itself waiting for us
            // to read its answer, and neither would move.
            fcntl(w.in, F_SETFL, fcntl(w.in, F_GETFL) | O_NONBLOCK);
            fcntl(w.out, F_SETFL, fcntl(w.out, F_GETFL) | O_NONBLOCK);
        }
    }

    // The status is looked up only when eof is set: a worker that is slow or wrote nonsense may
    // still be running, and waiting for it would just use up the grace.
    [[noreturn]] void fail(std::size_t k, const std::string& what) {
        const Worker& w = pool[k];
        std::string status;
        if (w.eof && w.pid > 0) {
            // It closed its output: say how it ended.
            const int s = reap(w.pid, kExitGrace);
            // The process is already reaped; with the pid left in place, stop would signal a
            // number the system may have given to another process.
            pool[k].pid = -1;
            // Values above 128 carry a signal number, so 139 is reported as signal 11.
            status = s > 128 ? kiv::format(" (the worker ended on signal %d)", s - 128)
                             : kiv::format(" (the worker exited with status %d)", s);
        }
        const std::string message = kiv::format("Error, evaluator worker %zu of %d, batch %lld: %s%s.", k + 1, workers,
                                                batch, what.c_str(), status.c_str());
        stop(true);
        kiv::fatal(message);
    }

    // Parses the complete lines of w's answer into F and G.
    void parse(std::size_t k, double* F, double* G) {
        Worker& w = pool[k];
        std::size_t at = 0;
        // A read can end in the middle of a line, so only text up to a newline is parsed and the
        // rest stays in answer for the next read. From "1 2\n3" the row "1 2" is taken and "3" is
        // kept.
        for (std::size_t nl; (nl = w.answer.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string line = w.answer.substr(at, nl - at);
            if (w.answered) fail(k, "it wrote after the end of its answer");
            if (line.find_first_not_of(" \t\r") == std::string::npos) {
                // An empty line is accepted only as the end of a full answer, so a worker may not
                // put blank lines before or between its rows.
                if (w.parsed < w.rows) fail(k, kiv::format("its answer has %d of %d rows", w.parsed, w.rows));
                w.answered = true;
                continue;
            }
            if (w.parsed == w.rows) fail(k, "its answer has more than the " + std::to_string(w.rows) + " rows asked");
            std::vector<double> values;
            const char* p = line.c_str();
            // Blanks are skipped here, though strtod would skip them too, so that trailing ones
            // lead to the end of the line and not to a failed conversion.
            for (;;) {
                while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
                if (*p == '\0') break;
                char* end = nullptr;
                const double v = std::strtod(p, &end);
                // strtod stops at the first character it cannot use. For "1.5x" that is the x,
                // which is no separator, so the row is refused rather than read as 1.5.
                if (end == p || (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r'))
                    fail(k, kiv::format("row %d of its answer is not numbers: \"%s\"", w.parsed + 1, line.c_str()));
                values.push_back(v);
                p = end;
            }
            const int width = nobj + ncon;
            if (static_cast<int>(values.size()) != width)
                fail(k, kiv::format("row %d of its answer has %zu values, %d expected (%d objectives, %d constraints)",
                                    w.parsed + 1, values.size(), width, nobj, ncon));
            // Rows are placed by their index in the whole batch, so it does not matter which
            // worker answers first. A share starting at row 5 puts its second answer in row 6,
            // which with two objectives begins at F[12].
            const auto r = static_cast<std::size_t>(w.first + w.parsed);
            std::copy_n(values.begin(), nobj, F + r * nobj);
            if (ncon > 0) std::copy_n(values.begin() + nobj, ncon, G + r * ncon);
            ++w.parsed;
        }
        w.answer.erase(0, at);
    }

    void evaluate(int n, double* F, double* G, const double* X) {
        if (n <= 0) return;
        if (!started) start();
        ++batch;
        const int W = workers;
        for (int k = 0; k < W; ++k) {
            Worker& w = pool[static_cast<std::size_t>(k)];
            // Both ends of a share use the same rounding, so shares touch without gap or overlap
            // and differ by at most one row. Ten rows over four workers start at 0, 2, 5 and 7,
            // giving 2, 3, 2 and 3 rows. The product is taken in long long because n * k may not
            // fit an int.
            w.first = static_cast<int>(static_cast<long long>(n) * k / W);
            w.rows = static_cast<int>(static_cast<long long>(n) * (k + 1) / W) - w.first;
            w.parsed = 0;
            // With fewer rows than workers some shares are empty. Such a worker is sent nothing
            // and counts as answered, so the loop below never waits for it.
            w.answered = w.rows == 0;
            w.sent = 0;
            w.answer.clear();
            w.request.clear();
            for (int i = 0; i < w.rows; ++i) {
                const double* x = X + static_cast<std::size_t>(w.first + i) * nvar;
                // Seventeen significant digits let the worker read back exactly the double that
                // was written.
                for (int j = 0; j < nvar; ++j) w.request += kiv::format(j == 0 ? "%.17g" : " %.17g", x[j]);
                w.request += '\n';
            }
            if (w.rows > 0) w.request += '\n';
        }
        // A worker that has died makes writes fail with EPIPE: the signal is
        // held for this thread and taken back, so the error names the worker.
        sigset_t pipe_set, old;
        sigemptyset(&pipe_set);
        sigaddset(&pipe_set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
        // Puts the signal mask back on every way out of the scope. A SIGPIPE still pending is
        // taken first, with a zero timeout so that nothing is waited for; unblocking it while
        // pending would deliver it and by default end the program.
        struct Restore {
            sigset_t* set;
            sigset_t* old;
            ~Restore() {
                const timespec zero{0, 0};
                while (sigtimedwait(set, nullptr, &zero) > 0) {
                }
                pthread_sigmask(SIG_SETMASK, old, nullptr);
            }
        } restore{&pipe_set, &old};

        // The time limit runs from here, so starting the pool and writing out the requests as text
        // do not count against it.
        const auto begin = std::chrono::steady_clock::now();
        std::vector<pollfd> fds;
        std::vector<std::pair<std::size_t, bool>> who;  // worker, is its input
        char buffer[65536];
        for (;;) {
            // The list is rebuilt each round because a pipe drops out once its request is sent or
            // its answer complete. who runs parallel to fds and tells which worker and direction
            // an entry belongs to.
            fds.clear();
            who.clear();
            for (std::size_t k = 0; k < pool.size(); ++k) {
                Worker& w = pool[k];
                if (w.sent < w.request.size()) {
                    fds.push_back({w.in, POLLOUT, 0});
                    who.emplace_back(k, true);
                }
                if (!w.answered) {
                    fds.push_back({w.out, POLLIN, 0});
                    who.emplace_back(k, false);
                }
            }
            // Nothing left to send or receive: the batch is done, and the workers stay alive for
            // the next one.
            if (fds.empty()) return;
            int wait_ms = -1;
            if (timeout > 0) {
                const double left =
                    timeout - std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                if (left <= 0) {
                    // A worker that still owes an answer is named first; only when all answers are
                    // in does the blame fall on one that has not read its request.
                    for (std::size_t i = 0; i < who.size(); ++i)
                        if (!who[i].second) fail(who[i].first, kiv::format("no whole answer within %g seconds", timeout));
                    fail(who[0].first, kiv::format("it read no batch within %g seconds", timeout));
                }
                // Rounded up, so that a remainder of 0.4 ms waits 1 ms instead of becoming 0 and
                // spinning until the limit.
                wait_ms = static_cast<int>(std::ceil(left * 1000));
            }
            const int ready = poll(fds.data(), fds.size(), wait_ms);
            if (ready < 0) {
                // The next round works out the remaining time afresh, so interruptions do not
                // extend the limit.
                if (errno == EINTR) continue;
                kiv::fatalf("Error, the evaluator cannot wait for its workers: %s.", std::strerror(errno));
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                // Hang-ups and errors need no case of their own: the read or write below meets the
                // same condition and reports it.
                if (fds[i].revents == 0) continue;
                const std::size_t k = who[i].first;
                Worker& w = pool[k];
                if (who[i].second) {
                    // A write may take just a part of the request; sent remembers how far it got
                    // and the next round goes on from there.
                    const ssize_t m = write(w.in, w.request.data() + w.sent, w.request.size() - w.sent);
                    if (m > 0) w.sent += static_cast<std::size_t>(m);
                    else if (m < 0 && errno != EAGAIN && errno != EINTR) {
                        // A failed write usually means the worker has gone, so fail is told to add
                        // its exit status to the message.
                        w.eof = true;
                        fail(k, kiv::format("it stopped reading after %zu of %zu bytes", w.sent, w.request.size()));
                    }
                } else {
                    // One read per round is enough: what does not fit the buffer makes poll report
                    // the pipe again at once.
                    const ssize_t m = read(w.out, buffer, sizeof buffer);
                    if (m > 0) {
                        w.answer.append(buffer, static_cast<std::size_t>(m));
                        parse(k, F, G);
                    } else if (m == 0) {
                        w.eof = true;
                        fail(k, kiv::format("its answer ended after %d of %d rows", w.parsed, w.rows));
                    } else if (errno != EAGAIN && errno != EINTR) {
                        w.eof = true;
                        fail(k, std::string("its answer cannot be read: ") + std::strerror(errno));
                    }
                }
            }
        }
    }
};

// The cast is unchecked, so this is only for records whose data was set by KIV_Evaluator_alloc.
Evaluator* of(const KIV_MOP* mop) { return static_cast<Evaluator*>(mop->data.get()); }

void rows(KIV_MOP* mop, int n, double* F, double* G, const double* X) {
    of(mop)->evaluate(n, F, G, X);
    mop->feval += n;
}

// One row as a batch of one; the constraint values wait for KIV_Con in the
// record's scratch vector.
void one(KIV_MOP* mop, double* f, const double* x) {
    // Without constraints wtmp is empty, and parse then leaves G alone.
    of(mop)->evaluate(1, f, mop->wtmp.data(), x);
    mop->feval++;
}
// Holds good only straight after one has run for the same vector, the order KIV_MOP_eval keeps;
// the vector itself is not looked at.
void con(KIV_MOP* mop, double* g, const double*, const double*) { std::copy(mop->wtmp.begin(), mop->wtmp.end(), g); }

std::vector<double> bounds(KIV_Parser* parser, const char* key, int nvar) {
    std::vector<std::string> words;
    if (KIV_Parser_get_words(parser, &words, key) == 0)
        kiv::fatalf("Error, %s is not defined in the configuration file.", key);
    if (words.size() != 1 && static_cast<int>(words.size()) != nvar)
        kiv::fatalf("Error, %s needs one value or %d (nvar), not %zu.", key, nvar, words.size());
    std::vector<double> v;
    for (const std::string& w : words) {
        char* end = nullptr;
        const double d = std::strtod(w.c_str(), &end);
        // The empty word is tested apart because strtod would leave end on its terminator and pass
        // it as 0. Infinite and NaN bounds are refused as well.
        if (w.empty() || *end != '\0' || !std::isfinite(d))
            kiv::fatalf("Error, invalid value %s for %s (a number is expected).", w.c_str(), key);
        v.push_back(d);
    }
    // A single value stands for every variable: "0" with nvar 3 becomes 0, 0, 0.
    if (v.size() == 1) v.assign(static_cast<std::size_t>(nvar), v[0]);
    return v;
}

}  // namespace

bool KIV_Evaluator_named(KIV_Parser* parser) {
    std::vector<std::string> words;
    return parser != nullptr && KIV_Parser_get_words(parser, &words, "evaluator") != 0;
}

// All keys are read and checked before mop is touched. The members' initial values serve as
// defaults for the optional keys.
void KIV_Evaluator_alloc(KIV_MOP* mop, KIV_Parser* parser, const char* name) {
    auto e = std::make_shared<Evaluator>();
    KIV_Parser_get_words(parser, &e->command, "evaluator");
    if (e->command.empty()) kiv::fatal("Error, evaluator names no program.");
    KIV_Parser_get_int(parser, &e->workers, "evaluator_workers");
    if (e->workers < 1 || e->workers > 1024)
        kiv::fatalf("Error, evaluator_workers must be between 1 and 1024 (got %d).", e->workers);
    KIV_Parser_get_double(parser, &e->timeout, "evaluator_timeout");
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(e->timeout >= 0) || !std::isfinite(e->timeout))
        kiv::fatal("Error, evaluator_timeout must be a number of seconds, 0 or more.");
    KIV_Parser_need_int(parser, &e->nvar, "nvar");
    KIV_Parser_need_int(parser, &e->nobj, "nobj");
    KIV_Parser_get_int(parser, &e->ncon, "ncon");
    if (e->nvar < 1 || e->nobj < 1 || e->ncon < 0)
        kiv::fatalf("Error, an evaluator needs nvar and nobj of at least 1 and ncon of 0 or more (%d, %d, %d).",
                    e->nvar, e->nobj, e->ncon);
    const std::vector<double> lower = bounds(parser, "lower", e->nvar);
    const std::vector<double> upper = bounds(parser, "upper", e->nvar);
    for (int j = 0; j < e->nvar; ++j)
        if (!(lower[j] <= upper[j])) kiv::fatalf("Error, lower is above upper for variable %d.", j + 1);

    *mop = KIV_MOP{};
    mop->name = name;
    KIV_to_upper(&mop->name);
    mop->nvar = e->nvar;
    mop->nobj = e->nobj;
    mop->ncon = e->ncon;
    mop->xmin = lower;
    mop->xmax = upper;
    mop->f = one;
    mop->con = e->ncon > 0 ? con : nullptr;
    mop->rows = rows;
    mop->wtmp.assign(static_cast<std::size_t>(e->ncon), 0.0);
    mop->coding = 1;
    mop->thread_safe = false;  // the workers are its parallelism
    // The shared pointer keeps the Evaluator's own deleter although the slot is void, so releasing
    // the last copy runs the destructor and ends the workers.
    mop->data = e;
}
