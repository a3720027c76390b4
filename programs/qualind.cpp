// qualind [--normalize bounds_file] [--feasible] INDICATOR {file, prefix} number_of_runs [options...]
// Measures one result file, or the run files of a series, with a quality
// indicator and stores the values of a series in a one-column file.
// --feasible keeps only the rows of each run file that its constraint file
// (.pcv) marks feasible.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <kiv/framework/runfiles.h>
#include <kiv/lib/error.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
#include <kiv/lib/text.h>
#include <kiv/lib/utility.h>
#include "programs/indicator_args.h"

namespace {

struct Series {
    std::string base;  // the second argument: a file name or a prefix
    bool single_file = false;
    int runs = 1;

    // A prefix series numbers its files from 1 with at least two digits, so run 3 of prefix "a" is
    // "a_R03.pof"; a single file ignores the run number.
    std::string file(int run) const { return single_file ? base : indicator_args::run_file(base, run); }
};

// Each name is copied before it is put in upper case, because the indicator table is shared and
// must keep its own spelling.
void print_usage(const char* program) {
    std::printf("\nSyntax: %s INDICATOR {file, prefix} number_of_runs [options...] \n\n", program);
    std::string names;
    for (const KIV_Indicator& ind : KIV_Indicator_table()) {
        std::string name = ind.name;
        KIV_to_upper(&name);
        names += (names.empty() ? "" : ", ") + name;
    }
    std::printf("INDICATOR = {%s}\n", names.c_str());
    for (const KIV_Indicator& ind : KIV_Indicator_table()) {
        std::string label = std::string(ind.name) + ":";
        KIV_to_upper(&label);
        std::printf("%-10s %s\n", label.c_str(), ind.title);
    }
    std::printf("\n");
}

// --normalize: every objective k of the points and reference sets read is
// mapped to (f - ideal_k) / (nadir_k - ideal_k) before any indicator.
struct Bounds {
    std::string file;
    // Row 0 holds the ideal values and row 1 the nadir values, so with 3 columns the nadir of
    // objective k is at 3 + k.
    std::vector<double> ideal_nadir;  // 2 x cols
    int cols = 0;
};
// Set once while the options are read, then only read; a column count of 0 means that no
// normalization was asked for.
Bounds bounds;

void read_bounds(const char* file) {
    int rows = 0;
    // A non-empty name also tells the option loop in body that --normalize has been taken.
    bounds.file = file;
    KIV_File_read(&bounds.ideal_nadir, &rows, &bounds.cols, file, 0);
    if (rows != 2) kiv::fatalf("Error, the bounds file %s must have 2 rows (ideal and nadir), not %d.", file, rows);
    for (int k = 0; k < bounds.cols; ++k) {
        const double lo = bounds.ideal_nadir[k], hi = bounds.ideal_nadir[bounds.cols + k];
        // The strict comparison keeps the divisor in normalize above zero, and the finite test
        // keeps an infinite bound from turning the mapped values into 0 or NaN.
        if (!(std::isfinite(lo) && std::isfinite(hi) && hi > lo))
            kiv::fatalf("Error, objective %d: the nadir value %g is not above the ideal value %g.", k + 1, hi, lo);
    }
}

// Works in place on row-major data. With ideal 1 and nadir 5 the value 2 becomes 0.25; nothing is
// clamped, so 6 becomes 1.25 and values below the ideal become negative.
void normalize(std::vector<double>* data, const int* cols, const char* name) {
    if (bounds.cols == 0) return;
    // The loop below indexes the bounds by the data's columns, so a different count would pair
    // values with the wrong bounds or read past their end.
    if (*cols != bounds.cols)
        kiv::fatalf("Error, %s has %d columns, the bounds file %s %d.", name, *cols, bounds.file.c_str(), bounds.cols);
    for (std::size_t i = 0; i < data->size(); ++i) {
        const std::size_t k = i % static_cast<std::size_t>(*cols);
        const double lo = bounds.ideal_nadir[k];
        (*data)[i] = ((*data)[i] - lo) / (bounds.ideal_nadir[*cols + k] - lo);
    }
}

// Reference sets come through here rather than read_run, so they share the scale of the runs but
// are never filtered by --feasible.
void read_normalized(std::vector<double>* data, int* rows, int* cols, const char* name) {
    KIV_File_read(data, rows, cols, name, 0);
    normalize(data, cols, name);
}

bool feasible_only = false;  // --feasible

// Reads run `run`; every file after the first must have `*cols` columns.
// With --feasible only its feasible rows are kept (perhaps none).
void read_run(std::vector<double>* data, int* rows, int* cols, const std::string& name) {
    // The callers reuse one buffer for all runs, so the previous run's rows are dropped first.
    data->clear();
    *rows = 0;
    KIV_File_read(data, rows, cols, name.c_str(), 0);
    if (feasible_only) KIV_RunFiles_keep_feasible(data, rows, *cols, name, KIV_RunFiles_constraint_file(name));
    normalize(data, cols, name.c_str());
}

// A run with no feasible point: the hypervolume of nothing is 0; the other
// indicators are not defined for it (NaN, printed "nan"). Said on standard error.
double no_feasible_point(const std::string& name, const KIV_Indicator& ind) {
    // The point basis is the one that body sends to hypervolume.
    const bool hv = ind.basis == KIV_IndicatorBasis::point;
    std::string label = ind.name;
    KIV_to_upper(&label);
    if (hv)
        std::fprintf(stderr, "Warning, no point of %s is feasible: its hypervolume is 0.\n", name.c_str());
    else
        std::fprintf(stderr, "Warning, no point of %s is feasible: %s is not defined for it.\n", name.c_str(),
                     label.c_str());
    return hv ? 0.0 : std::numeric_limits<double>::quiet_NaN();
}

// The first run is read before the arguments are checked, because its column count says how many
// reference values must follow: 3 objectives need argc 7, four fixed arguments and three values.
std::vector<double> hypervolume(int argc, char** argv, const Series& series, const KIV_Indicator& ind) {
    std::vector<double> values;
    std::vector<double> data;
    int rows = 0;
    int cols = 0;
    std::string name = series.file(1);
    read_run(&data, &rows, &cols, name);
    if (argc != cols + 4)
        kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs reference_point\n", argv[0], argv[1]);
    std::vector<double> ref;
    try {
        ref.resize(cols);
    } catch (const std::bad_alloc&) {
        kiv::fatal("Error, not enough memory in hv function");
    }
    // These values are taken as typed and not passed through normalize, so with --normalize they
    // must be given on the mapped scale, where the ideal is 0 and the nadir is 1.
    for (int k = 0; k < cols; ++k) ref[k] = indicator_args::parse_reference_value(argv[4 + k]);
    KIV_Hypervolume hv;
    for (int i = 1; i <= series.runs; ++i) {
        // Runs may differ in row count; the workspace is set up again only when this run has more
        // rows than it holds or another number of objectives.
        if (rows > hv.maxpoints || cols != hv.nobj) KIV_Hypervolume_alloc(&hv, rows, cols);
        KIV_IndicatorInput in;
        in.A = data.data();
        in.nA = rows;
        in.dim = cols;
        in.point = ref.data();
        in.hv = &hv;
        const double v = rows == 0 ? no_feasible_point(name, ind) : ind.fn(in);
        // An empty run is left out here, since no_feasible_point has already warned about it and
        // this check would warn a second time.
        if (rows > 0) indicator_args::warn_if_none_beats(name, data.data(), rows, cols, ref.data());
        values.push_back(v);
        std::printf("%d %s %f\n", i, name.c_str(), v);
        // Run 1 was read ahead of the loop, so each pass reads the file of the next one; the test
        // stops it from asking for a run after the last.
        if (i < series.runs) {
            name = series.file(i + 1);
            read_run(&data, &rows, &cols, name);
        }
    }
    return values;
}

// GD, IGD and Delta_p take p_norm and the reference set; IGD+ only the set.
std::vector<double> against_set(int argc, char** argv, const Series& series, const KIV_Indicator& ind) {
    const bool plus = !ind.power;
    const int expected = plus ? 5 : 6;
    if (argc != expected) {
        if (plus)
            kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs reference_set_file\n", argv[0], argv[1]);
        kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs p_norm reference_set_file\n", argv[0], argv[1]);
    }
    int p_norm = 0;
    // IGD+ skips the parsing and leaves p_norm at 0.
    if (!plus && (!KIV_parse_int(argv[4], &p_norm) || p_norm < 1))
        kiv::fatalf("Error, invalid p_norm %s (a whole number of at least 1 is expected).", argv[4]);

    std::vector<double> refset;
    int ref_rows = 0;
    int ref_cols = 0;
    read_normalized(&refset, &ref_rows, &ref_cols, argv[plus ? 4 : 5]);
    std::printf("Reference set file: rows %d, columns %d\n", ref_rows, ref_cols);

    std::vector<double> values;
    std::vector<double> data;
    for (int i = 1; i <= series.runs; ++i) {
        const std::string name = series.file(i);
        int rows = 0;
        // Starting from the reference set's column count makes a run with another number of
        // objectives an error.
        int cols = ref_cols;
        read_run(&data, &rows, &cols, name);
        KIV_IndicatorInput in;
        in.A = data.data();
        in.nA = rows;
        in.dim = cols;
        in.R = refset.data();
        in.nR = ref_rows;
        in.p = p_norm;
        const double v = rows == 0 ? no_feasible_point(name, ind) : ind.fn(in);
        values.push_back(v);
        std::printf("%d %s %f\n", i, name.c_str(), v);
    }
    return values;
}

// SP (no options) and R2 (weight_file [utility], default tchebycheff): one
// value per run, the run files read as the other indicators read them.
std::vector<double> spacing_or_r2(int argc, char** argv, const Series& series, const KIV_Indicator& ind) {
    const bool r2 = ind.basis == KIV_IndicatorBasis::weights;
    if (!r2 && argc != 4) kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs\n", argv[0], argv[1]);
    if (r2 && argc != 5 && argc != 6)
        kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs weight_file [utility]\n", argv[0], argv[1]);
    std::vector<double> W;
    int wrows = 0;
    // Declared outside the loop so that it carries over: for R2 the weight file fixes the column
    // count, for SP the first run does, and later runs must match it.
    int cols = 0;
    KIV_Utility utl;
    if (r2) {
        // Weights are not objective values, so they are read directly and --normalize does not
        // touch them.
        KIV_File_read(&W, &wrows, &cols, argv[4], 0);
        KIV_Utility_alloc(&utl, cols, argc == 6 ? argv[5] : "tchebycheff");
    }
    std::vector<double> values;
    std::vector<double> data;
    for (int i = 1; i <= series.runs; ++i) {
        const std::string name = series.file(i);
        int rows = 0;
        read_run(&data, &rows, &cols, name);
        KIV_IndicatorInput in;
        in.A = data.data();
        in.nA = rows;
        in.dim = cols;
        in.R = W.data();
        in.nR = wrows;
        in.utl = &utl;
        const double v = rows == 0 ? no_feasible_point(name, ind) : ind.fn(in);
        values.push_back(v);
        std::printf("%d %s %f\n", i, name.c_str(), v);
    }
    KIV_Utility_free(&utl);
    return values;
}

int body(int argc, char** argv) {
    // The options, in either order, each at most once.
    for (bool more = true; more;) {
        more = false;
        // A repeated option is not consumed and stays in argv[1], where it is taken for the
        // indicator name.
        if (argc >= 3 && std::strcmp(argv[1], "--normalize") == 0 && bounds.file.empty()) {
            read_bounds(argv[2]);
            // The program name moves up to the slot just before the remaining arguments, so the
            // rest of the program finds them at fixed positions: with "--normalize b IGD+ a 10 r",
            // argc drops from 7 to 5 and argv[1] is "IGD+".
            argv[2] = argv[0];
            argv += 2;
            argc -= 2;
            more = true;
        } else if (argc >= 2 && std::strcmp(argv[1], "--feasible") == 0 && !feasible_only) {
            feasible_only = true;
            argv[1] = argv[0];
            argv += 1;
            argc -= 1;
            more = true;
        }
    }
    if (argc < 4) {
        print_usage(argv[0]);
        return 1;
    }
    Series series;
    series.base = argv[2];
    // A dot anywhere in the argument, its directory part included, selects a single file. The run
    // count must still be present then, but it is not parsed.
    series.single_file = std::strchr(argv[2], '.') != nullptr;
    series.runs = series.single_file ? 1 : indicator_args::parse_runs(argv[3]);

    const KIV_Indicator* ind = KIV_Indicator_find(argv[1]);
    if (ind == nullptr) {
        std::string name = argv[1];
        KIV_to_upper(&name);
        kiv::fatalf("Error, unknown indicator %s.", name.c_str());
    }
    std::vector<double> values;
    // The basis decides which arguments follow the run count; each function checks argc for itself
    // and returns one value per run.
    switch (ind->basis) {
        case KIV_IndicatorBasis::point: values = hypervolume(argc, argv, series, *ind); break;
        case KIV_IndicatorBasis::set: values = against_set(argc, argv, series, *ind); break;
        case KIV_IndicatorBasis::weights:
        case KIV_IndicatorBasis::none: values = spacing_or_r2(argc, argv, series, *ind); break;
    }

    // A series of one run is only printed. Runs without feasible points also have an entry, 0 or
    // NaN, so row i of the stored column belongs to run i.
    if (series.runs > 1) {
        const std::string out = kiv::format("%s.%s", series.base.c_str(), ind->suffix);
        // Only a file that was written is announced.
        KIV_File_write(values.data(), nullptr, series.runs, 1, out.c_str(), "%e ");
        std::printf("Data stored in %s\n", out.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
