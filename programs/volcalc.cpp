// volcalc [--feasible] prefix number_of_runs reference_point...
// Hypervolume and number of non-dominated fronts of every run file of a
// series; the values go to "<prefix>.hv". --feasible keeps only the rows of
// each run file that its constraint file (.pcv) marks feasible.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <kiv/framework/runfiles.h>
#include <kiv/lib/error.h>
#include <kiv/lib/hypervolume.h>
#include <kiv/lib/io.h>
#include <kiv/lib/ndsort.h>
#include "programs/indicator_args.h"

namespace {

// With --feasible the rows of run file `name` that are feasible; a run without
// any is said on standard error (its hypervolume is 0, its fronts none).
void keep_feasible(std::vector<double>* data, int* rows, int cols, const std::string& name) {
    KIV_RunFiles_keep_feasible(data, rows, cols, name, KIV_RunFiles_constraint_file(name));
    if (*rows == 0) std::fprintf(stderr, "Warning, no point of %s is feasible: its hypervolume is 0.\n", name.c_str());
}

int body(int argc, char** argv) {
    const bool feasible = argc >= 2 && std::strcmp(argv[1], "--feasible") == 0;
    if (feasible) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    if (argc <= 4) kiv::fatalf("Syntax: %s prefix_Data_File #runs reference_point\n", argv[0]);
    const std::string prefix = argv[1];
    // Refused before anything is read: a series of no runs has nothing to store.
    const int runs = indicator_args::parse_runs(argv[2]);

    std::string name = indicator_args::run_file(prefix, 1);
    std::printf("%s\n", name.c_str());
    std::vector<double> data;
    int rows = 0;
    int cols = 0;
    KIV_File_read(&data, &rows, &cols, name.c_str(), 0);
    if (feasible) keep_feasible(&data, &rows, cols, name);
    std::printf("fil %d col %d \n", rows, cols);

    if (argc != cols + 3) {
        std::printf("Missing arguments for the reference point.\n");
        kiv::fatalf("Syntax: %s prefix_Data_File #runs reference_point\n", argv[0]);
    }
    std::vector<double> ref(cols);
    for (int k = 0; k < cols; ++k) {
        ref[k] = indicator_args::parse_reference_value(argv[3 + k]);
        std::printf("ref %d %f\n", k, ref[k]);
    }

    std::vector<double> values;
    KIV_FastNDSort nd;
    KIV_Hypervolume hv;
    std::vector<int> rank;
    for (int i = 1;; ++i) {
        double v = 0.0;
        if (rows == 0) {
            std::printf("nfront 0\n");
        } else {
            if (rows > nd.cap || cols != nd.nobj) KIV_FastNDSort_alloc(&nd, rows, cols);
            rank.resize(rows);
            std::printf("nfront %d\n", KIV_FastNDSort_run(&nd, rank.data(), data.data(), nullptr, rows, cols));
            if (rows > hv.maxpoints || cols != hv.nobj) KIV_Hypervolume_alloc(&hv, rows, cols);
            v = KIV_Hypervolume_run(&hv, data.data(), nullptr, rows, ref.data());
            indicator_args::warn_if_none_beats(name, data.data(), rows, cols, ref.data());
        }
        values.push_back(v);
        std::printf("%d %f\n", i - 1, v);
        if (i + 1 > runs) break;
        name = indicator_args::run_file(prefix, i + 1);
        std::printf("%s\n", name.c_str());
        data.clear();
        rows = 0;
        KIV_File_read(&data, &rows, &cols, name.c_str(), 0);
        if (feasible) keep_feasible(&data, &rows, cols, name);
    }
    KIV_FastNDSort_free(&nd);

    const std::string out = prefix + ".hv";
    // Only a file that was written is announced.
    KIV_File_write(values.data(), nullptr, runs, 1, out.c_str(), "%e ");
    std::printf("Data stored in %s\n", out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
