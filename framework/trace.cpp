/*
 * Writes snapshots of a run's population to a text file and reads such a file back.
 * KIV_Trace_alloc stores the checkpoint count; a run then goes through KIV_Trace_begin, which
 * picks the clock and computes the targets, KIV_Trace_generation, and KIV_Trace_end, which commits
 * the file. They share their state in KIV_Trace: `next` indexes the target being waited for and
 * `written` holds the newest block's evaluation count. KIV_Trace_read expects the layout that
 * KIV_Trace_begin and write_block print, so a format change must be made on both sides.
 */
#include <kiv/framework/trace.h>

#include <sys/time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>

namespace {

std::int64_t evaluations(const KIV_MOP* mop) { return mop->feval; }

double seconds_since(const timeval& start) {
    timeval now{};
    gettimeofday(&now, nullptr);
    // The microsecond difference may be negative and then corrects the whole seconds: from 10.9 s
    // to 12.1 s gives 2 - 0.8 = 1.2.
    return static_cast<double>(now.tv_sec - start.tv_sec) + 1e-6 * static_cast<double>(now.tv_usec - start.tv_usec);
}

double clock_now(const KIV_Trace* trace, const KIV_MOP* mop) {
    return trace->clock == KIV_TraceClock::seconds ? seconds_since(trace->stop->start)
                                                   : static_cast<double>(evaluations(mop));
}

// Whether the run ends at this generation: its block is then the last one,
// written by KIV_Trace_end.
bool at_end(const KIV_Trace* trace, const KIV_MOP* mop) {
    const KIV_Stop* stop = trace->stop;
    if (trace->clock == KIV_TraceClock::evaluations)
        return static_cast<std::uint64_t>(evaluations(mop)) >= stop->max_feval;
    if (trace->clock == KIV_TraceClock::seconds)
        return seconds_since(stop->start) >= static_cast<double>(stop->max_time);
    // With the doubling clock no limit is known, so the last generation may already have its
    // block; KIV_Trace_end checks for that.
    return false;
}

void fail(const KIV_Trace* trace) {
    kiv::fatalf(kiv::ErrorCategory::file, "Error to write file %s\n", trace->path.c_str());
}

// "# evaluations E", then the population's rows as a matrix file: the
// objectives, then the constraint values, each as the run files print them.
void write_block(KIV_Trace* trace, const KIV_Population* pop, const KIV_MOP* mop) {
    std::FILE* out = trace->file.stream();
    const std::int64_t e = evaluations(mop);
    const int width = mop->nobj + mop->ncon;
    if (std::fprintf(out, "# evaluations %lld\n# %d %d\n", static_cast<long long>(e), pop->mu, width) <= 0)
        fail(trace);
    // One row at a time through the stream: widest number "-1.234567e+308 ".
    char row[1024];
    for (int i = 0; i < pop->mu; ++i) {
        const double* f = pop->obj.data() + static_cast<std::size_t>(i) * mop->nobj;
        // Null without constraints; it is not read then, as j stays below nobj.
        const double* g = mop->ncon > 0 ? pop->g.data() + static_cast<std::size_t>(i) * mop->ncon : nullptr;
        char* p = row;
        for (int j = 0; j < width; ++j) {
            // A number with its space takes at most 15 characters, so 32 free bytes also leave
            // room for the newline after the last one. Wider rows go out in several pieces.
            if (p + 32 > row + sizeof row) {
                std::fwrite(row, 1, static_cast<std::size_t>(p - row), out);
                p = row;
            }
            const double x = j < mop->nobj ? f[j] : g[j - mop->nobj];
            p = std::to_chars(p, row + sizeof row, x, std::chars_format::scientific, 6).ptr;
            *p++ = ' ';
        }
        *p++ = '\n';
        std::fwrite(row, 1, static_cast<std::size_t>(p - row), out);
    }
    // The stream's error flag is sticky, so one check here covers the unchecked fwrite calls
    // above.
    if (std::ferror(out) != 0) fail(trace);
    trace->written = e;
}

}  // namespace

void KIV_Trace_alloc(KIV_Trace* trace, KIV_Param* param) {
    trace->checkpoints = 0;
    // Set before the early return and not owned: the stop object must outlive the trace.
    trace->stop = param->stop.get();
    int k = 0;
    if (KIV_Parser_get_int(param->parser.get(), &k, "trace") == 0) return;
    if (k < 1) kiv::fatalf("Error, trace must be a number of checkpoints of at least 1, not %d.", k);
    trace->checkpoints = k;
}

void KIV_Trace_begin(KIV_Trace* trace, const std::string& prefix, int run, const KIV_Population* pop,
                     const KIV_MOP* mop) {
    const KIV_Stop* stop = trace->stop;
    const int k = trace->checkpoints;
    trace->path = prefix + kiv::format("%.2d", run) + ".trace";
    trace->next = 0;
    trace->written = -1;
    // Targets 1 .. K-2 between the first (c0) and the last (cK) checkpoint,
    // evenly in log: c0 (cK / c0)^(i / (K - 1)).
    const double e0 = static_cast<double>(std::max<std::int64_t>(evaluations(mop), 1));
    // e0 is at least 1, so the divisions by c0 below are defined even when nothing has been
    // counted yet.
    double c0 = e0;
    // Stays 0 only for the doubling clock; the limited clocks give at least 1, which is how the
    // target loop tells them apart.
    double span = 0;  // cK / c0
    // A limit too large for a signed 64-bit count is passed over here, and the next clock is
    // tried.
    if ((stop->flags & 1u) != 0 && static_cast<std::int64_t>(stop->max_feval) >= 0) {
        trace->clock = KIV_TraceClock::evaluations;
        span = std::max(static_cast<double>(stop->max_feval), c0) / c0;
    } else if ((stop->flags & 2u) != 0 && stop->max_time > 0) {
        trace->clock = KIV_TraceClock::seconds;
        c0 = std::max(seconds_since(stop->start), 1e-3);
        span = std::max(static_cast<double>(stop->max_time), c0) / c0;
    } else {
        trace->clock = KIV_TraceClock::doubling;
    }
    trace->targets.clear();
    // A hair below each target, so that one the powers round up is reached
    // by the count that equals it.
    for (int i = 1; i + 1 < k; ++i) {
        // With c0 = 100, a limit of 10000 and K = 5, span is 100 and the targets are about 316,
        // 1000 and 3162; doubling would give 200, 400 and 800.
        const double t = span > 0 ? c0 * std::pow(span, static_cast<double>(i) / (k - 1)) : c0 * std::ldexp(1.0, i);
        trace->targets.push_back(t * (1 - 1e-12));
    }

    std::string error;
    // A block of the widest rows fits the buffer: one write per few blocks.
    const std::size_t row = 14 * static_cast<std::size_t>(mop->nobj + mop->ncon) + 1;
    if (!trace->file.open(trace->path, std::max<std::size_t>(1 << 16, row * pop->mu + 64), &error))
        kiv::fatalf(kiv::ErrorCategory::file, "Error to open file %s\n", trace->path.c_str());
    if (std::fprintf(trace->file.stream(), "# trace objectives %d constraints %d\n", mop->nobj, mop->ncon) <= 0)
        fail(trace);
    if (k >= 2) write_block(trace, pop, mop);
}

void KIV_Trace_generation(KIV_Trace* trace, const KIV_Population* pop, const KIV_MOP* mop) {
    // The size test comes first: it guards the index and spares the clock reading once the targets
    // are used up.
    if (trace->next >= trace->targets.size() || clock_now(trace, mop) < trace->targets[trace->next]) return;
    if (at_end(trace, mop)) return;
    write_block(trace, pop, mop);
    // Advances by one target even if the clock has passed several: with targets 316 and 1000, a
    // generation ending at 1200 uses up 316 and the following one 1000.
    ++trace->next;
}

void KIV_Trace_end(KIV_Trace* trace, const KIV_Population* pop, const KIV_MOP* mop) {
    // Skips a population already written, such as the initial one when no evaluations followed.
    // With K = 1 `written` is still -1, so the block is written.
    if (trace->written != evaluations(mop)) write_block(trace, pop, mop);
    std::string error;
    if (!trace->file.commit(false, &error)) fail(trace);
}

void KIV_Trace_read(const std::string& path, int* nobj, int* ncon, std::vector<KIV_TraceBlock>* blocks) {
    kiv::FilePtr fp(std::fopen(path.c_str(), "r"));
    if (fp == nullptr) kiv::fatalf(kiv::ErrorCategory::file, "Error to open file %s\n", path.c_str());
    blocks->clear();
    long long line = 1;
    auto bad = [&](const char* what) { kiv::fatalf("Error, %s line %lld: %s\n", path.c_str(), line, what); };
    if (std::fscanf(fp.get(), "# trace objectives %d constraints %d", nobj, ncon) != 2 || *nobj < 1 || *ncon < 0)
        bad("not a trace file");
    const int cols = *nobj + *ncon;
    long long e = 0;
    int rows = 0;
    int c = 0;
    while (std::fscanf(fp.get(), " # evaluations %lld", &e) == 1) {
        line += 1;
        if (std::fscanf(fp.get(), " # %d %d", &rows, &c) != 2 || rows < 0 || c != cols) bad("not a block's size");
        line += 1;
        KIV_TraceBlock b;
        b.evaluations = e;
        b.rows = rows;
        b.values.resize(static_cast<std::size_t>(rows) * cols);
        for (std::size_t i = 0; i < b.values.size(); ++i) {
            if (i % cols == 0) line += 1;
            if (std::fscanf(fp.get(), "%lf", &b.values[i]) != 1) bad("a row that is not numbers");
        }
        blocks->push_back(std::move(b));
    }
    char rest = 0;
    // The loop above also stops at text that is no block header; only white space may remain.
    if (std::fscanf(fp.get(), " %c", &rest) != EOF) bad("not a block");
}

bool KIV_Trace_observe(void* context, int, const KIV_Population* pop, const KIV_MOP* mop) {
    // The cast is unchecked: context must be a KIV_Trace that KIV_Trace_begin has started.
    KIV_Trace_generation(static_cast<KIV_Trace*>(context), pop, mop);
    return false;
}
