// Shared by frontprune, contribmap and contribmap2.
#pragma once

#include <cstdio>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/text.h>
#include <kiv/lib/vector.h>
#include <kiv/lib/vpath.h>

namespace contrib {

// A whole decimal integer; anything else is refused rather than read as 0.
inline int parse_int(const char* text, const char* what) {
    int v = 0;
    if (!KIV_parse_int(text, &v)) kiv::fatalf("Error, %s must be a decimal integer: %s.\n", what, text);
    return v;
}

struct Front {
    std::vector<double> points;
    int rows = 0;
    int cols = 0;
    double xval = 0.0;
};

// Reads the front and takes its largest value as the grid's ceiling; builds
// and scores the grid and writes it to `grid_file`.
inline void build_and_score(KIV_VPath* path, Front* front, const char* file, const char* resolution_text,
                            const char* grid_file) {
    KIV_File_read(&front->points, &front->rows, &front->cols, file, 0);
    front->xval = KIV_dmax(nullptr, front->points.data(), nullptr, front->rows * front->cols);
    const int resolution = parse_int(resolution_text, "int_resolution");
    KIV_VPath_alloc(path, resolution, front->rows, front->cols);
    KIV_VPath_run(path, front->points.data(), nullptr, front->rows, front->xval);
    KIV_VPath_contribution(path, front->points.data(), nullptr, front->rows, nullptr, front->xval);
    KIV_VPath_write(path, grid_file);
}

// The grid from its top row (the ceiling) down, then every score with its point.
inline void print_grid_and_scores(const KIV_VPath* path, const Front& front) {
    for (int g = 0; g < path->y; ++g) {
        for (int c = 0; c < path->x; ++c) std::printf("%d\t", path->grid[static_cast<std::size_t>(g) * path->x + c]);
        std::printf("\n");
    }
    for (int i = 0; i < front.rows; ++i) {
        std::printf("c[%d] = %f, ", i, path->contribution[i]);
        KIV_vprint(stdout, front.points.data() + static_cast<std::size_t>(i) * front.cols, front.cols, "");
    }
}

}  // namespace contrib
