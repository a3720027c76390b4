/*
 * Shows a single progress line that rewrites itself on a terminal. KIV_Progress_alloc keeps the
 * stream only if it is a terminal; otherwise out is null and both update and clear do nothing.
 * KIV_Progress_run marks a new run, and KIV_Progress_update formats and draws the line when the
 * redraw interval has passed. width holds the length of the line on screen, so that a shorter line
 * or a clear can blank it out.
 */
#include <kiv/framework/progress.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <kiv/framework/stop.h>

namespace {

constexpr long kRedrawUsec = 100000;  // at most ten redraws a second
constexpr int kMaxWidth = 200;

double seconds_between(const timeval& a, const timeval& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) + 1e-6 * static_cast<double>(b.tv_usec - a.tv_usec);
}

bool before(const timeval& a, const timeval& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec < b.tv_usec);
}

timeval now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv;
}

// h:mm:ss, for any number of hours.
int put_duration(char* buf, std::size_t size, double seconds) {
    // Rounds to the nearest second, so 3661.5 becomes 3662 and prints 1:01:02. Zero and negative
    // durations print 0:00:00.
    const long long s = seconds > 0 ? static_cast<long long>(seconds + 0.5) : 0;
    return std::snprintf(buf, size, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

// Appends with snprintf, never past the buffer.
struct Line {
    char* buf;
    std::size_t size;
    std::size_t len = 0;
    template <typename... Args>
    void add(const char* fmt, Args... args) {
        if (len + 1 >= size) return;
        const int n = std::snprintf(buf + len, size - len, fmt, args...);
        // snprintf returns the length it wanted, even when the text was cut, so len is held at
        // size - 1: size 10, len 6 and 8 more characters give 9, not 14.
        if (n > 0) len = std::min(size - 1, len + static_cast<std::size_t>(n));
    }
    void duration(double seconds) {
        if (len + 1 >= size) return;
        const int n = put_duration(buf + len, size - len, seconds);
        if (n > 0) len = std::min(size - 1, len + static_cast<std::size_t>(n));
    }
};

void draw(KIV_Progress* p, const char* text, int n) {
    // Blanks cover what is left of a longer previous line.
    const int pad = p->width > n ? p->width - n : 0;
    std::fprintf(p->out, "\r%s%*s", text, pad, "");
    // Writing the text again puts the cursor right behind it instead of behind the blanks.
    if (pad > 0) std::fprintf(p->out, "\r%s", text);
    std::fflush(p->out);
    p->width = n;
}

}  // namespace

// Erases a line still on screen, so the stream must be open when the object is destroyed.
KIV_Progress::~KIV_Progress() { KIV_Progress_clear(this); }

void KIV_Progress_alloc(KIV_Progress* p, int runs, std::FILE* out) {
    KIV_Progress_clear(p);
    p->out = out != nullptr && isatty(fileno(out)) ? out : nullptr;
    p->run = 0;
    p->runs = runs;
    p->start = now();
    // A zero time lets the first update draw at once.
    p->next = timeval{};
    p->width = 0;
}

void KIV_Progress_run(KIV_Progress* p, int run) {
    // What the run prints on standard output (the same terminal, often)
    // starts on a clean line; the next redraw puts the line back below it.
    KIV_Progress_clear(p);
    p->run = run;
    // The clock restarts with the first run, which leaves out the setup before it; later runs keep
    // it, so elapsed spans all runs.
    if (run == 1) p->start = now();
}

int KIV_Progress_format(char* buf, std::size_t size, const KIV_Progress* p, const KIV_Stop* stop, double elapsed) {
    Line line{buf, size};
    if (size > 0) buf[0] = '\0';
    line.add("run %d/%d | ", p->run, p->runs);
    const long long evals = stop->feval != nullptr ? static_cast<long long>(*stop->feval) : 0;
    const double run_seconds = static_cast<double>(stop->sec) + 1e-6 * static_cast<double>(stop->usec);
    // The run ends at the first budget used up: its share done is the larger.
    double done = -1;
    const bool by_feval = (stop->flags & 1u) != 0;
    const bool by_time = (stop->flags & 2u) != 0 && stop->max_time > 0;
    if (by_feval) {
        line.add("%lld/%llu evaluations", evals, static_cast<unsigned long long>(stop->max_feval));
        if (stop->max_feval > 0) done = static_cast<double>(evals) / static_cast<double>(stop->max_feval);
    } else {
        line.add("%lld evaluations", evals);
    }
    if (by_time) {
        line.add(", %lld/%lld s", static_cast<long long>(run_seconds), static_cast<long long>(stop->max_time));
        done = std::max(done, run_seconds / static_cast<double>(stop->max_time));
    }
    line.add(" | elapsed ");
    line.duration(elapsed);
    if (done >= 0 && p->runs > 0) {
        // Takes all runs as equally long. In run 2 of 4, half done, share is 1.5 / 4 = 0.375, so
        // 30 s elapsed leave 30 * 0.625 / 0.375 = 50 s. A share of 0 is skipped because it would
        // be the divisor.
        const double share = (p->run - 1 + std::min(done, 1.0)) / p->runs;
        if (share > 0) {
            line.add(" | left ");
            line.duration(elapsed * (1 - share) / share);
        }
    }
    return static_cast<int>(line.len);
}

void KIV_Progress_update(KIV_Progress* p, const KIV_Stop* stop) {
    // The time comes from stop->end, not from the clock, so the line advances only as the tracker
    // updates that field.
    if (p->out == nullptr || before(stop->end, p->next)) return;
    p->next = stop->end;
    p->next.tv_usec += kRedrawUsec;
    // Carries into the seconds: 950000 + 100000 becomes 50000 and one second more.
    if (p->next.tv_usec >= 1000000) {
        p->next.tv_usec -= 1000000;
        p->next.tv_sec += 1;
    }
    char text[kMaxWidth + 1];
    const int n = KIV_Progress_format(text, sizeof text, p, stop, seconds_between(p->start, stop->end));
    draw(p, text, n);
}

void KIV_Progress_clear(KIV_Progress* p) {
    if (p->out == nullptr || p->width == 0) return;
    std::fprintf(p->out, "\r%*s\r", p->width, "");
    std::fflush(p->out);
    // Makes a second clear do nothing until another line is drawn.
    p->width = 0;
}
