/*
 * Checks small array routines: norms, distance, dot product, elementwise arithmetic, projection
 * and printing. Results go into arrays owned by the caller, with the length passed separately, and
 * are compared as whole vectors. Most inputs are small numbers whose results are exact in binary,
 * which is why plain equality is used widely.
 */
#include <kiv/lib/vector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Takes a plain function pointer, so the lambdas handed to it cannot capture and must build their
// own data.
std::string capture(void (*print)()) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

TEST(Vector, Norms) {
    const double a[] = {-3, 2};
    const double b[] = {3, 4};
    // Order 0 selects the maximum norm, so -3 counts as 3; a length of 0 yields 0.
    EXPECT_EQ(KIV_vnorm(a, 2, 0.0), 3.0);  // largest magnitude
    EXPECT_EQ(KIV_vnorm(a, 0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(KIV_vnorm(b, 2, 2.0), 5.0);
    EXPECT_DOUBLE_EQ(KIV_vnorm(a, 2, 1.0), 5.0);
    const double c[] = {1, 2, 3};
    // Exact comparison ties the general order to std::pow for both the powers and the final root.
    EXPECT_EQ(KIV_vnorm(c, 3, 3.0), std::pow(std::pow(1.0, 3) + std::pow(2.0, 3) + std::pow(3.0, 3), 1.0 / 3.0));
}

TEST(Vector, DistanceAndDot) {
    const double a[] = {1, 2, 3};
    const double b[] = {4, 6, 3};
    // The differences are (3, 4, 0), hence 5; the dot product below is 4 + 12 + 9 = 25.
    EXPECT_DOUBLE_EQ(KIV_vdist(a, b, 3), 5.0);
    EXPECT_DOUBLE_EQ(KIV_vdot(a, b, 3), 25.0);
}

TEST(Vector, ElementwiseOperations) {
    const double a[] = {1, -2, 3};
    const double b[] = {0.5, 4, -1};
    double d[3];
    KIV_vmul(d, a, 3, 2.0);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{2, -4, 6}));
    KIV_vsum(d, a, 3, 1.5);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{2.5, -0.5, 4.5}));
    KIV_vadd(d, a, b, 3);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{1.5, 2, 2}));
    KIV_vdiff(d, a, b, 3);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{0.5, -6, 4}));
    KIV_vcopy(d, b, 3);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{0.5, 4, -1}));
    KIV_vzero(d, 3);
    EXPECT_EQ(KIV_isvzero(d, 3), 1);
}

TEST(Vector, ProjectionAndOrthogonalPart) {
    const double v[] = {1, 1};
    const double u[] = {2, 0};
    double p[2], o[2];
    // The factor is v.u / u.u = 2 / 4 = 0.5, so the projection is (1, 0) and the orthogonal part
    // is what remains of v, (0, 1).
    KIV_vproj(p, v, u, 2);
    KIV_vorth(o, v, u, 2);
    EXPECT_EQ(std::vector<double>(p, p + 2), (std::vector<double>{1, 0}));
    EXPECT_EQ(std::vector<double>(o, o + 2), (std::vector<double>{0, 1}));
}

TEST(Vector, ZeroTestAndAxes) {
    const double z[] = {0.0, -0.0};
    // There is no tolerance: even 1e-300 counts as nonzero, while -0.0 counts as zero. With length
    // 0 nothing can contradict the test, so the answer is 1.
    const double nz[] = {0.0, 1e-300};
    EXPECT_EQ(KIV_isvzero(z, 2), 1);
    EXPECT_EQ(KIV_isvzero(nz, 2), 0);
    EXPECT_EQ(KIV_isvzero(nz, 0), 1);
    double M[9];
    KIV_vaxes(M, 3);
    EXPECT_EQ(std::vector<double>(M, M + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(Vector, PrintFormats) {
    struct Case {
        void (*print)();
        const char* expected;
    };
    // A null label drops the parentheses as well as the label, but the blank after the last number
    // remains.
    const Case cases[] = {
        {[] { const double v[] = {1.5, -2}; KIV_vprint(stdout, v, 2, "x"); }, "x: ( 1.500000 -2.000000 )\n"},
        {[] { const double v[] = {1.5, -2}; KIV_vprint(stdout, v, 2, nullptr); }, "1.500000 -2.000000 \n"},
        {[] { const double v[] = {0.25}; KIV_vprint(stdout, v, 1, ""); }, ": ( 0.250000 )\n"},
        {[] { KIV_vprint(stdout, nullptr, 0, "e"); }, "e: ( )\n"},
        {[] { const int v[] = {3, -1}; KIV_vprinti(stdout, v, 2, "idx"); }, "idx: ( 3 -1 )\n"},
        {[] { const int v[] = {3, -1}; KIV_vprinti(stdout, v, 2, nullptr); }, "3 -1 \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(capture(c.print), c.expected);
}

}  // namespace
