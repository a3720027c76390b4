// Prints a random plan of 100 experiment assignments, reproducible from the
// first seed of "./input/seed.dat".
#include <cstdio>

#include <kiv/lib/error.h>
#include <kiv/lib/random.h>

namespace {

// Draws four table indices per line from one generator and prints the chosen names. The draws run
// a, b, c, e while the columns print e, c, a, b; reordering the draws would change the plan for a
// given seed.
constexpr const char* kSeedFile = "./input/seed.dat";
constexpr const char* kLabels[] = {"02D", "03D", "05D", "10D"};
constexpr const char* kProblems[] = {"DTLZ1", "DTLZ2", "DTLZ3", "DTLZ4", "DTLZ7", "WFG1", "WFG2", "WFG3", "WFG4"};
constexpr const char* kAlgorithms[] = {"HV_IBEA", "R2_IBEA", "TARKU2", "NSGA2", "MOEA_D", "SPEA2"};
constexpr int kLines = 100;

int body(int, char**) {
    KIV_Rand rand;
    KIV_Rand_alloc_from_file(&rand, nullptr, kSeedFile, 0);
    for (int i = 0; i < kLines; ++i) {
        // The bounds 6, 9 and 4 are the lengths of kAlgorithms, kProblems and kLabels and must
        // change with them.
        const int a = KIV_Rand_int2(&rand, 0, 6);
        const int b = KIV_Rand_int2(&rand, 0, 6);
        const int c = KIV_Rand_int2(&rand, 0, 9);
        const int e = KIV_Rand_int2(&rand, 0, 4);
        std::printf("%s|%s|%s|%s\n", kLabels[e], kProblems[c], kAlgorithms[a], kAlgorithms[b]);
    }
    KIV_Rand_free(&rand);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
