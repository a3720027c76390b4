// A problem defined by a lambda (DTLZ2, 3 objectives), NSGA3 in-process, and
// the hypervolume of the final population.
#include <cmath>
#include <cstdio>
#include <kiv/kiv.h>

int main(int argc, char** argv) {
    const int nobj = 3, nvar = 12;
    kiv::Problem dtlz2;
    dtlz2.name = "dtlz2_lambda";
    dtlz2.nvar = nvar;
    dtlz2.nobj = nobj;
    dtlz2.lower.assign(nvar, 0.0);
    dtlz2.upper.assign(nvar, 1.0);
    dtlz2.thread_safe = true;  // the lambda keeps no state
    dtlz2.evaluate = [=](const double* x, double* f, double*) {
        double g = 0;
        // g is 0 when x[2] to x[11] are all 0.5; the squares of the three objectives then sum to
        // 1.
        for (int i = nobj - 1; i < nvar; ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
        for (int m = 0; m < nobj; ++m) {
            f[m] = 1 + g;
            // With angles scaled by pi/2, the factors on 1 + g are cos(x0) cos(x1), cos(x0)
            // sin(x1) and sin(x0).
            for (int i = 0; i < nobj - 1 - m; ++i) f[m] *= std::cos(x[i] * M_PI / 2);
            if (m > 0) f[m] *= std::sin(x[nobj - 1 - m] * M_PI / 2);
        }
    };
    // The default path is relative, so it depends on the working directory; a first argument
    // replaces it.
    const std::string weights = argc > 1 ? argv[1] : "examples/weights/W03D_91.txt";
    const kiv::Params params = {{"psize", "92"}, {"feval", "30000"}, {"pc", "1"},   {"pm", "-1"},
                                {"nc", "30"},    {"nm", "20"},       {"wfile", weights}};
    const std::vector<kiv::Run> runs = kiv::run("NSGA3", dtlz2, params, {1});
    // The 1.1 in each objective lies just beyond 1, the largest value on the g = 0 front.
    std::printf("%lld evaluations, hypervolume %.4f\n", static_cast<long long>(runs[0].evaluations),
                kiv::hypervolume(runs[0].F, nobj, {1.1, 1.1, 1.1}));
    return 0;
}
