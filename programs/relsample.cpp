// Draws points in the unit hypercube and writes apart those that the centre
// point dominates under the chosen relation.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <kiv/lib/dominance.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/random.h>

namespace {

// Fills one flat array, point after point, from a generator seeded by this file, and saves it
// whole before testing it. The chosen relation then sets one mark per point, and the marks select
// the rows of the second output file. Both outputs and the seed file are relative to the working
// directory.
constexpr const char* kSeedFile = "./input/seed.dat";

int body(int argc, char** argv) {
    if (argc != 4) {
        std::printf("Syntax: %s size dimension dominance_type[1:weak, 2:strict, 3:strong, 4:alpha]\n", argv[0]);
        return 1;
    }
    const int size = std::atoi(argv[1]);
    const int dim = std::atoi(argv[2]);
    const int type = std::atoi(argv[3]);
    // Has to come before the casts below, where a negative count would turn into a huge unsigned
    // one.
    if (size < 0 || dim < 0) kiv::fatalf("Error, size and dimension must not be negative (%d, %d).", size, dim);

    KIV_Rand rand;
    KIV_Rand_alloc_from_file(&rand, nullptr, kSeedFile, 0);

    std::vector<double> points;
    // Multiplied as size_t because the product may not fit an int: 100000 points of 50000 values
    // are 5000000000 numbers.
    const std::size_t values = static_cast<std::size_t>(size) * static_cast<std::size_t>(dim);
    if (values > points.max_size()) kiv::fatal("Error, not enough memory.");
    points.resize(values);
    for (double& v : points) v = KIV_Rand_prob1(&rand);
    const std::vector<double> centre(dim, 0.5);
    KIV_File_write(points.data(), nullptr, size, dim, "all.txt", "%.3f ");

    std::vector<int> mark(size, 0);
    // Shares one loop among the relations, each wrapped as a call on a single point with the
    // centre as first operand. Only a result of exactly 1 marks the point.
    auto mark_by = [&](auto dominates) {
        for (int i = 0; i < size; ++i)
            if (dominates(points.data() + static_cast<std::size_t>(i) * dim) == 1) mark[i] = 1;
    };
    switch (type) {
        case 1:
            mark_by([&](const double* p) { return KIV_Dominance_weak(centre.data(), p, dim); });
            break;
        case 2:
            mark_by([&](const double* p) { return KIV_Dominance_strict(centre.data(), p, dim); });
            break;
        case 3:
            mark_by([&](const double* p) { return KIV_Dominance_strong(centre.data(), p, dim); });
            break;
        case 4: {
            const std::vector<double> tradeoff(static_cast<std::size_t>(dim) * dim, 0.1);
            // Made once outside the lambda, so the calls for all points share it.
            std::vector<double> work(dim);
            mark_by([&](const double* p) {
                return KIV_Dominance_alpha(centre.data(), p, work.data(), tradeoff.data(), dim);
            });
            break;
        }
        default:
            kiv::fatal("Error, unknown dominance.");
    }
    KIV_File_write(points.data(), mark.data(), size, dim, "dominated.txt", "%.3f ");
    KIV_Rand_free(&rand);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
