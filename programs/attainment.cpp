// attainment PREFIX number_of_runs [level...]
// attainment --diff PREFIX_A runs_A PREFIX_B runs_B output_file
// The attainment surfaces of the run files of an experiment (2 or 3
// objectives), one matrix file per level, or the regions where the empirical
// attainment functions of two experiments differ.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <kiv/lib/eaf.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/text.h>
#include "programs/indicator_args.h"

namespace {

[[noreturn]] void syntax(const char* program) {
    kiv::fatalf("Syntax: %s PREFIX number_of_runs [level...]\n"
                "        %s --diff PREFIX_A runs_A PREFIX_B runs_B output_file\n",
                program, program);
}

// The points of all runs in one row-major array with cols values per row. run holds the zero-based
// run of each row, so its size is the number of points and must stay in step with points.
struct Experiment {
    std::string prefix;
    int runs = 0;
    int cols = 0;
    std::vector<double> points;
    std::vector<int> run;

    // The result points into this object's vectors, so the Experiment must outlive it and must not
    // grow while it is in use.
    KIV_EAFInput input() const {
        KIV_EAFInput in;
        in.points = points.data();
        in.run = run.data();
        in.n = static_cast<int>(run.size());
        in.nobj = cols;
        in.nruns = runs;
        return in;
    }
};

// Reads PREFIX_R01.pof ...; every file has the first one's columns, 2 or 3.
Experiment read_experiment(const char* prefix, const char* runs) {
    Experiment e;
    e.prefix = prefix;
    e.runs = indicator_args::parse_runs(runs);
    for (int r = 1; r <= e.runs; ++r) {
        const std::string name = indicator_args::run_file(e.prefix, r);
        int rows = 0;
        // Marks where this file's values begin, so the check below covers the new rows only and
        // its message counts rows from 0 within the file. With 3 columns, a bad value at offset 7
        // is reported in row 2.
        const std::size_t before = e.points.size();
        KIV_File_read(&e.points, &rows, &e.cols, name.c_str(), static_cast<int>(e.run.size()));
        if (e.cols != 2 && e.cols != 3)
            kiv::fatalf("Error, %s has %d objectives; attainment surfaces take 2 or 3.", name.c_str(), e.cols);
        for (std::size_t i = before; i < e.points.size(); ++i)
            if (!std::isfinite(e.points[i]))
                kiv::fatalf("Error, %s holds a value that is not a finite number in row %zu.", name.c_str(),
                            (i - before) / static_cast<std::size_t>(e.cols));
        // File names count runs from 1, the stored run indices from 0.
        e.run.insert(e.run.end(), static_cast<std::size_t>(rows), r - 1);
    }
    std::printf("%s: runs %d (%s .. %s), points %zu, objectives %d\n", prefix, e.runs,
                indicator_args::run_file(e.prefix, 1).c_str(), indicator_args::run_file(e.prefix, e.runs).c_str(),
                e.run.size(), e.cols);
    return e;
}

int surfaces(int argc, char** argv) {
    if (argc < 3) syntax(argv[0]);
    std::vector<int> percents;
    // The levels are checked before any run file is read, so a mistyped one ends the program
    // early.
    for (int k = 3; k < argc; ++k) {
        int p = 0;
        if (!KIV_parse_int(argv[k], &p) || p < 0 || p > 100)
            kiv::fatalf("Error, invalid level %s (a whole percentage from 0 to 100 is expected).", argv[k]);
        percents.push_back(p);
    }
    if (percents.empty()) percents = {0, 25, 50, 75, 100};
    const Experiment e = read_experiment(argv[1], argv[2]);
    std::vector<int> levels;
    // levels keeps the order of percents, and the loop below uses one index for percents, levels
    // and out; sorting or removing duplicates in just one of them would mislabel the files.
    for (const int p : percents) levels.push_back(KIV_EAF_runs_for_level(p, e.runs));
    std::vector<std::vector<double>> out;
    KIV_EAF_surfaces(&out, e.input(), levels);
    for (std::size_t l = 0; l < levels.size(); ++l) {
        // The name carries the percentage, not the run count, so two percentages that need the
        // same number of runs still get separate files. The same percentage given twice writes the
        // same file twice.
        const std::string file = kiv::format("%s.eaf%d", e.prefix.c_str(), percents[l]);
        const int rows = static_cast<int>(out[l].size()) / e.cols;
        // 17 significant digits are enough to read a double back unchanged.
        KIV_File_write(out[l].data(), nullptr, rows, e.cols, file.c_str(), "%.17g ");
        std::printf("Level %d%% (attained by %d of %d runs): points %d, stored in %s\n", percents[l], levels[l], e.runs, rows,
                    file.c_str());
    }
    return 0;
}

int difference(int argc, char** argv) {
    if (argc != 7) syntax(argv[0]);
    const Experiment a = read_experiment(argv[2], argv[3]);
    const Experiment b = read_experiment(argv[4], argv[5]);
    if (a.cols != b.cols)
        kiv::fatalf("Error, %s has %d objectives and %s %d.", a.prefix.c_str(), a.cols, b.prefix.c_str(), b.cols);
    std::vector<double> regions;
    KIV_EAF_diff(&regions, a.input(), b.input());
    // A region row has 5 values for two objectives and 7 for three, so 35 values with two
    // objectives make 7 rows.
    const int cols = 2 * a.cols + 1;
    const int rows = static_cast<int>(regions.size()) / cols;
    KIV_File_write(regions.data(), nullptr, rows, cols, argv[6], "%.17g ");
    std::printf("Regions %d, stored in %s\n", rows, argv[6]);
    return 0;
}

int body(int argc, char** argv) {
    // The option counts only as the first argument; anywhere else the text is taken as a prefix, a
    // run count or a level.
    if (argc >= 2 && std::strcmp(argv[1], "--diff") == 0) return difference(argc, argv);
    return surfaces(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
