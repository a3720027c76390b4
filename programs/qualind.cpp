// qualind INDICATOR {file, prefix} number_of_runs [options...]
// Measures one result file, or the run files of a series, with a quality
// indicator and stores the values of a series in a one-column file.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
#include <kiv/lib/text.h>
#include "programs/indicator_args.h"

namespace {

using DistanceIndicator = double (*)(const double* A, const int* mask, int nA, const double* R, int nR, int dim,
                                     double p);

// Maps run numbers, counted from 1, to the files the measuring functions read. For a prefix
// "out/A", run 3 gives "out/A_R03.pof"; with single_file set the run number is ignored and base is
// returned as it stands, which fits because body then leaves runs at 1.
struct Series {
    std::string base;  // the second argument: a file name or a prefix
    bool single_file = false;
    int runs = 1;

    std::string file(int run) const { return single_file ? base : indicator_args::run_file(base, run); }
};

void print_usage(const char* program) {
    std::printf("\nSyntax: %s INDICATOR {file, prefix} number_of_runs [options...] \n\n", program);
    std::printf("INDICATOR = {HV, GD, IGD, IGD+, \\Delta_p, SP}\n");
    std::printf("HV:        Hypervolume\n");
    std::printf("GD:        Generational Distance\n");
    std::printf("IGD:       Inverted Generational Distance\n");
    std::printf("IGD+:      Modified Inverted Generational Distance\n");
    std::printf("DELTAP: \n");
    std::printf("SP:        Spacing\n\n");
}

// Reads run `run`; every file after the first must have `*cols` columns.
void read_run(std::vector<double>* data, int* rows, int* cols, const std::string& name) {
    // The vector and row count start afresh because runs may differ in their number of points.
    // *cols is left as the caller set it: 0 for the first file of hypervolume, the reference set's
    // width in distance.
    data->clear();
    *rows = 0;
    KIV_File_read(data, rows, cols, name.c_str(), 0);
}

// The first file is read before the arguments are checked, since its column count decides how many
// reference values must follow. Each pass then measures the matrix already in memory and loads the
// next one at its end, so no file is read twice.
std::vector<double> hypervolume(int argc, char** argv, const Series& series) {
    std::vector<double> values;
    std::vector<double> data;
    int rows = 0;
    int cols = 0;
    std::string name = series.file(1);
    read_run(&data, &rows, &cols, name);
    // The reference values start at argv[4], one for each column: a file of 3 columns needs argc
    // 7.
    if (argc != cols + 4)
        kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs reference_point\n", argv[0], argv[1]);
    std::vector<double> ref;
    try {
        ref.resize(cols);
    } catch (const std::bad_alloc&) {
        kiv::fatal("Error, not enough memory in hv function");
    }
    for (int k = 0; k < cols; ++k) ref[k] = indicator_args::parse_reference_value(argv[4 + k]);
    KIV_Hypervolume hv;
    for (int i = 1; i <= series.runs; ++i) {
        // The workspace is kept from run to run and made again only when it is too small or has
        // another number of objectives. With maxpoints at 100, a run of 80 rows goes on with it
        // and one of 120 allocates.
        if (rows > hv.maxpoints || cols != hv.nobj) KIV_Hypervolume_alloc(&hv, rows, cols);
        const double v = KIV_Hypervolume_run(&hv, data.data(), nullptr, rows, ref.data());
        indicator_args::warn_if_none_beats(name, data.data(), rows, cols, ref.data());
        values.push_back(v);
        std::printf("%d %s %f\n", i, name.c_str(), v);
        // name and data change together, because the warning and the printed line pair them. After
        // the last run nothing more is read.
        if (i < series.runs) {
            name = series.file(i + 1);
            read_run(&data, &rows, &cols, name);
        }
    }
    return values;
}

// GD, IGD and Delta_p take p_norm and the reference set; IGD+ only the set.
std::vector<double> distance(int argc, char** argv, const Series& series, DistanceIndicator indicator,
                             bool plus) {
    // IGD+ has the reference set at argv[4]; the other indicators have p_norm there and the set at
    // argv[5].
    const int expected = plus ? 5 : 6;
    if (argc != expected) {
        if (plus)
            kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs reference_set_file\n", argv[0], argv[1]);
        kiv::fatalf("Syntax: %s %s {prefix,file} number_of_runs p_norm reference_set_file\n", argv[0], argv[1]);
    }
    int p_norm = 0;
    // For IGD+ the test of plus comes first, so the file name in argv[4] is not parsed as a
    // number; p_norm then stays 0 and is not used.
    if (!plus && (!KIV_parse_int(argv[4], &p_norm) || p_norm < 1))
        kiv::fatalf("Error, invalid p_norm %s (a whole number of at least 1 is expected).", argv[4]);

    std::vector<double> refset;
    int ref_rows = 0;
    int ref_cols = 0;
    KIV_File_read(&refset, &ref_rows, &ref_cols, argv[plus ? 4 : 5], 0);
    std::printf("Reference set file: rows %d, columns %d\n", ref_rows, ref_cols);

    std::vector<double> values;
    std::vector<double> data;
    for (int i = 1; i <= series.runs; ++i) {
        const std::string name = series.file(i);
        int rows = 0;
        // Starts at the reference set's width, because the indicator calls take a single column
        // count for both matrices.
        int cols = ref_cols;
        read_run(&data, &rows, &cols, name);
        // indicator is null for IGD+, so plus has to be tested before it is called.
        const double v = plus ? KIV_igd_plus(data.data(), nullptr, rows, refset.data(), ref_rows, cols)
                              : indicator(data.data(), nullptr, rows, refset.data(), ref_rows, cols, p_norm);
        values.push_back(v);
        std::printf("%d %s %f\n", i, name.c_str(), v);
    }
    return values;
}

int body(int argc, char** argv) {
    if (argc < 4) {
        print_usage(argv[0]);
        return 1;
    }
    Series series;
    series.base = argv[2];
    // Any dot in the argument selects the single file: "front.pof" is one file, "front" a prefix.
    // The run count is then not parsed, though argc still requires it to be there.
    series.single_file = std::strchr(argv[2], '.') != nullptr;
    series.runs = series.single_file ? 1 : indicator_args::parse_runs(argv[3]);

    std::string name = argv[1];
    KIV_to_upper(&name);

    std::vector<double> values;
    std::string suffix;
    if (name == "HV") {
        values = hypervolume(argc, argv, series);
        suffix = "hv";
    } else if (name == "GD") {
        values = distance(argc, argv, series, KIV_gd, false);
        suffix = "gd";
    } else if (name == "IGD") {
        values = distance(argc, argv, series, KIV_igd, false);
        suffix = "igd";
    } else if (name == "IGD+") {
        values = distance(argc, argv, series, nullptr, true);
        suffix = "igd_plus";
    } else if (name == "DELTAP") {
        values = distance(argc, argv, series, KIV_deltap, false);
        suffix = "deltap";
    } else if (name == "SP") {
        kiv::fatal("Error, indicator SP is not implemented.");
    } else {
        kiv::fatalf("Error, unknown indicator %s.", name.c_str());
    }

    // A single value is only printed. Both measuring functions add one value per run, so values
    // holds exactly the series.runs rows written here; prefix "out/A" with GD gives "out/A.gd".
    if (series.runs > 1) {
        const std::string out = kiv::format("%s.%s", series.base.c_str(), suffix.c_str());
        std::printf("Data stored in %s\n", out.c_str());
        KIV_File_write(values.data(), nullptr, series.runs, 1, out.c_str(), "%e ");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
