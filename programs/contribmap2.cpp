// As contribmap, then removes the last point from the grid and adds it back
// through the incremental update: the second grid and scores must match.
#include "programs/contrib_common.h"

namespace {

int body(int argc, char** argv) {
    if (argc != 3) kiv::fatalf("Syntax: %s pareto_front_file int_resolution\n", argv[0]);
    KIV_VPath path;
    contrib::Front front;
    contrib::build_and_score(&path, &front, argv[1], argv[2], "matrix_fin.out");
    contrib::print_grid_and_scores(&path, front);

    std::printf("update...\n");
    const double* last = front.points.data() + static_cast<std::size_t>(front.rows - 1) * front.cols;
    KIV_VPath_update(&path, last, -1, front.xval);
    KIV_VPath_update(&path, last, +1, front.xval);
    KIV_VPath_write(&path, "matrix_fin2.out");
    KIV_VPath_contribution(&path, front.points.data(), nullptr, front.rows, nullptr, front.xval);
    contrib::print_grid_and_scores(&path, front);
    KIV_VPath_free(&path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
