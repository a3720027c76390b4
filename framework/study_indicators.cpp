#include <kiv/framework/study_indicators.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include <kiv/framework/common.h>
#include <kiv/framework/report.h>
#include <kiv/framework/runfiles.h>
#include <kiv/framework/trace.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/hvmc.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
#include <kiv/lib/ndsort.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/random.h>
#include <kiv/lib/sha256.h>
#include <kiv/lib/text.h>
#include <kiv/version.h>

namespace fs = std::filesystem;
using namespace kiv::detail::study;

namespace {

struct RefSet {
    std::vector<double> points;
    int rows = 0;
    std::string file;  // where it is (given, or written for the report)
    std::string kind;  // "file", "refront" or "merged"
    std::vector<double> ideal, nadir;  // per objective
    int nobj() const { return static_cast<int>(ideal.size()); }
};

void read_matrix(const std::string& path, int cols, std::vector<double>* data, int* rows) {
    int c = cols;
    *rows = 0;
    KIV_File_read(data, rows, &c, path.c_str(), 0);
}

// The final points of run r that the study measures: all of them, or on a
// constrained problem only those its .pcv file marks feasible (none at all
// for a run that found no feasible point).
void measured_points(const KIV_Experiment& x, int r, std::vector<double>* pts, int* rows) {
    const std::string pof = (fs::path(x.workdir) / run_file(x, r, ".pof")).string();
    read_matrix(pof, x.nobj, pts, rows);
    if (x.ncon > 0) KIV_RunFiles_keep_feasible(pts, rows, x.nobj, pof, KIV_RunFiles_constraint_file(pof));
}

// Feasibility of every run of the finished experiments of a constrained
// problem, OUTPUT/feasibility.csv: how many final points each run has and how
// many of them are feasible. The report's tables mark these experiments with
// it; the distance indicators of a run without a feasible point are not
// defined, so study.csv has no line for them, and this file counts the run.
constexpr const char* kFeasibility = "feasibility.csv";

void write_feasibility(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
                       const std::vector<bool>& finished) {
    std::string csv = "entry,problem,objectives,run,points,feasible\n";
    bool any = false;
    for (const KIV_Experiment& x : exps) {
        if (!finished[static_cast<std::size_t>(x.index)] || x.ncon == 0) continue;
        any = true;
        for (int r = 1; r <= study.runs; ++r) {
            std::vector<double> pts;
            int rows = 0;
            read_matrix((fs::path(x.workdir) / run_file(x, r, ".pof")).string(), x.nobj, &pts, &rows);
            const int all = rows;
            measured_points(x, r, &pts, &rows);
            csv += kiv::format("%s,%s,%d,%d,%d,%d\n", study.entries[static_cast<std::size_t>(x.entry)].label.c_str(),
                               x.problem.c_str(), x.nobj, r, all, rows);
        }
    }
    const std::string file = (fs::path(study.output) / kFeasibility).string();
    if (any) write_whole(file, csv);
    else std::remove(file.c_str());
}

// The indicator values computed before, by their key (see
// KIV_Study_indicators): one line per experiment and indicator, the key and
// then every run's value as a hexadecimal float, so reuse is exact. Lines of
// another run count are not reused.
constexpr const char* kCache = "indicator_cache.txt";
constexpr const char* kRuntimes = "runtimes.csv";
// Fractions of the reference set's HV whose first hitting times the runtime ECDFs count.
constexpr double kRuntimeTargets[] = {0.1, 0.5, 0.8, 0.9, 0.95, 0.99};

std::map<std::string, std::vector<double>> read_cache(const std::string& path, int runs) {
    std::map<std::string, std::vector<double>> out;
    bool ok = false;
    const std::string text = read_text(path, &ok);
    if (!ok) return out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = KIV_split_fields(line, '\t');
        if (static_cast<int>(f.size()) != runs + 1 || f[0].size() != 64) continue;
        std::vector<double> v;
        for (std::size_t i = 1; i < f.size(); ++i) {
            double d = 0;
            if (!KIV_parse_double(f[i].c_str(), &d)) break;
            v.push_back(d);
        }
        if (static_cast<int>(v.size()) == runs) out.emplace(f[0], std::move(v));
    }
    return out;
}

// A matrix file of points, "%.17g".
std::string matrix_text(const std::vector<double>& pts, int rows, int nobj) {
    std::string text = kiv::format("# %d %d\n", rows, nobj);
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < nobj; ++k)
            text += kiv::format(k == 0 ? "%.17g" : " %.17g", pts[static_cast<std::size_t>(i) * nobj + k]);
        text += "\n";
    }
    return text;
}

// reference = merged: the non-dominated union of the final runs of every
// finished experiment on the problem with nobj objectives (their feasible
// points on a constrained problem), copies once.
void merged_set(const std::vector<KIV_Experiment>& exps, const std::vector<bool>& finished, int runs,
                const KIV_Experiment& like, RefSet* r) {
    std::vector<double> all;
    int n = 0;
    for (const KIV_Experiment& x : exps) {
        if (!finished[static_cast<std::size_t>(x.index)] || x.problem != like.problem || x.nobj != like.nobj) continue;
        for (int run = 1; run <= runs; ++run) {
            std::vector<double> pts;
            int rows = 0;
            measured_points(x, run, &pts, &rows);
            all.insert(all.end(), pts.begin(), pts.end());
            n += rows;
        }
    }
    const int m = like.nobj;
    std::vector<int> mask(static_cast<std::size_t>(n));
    if (n > 0) {
        KIV_FastNDSort nd;
        KIV_FastNDSort_alloc(&nd, n, m);
        KIV_FastNDSort_filter(&nd, mask.data(), all.data(), n, m);
        KIV_FastNDSort_free(&nd);
    }
    std::vector<std::vector<double>> kept;
    for (int i = 0; i < n; ++i)
        if (mask[static_cast<std::size_t>(i)] != 0)
            kept.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i) * m,
                              all.begin() + static_cast<std::ptrdiff_t>(i + 1) * m);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    r->rows = static_cast<int>(kept.size());
    for (const auto& p : kept) r->points.insert(r->points.end(), p.begin(), p.end());
}

// The exact value of a point-based indicator (HV) of n rows.
double exact_point(const KIV_Indicator& row, const double* rows, int n, int nobj, const std::vector<double>& ref) {
    KIV_Hypervolume w;
    KIV_Hypervolume_alloc(&w, n, nobj);
    KIV_IndicatorInput in;
    in.A = rows;
    in.nA = n;
    in.dim = nobj;
    in.point = ref.data();
    in.hv = &w;
    const double v = row.fn(in);
    KIV_Hypervolume_free(&w);
    return v;
}

// hv_method = auto: whether the exact engine is predicted to finish within
// `budget` seconds on all n rows. It is timed on the first 16, 32, ... rows
// until a prefix takes a tenth of the budget (or all rows are timed), and
// the last doubling's growth is extrapolated to n rows.
bool exact_fits(const KIV_Indicator& row, const double* rows, int n, int nobj, const std::vector<double>& ref,
                double budget) {
    double previous = 0;
    for (int k = std::min(n, 16);; k = std::min(2 * k, n)) {
        const auto t0 = std::chrono::steady_clock::now();
        exact_point(row, rows, k, nobj, ref);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (k == n) return t <= budget;
        if (t > budget) return false;
        if (t > budget / 10 && previous > 0) {
            const double growth = std::max(1.0, t / previous);
            return t * std::pow(growth, std::log2(static_cast<double>(n) / k)) <= budget;
        }
        previous = t;
    }
}

struct PointValue {
    double value = 0;
    bool estimated = false;  // by Monte Carlo
    KIV_HVEstimate estimate;
};

// A point-based indicator (HV) of the rows better than the reference point in
// every objective (only those count), by the study's hv_method; Monte Carlo
// draws from `seed`.
PointValue point_indicator(const KIV_Study& study, const KIV_Indicator& row, const std::vector<double>& pts, int rows,
                           int nobj, const std::vector<double>& ref, std::uint64_t seed) {
    std::vector<double> kept;
    int n = 0;
    for (int i = 0; i < rows; ++i) {
        const double* p = pts.data() + static_cast<std::size_t>(i) * nobj;
        bool inside = true;
        for (int k = 0; k < nobj; ++k) inside = inside && p[k] < ref[static_cast<std::size_t>(k)];
        if (!inside) continue;
        kept.insert(kept.end(), p, p + nobj);
        ++n;
    }
    PointValue v;
    if (n == 0) return v;
    const bool mc = study.hv_method == "mc" ||
                    (study.hv_method == "auto" && !exact_fits(row, kept.data(), n, nobj, ref, study.hv_seconds));
    if (!mc) {
        v.value = exact_point(row, kept.data(), n, nobj, ref);
        return v;
    }
    KIV_HypervolumeMC w;
    KIV_HypervolumeMC_alloc(&w, nobj);
    v.estimate = KIV_HypervolumeMC_run(&w, kept.data(), nullptr, n, ref.data(), study.hv_samples, seed);
    KIV_HypervolumeMC_free(&w);
    v.value = v.estimate.value;
    v.estimated = true;
    return v;
}

// The seed of each run, from the study's seed file: Monte Carlo estimates of
// run r draw from the r-th seed.
std::vector<std::uint64_t> run_seeds(const KIV_Study& study) {
    std::vector<std::uint64_t> seeds;
    KIV_Debug quiet;  // disabled: the generator's notes are no output
    KIV_Rand rand;
    KIV_Rand_alloc_from_file(&rand, &quiet, study.seed.c_str(), 0);
    seeds.push_back(rand.seed);
    while (static_cast<int>(seeds.size()) < study.runs && KIV_Rand_next_seed(&rand, 0) != 0) seeds.push_back(rand.seed);
    KIV_Rand_free(&rand);
    seeds.resize(static_cast<std::size_t>(study.runs), seeds.back());
    return seeds;
}

// The objectives of rows points scaled by the reference set's ideal and
// nadir: the set then spans [0, 1] in every objective of positive range.
void normalize(std::vector<double>* pts, int rows, const RefSet& ref) {
    const std::size_t m = ref.ideal.size();
    for (int i = 0; i < rows; ++i)
        for (std::size_t k = 0; k < m; ++k) {
            double& v = (*pts)[static_cast<std::size_t>(i) * m + k];
            const double range = ref.nadir[k] - ref.ideal[k];
            v = range > 0 ? (v - ref.ideal[k]) / range : v - ref.ideal[k];
        }
}

// The HV reference point of nobj objectives, in the space the HV is computed
// in (the scaled one with hv_normalize): hv_point.M, else the point rule's
// values, else the factor times the reference set's nadir.
std::vector<double> hv_reference_point(const KIV_Study& study, int nobj, const RefSet* ref) {
    if (std::vector<double> fixed = hv_point(study, nobj); !fixed.empty()) return fixed;
    std::vector<double> point = ref->nadir;
    if (study.hv_normalize)
        for (int k = 0; k < nobj; ++k) point[static_cast<std::size_t>(k)] = ref->nadir[k] > ref->ideal[k] ? 1 : 0;
    for (double& v : point) v *= study.hv_factor;
    return point;
}

// An indicator's column name in study.csv: HV says when it is of normalised objectives.
std::string csv_name(const KIV_Study& study, const std::string& indicator) {
    const bool on_point = KIV_Indicator_find(indicator)->basis == KIV_IndicatorBasis::point;
    return on_point && study.hv_normalize ? indicator + "(normalized)" : indicator;
}

}  // namespace

void KIV_Study_indicators(const KIV_Study& study, const std::vector<KIV_Experiment>& exps,
                          const std::vector<bool>& finished, int threads) {
    // Reference sets, one per problem and objective count, read or made once.
    const bool need_ref = kiv::detail::study::needs_reference_sets(study);
    std::map<std::string, RefSet> refs;
    if (need_ref) {
        for (const KIV_Experiment& x : exps) {
            const std::string key = x.problem + "." + std::to_string(x.nobj);
            if (!finished[static_cast<std::size_t>(x.index)] || refs.count(key) != 0) continue;
            RefSet r;
            auto it = study.references.find(key);
            std::error_code ec;
            if (it != study.references.end()) {
                r.kind = "file";
                r.file = it->second;
                read_matrix(r.file, x.nobj, &r.points, &r.rows);
            } else if (study.merged) {
                r.kind = "merged";
                merged_set(exps, finished, study.runs, x, &r);
                fs::create_directories(fs::path(study.output) / "references", ec);
                r.file = (fs::path(study.output) / "references" /
                          kiv::format("%s_%02dD_merged.txt", x.problem.c_str(), x.nobj))
                             .string();
                write_whole(r.file, matrix_text(r.points, r.rows, x.nobj));
            } else {
                r.kind = "refront";
                // The problem as the experiment configures it (nvar, nvar_wfg, npos).
                KIV_Parser parser;
                KIV_Debug quiet;  // disabled: lookups leave no trace
                KIV_Parser_alloc(&parser, &quiet,
                                 static_cast<int>(std::count(x.param_text.begin(), x.param_text.end(), '\n')));
                std::istringstream lines(x.param_text);
                std::string kv;
                while (std::getline(lines, kv)) {
                    const std::size_t eq = kv.find(" = ");
                    if (eq != std::string::npos) KIV_Parser_set(&parser, kv.substr(0, eq).c_str(), kv.substr(eq + 3).c_str());
                }
                r.rows = problems().front(&r.points, x.problem.c_str(), x.nobj, study.refront_points, &parser);
                KIV_Parser_free(&parser);
                fs::create_directories(fs::path(study.output) / "references", ec);
                r.file = (fs::path(study.output) / "references" / kiv::format("%s_%02dD.txt", x.problem.c_str(), x.nobj))
                             .string();
                write_whole(r.file, matrix_text(r.points, r.rows, x.nobj));
            }
            if (r.rows <= 0)
                kiv::fatalf("Error, the reference set for %s is empty%s\n", key.c_str(),
                            r.kind == "merged" && x.ncon > 0 ? " (no run found a feasible point)" : "");
            r.ideal.assign(static_cast<std::size_t>(x.nobj), std::numeric_limits<double>::infinity());
            r.nadir.assign(static_cast<std::size_t>(x.nobj), -std::numeric_limits<double>::infinity());
            for (int i = 0; i < r.rows; ++i)
                for (int k = 0; k < x.nobj; ++k) {
                    const double v = r.points[static_cast<std::size_t>(i) * x.nobj + k];
                    r.ideal[static_cast<std::size_t>(k)] = std::min(r.ideal[static_cast<std::size_t>(k)], v);
                    r.nadir[static_cast<std::size_t>(k)] = std::max(r.nadir[static_cast<std::size_t>(k)], v);
                }
            refs.emplace(key, std::move(r));
        }
    }

    // One task per run of an experiment and indicator (a 10-objective HV
    // takes seconds, so whole experiments would balance badly), listed in
    // the order of the CSV.
    struct Task {
        int exp;
        int indicator;
        int run;
    };
    std::vector<Task> tasks;
    for (const KIV_Experiment& x : exps)
        if (finished[static_cast<std::size_t>(x.index)])
            for (std::size_t i = 0; i < study.indicators.size(); ++i)
                for (int r = 1; r <= study.runs; ++r) tasks.push_back({x.index, static_cast<int>(i), r});
    std::vector<double> results(tasks.size());
    std::vector<PointValue> estimates(tasks.size());
    const std::vector<std::uint64_t> seeds = study.hv_method == "exact" ? std::vector<std::uint64_t>() : run_seeds(study);
    std::vector<std::string> errors(tasks.size());

    // Values whose inputs have not changed since they were computed are
    // taken from the cache: the key is the digest of the experiment's
    // manifest (its inputs and run files) and of everything the indicator
    // measures against.
    std::map<std::string, std::string> ref_digest;
    for (const auto& [key, r] : refs) ref_digest[key] = KIV_Sha256_text(matrix_text(r.points, r.rows, r.nobj()));
    auto value_key = [&](const KIV_Experiment& x, const std::string& name) {
        const KIV_Indicator& row = *KIV_Indicator_find(name);
        const std::string key = x.problem + "." + std::to_string(x.nobj);
        const RefSet* ref = refs.count(key) != 0 ? &refs.at(key) : nullptr;
        // The toolkit's version too: a new one may compute an indicator otherwise.
        std::string what = std::string(KIV_VERSION) + "\n" + file_digest((fs::path(x.workdir) / kManifest).string()) +
                           "\n" + csv_name(study, name);
        if (row.basis == KIV_IndicatorBasis::point) {
            // Estimates never pass for exact values: a study that measured by
            // Monte Carlo and then exactly keys them apart.
            if (study.hv_method != "exact") what += "\nhv_method " + study.hv_method;
            for (double v : hv_reference_point(study, x.nobj, ref)) what += kiv::format(" %a", v);
            if (study.hv_normalize)
                for (std::size_t k = 0; k < ref->ideal.size(); ++k) what += kiv::format(" %a:%a", ref->ideal[k], ref->nadir[k]);
        }
        if (row.needs_reference_set()) what += "\n" + ref_digest[key];
        if (row.power) what += kiv::format("\np %a", study.p);
        return KIV_Sha256_text(what);
    };
    const std::string cache_path = (fs::path(study.output) / kCache).string();
    const std::map<std::string, std::vector<double>> cache = read_cache(cache_path, study.runs);
    std::map<std::string, std::vector<double>> kept;
    std::vector<bool> cached(tasks.size());
    std::vector<std::string> task_key(tasks.size());
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        if (tasks[t].run != 1) {
            task_key[t] = task_key[t - 1];
        } else {
            const KIV_Experiment& x = exps[static_cast<std::size_t>(tasks[t].exp)];
            task_key[t] = value_key(x, study.indicators[static_cast<std::size_t>(tasks[t].indicator)]);
        }
        // Monte Carlo estimates are made again: their intervals go to
        // hv_estimates.csv, which the cache does not hold.
        const std::string& name = study.indicators[static_cast<std::size_t>(tasks[t].indicator)];
        if (study.hv_method != "exact" && KIV_Indicator_find(name)->basis == KIV_IndicatorBasis::point) continue;
        auto it = cache.find(task_key[t]);
        if (it == cache.end()) continue;
        cached[t] = true;
        results[t] = it->second[static_cast<std::size_t>(tasks[t].run - 1)];
    }

    // One value of an indicator on a run's points (its final population or a
    // checkpoint's), measured as study.csv measures it.
    auto measure = [&](const KIV_Experiment& x, const KIV_Indicator& row, std::vector<double>* pts, int rows, int r,
                       PointValue* estimate) {
        const std::string key = x.problem + "." + std::to_string(x.nobj);
        const RefSet* ref = refs.count(key) != 0 ? &refs.at(key) : nullptr;
        if (row.basis == KIV_IndicatorBasis::point) {
            if (study.hv_normalize) normalize(pts, rows, *ref);
            *estimate = point_indicator(study, row, *pts, rows, x.nobj, hv_reference_point(study, x.nobj, ref),
                                        seeds.empty() ? 0 : seeds[static_cast<std::size_t>(r - 1)]);
            return estimate->value;
        }
        // No feasible point: a distance is not defined.
        if (rows == 0 && x.ncon > 0) return std::numeric_limits<double>::quiet_NaN();
        KIV_IndicatorInput in;
        in.A = pts->data();
        in.nA = rows;
        in.dim = x.nobj;
        if (row.needs_reference_set()) {
            in.R = ref->points.data();
            in.nR = ref->rows;
        }
        in.p = study.p;
        return row.fn(in);
    };
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        for (;;) {
            const std::size_t t = next.fetch_add(1);
            if (t >= tasks.size()) return;
            if (cached[t]) continue;
            const KIV_Experiment& x = exps[static_cast<std::size_t>(tasks[t].exp)];
            const std::string& name = study.indicators[static_cast<std::size_t>(tasks[t].indicator)];
            try {
                const int r = tasks[t].run;
                std::vector<double> pts;
                int rows = 0;
                measured_points(x, r, &pts, &rows);
                results[t] = measure(x, *KIV_Indicator_find(name), &pts, rows, r, &estimates[t]);
            } catch (const std::exception& e) {
                errors[t] = x.name + " " + name + ": " + trim(e.what());
            }
        }
    };
    const int n = std::max(1, std::min<int>(threads, static_cast<int>(tasks.size())));
    std::vector<std::thread> pool;
    for (int i = 1; i < n; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const std::string& e : errors)
        if (!e.empty()) kiv::fatalf("Error, indicator %s\n", e.c_str());
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        std::vector<double>& v = kept[task_key[t]];
        v.push_back(results[t]);
    }
    std::string cache_text;
    for (const auto& [key, values] : kept) {
        cache_text += key;
        for (double v : values) cache_text += kiv::format("\t%a", v);
        cache_text += "\n";
    }
    write_whole(cache_path, cache_text);

    std::string csv = "entry,problem,objectives,run,indicator,value\n";
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(tasks[t].exp)];
        if (x.ncon > 0 && std::isnan(results[t])) continue;  // no feasible point: counted in feasibility.csv
        csv += kiv::format("%s,%s,%d,%d,%s,%.17g\n", study.entries[static_cast<std::size_t>(x.entry)].label.c_str(),
                           x.problem.c_str(), x.nobj, tasks[t].run,
                           csv_name(study, study.indicators[static_cast<std::size_t>(tasks[t].indicator)]).c_str(),
                           results[t]);
    }

    // Every indicator at every checkpoint of the traced runs, measured as the
    // final values are (the cache holds only those: these are made anew).
    const std::string trace_file = (fs::path(study.output) / "trace.csv").string();
    std::vector<Task> traced;
    for (const Task& t : tasks)
        if (exps[static_cast<std::size_t>(t.exp)].traced) traced.push_back(t);
    const std::string runtimes_file = (fs::path(study.output) / kRuntimes).string();
    if (traced.empty()) {
        std::remove(trace_file.c_str());
        std::remove(runtimes_file.c_str());
    } else {
        std::vector<std::string> lines(traced.size());
        std::vector<std::vector<std::pair<double, double>>> curves(traced.size());  // HV's (evaluations, value)
        std::vector<std::string> trace_errors(traced.size());
        std::atomic<std::size_t> following{0};
        auto trace_work = [&]() {
            for (;;) {
                const std::size_t t = following.fetch_add(1);
                if (t >= traced.size()) return;
                const KIV_Experiment& x = exps[static_cast<std::size_t>(traced[t].exp)];
                const std::string& name = study.indicators[static_cast<std::size_t>(traced[t].indicator)];
                const int r = traced[t].run;
                try {
                    const std::string path = (fs::path(x.workdir) / run_file(x, r, ".trace")).string();
                    int nobj = 0, ncon = 0;
                    std::vector<KIV_TraceBlock> blocks;
                    KIV_Trace_read(path, &nobj, &ncon, &blocks);
                    if (nobj != x.nobj)
                        kiv::fatalf("Error, %s holds %d objectives, not %d\n", path.c_str(), nobj, x.nobj);
                    const std::string head =
                        kiv::format("%s,%s,%d,%d,%s,", study.entries[static_cast<std::size_t>(x.entry)].label.c_str(),
                                    x.problem.c_str(), x.nobj, r, csv_name(study, name).c_str());
                    std::vector<double> pts;
                    for (const KIV_TraceBlock& b : blocks) {
                        // The feasible rows only, as of the final population.
                        pts.clear();
                        int kept = 0;
                        for (int i = 0; i < b.rows; ++i) {
                            const auto row = b.values.begin() + static_cast<std::ptrdiff_t>(i) * (nobj + ncon);
                            if (ncon > 0 && KIV_MOP_violation(&*(row + nobj), ncon) != 0.0) continue;
                            pts.insert(pts.end(), row, row + nobj);
                            ++kept;
                        }
                        PointValue estimate;
                        const double v = measure(x, *KIV_Indicator_find(name), &pts, kept, r, &estimate);
                        if (std::isnan(v) && x.ncon > 0) continue;  // no feasible point yet
                        lines[t] += head + kiv::format("%lld,%.17g\n", static_cast<long long>(b.evaluations), v);
                        if (name == "HV") curves[t].emplace_back(static_cast<double>(b.evaluations), v);
                    }
                } catch (const std::exception& e) {
                    trace_errors[t] = x.name + " " + name + " run " + std::to_string(r) + ": " + trim(e.what());
                }
            }
        };
        const int m = std::max(1, std::min<int>(threads, static_cast<int>(traced.size())));
        std::vector<std::thread> trace_pool;
        for (int i = 1; i < m; ++i) trace_pool.emplace_back(trace_work);
        trace_work();
        for (std::thread& t : trace_pool) t.join();
        for (const std::string& e : trace_errors)
            if (!e.empty()) kiv::fatalf("Error, trace %s\n", e.c_str());
        std::string text = "entry,problem,objectives,run,indicator,evaluations,value\n";
        for (const std::string& l : lines) text += l;
        write_whole(trace_file, text);

        // The anytime value of a run: the area under its HV curve over
        // log(evaluations), divided by the width of that range and by the
        // reference set's HV (measured as the runs' are), so that 1 is a run
        // at the reference set's HV from its first checkpoint on. A column
        // of study.csv, tabled and tested as the final values are.
        const std::string hv = csv_name(study, "HV");
        std::string runtimes = "entry,problem,objectives,run,target,evaluations,reached\n";
        const std::string anytime = hv.back() == ')' ? hv.substr(0, hv.size() - 1) + ", anytime)" : hv + "(anytime)";
        std::map<std::string, double> scale;  // per problem and objective count
        for (std::size_t t = 0; t < traced.size(); ++t) {
            if (curves[t].empty()) continue;
            const KIV_Experiment& x = exps[static_cast<std::size_t>(traced[t].exp)];
            const std::string key = x.problem + "." + std::to_string(x.nobj);
            if (scale.count(key) == 0) {
                double s = 1;
                if (refs.count(key) != 0) {
                    std::vector<double> pts = refs.at(key).points;
                    PointValue estimate;
                    s = measure(x, *KIV_Indicator_find("HV"), &pts, refs.at(key).rows, 1, &estimate);
                }
                scale[key] = s > 0 ? s : 1;
            }
            const auto& c = curves[t];
            double area = c.front().second;
            const double width = std::log(c.back().first) - std::log(std::max(c.front().first, 1.0));
            if (c.size() > 1 && width > 0) {
                area = 0;
                for (std::size_t i = 1; i < c.size(); ++i)
                    area += 0.5 * (c[i - 1].second + c[i].second) *
                            (std::log(c[i].first) - std::log(std::max(c[i - 1].first, 1.0)));
                area /= width;
            }
            csv += kiv::format("%s,%s,%d,%d,%s,%.17g\n", study.entries[static_cast<std::size_t>(x.entry)].label.c_str(),
                               x.problem.c_str(), x.nobj, traced[t].run, anytime.c_str(), area / scale[key]);
            // When the run first reached each fraction of the reference set's
            // HV, for the report's runtime ECDFs; not reached: its last checkpoint.
            if (refs.count(key) == 0) continue;
            for (const double target : kRuntimeTargets) {
                std::size_t i = 0;
                while (i < c.size() && !(c[i].second >= target * scale[key])) ++i;
                const bool reached = i < c.size();
                runtimes += kiv::format("%s,%s,%d,%d,%g,%.0f,%d\n",
                                        study.entries[static_cast<std::size_t>(x.entry)].label.c_str(),
                                        x.problem.c_str(), x.nobj, traced[t].run, target,
                                        (reached ? c[i] : c.back()).first, reached ? 1 : 0);
            }
        }
        write_whole(runtimes_file, runtimes);
    }
    write_whole((fs::path(study.output) / "study.csv").string(), csv);
    write_feasibility(study, exps, finished);

    // Every Monte Carlo estimate with its interval; per indicator, problem and
    // objective count, how many values are estimates.
    std::string est = "entry,problem,objectives,run,indicator,value,lo,hi,samples,seed\n";
    std::map<std::string, std::pair<int, int>> estimated;  // "indicator/problem.M" -> (estimates, values)
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        const KIV_Experiment& x = exps[static_cast<std::size_t>(tasks[t].exp)];
        const std::string& name = study.indicators[static_cast<std::size_t>(tasks[t].indicator)];
        auto& count = estimated[name + "/" + x.problem + "." + std::to_string(x.nobj)];
        ++count.second;
        if (!estimates[t].estimated) continue;
        ++count.first;
        const KIV_HVEstimate& e = estimates[t].estimate;
        est += kiv::format("%s,%s,%d,%d,%s,%.17g,%.17g,%.17g,%lld,%llu\n",
                           study.entries[static_cast<std::size_t>(x.entry)].label.c_str(), x.problem.c_str(), x.nobj,
                           tasks[t].run, csv_name(study, name).c_str(), e.value, e.lo, e.hi, e.samples,
                           static_cast<unsigned long long>(seeds[static_cast<std::size_t>(tasks[t].run - 1)]));
    }
    const std::string est_file = (fs::path(study.output) / "hv_estimates.csv").string();
    if (study.hv_method != "exact") write_whole(est_file, est);
    else std::remove(est_file.c_str());

    // Where every column's values come from, per problem and objective count.
    std::string prov =
        "# The provenance of the indicator values in study.csv, tab-separated: the reference point (HV), the\n"
        "# normalisation, the reference set with its SHA-256 (\"merged\": the non-dominated union of every\n"
        "# entry's final runs), p (GD, IGD, DeltaP), and the HV method (Monte Carlo estimates in hv_estimates.csv).\n"
        "indicator\tproblem\tobjectives\treference_point\tnormalization\treference_set\tsha256\tp\tmethod\n";
    for (const std::string& name : study.indicators) {
        const KIV_Indicator& row = *KIV_Indicator_find(name);
        const bool on_point = row.basis == KIV_IndicatorBasis::point;
        std::set<std::string> done;
        for (const KIV_Experiment& x : exps) {
            const std::string key = x.problem + "." + std::to_string(x.nobj);
            if (!finished[static_cast<std::size_t>(x.index)] || !done.insert(key).second) continue;
            const RefSet* ref = refs.count(key) != 0 ? &refs.at(key) : nullptr;
            std::string point = "-", scaling = "none", set = "-", digest = "-";
            if (on_point) {
                point.clear();
                for (double v : hv_reference_point(study, x.nobj, ref))
                    point += (point.empty() ? "" : " ") + kiv::format("%.17g", v);
            }
            if (on_point && study.hv_normalize) {
                scaling = "ideal";
                for (double v : ref->ideal) scaling += kiv::format(" %.17g", v);
                scaling += " nadir";
                for (double v : ref->nadir) scaling += kiv::format(" %.17g", v);
            }
            const bool uses_set =
                row.needs_reference_set() || (on_point && (study.hv_normalize || study.hv_rule == "nadir"));
            if (uses_set && ref != nullptr) {
                const std::string rel = relative_to(ref->file, study.output);
                set = (ref->kind == "merged" ? "merged " : "") + (rel.rfind("..", 0) == 0 ? ref->file : rel);
                digest = file_digest(ref->file);
            }
            std::string method = "-";
            if (on_point) {
                const auto [mc, all] = estimated[name + "/" + key];
                method = mc == 0     ? std::string("exact")
                         : mc == all ? kiv::format("mc %lld", study.hv_samples)
                                     : kiv::format("exact, mc %lld for %d of %d values", study.hv_samples, mc, all);
            }
            prov += csv_name(study, name) + "\t" + x.problem + "\t" + std::to_string(x.nobj) + "\t" + point + "\t" +
                    scaling + "\t" + set + "\t" + digest + "\t" + (row.power ? kiv::format("%.17g", study.p) : "-") +
                    "\t" + method + "\n";
        }
    }
    write_whole((fs::path(study.output) / "indicators.txt").string(), prov);
}

int KIV_Study_report(const KIV_Study& study, const std::vector<KIV_Experiment>& exps) {
    bool any = false;
    for (const KIV_Experiment& x : exps)
        any = any || regular_file((fs::path(x.workdir) / kManifest).string());
    if (!any) {
        std::fprintf(stderr, "optistudy: no finished experiment, no report\n");
        return 0;
    }
    KIV_ReportOptions opt;
    opt.csv = (fs::path(study.output) / "study.csv").string();
    opt.outdir = (fs::path(study.output) / "report").string();
    std::error_code ec;
    fs::create_directories(opt.outdir, ec);
    opt.base_entry = study.base;
    opt.compare_all = study.compare_all;
    for (const KIV_Experiment& x : exps) {
        const fs::path merged =
            fs::path(study.output) / "references" / kiv::format("%s_%02dD_merged.txt", x.problem.c_str(), x.nobj);
        if (study.merged && study.references.count(x.problem + "." + std::to_string(x.nobj)) == 0 &&
            regular_file(merged.string()))
            opt.reference_notes[{x.problem, x.nobj}] =
                "merged from every entry's final runs (" + relative_to(merged.string(), study.output) + ")";
    }
    opt.values = study.values;
    // The HV values that are Monte Carlo estimates, marked in the tables.
    bool have_estimates = false;
    const std::string estimates = read_text((fs::path(study.output) / "hv_estimates.csv").string(), &have_estimates);
    if (have_estimates) {
        std::istringstream lines(estimates);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            const std::vector<std::string> f = KIV_split_fields(line, ',');
            if (f.size() == 10) ++opt.estimated[{f[0], f[1], std::atoi(f[2].c_str())}];
        }
    }
    // The feasibility of the constrained experiments' runs, marked in their
    // cells; runs without a feasible point are said once per experiment.
    bool have_feasibility = false;
    const std::string feasibility =
        read_text((fs::path(study.output) / kFeasibility).string(), &have_feasibility);
    if (have_feasibility) {
        std::map<std::tuple<std::string, std::string, int>, std::vector<double>> shares;
        std::istringstream lines(feasibility);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            const std::vector<std::string> f = KIV_split_fields(line, ',');
            if (f.size() != 6) continue;
            const int points = std::atoi(f[4].c_str()), feasible = std::atoi(f[5].c_str());
            KIV_ReportFeasibility& r = opt.feasibility[{f[0], f[1], std::atoi(f[2].c_str())}];
            ++r.runs;
            r.feasible_runs += feasible > 0;
            shares[{f[0], f[1], std::atoi(f[2].c_str())}].push_back(points > 0 ? double(feasible) / points : 0.0);
        }
        for (auto& [key, r] : opt.feasibility) {
            r.median_share = KIV_Report_summary(shares[key]).median;
            if (r.feasible_runs < r.runs)
                kiv::warnf("Warning, %d of %d runs of %s on %s with %d objectives have no feasible point: their HV "
                           "is 0 and their distance indicators are not defined.\n",
                           r.runs - r.feasible_runs, r.runs, std::get<0>(key).c_str(), std::get<1>(key).c_str(),
                           std::get<2>(key));
        }
    }
    for (const KIV_StudyEntry& e : study.entries) opt.entry_order.push_back(e.label);
    opt.figures = study.figures;
    if (const fs::path trace = fs::path(study.output) / "trace.csv"; regular_file(trace.string()))
        opt.trace_csv = trace.string();
    if (const fs::path runtimes = fs::path(study.output) / kRuntimes; regular_file(runtimes.string()))
        opt.runtimes_csv = runtimes.string();
    // The median-HV run of every experiment, read back from the CSV (its
    // values are the full-precision ones).
    bool ok = false;
    const std::string csv = read_text(opt.csv, &ok);
    std::map<std::string, std::vector<std::pair<double, int>>> hv;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) f.push_back(cell);
        if (f.size() != 6 || f[4] != csv_name(study, "HV")) continue;
        hv[f[0] + "/" + f[1] + "_" + kiv::format("%02dD", std::atoi(f[2].c_str()))].emplace_back(
            std::strtod(f[5].c_str(), nullptr), std::atoi(f[3].c_str()));
    }
    // The reference set drawn behind an experiment's figures: its file, or the one the study made.
    auto reference_of = [&](const KIV_Experiment& x) {
        auto ref = study.references.find(x.problem + "." + std::to_string(x.nobj));
        if (ref != study.references.end()) return ref->second;
        for (const char* suffix : {"", "_merged"}) {
            const fs::path made =
                fs::path(study.output) / "references" / kiv::format("%s_%02dD%s.txt", x.problem.c_str(), x.nobj, suffix);
            if (regular_file(made.string())) return made.string();
        }
        return std::string();
    };
    for (const KIV_Experiment& x : exps) {
        if (x.nobj > 3 || !regular_file((fs::path(x.workdir) / kManifest).string())) continue;
        KIV_ReportRuns r;
        r.entry = study.entries[static_cast<std::size_t>(x.entry)].label;
        r.problem = x.problem;
        r.nobj = x.nobj;
        for (int run = 1; run <= study.runs; ++run)
            r.files.push_back((fs::path(x.workdir) / run_file(x, run, ".pof")).string());
        r.reference_file = reference_of(x);
        opt.attainment.push_back(std::move(r));
    }
    for (const KIV_Experiment& x : exps) {
        auto it = hv.find(x.name);
        if (it == hv.end() || it->second.empty()) continue;
        std::vector<std::pair<double, int>> v = it->second;
        std::sort(v.begin(), v.end());
        KIV_ReportFront f;
        f.entry = study.entries[static_cast<std::size_t>(x.entry)].label;
        f.problem = x.problem;
        f.nobj = x.nobj;
        f.front_file = (fs::path(x.workdir) / run_file(x, v[(v.size() - 1) / 2].second, ".pof")).string();
        f.reference_file = reference_of(x);
        opt.fronts.push_back(f);
    }
    return KIV_Report_build(opt);
}

int KIV_Study_analyze(int argc, char** argv, const std::string& syntax) {
    KIV_ReportOptions opt;
    std::vector<std::string> pos;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--base" && i + 1 < argc) {
            opt.base_entry = argv[++i];
        } else if (a == "--no-figures") {
            opt.figures = false;
        } else if (a == "--compare" && i + 1 < argc &&
                   (std::string(argv[i + 1]) == "all" || std::string(argv[i + 1]) == "base")) {
            opt.compare_all = std::string(argv[++i]) == "all";
        } else if (!a.empty() && a[0] != '-') {
            pos.push_back(a);
        } else {
            pos.clear();
            break;
        }
    }
    if (pos.size() != 2) {
        std::fputs(syntax.c_str(), stdout);
        return 1;
    }
    opt.csv = pos[0];
    opt.outdir = pos[1];
    std::error_code ec;
    fs::create_directories(opt.outdir, ec);
    if (ec) kiv::fatalf(kiv::ErrorCategory::file, "Error, cannot create the directory %s.\n", opt.outdir.c_str());
    const int failed = KIV_Report_build(opt);
    std::printf("Report of %s written to %s/report.html\n", opt.csv.c_str(), opt.outdir.c_str());
    return failed == 0 ? 0 : 1;
}

