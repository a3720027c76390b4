// Scores every point of a front file by the path grid and prints grid and scores.
#include "programs/contrib_common.h"

namespace {

int body(int argc, char** argv) {
    if (argc != 3) kiv::fatalf("Syntax: %s pareto_front_file int_resolution\n", argv[0]);
    KIV_VPath path;
    contrib::Front front;
    contrib::build_and_score(&path, &front, argv[1], argv[2], "matrix_fin.out");
    contrib::print_grid_and_scores(&path, front);
    KIV_VPath_free(&path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
