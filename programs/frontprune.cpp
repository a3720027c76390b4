// Samples points on the unit sphere or simplex, then repeatedly prunes the
// point with the largest contribution score and replaces it with a new one.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include "programs/contrib_common.h"

namespace {

constexpr int kSphere = 1;
constexpr int kSimplex = 2;
constexpr std::uint64_t kSeed = 17;
constexpr int kPlotEvery = 100;

// Draws one point of the front into `row`, objectives in the order `order`:
// every one but the last from what the others left, the last closes it.
void sample(KIV_Rand* rand, int type, double* row, const int* order, int cols) {
    double s = 0.0;
    for (int t = 0; t < cols - 1; ++t) {
        const int k = order[t];
        // max(0, .) keeps a rounding just past the front from giving a NaN root.
        if (type == kSphere) {
            row[k] = KIV_Rand_real1(rand, 0.0, std::sqrt(std::max(0.0, 1.0 - s)));
            s += row[k] * row[k];
        } else {
            row[k] = KIV_Rand_real1(rand, 0.0, std::max(0.0, 1.0 - s));
            s += row[k];
        }
    }
    const int last = order[cols - 1];
    row[last] = type == kSphere ? std::sqrt(std::max(0.0, 1.0 - s)) : std::max(0.0, 1.0 - s);
}

int body(int argc, char** argv) {
    if (argc != 6) kiv::fatalf("Syntax: %s rows columns front_type[1:sphere,2:simplex] runs resolution\n", argv[0]);
    const int rows = contrib::parse_int(argv[1], "rows");
    const int cols = contrib::parse_int(argv[2], "columns");
    const int type = contrib::parse_int(argv[3], "front_type");
    const int runs = contrib::parse_int(argv[4], "runs");
    const int resolution = contrib::parse_int(argv[5], "resolution");

    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, kSeed);
    KIV_VPath path;
    KIV_VPath_alloc(&path, resolution, rows, cols);  // refuses rows, columns or resolution that give no grid
    KIV_Plot plot;
    KIV_Plot_alloc(&plot, "x11", "test", "", rows, cols, 1);

    const std::size_t cells = static_cast<std::size_t>(rows) * cols;
    std::vector<double> points(cells, 0.0);
    std::vector<double> normalized(cells, 0.0);
    std::vector<int> mask(static_cast<std::size_t>(rows), 1);
    std::vector<int> order(static_cast<std::size_t>(cols));
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> max(static_cast<std::size_t>(cols)), min(static_cast<std::size_t>(cols));

    if (type != kSphere && type != kSimplex) kiv::fatal("Unknown Pareto front\n");
    for (int i = 0; i < rows; ++i) sample(&rand, type, &points[static_cast<std::size_t>(i) * cols], order.data(), cols);
    KIV_File_write(points.data(), nullptr, rows, cols, "test1.txt", "%f ");

    int e = 0;
    for (;; ++e) {
        std::printf("--------------%d------------\n", e);
        KIV_maxminBound(max.data(), min.data(), points.data(), mask.data(), rows, cols);
        KIV_File_write(points.data(), mask.data(), rows, cols, "stdout", "%f ");
        KIV_vprint(stdout, min.data(), cols, "min");
        KIV_vprint(stdout, max.data(), cols, "max");
        KIV_normalize(normalized.data(), points.data(), mask.data(), rows, min.data(), max.data(), cols);
        KIV_VPath_prune(&path, normalized.data(), mask.data(), rows, rows - 1, 1.0);
        if (e % kPlotEvery == 0) KIV_Plot_run(&plot, points.data(), e, 1);
        if (e + 1 >= runs) break;

        const int pruned = static_cast<int>(std::find(mask.begin(), mask.end(), 0) - mask.begin());
        KIV_Rand_shuffle(&rand, order.data(), cols);
        sample(&rand, type, &points[static_cast<std::size_t>(pruned) * cols], order.data(), cols);
        mask[static_cast<std::size_t>(pruned)] = 1;
    }

    KIV_Plot_run(&plot, points.data(), e + 1, 1);
    KIV_File_write(points.data(), mask.data(), rows, cols, "test2.txt", "%f ");
    KIV_VPath_write(&path, "matrix.out");
    KIV_Rand_free(&rand);
    KIV_VPath_free(&path);
    KIV_Plot_free(&plot);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
