/*
 * Builds, serves and tears down the record an experiment runs on: parser, log, generator, stop
 * tracker, summary stream, plot and evaluation threads. Setup from a file follows a fixed order,
 * because the file names need the problem's name and objective count, and the threads copy the
 * finished problem. During a run the record evaluates rows, breeds pairs of children and publishes
 * a ranking to the parallel driver's lists. After a run it writes the totals to the summary and
 * the log.
 */
#include <kiv/framework/param.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/lib/lock.h>
#include <kiv/lib/text.h>
#include <kiv/lib/variation.h>

// The null ends the list, so a walk needs no count. The variation keys pc, pm, nc and nm are not
// in it; KIV_Param_need_variation reads those.
const char* const KIV_Param_keys[] = {"output", "seed",  "feval",   "time",  "fitness", "psize",
                                      "plot",   "term",  "debug",   "threads", "trace", "plugin", nullptr};

void KIV_Param_to_upper(char* text) { KIV_to_upper(text); }

// The algorithm name is put in upper case in place, so the caller must pass a writable buffer. The
// mop pointer is kept in the record, and KIV_Param_free later releases the problem through it.
void KIV_Param_alloc_from_file(KIV_Param* param, KIV_MOP* mop, char* algorithm, const char* parameter_file,
                               const char* problem) {
    // 1. The records; the names and the value buffer are std::string kept whole.
    param->mop = mop;
    param->parser = std::make_unique<KIV_Parser>();
    param->dbg = std::make_unique<KIV_Debug>();
    param->rand = std::make_unique<KIV_Rand>();
    param->stop = std::make_unique<KIV_Stop>();
    std::string value;

    // 2.-5. The log starts under a temporary name in the working directory,
    // because the output directory is only known once the file is read.
    KIV_Param_to_upper(algorithm);
    param->algorithm = algorithm;
    // Experiments started together in one working directory must not share
    // it: the plain name unless a running experiment holds it, else a variant.
    KIV_Lock tmplog;
    KIV_Lock_claim_variant(&tmplog, kiv::format("%s_%s_%d", param->algorithm.c_str(), problem, 0), ".log");
    // Taken from the lock, not from the format above, because the claim may have settled on a
    // variant of the name.
    param->logname = tmplog.path;
    kiv::messagef("log tmp %s\n", param->logname.c_str());
    KIV_Debug_alloc_stream(param->dbg.get(), 1, 0, param->logname.c_str(), KIV_Lock_stream(&tmplog));

    // 6.-7. The parameter file, then the problem (its keys come first).
    KIV_Parser_alloc_from_file(param->parser.get(), param->dbg.get(), parameter_file);
    KIV_Benchmark_plugin(param->parser.get());
    // Nothing is allocated here for a built-in problem, so its mop must arrive already filled: the
    // name and nobj are read just below.
    if (!KIV_MOP_is_builtin(problem)) KIV_Benchmark_alloc(mop, param, problem);

    // 8.-11. The output names; the log moves next to the other files.
    if (KIV_Parser_get_char(param->parser.get(), &value, "output") == 0)
        kiv::fatal("Error, output is not defined in the configuration file.");
    const char* alg = param->algorithm.c_str();
    const char* prob = mop->name.c_str();
    // The objective count is padded to two digits: output "out", algorithm NSGA2 and a problem P
    // with 3 objectives give out/NSGA2_P_03D.log.
    param->logname = kiv::format("%s/%s_%s_%.2dD.log", value.c_str(), alg, prob, mop->nobj);
    param->prefix = kiv::format("%s/%s_%s_%.2dD_R", value.c_str(), alg, prob, mop->nobj);
    param->sumname = kiv::format("%s/%s_%s_%.2dD.sum", value.c_str(), alg, prob, mop->nobj);
    // The summary file stays locked while the experiment runs: a second
    // experiment of the same names is refused before its log can replace ours.
    // A summary file created here and never written is removed on an error.
    KIV_Lock summary;
    summary.discard = true;
    // Only a lock held elsewhere is refused here; any other outcome goes on, and the file is
    // opened by name later if the lock has no descriptor. The message drops the last four
    // characters, ".sum".
    if (KIV_Lock_claim(&summary, param->sumname.c_str()) == KIV_LOCK_HELD)
        kiv::fatalf("Error, the experiment %s is being written by another process.",
                    param->sumname.substr(0, param->sumname.size() - 4).c_str());
    KIV_Debug_rename(param->dbg.get(), param->logname.c_str());

    // 12.-13. Generator and stop tracker.
    if (KIV_Parser_get_char(param->parser.get(), &value, "seed") == 0)
        kiv::fatal("Error, seed is not defined in the configuration file.");
    KIV_Rand_alloc_from_file(param->rand.get(), param->dbg.get(), value.c_str(), 0);
    KIV_Stop_alloc(param->stop.get(), mop, param->dbg.get());

    // 14. The summary file; a file that cannot be created is an error, never
    // a later write through a missing stream.
    param->fsum.reset(summary.fd >= 0 ? KIV_Lock_stream(&summary) : std::fopen(param->sumname.c_str(), "w"));
    if (param->fsum == nullptr)
        kiv::fatalf(kiv::ErrorCategory::file, "Error to create the file %s\n", param->sumname.c_str());
    std::fprintf(param->fsum.get(), "#Run|Feval|Fitness|Time (s)\n");
    // Flushed at once, so the header is in the file even if the experiment ends before its first
    // run is saved.
    std::fflush(param->fsum.get());

    // 15. Stopping conditions.
    KIV_Param_arm_stop(param);

    // 16.-18. Population size and the plot.
    if (KIV_Parser_get_int(param->parser.get(), &param->mu, "psize") == 0)
        kiv::fatal("Error, mu is not defined in the configuration file.");
    int mode = 0;
    if (KIV_Parser_get_int(param->parser.get(), &mode, "plot") == 0)
        kiv::fatal("Error, plot is not defined in the configuration file.");
    if (KIV_Parser_get_char(param->parser.get(), &value, "term") == 0)
        kiv::fatal("Error, term is not defined in the configuration file.");
    param->plot = std::make_unique<KIV_Plot>();
    // Comes after psize is read, because the plot is given mu.
    KIV_Plot_alloc(param->plot.get(), value.c_str(), mop->name.c_str(), "", param->mu, mop->nobj, mode);

    // 19. From here on the log follows "debug".
    int debug = 0;
    if (KIV_Parser_get_int(param->parser.get(), &debug, "debug") == 0)
        kiv::fatal("Error, debug is not defined in the configuration file.");
    param->dbg->enabled = debug != 0 ? 1 : 0;

    // Last, since each helper gets its own copy of mop: what is changed in mop afterwards does not
    // reach the copies.
    KIV_Param_threads(param, mop);
}

// The conditions add up: a file with both feval and time arms both, and one key alone is enough.
// With none the setup fails, as nothing would end a run.
void KIV_Param_arm_stop(KIV_Param* param) {
    // Any present key counts, whatever its value.
    int found = 0;
    int ivalue = 0;
    double dvalue = 0;
    if (KIV_Parser_get_int(param->parser.get(), &ivalue, "feval") != 0) {
        // Widened with its sign before the unsigned cast: 25000 stays 25000, while -1 becomes the
        // largest 64-bit value.
        KIV_Stop_set_feval(param->stop.get(), static_cast<std::uint64_t>(static_cast<std::int64_t>(ivalue)));
        found = 1;
    }
    if (KIV_Parser_get_int(param->parser.get(), &ivalue, "time") != 0) {
        KIV_Stop_set_time(param->stop.get(), ivalue);
        found = 1;
    }
    if (KIV_Parser_get_double(param->parser.get(), &dvalue, "fitness") != 0) {
        KIV_Stop_set_fitness(param->stop.get(), dvalue);
        found = 1;
    }
    if (found == 0) kiv::fatal("Error, missing stopping condition in configuration file");
}

// Also works on a record without a parser, which then gets one thread.
void KIV_Param_threads(KIV_Param* param, KIV_MOP* mop) {
    param->threads = 1;
    if (param->parser != nullptr) KIV_Parser_get_int(param->parser.get(), &param->threads, "threads");
    // Replacing an earlier KIV_Parallel destroys it, and its destructor joins the old helpers
    // first.
    param->parallel = std::make_unique<KIV_Parallel>();
    KIV_Parallel_alloc(param->parallel.get(), mop, param->threads);
}

// Before KIV_Param_threads has run, the pointer is null and the rows are evaluated on the calling
// thread.
void KIV_Param_evaluate(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int first, int n) {
    KIV_Population_evaluate(pop, mop, first, n, param->parallel.get());
}

void KIV_Param_save(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int run) {
    // The generation is derived from the count: 25000 evaluations with mu = 100 give 250. An empty
    // population gives 0 instead of a division by zero.
    const int generation = pop->mu != 0 ? static_cast<int>(mop->feval / pop->mu) : 0;
    if (param->plot != nullptr) KIV_Plot_run(param->plot.get(), pop->obj.data(), generation, 1);

    KIV_Debug* dbg = param->dbg.get();
    const int enabled = dbg != nullptr ? dbg->enabled : 0;
    // Switched on for the totals below, so they reach the log even with debug = 0; the earlier
    // setting is put back at the end.
    if (dbg != nullptr) dbg->enabled = 1;

    long long sec = 0;
    long long usec = 0;
    if (param->stop != nullptr) {
        param->stop->fitness = 0;
        sec = param->stop->sec;
        usec = param->stop->usec;
    }
    const double fitness = 0.0;
    if (param->fsum != nullptr) {
        // Microseconds are padded to six digits, or 3 s and 4500 us would read 3.4500 instead of
        // 3.004500.
        std::fprintf(param->fsum.get(), "%d %lld %e %lld.%06lld\n", run, static_cast<long long>(mop->feval), fitness,
                     sec, usec);
        std::fflush(param->fsum.get());
    }
    KIV_Debug_printf(dbg, "Total execution time: %llds.%06lld", sec, usec);
    KIV_Debug_printf(dbg, "Number of objective function evaluations: %lld", static_cast<long long>(mop->feval));
    KIV_Debug_printf(dbg, "Performance indicator of the Pareto front: %f", fitness);

    if (dbg != nullptr) dbg->enabled = enabled;
}

// Each part is tested and then reset, so a partly built record can be freed and a second call
// finds nothing left to release.
void KIV_Param_free(KIV_Param* param) {
    if (param->parser != nullptr) {
        KIV_Parser_free(param->parser.get());
        param->parser.reset();
    }
    param->algorithm.clear();
    param->prefix.clear();
    param->logname.clear();
    param->sumname.clear();
    param->fsum.reset();
    if (param->dbg != nullptr) {
        KIV_Debug_free(param->dbg.get());
        param->dbg.reset();
        if (param->stop != nullptr) {
            KIV_Stop_free(param->stop.get());
            param->stop.reset();
        }
    }
    param->stop.reset();
    if (param->rand != nullptr) {
        KIV_Rand_free(param->rand.get());
        param->rand.reset();
    }
    if (param->plot != nullptr) {
        KIV_Plot_free(param->plot.get());
        param->plot.reset();
    }
    param->worst.reset();
    param->pairs.reset();
    // The helpers are joined before the problem is released below, because their copies share its
    // data slot.
    param->parallel.reset();
    param->threads = 1;
    if (param->mop != nullptr) {
        KIV_Benchmark_free(param->mop);
        param->mop = nullptr;
    }
}

// Creates just the parser, with no log attached, for a caller that supplies its keys through
// KIV_Param_set instead of a file.
void KIV_Param_alloc(KIV_Param* param, int capacity) {
    param->parser = std::make_unique<KIV_Parser>();
    KIV_Parser_alloc(param->parser.get(), nullptr, capacity);
}

// Needs the parser to exist, so KIV_Param_alloc or the setup from a file comes first.
void KIV_Param_set(KIV_Param* param, const char* name, const char* value) {
    KIV_Parser_set(param->parser.get(), name, value);
}

// Reads from the parser passed in, which need not be the record's own. KIV_Param_sbx_pair uses
// these four values, so this must run before any breeding.
void KIV_Param_need_variation(KIV_Param* param, KIV_Parser* parser) {
    KIV_Parser_need_double(parser, &param->pc, "pc");
    KIV_Parser_need_double(parser, &param->pm, "pm");
    KIV_Parser_need_double(parser, &param->nc, "nc");
    KIV_Parser_need_double(parser, &param->nm, "nm");
}

// Takes the worst from the end of order and pairs the front with the back. With order 3 0 4 1 2,
// nworst = 2 and npairs = 4, worst becomes 2 1 and pairs becomes 3 2 0 1. A list that is null is
// skipped.
void KIV_Param_publish_order(KIV_Param* param, const int* order, int mu) {
    if (param->worst != nullptr) {
        KIV_clear(param->worst.get());
        const int n = param->nworst < mu ? param->nworst : mu;
        for (int i = 0; i < n; ++i) KIV_queue(param->worst.get(), order[mu - 1 - i]);
    }
    if (param->pairs != nullptr) {
        KIV_clear(param->pairs.get());
        // npairs counts indices, two to a pair, so an odd value loses one: 5 gives 2 pairs. Beyond
        // half of mu the same pairs return with their sides swapped.
        int n = param->npairs / 2;
        if (n > mu) n = mu;
        for (int i = 0; i < n; ++i) {
            KIV_queue(param->pairs.get(), order[i]);
            KIV_queue(param->pairs.get(), order[mu - 1 - i]);
        }
    }
}

// The children take rows child and child + 1 of pop, so both must exist; a and b are the parents'
// row indices. Nothing is evaluated here: the caller does that afterwards.
void KIV_Param_sbx_pair(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, int child, int a, int b) {
    KIV_Rand* rand = param->rand.get();
    const int nvar = mop->nvar;
    double* X = pop->var.data();
    const std::size_t c1 = static_cast<std::size_t>(child);
    const std::size_t c2 = c1 + 1;
    double* x1 = X + c1 * nvar;
    double* x2 = X + c2 * nvar;
    KIV_crossSBX(x1, x2, X + static_cast<std::size_t>(a) * nvar, X + static_cast<std::size_t>(b) * nvar, rand, mop,
                 param->pc, param->nc);
    // Crossover and both mutations share one generator, so changing their order changes the
    // results of a given seed.
    KIV_mutatePolynom(x1, rand, mop, param->pm, param->nm);
    KIV_mutatePolynom(x2, rand, mop, param->pm, param->nm);
}
