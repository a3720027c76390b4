/*
 * Turns a problem and string parameters into the toolkit's own records and drives an algorithm
 * over them once per seed. A problem becomes a KIV_MOP either by copying the record a registry
 * call left in it or by wiring small adapter functions to its callables. Keys are merged with
 * defaults, checked against the key tables and loaded into a parser, from which the stop, plot and
 * algorithm are set up in that order. One session then serves the whole list of seeds, and each
 * result is copied out before the next run reuses the population.
 */
#include <kiv/kiv.h>

#include <cstring>
#include <memory>
#include <string>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/parallel.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/io.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include <kiv/lib/text.h>

namespace kiv {

namespace {

// The callables of a problem built in code, in its record's data slot. The
// constraint values of the row evaluated last wait in the record's own wtmp
// until the constraint function hands them over, so each thread's copy of
// the record keeps its own.
struct Callables {
    Problem problem;
};

// Valid only for records that record_of built from callables, since the cast trusts what the data
// slot holds. Copies of such a record share one Callables, while each has its own wtmp.
const Problem& callables(const KIV_MOP* mop) { return static_cast<const Callables*>(mop->data.get())->problem; }

// Constraint values go to wtmp because this signature has no place for them. The count goes to the
// record passed in, so a copy counts for itself.
void user_eval(KIV_MOP* mop, double* f, const double* x) {
    callables(mop).evaluate(x, f, mop->ncon > 0 ? mop->wtmp.data() : nullptr);
    mop->feval += 1;
}

// Ignores f and x, so it must follow the evaluation of the same row on the same record; another
// evaluation in between would replace the values.
void user_con(KIV_MOP* mop, double* g, const double* /*f*/, const double* /*x*/) {
    for (int j = 0; j < mop->ncon; ++j) g[j] = mop->wtmp[static_cast<std::size_t>(j)];
}

// Constraint values go straight into G here, so wtmp is left untouched and user_con has nothing to
// hand over for these rows.
void user_rows(KIV_MOP* mop, int n, double* F, double* G, const double* X) {
    callables(mop).evaluate_batch(n, X, F, G);
    mop->feval += n;
}

// A batch form alone still serves a single row (the algorithms that evaluate
// one offspring at a time).
void user_eval_by_batch(KIV_MOP* mop, double* f, const double* x) {
    callables(mop).evaluate_batch(1, x, f, mop->ncon > 0 ? mop->wtmp.data() : nullptr);
    mop->feval += 1;
}

KIV_MOP record_of(const Problem& problem) {
    if (problem.builtin != nullptr) {
        // A registry problem returns before the checks below, so changing its public sizes, bounds
        // or callables does not affect a run. The copy starts with a zero count and leaves the
        // shared record alone.
        KIV_MOP mop = *static_cast<const KIV_MOP*>(problem.builtin.get());
        mop.feval = 0;
        return mop;
    }
    const int nvar = problem.nvar;
    if (nvar < 1 || problem.nobj < 1 || problem.ncon < 0)
        fatalf("Error, problem %s needs nvar >= 1 and nobj >= 1 and ncon >= 0 (got %d, %d, %d).",
               problem.name.c_str(), nvar, problem.nobj, problem.ncon);
    if (problem.lower.size() != static_cast<std::size_t>(nvar) || problem.upper.size() != problem.lower.size())
        fatalf("Error, problem %s needs %d lower and upper bounds (got %zu and %zu).", problem.name.c_str(), nvar,
               problem.lower.size(), problem.upper.size());
    // The negated comparison also refuses NaN bounds, for which <= is false. Equal bounds such as
    // [2, 2] pass and fix the variable.
    for (int j = 0; j < nvar; ++j)
        if (!(problem.lower[j] <= problem.upper[j]))
            fatalf("Error, problem %s: bound %d is not an interval [%g, %g].", problem.name.c_str(), j,
                   problem.lower[j], problem.upper[j]);
    if (!problem.evaluate && !problem.evaluate_batch)
        fatalf("Error, problem %s has neither evaluate nor evaluate_batch.", problem.name.c_str());
    KIV_MOP mop;
    mop.name = problem.name;
    KIV_to_upper(&mop.name);
    mop.nvar = nvar;
    mop.nobj = problem.nobj;
    mop.ncon = problem.ncon;
    mop.xmin = problem.lower;
    mop.xmax = problem.upper;
    mop.coding = 1;
    // With both forms given, a single row goes through evaluate and a block through
    // evaluate_batch. With evaluate alone, rows stays null.
    mop.f = problem.evaluate ? user_eval : user_eval_by_batch;
    mop.rows = problem.evaluate_batch ? user_rows : nullptr;
    if (mop.ncon > 0) mop.con = user_con;
    // The callables write through a raw pointer into this vector, so it needs its ncon elements
    // before the first evaluation.
    mop.wtmp.assign(static_cast<std::size_t>(mop.ncon), 0.0);
    mop.thread_safe = problem.thread_safe;
    auto data = std::make_shared<Callables>();
    data->problem = problem;
    data->problem.builtin.reset();
    mop.data = std::move(data);
    return mop;
}

// A null table counts as empty, which is what parse_keys passes for a problem without a registry
// record.
bool listed(const char* const* keys, const std::string& key) {
    for (const char* const* k = keys; k != nullptr && *k != nullptr; ++k)
        if (key == *k) return true;
    return false;
}

// The keys as a parameter file would give them, the driver's defaults first.
void parse_keys(KIV_Param* param, const Params& params, const Problem& problem, const char* algorithm) {
    // Assigning into the map lets the caller's value replace a default: {"plot", "1"} leaves a
    // single plot entry holding 1.
    Params all = {{"plot", "0"}, {"term", "dumb"}, {"debug", "0"}};
    for (const auto& [k, v] : params) all[k] = v;
    const char* const* problem_keys = problem.builtin != nullptr ? KIV_Benchmark_keys(problem.name.c_str()) : nullptr;
    for (const auto& [k, v] : all) {
        // The seeds and the absence of files are kiv::run's own.
        if (k == "seed" || k == "output" || k == "trace")
            fatalf("Error, %s is not a key of kiv::run (the seeds are its argument, and it writes no file).",
                   k.c_str());
        if (k == "plugin")
            fatalf("Error, plugin is not a key of kiv::run: its problem is a kiv::Problem.");
        if (!listed(KIV_Param_keys, k) && !listed(KIV_MOEA_keys(algorithm), k) && !listed(problem_keys, k))
            fatalf("Error, unknown key %s: neither the driver, the problem nor %s reads it.", k.c_str(), algorithm);
    }
    param->parser = std::make_unique<KIV_Parser>();
    KIV_Parser_alloc(param->parser.get(), param->dbg.get(), static_cast<int>(all.size()));
    for (const auto& [k, v] : all) KIV_Parser_set(param->parser.get(), k.c_str(), v.c_str());
}

struct Observed {
    const Callback* callback;
};

// Hands out pointers into the live population instead of copies, and only its first mu rows count.
// The callback's true travels back unchanged as the request to end.
bool observe(void* context, int generation, const KIV_Population* pop, const KIV_MOP* mop) {
    const Callback& callback = *static_cast<Observed*>(context)->callback;
    Generation g;
    g.generation = generation;
    g.evaluations = mop->feval;
    g.size = pop->mu;
    g.nvar = mop->nvar;
    g.nobj = mop->nobj;
    g.ncon = mop->ncon;
    g.X = pop->var.data();
    g.F = pop->obj.data();
    g.G = mop->ncon > 0 ? pop->g.data() : nullptr;
    return callback(g);
}

// Everything one call holds, released on every way out.
struct Session {
    KIV_MOP mop;
    KIV_Param param;
    KIV_Population pop;
    KIV_MOEA moea;
    // The algorithm was set up with pointers to the other members, so it is released while they
    // still exist. This also runs when kiv::run throws early, so the free functions must accept
    // records that were never allocated.
    ~Session() {
        KIV_MOEA_free(&moea);
        param.parallel.reset();
        KIV_Param_free(&param);
    }
};

}  // namespace

Problem registry(const std::string& name, const Params& keys) {
    KIV_Param param;
    param.dbg = std::make_unique<KIV_Debug>();  // disabled: the registry's notes are dropped
    Params all = {{"nvar", "0"}, {"nobj", "0"}, {"npos", "0"}};
    for (const auto& [k, v] : keys) all[k] = v;
    // Follows nvar unless given: {"nvar", "24"} alone also sets nvar_wfg to 24, and with neither
    // key both stay 0.
    if (all.count("nvar_wfg") == 0) all["nvar_wfg"] = all["nvar"];
    param.parser = std::make_unique<KIV_Parser>();
    KIV_Parser_alloc(param.parser.get(), param.dbg.get(), static_cast<int>(all.size()));
    for (const auto& [k, v] : all) KIV_Parser_set(param.parser.get(), k.c_str(), v.c_str());
    auto mop = std::make_shared<KIV_MOP>();
    try {
        KIV_Benchmark_alloc(mop.get(), &param, name.c_str());
    } catch (...) {
        // The parser is released on this path too, and the bare throw passes the original
        // exception on.
        KIV_Parser_free(param.parser.get());
        throw;
    }
    KIV_Parser_free(param.parser.get());

    Problem p;
    p.name = mop->name;
    p.nvar = mop->nvar;
    p.nobj = mop->nobj;
    p.ncon = mop->ncon;
    p.lower = mop->xmin;
    p.upper = mop->xmax;
    p.thread_safe = mop->thread_safe;
    // Direct calls evaluate through a copy, whose scratch vectors are their own.
    const std::shared_ptr<const KIV_MOP> record = mop;
    // Capturing the shared pointer keeps the record alive as long as the function. Each call pays
    // for a full record copy, and the copy's evaluation count is dropped with it. kiv::run takes
    // builtin instead and does not come through here.
    p.evaluate = [record](const double* x, double* f, double* g) {
        KIV_MOP copy = *record;
        KIV_MOP_eval(&copy, f, g, x);
    };
    p.builtin = record;
    return p;
}

std::vector<Run> run(const std::string& algorithm, const Problem& problem, const Params& params,
                     const std::vector<std::uint64_t>& seeds, const Callback& callback) {
    auto s = std::make_unique<Session>();
    s->mop = record_of(problem);
    std::string upper = algorithm;
    KIV_to_upper(&upper);
    // Must precede parse_keys, where a null table would pass for an algorithm without keys.
    if (KIV_MOEA_keys(upper.c_str()) == nullptr) fatalf("Error, unknown MOEA %s.\n", upper.c_str());

    KIV_Param& param = s->param;
    param.dbg = std::make_unique<KIV_Debug>();  // disabled: kiv::run keeps no log
    param.rand = std::make_unique<KIV_Rand>();
    param.stop = std::make_unique<KIV_Stop>();
    param.algorithm = upper;
    parse_keys(&param, params, problem, upper.c_str());
    KIV_Stop_alloc(param.stop.get(), &s->mop, param.dbg.get());
    KIV_Param_arm_stop(&param);
    // A callback does not count as a way to end, so a run that relies on one alone is refused.
    if (!KIV_Stop_can_end(param.stop.get(), KIV_MOEA_computes_fitness(upper.c_str())))
        fatalf("Error, no stopping condition can end a run: feval is missing or negative, time is missing or 0, "
               "and %s does not compute the fitness.",
               upper.c_str());
    std::string term;
    // parse_keys supplies defaults for both keys, so they are present even if the caller gave
    // neither.
    int mode = 0;
    KIV_Parser_get_int(param.parser.get(), &mode, "plot");
    KIV_Parser_get_char(param.parser.get(), &term, "term");
    param.plot = std::make_unique<KIV_Plot>();
    KIV_Plot_alloc(param.plot.get(), term.c_str(), s->mop.name.c_str(), "", 0, s->mop.nobj, mode);
    KIV_Param_threads(&param, &s->mop);

    KIV_MOEA_alloc(&s->moea, &param, &s->pop, &s->mop, upper.c_str());
    // The algorithm keeps only this address, so observed has to outlive the loop. An empty
    // callback installs no observer, since calling an empty std::function throws.
    Observed observed{&callback};
    if (callback) {
        s->moea.observer = observe;
        s->moea.observer_context = &observed;
    }

    std::vector<Run> runs;
    runs.reserve(seeds.size());
    const KIV_MOP& mop = s->mop;
    for (const std::uint64_t seed : seeds) {
        // Reseeding comes before the draw so that the initial population depends on this seed, and
        // the stop is started first so that the draw falls within the run.
        KIV_Rand_alloc(param.rand.get(), param.dbg.get(), seed);
        KIV_Stop_start(param.stop.get());
        KIV_Population_draw(&s->pop, param.rand.get(), &s->mop, param.parallel.get());
        KIV_MOEA_run(&s->moea, &param, &s->pop, &s->mop);
        Run r;
        r.seed = seed;
        r.size = s->pop.mu;
        r.nvar = mop.nvar;
        r.nobj = mop.nobj;
        r.ncon = mop.ncon;
        // Takes the first mu rows only; 92 rows of 12 variables give 1104 values. The cast widens
        // the product before it is formed.
        r.X.assign(s->pop.var.begin(), s->pop.var.begin() + static_cast<std::ptrdiff_t>(r.size) * mop.nvar);
        r.F.assign(s->pop.obj.begin(), s->pop.obj.begin() + static_cast<std::ptrdiff_t>(r.size) * mop.nobj);
        if (mop.ncon > 0)
            r.G.assign(s->pop.g.begin(), s->pop.g.begin() + static_cast<std::ptrdiff_t>(r.size) * mop.ncon);
        r.evaluations = mop.feval;
        r.generations = s->moea.generations;
        runs.push_back(std::move(r));
    }
    return runs;
}

void write_matrix(const std::string& path, const std::vector<double>& values, int cols) {
    // Testing cols first keeps the remainder from dividing by zero. Twelve values in 3 columns
    // make 4 rows, ten are refused, and an empty vector passes as 0 rows.
    if (cols < 1 || values.size() % static_cast<std::size_t>(cols) != 0)
        fatalf("Error, %zu values do not make rows of %d columns.", values.size(), cols);
    if (path.empty() || path == "stdout") fatal("Error, write_matrix needs a file name.");
    KIV_File_write(values.data(), nullptr, static_cast<int>(values.size() / cols), cols, path.c_str(), "%e ");
}

double hypervolume(const std::vector<double>& F, int nobj, const std::vector<double>& ref) {
    // The same guard order protects the remainder here. Six values with nobj 3 and a reference
    // point of 3 give n = 2.
    if (nobj < 1 || ref.size() != static_cast<std::size_t>(nobj) || F.size() % static_cast<std::size_t>(nobj) != 0)
        fatalf("Error, hypervolume needs rows of %d objectives and a reference point of as many (got %zu values "
               "and %zu).",
               nobj, F.size(), ref.size());
    const int n = static_cast<int>(F.size() / nobj);
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, n, nobj);
    const double v = KIV_Hypervolume_run(&w, F.data(), nullptr, n, ref.data());
    KIV_Hypervolume_free(&w);
    return v;
}

}  // namespace kiv
