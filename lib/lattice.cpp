/*
 * Lists the ways to split h into m parts by recursion: compose fixes one part per level and
 * appends a mapped point once the last part is set.
 */
#include <kiv/lib/lattice.h>

namespace {

void compose(std::vector<double>* out, std::vector<int>* parts, int pos, int left, double scale, double shift,
             double denom) {
    const int m = static_cast<int>(parts->size());
    // The last part takes the whole remainder, so the parts sum to h.
    if (pos == m - 1) {
        (*parts)[pos] = left;
        for (int j = 0; j < m; ++j) out->push_back(((*parts)[j] * scale + shift) / denom);
        return;
    }
    for (int i = 0; i <= left; ++i) {
        (*parts)[pos] = i;
        compose(out, parts, pos + 1, left - i, scale, shift, denom);
    }
}

}  // namespace

double KIV_Lattice_size(int m, int h) {
    double c = 1;
    // Each step yields a binomial coefficient: m = 3, h = 2 gives 3, then 6.
    for (int k = 1; k < m; ++k) c = c * (h + k) / k;
    return c;
}

void KIV_Lattice_append(std::vector<double>* out, int m, int h, double scale, double shift, double denom) {
    if (m < 1) return;
    std::vector<int> parts(static_cast<std::size_t>(m), 0);
    compose(out, &parts, 0, h, scale, shift, denom);
}
