/*
 * Builds the inputs that algorithm tests share and measures what comes out. sphere_problem
 * supplies a problem whose evaluations are counted, set_up_param fills a parameter block for it,
 * and init_population then draws the first population from that block's generator, so the block
 * must be set up first. example_run takes the other route, through the real program and the file
 * it writes, and igd_sphere can score such rows.
 */
#include "tests/support/algorithm_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/plot.h>

namespace kiv_test {

void sphere(KIV_MOP* mop, double* f, const double* x) {
    const int m = mop->nobj;
    double g = 0;
    // The first nobj - 1 variables set the direction and the rest the distance, which is smallest
    // when these are 0.5; with 3 objectives and 12 variables the sum runs over x[2] to x[11].
    for (int i = m - 1; i < mop->nvar; ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
    for (int k = 0; k < m; ++k) {
        double v = 1 + g;
        // For three objectives this gives cos x0 cos x1, cos x0 sin x1 and sin x0 (angles times
        // pi/2), whose squares add up to 1, so the length of f is 1 + g.
        for (int i = 0; i < m - 1 - k; ++i) v *= std::cos(x[i] * M_PI / 2);
        if (k > 0) v *= std::sin(x[m - 1 - k] * M_PI / 2);
        f[k] = v;
    }
    // Tests compare this counter with exact evaluation totals.
    mop->feval += 1;
}

KIV_MOP sphere_problem(int nobj, int nvar) {
    KIV_MOP mop;
    mop.nobj = nobj;
    mop.nvar = nvar;
    mop.xmin.assign(nvar, 0.0);
    mop.xmax.assign(nvar, 1.0);
    mop.f = sphere;
    mop.name = "SPHERE";
    return mop;
}

namespace {
// x0 >= 0.5, and x1 >= 0.25 (two values, so CV sums them).
void half_box(KIV_MOP*, double* g, const double*, const double* x) {
    // A positive value is a violation: x0 = 0.2 gives 0.3, while x0 = 0.5 gives 0 and is feasible.
    g[0] = 0.5 - x[0];
    g[1] = 0.25 - x[1];
}
}  // namespace

KIV_MOP constrained_sphere(int nobj, int nvar) {
    KIV_MOP mop = sphere_problem(nobj, nvar);
    mop.ncon = 2;
    mop.con = half_box;
    mop.name = "CSPHERE";
    return mop;
}

void set_up_param(KIV_Param* param, const Keys& keys, KIV_MOP* mop, const std::string& logpath,
                  std::uint64_t seed) {
    KIV_Param_alloc(param, static_cast<int>(keys.size()));
    for (const auto& [k, v] : keys) KIV_Param_set(param, k.c_str(), v.c_str());
    param->dbg = std::make_unique<KIV_Debug>();
    KIV_Debug_alloc(param->dbg.get(), 1, 0, logpath.c_str());
    param->rand = std::make_unique<KIV_Rand>();
    KIV_Rand_alloc(param->rand.get(), nullptr, seed);
    param->stop = std::make_unique<KIV_Stop>();
    // The stop tracker is given the debug log, so the log has to exist by now.
    KIV_Stop_alloc(param->stop.get(), mop, param->dbg.get());
    param->plot = std::make_unique<KIV_Plot>();
    KIV_Plot_alloc(param->plot.get(), "dumb", mop->name.c_str(), "", 0, mop->nobj, 0);
}

void clone_rand(KIV_Rand* to, const KIV_Rand& from) {
    std::copy(std::begin(from.mt), std::end(from.mt), std::begin(to->mt));
    to->mti = from.mti;
}

void init_population(KIV_Param* param, KIV_Population* pop, KIV_MOP* mop) {
    // GoogleTest allows one stdout capture at a time, so a caller must not hold one of its own.
    testing::internal::CaptureStdout();
    KIV_Population_init(pop, param->rand.get(), mop);
    testing::internal::GetCapturedStdout();
}

std::vector<std::vector<double>> example_run(const std::string& alg, const std::string& seeds, int runs, int run,
                                             const std::string& feval) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "res");
    dir.write("seeds.txt", seeds);
    std::string text = read_file(source_path("examples/" + alg + "_dtlz2.txt"));
    text += "\noutput = res\nseed = seeds.txt\nfeval = " + feval + "\nwfile = " +
            source_path("examples/weights/W03D_91.txt") + "\n";
    dir.write("p.txt", text);
    const auto r = run_program("optirun", {alg, "p.txt", "DTLZ2", std::to_string(runs)}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    std::string upper = alg;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::istringstream in(dir.read("res/" + upper + "_DTLZ2_03D_R0" + std::to_string(run) + ".pof"));
    std::string line;
    // The first line is dropped; the rest are read as three objectives.
    std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<double> row(3);
        ls >> row[0] >> row[1] >> row[2];
        rows.push_back(row);
    }
    return rows;
}

double igd_sphere(const std::vector<std::vector<double>>& rows) {
    const int H = 12;
    double sum = 0;
    int count = 0;
    for (int i = 0; i <= H; ++i)
        for (int j = 0; i + j <= H; ++j) {
            double z[3] = {static_cast<double>(i), static_cast<double>(j), static_cast<double>(H - i - j)};
            const double n = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
            // With no rows this start value survives, so an empty set scores about 1e300.
            double best = 1e300;
            for (const auto& f : rows) {
                double d = 0;
                for (int k = 0; k < 3; ++k) d += (f[k] - z[k] / n) * (f[k] - z[k] / n);
                best = std::min(best, std::sqrt(d));
            }
            sum += best;
            ++count;
        }
    return sum / count;
}

}  // namespace kiv_test
