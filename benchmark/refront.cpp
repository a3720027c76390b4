// Reference fronts from plans: each family's file says where its Pareto set
// lies and its registry row names that front function. The sets follow the
// problem definitions: Zitzler, Deb and Thiele 2000 (ZDT); Deb, Thiele,
// Laumanns and Zitzler 2005 (DTLZ); Huband, Hingston, Barone and While 2006
// (WFG); Zhang, Zhou, Zhao, Suganthan, Liu and Tiwari 2009 (CEC'09 UF); Van
// Veldhuizen 1999 and the original papers for the classic problems; Ishibuchi,
// Masuda and Nojima 2016 for the fronts that are not the degenerate curves
// they were designed as (DTLZ5/DTLZ6 beyond three objectives, WFG3 beyond two);
// the constrained families after the papers their headers cite.
//
// Every point written is the problem's own evaluation of a point of its
// Pareto set (OKA1 aside, see there). The Pareto-set points are chosen so that
// the objective vectors are spread evenly: curves are cut at equal arc length
// over each connected piece; surfaces are covered by many candidates drawn
// close to uniformly over the front and thinned by farthest-point selection
// (Gonzalez 1985), whose picks keep every nearest-neighbour distance between
// r and about 2r, r the final covering radius. Dominated candidates are
// removed first where the front is disconnected.
#include <kiv/benchmark/refront.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/plugin.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/ndsort.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/text.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Deterministic draws: the same front for the same arguments on every run.

struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ULL;
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }       // [0, 1)
    double open() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }  // (0, 1)
    double normal() { return std::sqrt(-2.0 * std::log(open())) * std::cos(2.0 * kPi * uniform()); }
};

[[noreturn]] void unknown_front(const std::string& name) {
    kiv::fatalf("Error, the Pareto front of %s is not known in closed form.\n", name.c_str());
}

// ---------------------------------------------------------------------------
// Dominance filter: keep[i] = 0 for every point weakly dominated by another
// (duplicates keep their first copy).

std::vector<char> nondominated(const std::vector<double>& F, int n, int M) {
    std::vector<char> keep(n, 0);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    const auto row = [&](int i) { return F.data() + static_cast<std::size_t>(i) * M; };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::lexicographical_compare(row(a), row(a) + M, row(b), row(b) + M) ||
               (std::equal(row(a), row(a) + M, row(b)) && a < b);
    });
    // A dominator comes before the point in lexicographic order.
    if (M == 1) {
        if (n > 0) keep[order[0]] = 1;
        return keep;
    }
    if (M == 2) {
        double best = std::numeric_limits<double>::infinity();
        for (int i : order) {
            if (row(i)[1] < best) {
                keep[i] = 1;
                best = row(i)[1];
            }
        }
        return keep;
    }
    if (M == 3) {
        // Prefix minimum of f_3 over the ranks of f_2 seen so far (Fenwick tree).
        std::vector<double> f2(n);
        for (int i = 0; i < n; ++i) f2[i] = row(i)[1];
        std::sort(f2.begin(), f2.end());
        std::vector<double> tree(n + 1, std::numeric_limits<double>::infinity());
        for (int i : order) {
            const int r = static_cast<int>(std::upper_bound(f2.begin(), f2.end(), row(i)[1]) - f2.begin());
            double least = std::numeric_limits<double>::infinity();
            for (int j = r; j > 0; j -= j & -j) least = std::min(least, tree[j]);
            if (least <= row(i)[2]) continue;
            keep[i] = 1;
            for (int j = r; j <= n; j += j & -j) tree[j] = std::min(tree[j], row(i)[2]);
        }
        return keep;
    }
    // Beyond three objectives: the strictly non-dominated rows by divide and
    // conquer, then of equal rows the first copy (the sweep order's choice).
    KIV_FastNDSort sorter;
    KIV_FastNDSort_alloc(&sorter, n, M);
    std::vector<int> mask(n, 0);
    KIV_FastNDSort_filter(&sorter, mask.data(), F.data(), n, M);
    KIV_FastNDSort_free(&sorter);
    const double* last = nullptr;
    for (int i : order) {
        const bool repeat = last != nullptr && std::equal(row(i), row(i) + M, last);
        if (mask[i] && !repeat) keep[i] = 1;
        last = row(i);
    }
    return keep;
}

// The rows of F (M columns) among those with keep[i] set that no other such
// row dominates, as nondominated() gives them.
std::vector<char> nondominated_among(const std::vector<double>& F, const std::vector<char>& keep, int M) {
    const int n = static_cast<int>(keep.size());
    std::vector<int> rows;
    std::vector<double> G;
    for (int i = 0; i < n; ++i)
        if (keep[i]) {
            rows.push_back(i);
            G.insert(G.end(), F.begin() + static_cast<std::size_t>(i) * M,
                     F.begin() + static_cast<std::size_t>(i + 1) * M);
        }
    if (static_cast<int>(rows.size()) == n) return nondominated(F, n, M);
    const std::vector<char> inner = nondominated(G, static_cast<int>(rows.size()), M);
    std::vector<char> out(n, 0);
    for (std::size_t j = 0; j < rows.size(); ++j) out[rows[j]] = inner[j];
    return out;
}

// Farthest-point selection of `count` rows of F (n x M): the row least in
// each objective first, then always the row farthest from those chosen.
// Each row keeps its nearest chosen row (its owner); a new choice s can only
// come nearer to rows of an owner o with d(s, o) < 2 r_o, r_o the largest
// distance among o's rows (triangle inequality), so only those are visited.
std::vector<int> farthest_points(const std::vector<double>& F, int n, int M, int count) {
    std::vector<int> chosen;
    if (n == 0 || count <= 0) return chosen;
    count = std::min(count, n);
    const auto row = [&](int i) { return F.data() + static_cast<std::size_t>(i) * M; };
    const auto d2 = [&](int i, int j) {
        const double* p = row(i);
        const double* q = row(j);
        double s = 0.0;
        for (int k = 0; k < M; ++k) s += (p[k] - q[k]) * (p[k] - q[k]);
        return s;
    };
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    std::vector<int> owner(n, -1);          // position in `chosen`
    std::vector<std::vector<int>> members;  // rows per owner (stale entries skipped)
    std::vector<double> reach;              // largest dist among an owner's rows
    const auto refresh = [&](int o) {
        std::vector<int>& list = members[o];
        std::size_t w = 0;
        double r = 0.0;
        for (int i : list)
            if (owner[i] == o && dist[i] > 0.0) {
                list[w++] = i;
                r = std::max(r, dist[i]);
            }
        list.resize(w);
        reach[o] = r;
    };
    const auto take = [&](int c) {
        const int s = static_cast<int>(chosen.size());
        chosen.push_back(c);
        members.emplace_back();
        reach.push_back(0.0);
        if (s == 0) {
            for (int i = 0; i < n; ++i) {
                dist[i] = d2(i, c);
                owner[i] = 0;
                members[0].push_back(i);
            }
        } else {
            for (int o = 0; o < s; ++o) {
                if (reach[o] <= 0.0 || d2(chosen[o], c) >= 4.0 * reach[o]) continue;
                bool moved = false;
                for (int i : members[o]) {
                    if (owner[i] != o) continue;
                    const double v = d2(i, c);
                    if (v < dist[i]) {
                        dist[i] = v;
                        owner[i] = s;
                        members[s].push_back(i);
                        moved = true;
                    }
                }
                if (moved) refresh(o);
            }
        }
        dist[c] = 0.0;
        refresh(s);
    };
    for (int m = 0; m < M && static_cast<int>(chosen.size()) < count; ++m) {
        int best = -1;
        for (int i = 0; i < n; ++i)
            if ((chosen.empty() || dist[i] > 0.0) && (best < 0 || row(i)[m] < row(best)[m])) best = i;
        if (best >= 0) take(best);
    }
    while (static_cast<int>(chosen.size()) < count) {
        int o = -1;
        for (int j = 0; j < static_cast<int>(reach.size()); ++j)
            if (o < 0 || reach[j] > reach[o]) o = j;
        if (o < 0 || reach[o] <= 0.0) break;  // only duplicates are left
        int best = -1;
        for (int i : members[o])
            if (owner[i] == o && (best < 0 || dist[i] > dist[best] || (dist[i] == dist[best] && i < best))) best = i;
        take(best);
    }
    return chosen;
}

// ---------------------------------------------------------------------------
// Building the points.

struct Builder {
    KIV_FrontContext c;
    const KIV_FrontPlan& plan;
    std::vector<double> x;  // one decision vector

    std::vector<double> g;  // constraint values of x

    void eval(double* f) {
        if (plan.objectives)
            plan.objectives(x.data(), f);
        else
            c.mop->f(c.mop, f, x.data());
    }

    // Whether x, whose objectives f were just evaluated, satisfies every constraint.
    bool feasible(const double* f) {
        if (c.mop->ncon == 0) return true;
        g.resize(static_cast<std::size_t>(c.mop->ncon));
        c.mop->con(c.mop, g.data(), f, x.data());
        return KIV_MOP_violation(g.data(), c.mop->ncon) == 0.0;
    }

    // Curves: dense samples in u, the non-dominated runs as pieces, then
    // points at equal arc length in each piece with one spacing for all.
    void curve(std::vector<double>* out, int N) {
        const int M = c.M;
        const int K = static_cast<int>(std::clamp<long long>(64LL * N, 20001, 2000001));
        std::vector<double> F(static_cast<std::size_t>(K) * M);
        std::vector<char> keep(K, 1);
        for (int i = 0; i < K; ++i) {
            plan.curve(static_cast<double>(i) / (K - 1), x.data());
            eval(F.data() + static_cast<std::size_t>(i) * M);
            keep[i] = feasible(F.data() + static_cast<std::size_t>(i) * M);
        }
        if (plan.filter) keep = nondominated_among(F, keep, M);
        const auto row = [&](int i) { return F.data() + static_cast<std::size_t>(i) * M; };
        const auto gap = [&](int i, int j) {
            double s = 0.0;
            for (int m = 0; m < M; ++m) s += (row(i)[m] - row(j)[m]) * (row(i)[m] - row(j)[m]);
            return std::sqrt(s);
        };
        struct Piece {
            int from, to;           // samples [from, to]
            std::vector<double> s;  // arc length at each sample from `from`
            int points = 1;
        };
        std::vector<Piece> pieces;
        for (int i = 0; i < K;) {
            if (!keep[i]) {
                ++i;
                continue;
            }
            Piece pc{i, i, {0.0}};
            while (pc.to + 1 < K && keep[pc.to + 1]) {
                pc.s.push_back(pc.s.back() + gap(pc.to, pc.to + 1));
                ++pc.to;
            }
            i = pc.to + 1;
            pieces.push_back(std::move(pc));
        }
        const int P = static_cast<int>(pieces.size());
        if (P > N) {  // more pieces than points: spread over the samples themselves
            std::vector<double> G;
            for (int i = 0; i < K; ++i)
                if (keep[i]) G.insert(G.end(), row(i), row(i) + M);
            for (int i : farthest_points(G, static_cast<int>(G.size() / M), M, N))
                out->insert(out->end(), G.begin() + static_cast<std::size_t>(i) * M,
                            G.begin() + static_cast<std::size_t>(i + 1) * M);
            return;
        }
        // One spacing h: each piece of length L gets 1 + round(L/h) points.
        const auto total = [&](double h) {
            long long t = 0;
            for (const Piece& pc : pieces) t += 1 + std::llround(pc.s.back() / h);
            return t;
        };
        double longest = 0.0;
        for (const Piece& pc : pieces) longest = std::max(longest, pc.s.back());
        if (longest > 0.0) {
            double lo = longest * 1e-12, hi = longest * 4.0;  // total(hi) = P <= N
            for (int it = 0; it < 200; ++it) {
                const double mid = std::sqrt(lo * hi);
                (total(mid) > N ? lo : hi) = mid;
            }
            for (Piece& pc : pieces) pc.points = 1 + static_cast<int>(std::llround(pc.s.back() / hi));
            // The few points left by the rounding go where the spacing is widest.
            for (long long left = N - total(hi); left > 0; --left) {
                Piece* wide = nullptr;
                double widest = -1.0;
                for (Piece& pc : pieces) {
                    const double L = pc.s.back();
                    const double w = L <= 0.0         ? -1.0
                                     : pc.points == 1 ? std::numeric_limits<double>::infinity()
                                                      : L / (pc.points - 1);
                    if (w > widest) widest = w, wide = &pc;
                }
                if (wide == nullptr) break;
                ++wide->points;
            }
        }
        std::vector<double> f(M);
        for (const Piece& pc : pieces) {
            const double L = pc.s.back();
            for (int j = 0; j < pc.points; ++j) {
                const double target = pc.points == 1 ? 0.5 * L : L * j / (pc.points - 1);
                // The sample segment holding the target, and u interpolated in it.
                const int a = static_cast<int>(std::upper_bound(pc.s.begin(), pc.s.end(), target) - pc.s.begin()) - 1;
                const int seg = std::clamp(a, 0, std::max(0, pc.to - pc.from - 1));
                double u = static_cast<double>(pc.from + seg) / (K - 1);
                if (pc.to > pc.from) {
                    const double len = pc.s[seg + 1] - pc.s[seg];
                    const double w = len > 0.0 ? std::clamp((target - pc.s[seg]) / len, 0.0, 1.0) : 0.0;
                    u = (pc.from + seg + w) / (K - 1);
                }
                if (pc.to > pc.from && j > 0 && j < pc.points - 1) {
                    // Within the segment, the chord from its start measures the
                    // arc: bisection on u makes it reach the target (steep ends
                    // such as sqrt at 0 are not near linear in u).
                    const double ua = static_cast<double>(pc.from + seg) / (K - 1);
                    const double ub = static_cast<double>(pc.from + seg + 1) / (K - 1);
                    const double want = target - pc.s[seg];
                    double lo = ua, hi = ub;
                    for (int it = 0; it < 50; ++it) {
                        const double mid = 0.5 * (lo + hi);
                        plan.curve(mid, x.data());
                        eval(f.data());
                        double d = 0.0;
                        for (int m = 0; m < M; ++m)
                            d += (f[m] - row(pc.from + seg)[m]) * (f[m] - row(pc.from + seg)[m]);
                        (std::sqrt(d) < want ? lo : hi) = mid;
                    }
                    u = 0.5 * (lo + hi);
                }
                if (j == pc.points - 1 && pc.points > 1) u = static_cast<double>(pc.to) / (K - 1);
                if (j == 0 && pc.points > 1) u = static_cast<double>(pc.from) / (K - 1);
                plan.curve(u, x.data());
                eval(f.data());
                if (feasible(f.data())) out->insert(out->end(), f.begin(), f.end());
            }
        }
    }

    void draw(Rng& rng, int C, double* s) {
        const int D = plan.sdim;
        if (plan.sampler == KIV_FrontSampler::Cube) {
            // A margin stretched onto the faces puts about as many candidates on
            // each face as its area asks for.
            const double a = std::min(0.15, 2.0 * std::pow(static_cast<double>(C), -1.0 / D));
            for (int j = 0; j < D; ++j) s[j] = std::clamp((rng.uniform() - a) / (1.0 - 2.0 * a), 0.0, 1.0);
            return;
        }
        const double tau = 0.5 * std::pow(static_cast<double>(C), -1.0 / (D - 1)) / D;
        for (;;) {
            double sum = 0.0;
            for (int j = 0; j < D; ++j) {
                s[j] = plan.sampler == KIV_FrontSampler::Simplex ? -std::log(rng.open()) : std::fabs(rng.normal());
                sum += plan.sampler == KIV_FrontSampler::Simplex ? s[j] : s[j] * s[j];
            }
            const double norm = plan.sampler == KIV_FrontSampler::Simplex ? sum : std::sqrt(sum);
            // Components within tau of a face are put on it.
            double again = 0.0;
            for (int j = 0; j < D; ++j) {
                s[j] = s[j] / norm < tau ? 0.0 : s[j] / norm;
                again += plan.sampler == KIV_FrontSampler::Simplex ? s[j] : s[j] * s[j];
            }
            if (again <= 0.0) continue;
            const double renorm = plan.sampler == KIV_FrontSampler::Simplex ? again : std::sqrt(again);
            for (int j = 0; j < D; ++j) s[j] /= renorm;
            if (plan.scale.empty()) return;
            // Uniform on the stretched sphere diag(scale) v: accept with the
            // ratio of its area element, |diag(scale)^-1 v| over its largest value.
            double q = 0.0, least = plan.scale[0];
            for (int j = 0; j < D; ++j) {
                q += (s[j] / plan.scale[j]) * (s[j] / plan.scale[j]);
                least = std::min(least, plan.scale[j]);
            }
            if (rng.uniform() * (1.0 / least) <= std::sqrt(q)) return;
        }
    }

    // Area element sqrt(det(J'J)) of the map from the sample to the front at
    // s, J by forward (or, at the far face, backward) differences along the
    // sampler's tangent directions; f0 holds the front point of s.
    double area_element(const double* s, const double* f0) {
        const int M = c.M;
        const int D = plan.sdim;
        const int d = plan.sampler == KIV_FrontSampler::Cube ? D : D - 1;
        constexpr double h = 1e-6;
        std::vector<double> t(s, s + D), f(M), J(static_cast<std::size_t>(M) * d);
        for (int j = 0; j < d; ++j) {
            double step = h;
            for (int attempt = 0; attempt < 2; ++attempt, step = -h) {
                std::copy(s, s + D, t.begin());
                t[j] += step;
                if (plan.sampler == KIV_FrontSampler::Simplex) t[D - 1] -= step;
                bool inside = true;
                for (int i = 0; i < D; ++i) inside = inside && t[i] >= 0.0 && t[i] <= 1.0;
                if (inside && plan.surface(t.data(), x.data())) break;
            }
            eval(f.data());
            for (int m = 0; m < M; ++m) J[static_cast<std::size_t>(m) * d + j] = (f[m] - f0[m]) / step;
        }
        // Determinant of the Gram matrix by Gaussian elimination.
        std::vector<double> G(static_cast<std::size_t>(d) * d, 0.0);
        for (int a = 0; a < d; ++a)
            for (int b = 0; b < d; ++b)
                for (int m = 0; m < M; ++m) G[a * d + b] += J[m * d + a] * J[m * d + b];
        double det = 1.0;
        for (int col = 0; col < d; ++col) {
            int piv = col;
            for (int r = col + 1; r < d; ++r)
                if (std::fabs(G[r * d + col]) > std::fabs(G[piv * d + col])) piv = r;
            if (G[piv * d + col] == 0.0) return 0.0;
            if (piv != col) {
                for (int k = 0; k < d; ++k) std::swap(G[col * d + k], G[piv * d + k]);
                det = -det;
            }
            det *= G[col * d + col];
            for (int r = col + 1; r < d; ++r) {
                const double q = G[r * d + col] / G[col * d + col];
                for (int k = col; k < d; ++k) G[r * d + k] -= q * G[col * d + k];
            }
        }
        return std::sqrt(std::max(det, 0.0));
    }

    // Surfaces: candidates near uniform over the front, dominated ones
    // removed where asked, then farthest-point selection.
    void surface(std::vector<double>* out, int N) {
        const int M = c.M;
        const int D = plan.sdim;
        const int d = plan.p_dim();
        long long cap = 400000;
        // Filtered fronts beyond three objectives keep the candidate count of
        // the quadratic filter they were first made with (about 4e9
        // operations), so their points stay as they were; a plan asking its
        // own density gets the common cap.
        if (plan.filter && M > 3 && plan.density == 0)
            cap = static_cast<long long>(std::min(30000.0, std::sqrt(4e9 / M)));
        // Up to six dimensions 24 candidates per point keep the candidates'
        // spacing well below the points'; beyond, no affordable number does,
        // and the selection's cost (candidates x points x objectives) counts.
        const long long ratio = plan.density > 0 ? plan.density : d <= 6 ? 24 : std::max(4, 144 / d);
        const long long least = d <= 6 ? std::min<long long>(6000, cap) : 4LL * N;
        const int C =
            static_cast<int>(std::clamp<long long>(ratio * N, std::min(least, cap), std::max<long long>(cap, N)));
        // The area element needs d + 1 evaluations and a d x d determinant per
        // candidate: worth it on the low-dimensional fronts only.
        const bool area = plan.area && d <= 8;
        std::vector<double> F;
        F.reserve(static_cast<std::size_t>(C) * M);
        std::vector<double> s(D), f(M);
        // The corners first: the extreme points of the front.
        std::vector<std::vector<double>> corners;
        if (plan.sampler == KIV_FrontSampler::Cube) {
            if (D <= 12)
                for (int b = 0; b < (1 << D); ++b) {
                    std::vector<double> u(D);
                    for (int j = 0; j < D; ++j) u[j] = (b >> j) & 1;
                    corners.push_back(u);
                }
        } else {
            for (int j = 0; j < D; ++j) {
                std::vector<double> u(D, 0.0);
                u[j] = 1.0;
                corners.push_back(u);
            }
        }
        Rng rng;
        int made = 0;
        // Rejection by the area element a: kept with probability a/a_ref, a_ref
        // the upper quartile of a first batch. Where the map crowds the
        // candidates (small a) they are thinned; the sparse places (a above
        // a_ref) cannot be made denser this way and keep every candidate, so
        // a few very large values do not starve the rest.
        double aref = 0.0;
        if (area) {
            std::vector<double> seen;
            for (int i = 0; i < std::min(4000, C); ++i) {
                draw(rng, C, s.data());
                if (!plan.surface(s.data(), x.data())) continue;
                eval(f.data());
                if (!feasible(f.data())) continue;
                seen.push_back(area_element(s.data(), f.data()));
            }
            if (!seen.empty()) {
                std::nth_element(seen.begin(), seen.begin() + seen.size() * 3 / 4, seen.end());
                aref = seen[seen.size() * 3 / 4];
            }
        }
        for (long long tries = 0; made < C && tries < 20LL * C; ++tries) {
            const bool corner = tries < static_cast<long long>(corners.size());
            if (corner)
                s = corners[tries];
            else
                draw(rng, C, s.data());
            if (!plan.surface(s.data(), x.data())) continue;
            eval(f.data());
            if (!feasible(f.data())) continue;
            // Every other candidate skips the rejection: uniform density by area
            // leaves few candidates near cusps and narrow corners, where the
            // raw map crowds them instead.
            if (area && !corner && (made & 1) == 0) {
                const std::vector<double> f0 = f;
                const double a = area_element(s.data(), f0.data());
                if (rng.uniform() * aref > a) continue;
                f = f0;
            }
            F.insert(F.end(), f.begin(), f.end());
            ++made;
        }
        for (const std::vector<double>& e : plan.extra) {
            x = e;
            eval(f.data());
            if (!feasible(f.data())) continue;
            F.insert(F.end(), f.begin(), f.end());
            ++made;
        }
        if (plan.filter) {
            const std::vector<char> keep = nondominated(F, made, M);
            std::vector<double> G;
            for (int i = 0; i < made; ++i)
                if (keep[i])
                    G.insert(G.end(), F.begin() + static_cast<std::size_t>(i) * M,
                             F.begin() + static_cast<std::size_t>(i + 1) * M);
            F.swap(G);
            made = static_cast<int>(F.size() / M);
        }
        for (int i : farthest_points(F, made, M, N))
            out->insert(out->end(), F.begin() + static_cast<std::size_t>(i) * M,
                        F.begin() + static_cast<std::size_t>(i + 1) * M);
    }

    // Finite fronts: all optimal points, or an even choice of npoints of them.
    // Returns the number of optimal (feasible) points.
    int finite(std::vector<double>* out, int N) {
        const int M = c.M;
        std::vector<double> F;
        std::vector<double> f(M);
        for (const std::vector<double>& e : plan.finite) {
            x = e;
            eval(f.data());
            if (feasible(f.data())) F.insert(F.end(), f.begin(), f.end());
        }
        const int count = static_cast<int>(F.size() / M);
        if (count == 0) return 0;
        std::vector<int> pick;
        if (N >= count) {
            pick.resize(count);
            std::iota(pick.begin(), pick.end(), 0);
        } else if (N == 1) {
            pick.push_back(count / 2);
        } else {
            // The points come in order along the front: every (count-1)/(N-1)-th.
            for (int j = 0; j < N; ++j) pick.push_back(static_cast<int>(std::llround(j * (count - 1.0) / (N - 1))));
        }
        for (int i : pick)
            out->insert(out->end(), F.begin() + static_cast<std::size_t>(i) * M,
                        F.begin() + static_cast<std::size_t>(i + 1) * M);
        return count;
    }
};

// The configured problem, released on every way out.
struct Session {
    KIV_Param param;
    KIV_MOP mop;
    bool configured = false;
    ~Session() {
        if (configured) KIV_Benchmark_free(&mop);
    }
};

}  // namespace

KIV_FrontPlan KIV_FrontPlan::make_curve(bool filter, std::function<void(double, double*)> f) {
    KIV_FrontPlan p;
    p.d = 1;
    p.filter = filter;
    p.curve = std::move(f);
    return p;
}

KIV_FrontPlan KIV_FrontPlan::make_surface(KIV_FrontSampler s, int sdim, bool filter,
                                          std::function<bool(const double*, double*)> f) {
    KIV_FrontPlan p;
    p.d = sdim - (s == KIV_FrontSampler::Cube ? 0 : 1);
    p.sampler = s;
    p.sdim = sdim;
    p.filter = filter;
    p.surface = std::move(f);
    return p;
}

void KIV_Refront_unknown(const KIV_FrontContext& c) {
    kiv::fatalf("Error, the Pareto front of %s with %d objectives is not known in closed form.\n",
                c.mop->name.c_str(), c.M);
}

bool KIV_Refront_least_feasible(const KIV_FrontContext& c, double lo, double hi, int steps,
                                const std::function<void(double, double*)>& put, double* x) {
    KIV_MOP* mop = c.mop;
    std::vector<double> f(static_cast<std::size_t>(c.M)), g(static_cast<std::size_t>(mop->ncon));
    const auto feasible = [&](double t) {
        put(t, x);
        mop->f(mop, f.data(), x);
        if (mop->ncon == 0) return true;
        mop->con(mop, g.data(), f.data(), x);
        return KIV_MOP_violation(g.data(), mop->ncon) == 0.0;
    };
    if (feasible(lo)) return true;
    double below = lo;
    for (int i = 1; i <= steps; ++i) {
        const double t = i == steps ? hi : lo + (hi - lo) * i / steps;
        if (!feasible(t)) {
            below = t;
            continue;
        }
        double above = t;
        for (int it = 0; it < 200; ++it) {
            const double mid = 0.5 * (below + above);
            if (mid <= below || mid >= above) break;
            (feasible(mid) ? above : below) = mid;
        }
        put(above, x);
        return true;
    }
    return false;
}

namespace {

// A plug-in's front, as the plug-in writes it: at most npoints points.
int plugin_front(std::vector<double>* out, const KIV_PluginProblem* p, int npoints) {
    if (p->front == nullptr) unknown_front(p->name);
    out->assign(static_cast<std::size_t>(npoints) * p->nobj, 0.0);
    const int rows = p->front(p->context, npoints, out->data());
    if (rows < 1 || rows > npoints)
        kiv::fatalf("Error, the plugin's front of %s gave %d points (1 to %d expected).\n", p->name, rows, npoints);
    out->resize(static_cast<std::size_t>(rows) * p->nobj);
    return rows;
}

}  // namespace

int KIV_Refront_make_counted(std::vector<double>* out, const char* problem, int nobj, int npoints, KIV_Parser* parser,
                             int* finite) {
    if (finite != nullptr) *finite = 0;
    if (problem == nullptr) kiv::fatal("Error, no problem name.");
    if (npoints < 1 || npoints > KIV_REFRONT_MAX_POINTS)
        kiv::fatalf("Error, npoints must be between 1 and %d (got %d).\n", KIV_REFRONT_MAX_POINTS, npoints);
    if (nobj < 0) kiv::fatalf("Error, invalid nobj %d.\n", nobj);

    Session s;
    // The registry's keys: the caller's nvar, nvar_wfg and npos (0 when
    // absent), nobj from the argument; its log lines are dropped.
    s.param.dbg = std::make_unique<KIV_Debug>();
    s.param.parser = std::make_unique<KIV_Parser>();
    KIV_Parser_alloc(s.param.parser.get(), s.param.dbg.get(), 4);
    for (const char* key : {"nvar", "nvar_wfg", "npos"}) {
        int v = 0;
        if (parser != nullptr) KIV_Parser_get_int(parser, &v, key);
        KIV_Parser_set(s.param.parser.get(), key, std::to_string(v).c_str());
    }
    KIV_Parser_set(s.param.parser.get(), "nobj", std::to_string(nobj).c_str());
    KIV_Benchmark_alloc(&s.mop, &s.param, problem);
    s.configured = true;
    if (nobj != 0 && s.mop.nobj != nobj)
        kiv::fatalf("Error, %s has %d objectives, not %d.\n", s.mop.name.c_str(), s.mop.nobj, nobj);

    if (const KIV_PluginProblem* p = KIV_Plugin_problem(s.mop.name.c_str())) return plugin_front(out, p, npoints);
    const KIV_FrontContext c{&s.mop, s.mop.nvar, s.mop.nobj, s.mop.npos};
    const KIV_FrontFn front = KIV_Benchmark_front(s.mop.name.c_str());
    if (front == nullptr) unknown_front(s.mop.name);  // KUR, POL, QUA, VIE3, SDD, STZ3
    const KIV_FrontPlan plan = front(c);
    Builder b{c, plan, std::vector<double>(static_cast<std::size_t>(c.n), 0.0), {}};
    std::vector<double> pts;
    if (plan.d == 0) {
        const int count = b.finite(&pts, npoints);
        if (finite != nullptr) *finite = count;
    } else if (plan.d == 1) {
        b.curve(&pts, npoints);
    } else {
        b.surface(&pts, npoints);
    }
    // Whatever the construction, no written point is dominated by another.
    const int M = c.M;
    const int rows = static_cast<int>(pts.size() / M);
    if (rows == 0) kiv::fatalf("Error, no feasible point of the Pareto front of %s was found.\n", s.mop.name.c_str());
    const std::vector<char> keep = nondominated(pts, rows, M);
    out->clear();
    for (int i = 0; i < rows; ++i)
        if (keep[i])
            out->insert(out->end(), pts.begin() + static_cast<std::size_t>(i) * M,
                        pts.begin() + static_cast<std::size_t>(i + 1) * M);
    return static_cast<int>(out->size() / M);
}

int KIV_Refront_make(std::vector<double>* out, const char* problem, int nobj, int npoints, KIV_Parser* parser) {
    return KIV_Refront_make_counted(out, problem, nobj, npoints, parser, nullptr);
}
