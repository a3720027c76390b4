/*
 * Maps an algorithm's name to a row of function pointers and drives the chosen algorithm through
 * them. KIV_MOEA_alloc copies the row into the KIV_MOEA record and sets up the algorithm's data;
 * KIV_MOEA_run then repeats its generation step until the stop tracker, the step itself or an
 * observer ends the run. Built-in algorithms come from a fixed table, with template adapters
 * restoring the type of their records. Plug-in algorithms get a row built on demand and see the
 * run through a view of plain pointers and callbacks. The calls go in the order alloc, run or
 * prun, free.
 */
#include <kiv/framework/moea.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/plugin.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/text.h>

namespace {

// What the dispatcher needs to know of one algorithm. start may be null, and generation returns
// nonzero to end the run. For a built-in algorithm record finds its data inside KIV_MOEA; for a
// plug-in it stays null and plugin is set instead.
struct Entry {
    const char* name;
    const char* title;        // the name the log gives its runs
    KIV_MOEA_Op alloc;
    KIV_MOEA_Free free;
    KIV_MOEA_Op start;
    KIV_MOEA_Step generation;
    KIV_MOEA_Op prun;
    void* (*record)(KIV_MOEA*);
    const char* const* keys;  // the algorithm's KIV_<NAME>_keys
    bool fitness;             // computes the fitness of the `fitness` stop
    const KIV_MOEA_Study* study;  // what optistudy knows of it
    bool batches;             // evaluates a generation's offspring together (threads may spread them)
    const KIV_PluginAlgorithm* plugin = nullptr;  // a plug-in's algorithm (its record made by alloc)
};

// Adapters from the dispatcher's untyped record to each algorithm's own.
template <typename T, void (*F)(T*, KIV_Param*, KIV_Population*, KIV_MOP*)>
void op(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    F(static_cast<T*>(data), param, pop, mop);
}

// The function is a template argument, so each algorithm gets a plain function of the untyped
// signature the table stores, and the cast matches the record that the same row's record function
// returns.
template <typename T, void (*F)(T*)>
void release(void* data) {
    F(static_cast<T*>(data));
}

// These algorithms have no way to end a run from inside a generation, so the result is 0 and only
// the tracker or the observer stops them.
template <typename T, void (*F)(T*, KIV_Param*, KIV_Population*, KIV_MOP*)>
int step(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    F(static_cast<T*>(data), param, pop, mop);
    return 0;
}

// MOEAD asks the tracker before each subproblem after the first, so a run
// may end inside a generation; the loop asks before the first.
int moead_step(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    // A nonzero result goes back to KIV_MOEA_run, which then leaves its loop without asking the
    // observer.
    return KIV_MOEAD_generation(static_cast<KIV_MOEAD*>(data), param, pop, mop, 1);
}

// Start operations that take the records as they are declared.
void tarku2_start(void* data, KIV_Param*, KIV_Population* pop, KIV_MOP* mop) {
    KIV_TARKU2_start(static_cast<KIV_TARKU2*>(data), pop, mop);
}
void nsga2_start(void* data, KIV_Param*, KIV_Population* pop, KIV_MOP* mop) {
    KIV_NSGA2_start(static_cast<KIV_NSGA2*>(data), pop, mop);
}
void nsga3_start(void* data, KIV_Param*, KIV_Population* pop, KIV_MOP* mop) {
    KIV_NSGA3_start(static_cast<KIV_NSGA3*>(data), pop, mop);
}
void moead_start(void* data, KIV_Param*, KIV_Population* pop, KIV_MOP* mop) {
    KIV_MOEAD_start(static_cast<KIV_MOEAD*>(data), pop, mop);
}

// The address of the algorithm's record inside the dispatcher.
template <auto Member>
void* record(KIV_MOEA* moea) {
    // The data pointer leads into the KIV_MOEA object itself, so that object must stay at the same
    // address from alloc to free.
    return &(moea->*Member);
}

// What optistudy knows of each algorithm. The selection's share of an
// evaluation's cost was measured on TARKU2 (about 14 ns per member and
// objective) and serves the others too: it orders the experiments, never a
// result.
constexpr const char* kWeightFile[] = {"wfile", nullptr};
// The lists carry no length and are closed by a null pointer, which must stay last when a key is
// added.
constexpr const char* kTarku2Required[] = {"pc", "pm", "nc", "nm", "wfile", "max_hist", "epsilon", "alpha", nullptr};
constexpr KIV_MOEA_Study kTarku2Study = {kTarku2Required, kWeightFile, 14e-9, false, false};
constexpr KIV_MOEA_Study kWeightedStudy = {nullptr, kWeightFile, 14e-9, true, false};
constexpr KIV_MOEA_Study kMoeadStudy = {nullptr, kWeightFile, 14e-9, true, true};
constexpr KIV_MOEA_Study kPlainStudy = {nullptr, nullptr, 14e-9, true, false};

constexpr Entry kMoead = {
    .name = "MOEAD",
    .title = "MOEAD",
    .alloc = op<KIV_MOEAD, KIV_MOEAD_alloc>,
    .free = release<KIV_MOEAD, KIV_MOEAD_free>,
    .start = moead_start,
    .generation = moead_step,
    .prun = op<KIV_MOEAD, KIV_MOEAD_prun>,
    .record = record<&KIV_MOEA::moead>,
    .keys = KIV_MOEAD_keys,
    .fitness = false,
    .study = &kMoeadStudy,
    .batches = false,
};

// Only the name changes. The title stays MOEAD, so runs under either name are logged alike and
// KIV_MOEA_names can recognise the alias.
constexpr Entry moead_as(const char* name) {
    Entry e = kMoead;
    e.name = name;
    return e;
}

// The names end with an empty entry.
constexpr Entry kTable[] = {
    {
        .name = "TARKU2",
        .title = "TARKU2",
        .alloc = op<KIV_TARKU2, KIV_TARKU2_alloc>,
        .free = release<KIV_TARKU2, KIV_TARKU2_free>,
        .start = tarku2_start,
        .generation = step<KIV_TARKU2, KIV_TARKU2_generation>,
        .prun = op<KIV_TARKU2, KIV_TARKU2_prun>,
        .record = record<&KIV_MOEA::tarku2>,
        .keys = KIV_TARKU2_keys,
        .fitness = false,
        .study = &kTarku2Study,
        .batches = true,
    },
    {
        .name = "NSGA2",
        .title = "NSGA2",
        .alloc = op<KIV_NSGA2, KIV_NSGA2_alloc>,
        .free = release<KIV_NSGA2, KIV_NSGA2_free>,
        .start = nsga2_start,
        .generation = step<KIV_NSGA2, KIV_NSGA2_generation>,
        .prun = op<KIV_NSGA2, KIV_NSGA2_prun>,
        .record = record<&KIV_MOEA::nsga2>,
        .keys = KIV_NSGA2_keys,
        .fitness = false,
        .study = &kPlainStudy,
        .batches = true,
    },
    {
        .name = "NSGA3",
        .title = "NSGA3",
        .alloc = op<KIV_NSGA3, KIV_NSGA3_alloc>,
        .free = release<KIV_NSGA3, KIV_NSGA3_free>,
        .start = nsga3_start,
        .generation = step<KIV_NSGA3, KIV_NSGA3_generation>,
        .prun = op<KIV_NSGA3, KIV_NSGA3_prun>,
        .record = record<&KIV_MOEA::nsga3>,
        .keys = KIV_NSGA3_keys,
        .fitness = false,
        .study = &kWeightedStudy,
        .batches = true,
    },
    kMoead,
    // MOEA_D is the name runorder plans for MOEAD.
    moead_as("MOEA_D"),
    {
        .name = "SMSEMOA",
        .title = "SMSEMOA",
        .alloc = op<KIV_SMSEMOA, KIV_SMSEMOA_alloc>,
        .free = release<KIV_SMSEMOA, KIV_SMSEMOA_free>,
        .start = nullptr,
        .generation = step<KIV_SMSEMOA, KIV_SMSEMOA_generation>,
        .prun = op<KIV_SMSEMOA, KIV_SMSEMOA_prun>,
        .record = record<&KIV_MOEA::smsemoa>,
        .keys = KIV_SMSEMOA_keys,
        .fitness = false,
        .study = &kPlainStudy,
        .batches = false,
    },
    {},
};

// A plug-in's algorithm: its state and the run view it is handed, kept
// pointing at the population's rows.
struct PluginRecord {
    // The data of a plug-in's run, made with new in KIV_MOEA_alloc and deleted by plugin_free.
    // state belongs to the plug-in and goes back to it for release; the param, pop and mop
    // pointers are borrowed and renewed by plugin_view.
    const KIV_PluginAlgorithm* algorithm;
    void* state = nullptr;
    KIV_PluginRun run{};
    KIV_Param* param = nullptr;
    KIV_Population* pop = nullptr;
    KIV_MOP* mop = nullptr;
    std::vector<int> order;  // the parallel driver's order: the survivors as they stand
};

// In this and the next callbacks host is the PluginRecord that plugin_view stored in the view,
// which lets a plug-in reach the run without knowing its types. Random numbers come from the run's
// own generator.
double plugin_uniform(void* host) { return KIV_Rand_prob2(static_cast<PluginRecord*>(host)->param->rand.get()); }
void plugin_evaluate(void* host, int first, int n) {
    auto* r = static_cast<PluginRecord*>(host);
    // Checked here because the range comes from the plug-in. In a population of 100, first 90 with
    // n 20 would reach row 109 and is refused; n of 0 passes.
    if (first < 0 || n < 0 || first + n > r->pop->size)
        kiv::fatalf("Error, %s evaluates rows %d to %d of a population of %d.", r->algorithm->name, first,
                    first + n - 1, r->pop->size);
    KIV_Param_evaluate(r->param, r->pop, r->mop, first, n);
}
int plugin_stop(void* host) { return KIV_Stop_end(static_cast<PluginRecord*>(host)->param->stop.get()); }
int plugin_get_double(void* host, const char* key, double* value) {
    auto* r = static_cast<PluginRecord*>(host);
    // Gives 1 when the key was found and 0 otherwise, which includes a run without a parser.
    return r->param->parser != nullptr && KIV_Parser_get_double(r->param->parser.get(), value, key) != 0 ? 1 : 0;
}

// Called before alloc, start and every generation, because the view holds raw pointers into the
// population's vectors and these go stale when a vector is reallocated.
void plugin_view(PluginRecord* r, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    r->param = param;
    r->pop = pop;
    r->mop = mop;
    KIV_PluginRun& v = r->run;
    // Cleared first, so nothing of an earlier view is left in a field not set below.
    v = KIV_PluginRun{};
    v.nvar = mop->nvar;
    v.nobj = mop->nobj;
    v.ncon = mop->ncon;
    v.mu = pop->mu;
    v.lambda = pop->lambda;
    // data() of an empty vector need not be null, so an absent matrix is turned into a clear null
    // for the plug-in.
    v.var = pop->var.empty() ? nullptr : pop->var.data();
    v.obj = pop->obj.empty() ? nullptr : pop->obj.data();
    v.g = pop->g.empty() ? nullptr : pop->g.data();
    v.lower = mop->xmin.data();
    v.upper = mop->xmax.data();
    v.host = r;
    v.uniform = plugin_uniform;
    v.evaluate = plugin_evaluate;
    v.stop = plugin_stop;
    v.get_double = plugin_get_double;
}

void plugin_alloc(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    auto* r = static_cast<PluginRecord*>(data);
    plugin_view(r, param, pop, mop);
    int lambda = 0;
    // The algorithm is given the number of parents and reports through lambda how many offspring
    // rows it wants. The population cannot be sized before that, so the matrices in the view are
    // not to be relied on during this call.
    r->state = r->algorithm->alloc(&r->run, param->mu, &lambda);
    if (r->state == nullptr) kiv::fatalf("Error, %s refused its parameters.", r->algorithm->name);
    if (param->mu < 1 || lambda < 0)
        kiv::fatalf("Error, %s needs psize of at least 1 and no negative offspring count (psize %d, offspring %d).",
                    r->algorithm->name, param->mu, lambda);
    // Makes param->mu + lambda rows, for example 200 for 100 parents and 100 offspring. The view
    // made above predates them; plugin_start renews it.
    KIV_Population_alloc(pop, mop, param->mu, lambda);
}
void plugin_free(void* data) {
    auto* r = static_cast<PluginRecord*>(data);
    // state is null when the algorithm refused its parameters, and there is then only the record
    // itself to delete.
    if (r->state != nullptr) r->algorithm->release(r->state);
    delete r;
}
void plugin_start(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    auto* r = static_cast<PluginRecord*>(data);
    // The view is renewed even for an algorithm without a start function.
    plugin_view(r, param, pop, mop);
    if (r->algorithm->start != nullptr) r->algorithm->start(r->state, &r->run);
}
int plugin_generation(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    auto* r = static_cast<PluginRecord*>(data);
    plugin_view(r, param, pop, mop);
    // Any nonzero answer becomes 1, the sign for KIV_MOEA_run to end.
    return r->algorithm->generation(r->state, &r->run) != 0 ? 1 : 0;
}
void plugin_prun(void* data, KIV_Param* param, KIV_Population* pop, KIV_MOP*) {
    auto* r = static_cast<PluginRecord*>(data);
    // A plug-in hands over no ranking of its own, so the parents are published in row order: 0, 1,
    // 2, 3 for mu of 4.
    r->order.resize(static_cast<std::size_t>(pop->mu));
    std::iota(r->order.begin(), r->order.end(), 0);
    KIV_Param_publish_order(param, r->order.data(), pop->mu);
}

// Lets a plug-in without keys return an empty list, so that null from KIV_MOEA_keys still means an
// unknown name.
constexpr const char* kNoKeys[] = {nullptr};

// The dispatcher's row of a plug-in's algorithm, made once per algorithm.
const Entry* plugin_entry(const KIV_PluginAlgorithm* a) {
    // Callers keep the address of a row, and the elements of a std::map do not move when others
    // are added. The rows are keyed by the descriptor's address, not by name.
    static std::map<const KIV_PluginAlgorithm*, Entry> rows;
    auto it = rows.find(a);
    if (it == rows.end()) {
        Entry e{};
        e.name = a->name;
        e.title = a->name;
        e.alloc = plugin_alloc;
        e.free = plugin_free;
        e.start = plugin_start;
        e.generation = plugin_generation;
        e.prun = plugin_prun;
        e.keys = a->keys != nullptr ? a->keys : kNoKeys;
        e.fitness = false;
        e.study = &kPlainStudy;
        e.batches = true;
        e.plugin = a;
        it = rows.emplace(a, e).first;
    }
    return &it->second;
}

// Names match in any case, since the search uses the upper-case form; a null name is searched as
// an empty one. The table comes before the plug-ins, so a plug-in cannot replace a built-in
// algorithm of the same name.
const Entry* find(const char* name) {
    std::string upper(name == nullptr ? "" : name);
    KIV_to_upper(&upper);
    for (const Entry& e : kTable) {
        // The closing entry has a null name, which must not reach the string comparison below.
        if (e.name == nullptr) break;
        if (upper == e.name) return &e;
    }
    const KIV_PluginAlgorithm* plugin = KIV_Plugin_algorithm(upper.c_str());
    return plugin != nullptr ? plugin_entry(plugin) : nullptr;
}

}  // namespace

const char* const* KIV_MOEA_keys(const char* name) {
    const Entry* entry = find(name);
    return entry != nullptr ? entry->keys : nullptr;
}

// Lists the built-in algorithms once each, separated by commas; plug-ins are not included.
std::string KIV_MOEA_names() {
    std::string out;
    for (const Entry& e : kTable) {
        if (e.name == nullptr) break;
        // One side is made a std::string so that the text is compared; two character pointers
        // would compare addresses. MOEA_D, titled MOEAD, is left out here.
        if (std::string(e.name) != e.title) continue;  // an alias
        if (!out.empty()) out += ", ";
        out += e.name;
    }
    return out;
}

const KIV_MOEA_Study* KIV_MOEA_study(const char* name) {
    const Entry* entry = find(name);
    return entry != nullptr ? entry->study : nullptr;
}

bool KIV_MOEA_computes_fitness(const char* name) {
    const Entry* entry = find(name);
    return entry != nullptr && entry->fitness;
}

void KIV_MOEA_alloc(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop, const char* name) {
    const Entry* entry = find(name);
    if (entry == nullptr) {
        std::string upper(name);
        KIV_to_upper(&upper);
        kiv::fatalf("Error, unknown MOEA %s.\n", upper.c_str());
    }
    // An algorithm that does not evaluate its offspring together has nothing to spread over
    // threads, so more than one is an error and not silently ignored.
    if (param->threads > 1 && !entry->batches)
        kiv::fatalf("Error, %s evaluates one offspring at a time: threads must be 1.", entry->title);
    moea->alloc = entry->alloc;
    moea->free = entry->free;
    moea->start = entry->start;
    moea->generation = entry->generation;
    moea->prun = entry->prun;
    // The title and not the name asked for, so MOEA_D appears as MOEAD.
    moea->name = entry->title;
    // A plug-in's record lives on the heap and is owned through data, while a built-in one is a
    // member of moea and is never deleted on its own.
    moea->data = entry->plugin != nullptr ? new PluginRecord{entry->plugin, nullptr, {}, nullptr, nullptr, nullptr, {}} : entry->record(moea);
    // Called last, when data is in place, because the algorithm's alloc receives it. Here a
    // plug-in also gets its population.
    moea->alloc(moea->data, param, pop, mop);
}

void KIV_MOEA_run(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    if (moea->start != nullptr) moea->start(moea->data, param, pop, mop);
    KIV_Debug_printf(param->dbg.get(), "run %s", moea->name);
    moea->generations = 0;
    // The tracker is asked before each generation, the first included, so a limit already reached
    // by the initial population gives a run of 0 generations.
    while (KIV_Stop_end(param->stop.get()) == 0) {
        const int stopped = moea->generation(moea->data, param, pop, mop);
        // Counted before the result is looked at, so a generation that ended the run partway is
        // included.
        ++moea->generations;
        if (stopped != 0) break;
        // The observer sees the population after each generation that did not end the run itself,
        // with the count starting at 1, and returns true to stop.
        if (moea->observer != nullptr && moea->observer(moea->observer_context, moea->generations, pop, mop)) break;
    }
}

void KIV_MOEA_prun(KIV_MOEA* moea, KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    KIV_MOEA_run(moea, param, pop, mop);
    // Runs even when the loop made no generation, so an order is handed on for the starting
    // population too.
    moea->prun(moea->data, param, pop, mop);
}

void KIV_MOEA_free(KIV_MOEA* moea) {
    // Must come before the record is reset: a built-in algorithm's data lies inside moea, and
    // resetting first would lose the pointers needed to release it. The null checks let a record
    // that was never allocated pass.
    if (moea->free != nullptr && moea->data != nullptr) moea->free(moea->data);
    *moea = KIV_MOEA{};
}
