// Both operations sweep the plane of the first two objectives in increasing
// first objective while each run keeps its best second objective so far; with
// 3 objectives that sweep is repeated for the points up to each value of the
// third objective, in increasing order.
#include <kiv/lib/eaf.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

#include <kiv/lib/error.h>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The runs' best second objectives so far, with the t-th smallest of them.
// Few runs: a sorted array, whose shifts are shorter than a tree's paths;
// many: a Fenwick tree of counts per rank of the value, descended to find the
// t-th, so that a change costs O(log n) whatever the number of runs.
class BestValues {
public:
    static constexpr int kSmall = 64;

    // `ys`: the distinct values in increasing order, needed with many runs.
    void reset(const std::vector<double>* ys, int nruns) {
        small_ = nruns <= kSmall;
        present_ = 0;
        ys_ = ys;
        if (small_) {
            sorted_.assign(static_cast<std::size_t>(nruns), 0);
            return;
        }
        size_ = static_cast<int>(ys->size());
        tree_.assign(static_cast<std::size_t>(size_) + 1, 0);
        top_ = 1;
        while (top_ * 2 <= size_) top_ *= 2;
    }
    int present() const { return present_; }
    // A run's best goes from b (rank rb; inf: none yet) down to k (rank rk).
    // The positions whose t-th smallest can have moved are widened into
    // [*lo, *hi].
    void change(double b, int rb, double k, int rk, int* lo, int* hi) {
        const bool had = b < kInf;
        if (small_) {
            double* first = sorted_.data();
            double* end = first + present_;
            double* gap = end;  // where b was taken out
            if (had) {
                gap = std::upper_bound(first, end, b) - 1;
            } else {
                ++present_;
            }
            double* at = std::lower_bound(first, gap, k);
            std::copy_backward(at, gap, gap + 1);
            *at = k;
            *lo = std::min(*lo, static_cast<int>(at - first) + 1);
            *hi = std::max(*hi, had ? static_cast<int>(gap - first) + 1 : present_);
            return;
        }
        if (had) {
            *hi = std::max(*hi, below(rb + 1));
            add(rb, -1);
        } else {
            *hi = ++present_;
        }
        *lo = std::min(*lo, below(rk) + 1);
        add(rk, 1);
    }
    // The t-th smallest best value (t <= present()).
    double kth(int t) const {
        if (small_) return sorted_[static_cast<std::size_t>(t) - 1];
        int pos = 0;
        for (int step = top_; step > 0; step >>= 1) {
            if (pos + step <= size_ && tree_[pos + step] < t) {
                pos += step;
                t -= tree_[pos];
            }
        }
        return (*ys_)[pos];
    }

private:
    void add(int rank, int delta) {
        for (int i = rank + 1; i <= size_; i += i & -i) tree_[i] += delta;
    }
    int below(int rank) const {
        int sum = 0;
        for (int i = rank; i > 0; i -= i & -i) sum += tree_[i];
        return sum;
    }
    bool small_ = true;
    int present_ = 0;
    const std::vector<double>* ys_ = nullptr;
    std::vector<double> sorted_;
    std::vector<int> tree_;
    int size_ = 0;
    int top_ = 1;
};

// Orders `idx` stably by key[idx[i]]: least significant digit first, 11 bits
// at a time, digits that every key shares skipped.
void radix_order(std::vector<int>* idx, const std::vector<std::uint64_t>& key, std::vector<int>* tmp) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    std::vector<std::uint32_t> count(kBuckets);
    tmp->resize(idx->size());
    std::uint64_t all_or = 0, all_and = ~std::uint64_t{0};
    for (const std::uint64_t k : key) {
        all_or |= k;
        all_and &= k;
    }
    for (int shift = 0; shift < 64; shift += kBits) {
        const std::uint64_t mask = (kBuckets - 1) << shift;
        if (((all_or ^ all_and) & mask) == 0) continue;
        std::fill(count.begin(), count.end(), 0);
        for (const int i : *idx) ++count[(key[i] >> shift) & (kBuckets - 1)];
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (const int i : *idx) (*tmp)[count[(key[i] >> shift) & (kBuckets - 1)]++] = i;
        idx->swap(*tmp);
    }
}

// A double's bits as an unsigned key of the same order (-0 taken as +0).
std::uint64_t order_key(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v + 0.0);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// One point in the order of the sweep.
struct Item {
    double x;
    double y;
    double z;
    int yrank;  // rank of y among the distinct values (with many runs only)
    int run;
};

// The points of one or two experiments, ordered once for every sweep by the
// first objective.
struct Plane {
    int nruns = 0;
    std::vector<Item> items;
    std::vector<double> ys;  // the distinct second objectives, ascending (with ranks)
    std::vector<double> zs;  // the distinct third objectives, ascending (3 objectives)
    bool three = false;

    void prepare(const double* pts, int stride, const int* run, int n, bool ranks) {
        three = stride == 3;
        auto at = [&](int row, int k) { return pts[static_cast<std::size_t>(row) * stride + k] + 0.0; };
        std::vector<std::uint64_t> key(n);
        std::vector<int> order(n), tmp;
        std::iota(order.begin(), order.end(), 0);
        for (int i = 0; i < n; ++i) key[i] = order_key(at(i, 0));
        radix_order(&order, key, &tmp);
        items.resize(n);
        for (int g = 0; g < n; ++g) {
            const int i = order[g];
            items[g] = {at(i, 0), at(i, 1), three ? at(i, 2) : 0.0, 0, run[i]};
        }
        ys.clear();
        if (ranks) {
            for (const Item& it : items) ys.push_back(it.y);
            std::sort(ys.begin(), ys.end());
            ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
            for (Item& it : items) it.yrank = static_cast<int>(std::lower_bound(ys.begin(), ys.end(), it.y) - ys.begin());
        }
        zs.clear();
        if (three) {
            for (const Item& it : items) zs.push_back(it.z);
            std::sort(zs.begin(), zs.end());
            zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
        }
    }
};

void check_input(const KIV_EAFInput& in, const char* what) {
    if (in.nobj != 2 && in.nobj != 3)
        kiv::fatalf("Error, the attainment function takes 2 or 3 objectives, not %d.", in.nobj);
    if (in.nruns < 1 || in.n < 0) kiv::fatalf("Error, %s has no runs.", what);
    for (int i = 0; i < in.n; ++i) {
        if (in.run[i] < 0 || in.run[i] >= in.nruns)
            kiv::fatalf("Error, row %d of %s names run %d of %d.", i, what, in.run[i], in.nruns);
        for (int k = 0; k < in.nobj; ++k)
            if (!std::isfinite(in.points[static_cast<std::size_t>(i) * in.nobj + k]))
                kiv::fatalf("Error, row %d of %s holds a value that is not a finite number.", i, what);
    }
}

// The attainment surfaces in the plane of the points up to `zcut` in the
// third objective: for each level, its minimal points as (x, y) pairs in
// increasing x.
struct Staircases {
    BestValues values;
    std::vector<double> best;  // best second objective of each run, inf before its first point
    std::vector<int> best_rank;
    std::vector<double> last;  // second objective of each level's last corner
    std::vector<std::pair<int, int>> by_runs;  // (t, index) of the levels, by t

    void run(const Plane& p, double zcut, std::span<const int> levels, std::vector<std::vector<double>>* out) {
        for (auto& s : *out) s.clear();
        values.reset(&p.ys, p.nruns);
        best.assign(p.nruns, kInf);
        best_rank.assign(p.nruns, -1);
        last.assign(levels.size(), kInf);
        by_runs.clear();
        for (std::size_t l = 0; l < levels.size(); ++l) by_runs.emplace_back(levels[l], static_cast<int>(l));
        std::sort(by_runs.begin(), by_runs.end());
        const Item* it = p.items.data();
        const Item* end = it + p.items.size();
        while (it != end) {
            const double x = it->x;
            int lo = INT_MAX, hi = 0;
            for (; it != end && it->x == x; ++it) {
                if ((p.three && it->z > zcut) || it->y >= best[it->run]) continue;
                values.change(best[it->run], best_rank[it->run], it->y, it->yrank, &lo, &hi);
                best[it->run] = it->y;
                best_rank[it->run] = it->yrank;
            }
            hi = std::min(hi, values.present());
            if (lo > hi) continue;
            auto level = std::lower_bound(by_runs.begin(), by_runs.end(), std::make_pair(lo, -1));
            for (; level != by_runs.end() && level->first <= hi; ++level) {
                const double y = values.kth(level->first);
                if (y >= last[level->second]) continue;
                last[level->second] = y;
                (*out)[level->second].push_back(x);
                (*out)[level->second].push_back(y);
            }
        }
    }
};

// Whether a staircase (x ascending, y descending) attains (x, y).
bool attained(const std::vector<double>& stair, double x, double y) {
    std::size_t lo = 0, hi = stair.size() / 2;
    while (lo < hi) {  // first corner beyond x
        const std::size_t mid = (lo + hi) / 2;
        if (stair[2 * mid] <= x) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo > 0 && stair[2 * (lo - 1) + 1] <= y;
}

// A half-open box lo <= z < hi (only the first `dims` objectives count) where
// the difference of the two EAFs is num / (runs_a * runs_b).
struct Box {
    double lo[3] = {0, 0, 0};
    double hi[3] = {kInf, kInf, kInf};
    long long num = 0;
};

bool lower_first(const Box& a, const Box& b, int dims) {
    for (int k = 0; k < dims; ++k)
        if (a.lo[k] != b.lo[k]) return a.lo[k] < b.lo[k];
    return false;
}

// The boxes of a new slab (`cur`, sorted by lower corner over the dimensions
// other than `along`) continue the open boxes that they equal in those
// dimensions and in value; the open boxes that none continues end at `at`.
void carry(std::vector<Box>* open, const std::vector<Box>& cur, int along, int dims, double at,
           std::vector<Box>* closed, std::vector<Box>* next) {
    auto before = [&](const Box& a, const Box& b) {
        for (int k = 0; k < dims; ++k)
            if (k != along && a.lo[k] != b.lo[k]) return a.lo[k] < b.lo[k];
        return false;
    };
    auto same = [&](const Box& a, const Box& b) {
        for (int k = 0; k < dims; ++k)
            if (k != along && (a.lo[k] != b.lo[k] || a.hi[k] != b.hi[k])) return false;
        return a.num == b.num;
    };
    auto close = [&](Box box) {
        box.hi[along] = at;
        closed->push_back(box);
    };
    auto start = [&](Box box) {
        box.lo[along] = at;
        next->push_back(box);
    };
    next->clear();
    std::size_t i = 0, j = 0;
    while (i < open->size() || j < cur.size()) {
        if (j == cur.size() || (i < open->size() && before((*open)[i], cur[j]))) {
            close((*open)[i++]);
        } else if (i == open->size() || before(cur[j], (*open)[i])) {
            start(cur[j++]);
        } else {
            if (same((*open)[i], cur[j])) {
                next->push_back((*open)[i]);
            } else {
                close((*open)[i]);
                start(cur[j]);
            }
            ++i;
            ++j;
        }
    }
    open->swap(*next);
}

// The EAF difference in the plane of the points kept at `zcut`: runs below
// `runs_a` belong to the first experiment, the others to the second.
struct PlaneDiff {
    std::vector<double> best;  // best second objective of each run so far
    std::vector<std::pair<double, long long>> steps;
    std::vector<Box> open, cur, next;

    void run(const Plane& p, double zcut, int runs_a, int runs_b, std::vector<Box>* out) {
        out->clear();
        open.clear();
        best.assign(p.nruns, kInf);
        const Item* it = p.items.data();
        const Item* end = it + p.items.size();
        while (it != end) {
            const double x = it->x;
            bool changed = false;
            for (; it != end && it->x == x; ++it) {
                if ((p.three && it->z > zcut) || it->y >= best[it->run]) continue;
                best[it->run] = it->y;
                changed = true;
            }
            if (!changed) continue;
            // Along the second objective the difference steps at each run's best value.
            steps.clear();
            for (int r = 0; r < p.nruns; ++r)
                if (best[r] < kInf) steps.emplace_back(best[r], r < runs_a ? runs_b : -static_cast<long long>(runs_a));
            std::sort(steps.begin(), steps.end());
            cur.clear();
            long long num = 0;
            for (std::size_t s = 0; s < steps.size(); ++s) {
                num += steps[s].second;
                if (s + 1 < steps.size() && steps[s + 1].first == steps[s].first) continue;
                const double hi = s + 1 < steps.size() ? steps[s + 1].first : kInf;
                if (!cur.empty() && cur.back().num == num && cur.back().hi[1] == steps[s].first) {
                    cur.back().hi[1] = hi;
                } else if (num != 0) {
                    Box box;
                    box.lo[1] = steps[s].first;
                    box.hi[1] = hi;
                    box.num = num;
                    cur.push_back(box);
                }
            }
            carry(&open, cur, 0, 2, x, out, &next);
        }
        carry(&open, {}, 0, 2, kInf, out, &next);
    }
};

}  // namespace

int KIV_EAF_runs_for_level(int percent, int nruns) {
    const long long t = (static_cast<long long>(percent) * nruns + 99) / 100;
    return static_cast<int>(std::max(1LL, t));
}

void KIV_EAF_surfaces(std::vector<std::vector<double>>* surfaces, const KIV_EAFInput& in,
                      std::span<const int> levels) {
    check_input(in, "the runs");
    for (const int t : levels)
        if (t < 1 || t > in.nruns) kiv::fatalf("Error, attainment level %d is outside 1 .. %d runs.", t, in.nruns);
    kiv::working_memory("the attainment function", [&] {
        surfaces->assign(levels.size(), {});
        Plane p;
        p.nruns = in.nruns;
        p.prepare(in.points, in.nobj, in.run, in.n, in.nruns > BestValues::kSmall);
        Staircases sweep;
        if (in.nobj == 2) {
            sweep.run(p, 0, levels, surfaces);
            return;
        }
        // A corner of the slice at z is a corner of the surface unless the
        // slice below already attains it.
        std::vector<std::vector<double>> cur(levels.size()), prev(levels.size());
        for (const double z : p.zs) {
            sweep.run(p, z, levels, &cur);
            for (std::size_t l = 0; l < levels.size(); ++l) {
                for (std::size_t c = 0; c < cur[l].size(); c += 2) {
                    if (attained(prev[l], cur[l][c], cur[l][c + 1])) continue;
                    (*surfaces)[l].insert((*surfaces)[l].end(), {cur[l][c], cur[l][c + 1], z});
                }
                prev[l].swap(cur[l]);
            }
        }
    });
}

void KIV_EAF_diff(std::vector<double>* regions, const KIV_EAFInput& a, const KIV_EAFInput& b) {
    check_input(a, "the first experiment");
    check_input(b, "the second experiment");
    if (a.nobj != b.nobj)
        kiv::fatalf("Error, the experiments have %d and %d objectives.", a.nobj, b.nobj);
    const int nobj = a.nobj;
    kiv::working_memory("the attainment function", [&] {
        std::vector<double> pts(a.points, a.points + static_cast<std::size_t>(a.n) * nobj);
        pts.insert(pts.end(), b.points, b.points + static_cast<std::size_t>(b.n) * nobj);
        std::vector<int> run(a.run, a.run + a.n);
        for (int i = 0; i < b.n; ++i) run.push_back(a.nruns + b.run[i]);
        Plane p;
        p.nruns = a.nruns + b.nruns;
        p.prepare(pts.data(), nobj, run.data(), a.n + b.n, false);

        PlaneDiff plane;
        std::vector<Box> boxes;
        if (nobj == 2) {
            plane.run(p, 0, a.nruns, b.nruns, &boxes);
        } else {
            // Each slab between consecutive third objectives holds the plane's
            // regions at its lower end; a box goes on while the next slab
            // holds the same rectangle with the same value.
            std::vector<Box> open, cur, next;
            for (const double z : p.zs) {
                plane.run(p, z, a.nruns, b.nruns, &cur);
                std::sort(cur.begin(), cur.end(), [](const Box& x, const Box& y) { return lower_first(x, y, 2); });
                carry(&open, cur, 2, 3, z, &boxes, &next);
            }
            carry(&open, {}, 2, 3, kInf, &boxes, &next);
        }
        std::sort(boxes.begin(), boxes.end(), [nobj](const Box& x, const Box& y) { return lower_first(x, y, nobj); });
        const double scale = static_cast<double>(a.nruns) * static_cast<double>(b.nruns);
        regions->clear();
        regions->reserve(boxes.size() * (2 * nobj + 1));
        for (const Box& box : boxes) {
            regions->insert(regions->end(), box.lo, box.lo + nobj);
            regions->insert(regions->end(), box.hi, box.hi + nobj);
            regions->push_back(static_cast<double>(box.num) / scale);
        }
    });
}
