/*
 * Checks the matrix routines on small inputs whose results can be worked out by hand: printing,
 * products, LU and Cholesky factorizations, triangular solves and inversion. Matrices are flat
 * row-major vectors, so entry (i, j) of an n x n matrix sits at i * n + j. Failures show up in two
 * places, the return value 1 and the text on stdout, which capture() collects. Several
 * factorizations and inverses are judged by multiplying back with product(), so those checks also
 * depend on KIV_matmul.
 */
#include <kiv/lib/matrix.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Mat = std::vector<double>;

// Drops whatever f returns, so callers store a result through a captured reference. GoogleTest
// allows one stdout capture at a time, so f must not call capture() itself.
template <class F>
std::string capture(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

void expectNear(const Mat& got, const Mat& want, double tol = 1e-12) {
    // The sizes must agree before the loop indexes want. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "entry " << i;
}

Mat product(const Mat& A, const Mat& B, int n) {
    Mat C(static_cast<std::size_t>(n * n));
    KIV_matmul(C.data(), A.data(), B.data(), n, n, n);
    return C;
}

Mat identity(int n) {
    Mat I(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) I[static_cast<std::size_t>(i * n + i)] = 1.0;
    return I;
}

// Symmetric positive definite and tridiagonal.
const Mat kTri = {4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4};
// Symmetric positive definite, dense.
const Mat kSpd = {4, 2, 0.4, 2, 5, 1, 0.4, 1, 3};

TEST(Matrix, PrintFormat) {
    // The 1e-6 rounds to +0.00000 at five decimals, and zero carries a plus sign too.
    const Mat M = {1, -2.5, 0, 3, 4, 1e-6};
    EXPECT_EQ(capture([&] { KIV_mprint(stdout, "M", M.data(), 2, 3); }),
              "\nM [2 x 3] =\n\n  +1.00000 -2.50000 +0.00000 \n  +3.00000 +4.00000 +0.00000 \n");
    // A null name drops the title line but keeps the leading newline. With 1 x 2 only the first
    // two values of M are printed.
    EXPECT_EQ(capture([&] { KIV_mprint(stdout, nullptr, M.data(), 1, 2); }), "\n  +1.00000 -2.50000 \n");
}

TEST(Matrix, MultiplyRectangular) {
    const Mat A = {1, 2, 3, 4, 5, 6};  // 2 x 3
    const Mat B = {1, 0, 0, 1, 2, -1};  // 3 x 2
    Mat C(4);
    // The inner dimension 3 goes in the middle. First row: 1*1 + 2*0 + 3*2 = 7 and 1*0 + 2*1 +
    // 3*(-1) = -1.
    KIV_matmul(C.data(), A.data(), B.data(), 2, 3, 2);
    EXPECT_EQ(C, (Mat{7, -1, 16, -1}));
}

TEST(Matrix, LuSeparateAndSharedStorage) {
    const Mat A = {2, 1, 1, 4, -6, 0, -2, 7, 2};
    Mat L(9, 7.0), U(9, 7.0);  // garbage to be overwritten
    EXPECT_EQ(lu(L.data(), U.data(), A.data(), 3, 1), 0);
    // L has a unit diagonal and the multipliers below it: 4/2 = 2, -2/2 = -1, then (7 + 1)/-8 =
    // -1. All values are exact in binary, so plain equality works.
    EXPECT_EQ(L, (Mat{1, 0, 0, 2, 1, 0, -1, -1, 1}));
    EXPECT_EQ(U, (Mat{2, 1, 1, 0, -8, -2, 0, 0, 1}));
    expectNear(product(L, U, 3), A);

    // The block sizes cover single steps, a size that does not divide 3 and one larger than the
    // matrix; the result must not depend on it. With shared storage the diagonal belongs to U, and
    // L's ones are implied.
    for (int block : {1, 2, 5}) {
        Mat LU(9, 0.0);
        EXPECT_EQ(lu(LU.data(), LU.data(), A.data(), 3, block), 0);
        EXPECT_EQ(LU, (Mat{2, 1, 1, 2, -8, -2, -1, -1, 1})) << "block " << block;
    }
}

TEST(Matrix, LuZeroPivotReportsAndReturnsOne) {
    const Mat A = {0, 1, 1, 1};
    Mat L(4), U(4);
    int r = 0;
    // The factorization carries on past the zero pivot: the multiplier 1/0 is infinite, so the
    // last entry of U becomes 1 - inf = -inf in the expected text.
    const std::string out = capture([&] { r = lu(L.data(), U.data(), A.data(), 2, 1); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(out, "Error. Elemento de la diagonal 0 es cero en matriz U.\n"
                   "\nFactorizacion A [2 x 2] =\n\n  +0.00000 +1.00000 \n  +1.00000 +1.00000 \n"
                   "\nFactorizacion U [2 x 2] =\n\n  +0.00000 +1.00000 \n  +0.00000 -inf \n");
}

TEST(Matrix, CholeskyDenseAndTridiagonal) {
    for (int block : {1, 2}) {
        // The filler 5.0 shows that the zeros above L's diagonal are written by cholesky and not
        // left over from the buffer.
        Mat L(9, 5.0), Lt(9, 5.0);
        EXPECT_EQ(cholesky(L.data(), Lt.data(), kSpd.data(), 3, block), 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(Lt[i * 3 + j], L[j * 3 + i]);
                if (j > i) {
                    EXPECT_EQ(L[i * 3 + j], 0.0);
                }
            }
        expectNear(product(L, Lt, 3), kSpd);
        Mat S(9, 0.0);  // shared: L below, its transpose above
        EXPECT_EQ(cholesky(S.data(), S.data(), kSpd.data(), 3, block), 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j) {
                EXPECT_EQ(S[i * 3 + j], L[i * 3 + j]);
                EXPECT_EQ(S[j * 3 + i], L[i * 3 + j]);
            }
    }
    // These buffers start at zero, so the products come out right whether or not the tridiagonal
    // routines write the entries outside the band.
    Mat L(16, 0.0), Lt(16, 0.0);
    EXPECT_EQ(choleskyT(L.data(), Lt.data(), kTri.data(), 4), 0);
    expectNear(product(L, Lt, 4), kTri);

    Mat Lu(16, 0.0), Uu(16, 0.0);
    EXPECT_EQ(luT(Lu.data(), Uu.data(), kTri.data(), 4), 0);
    expectNear(product(Lu, Uu, 4), kTri);
    Mat Ld(16, 0.0), Ud(16, 0.0);
    lu(Ld.data(), Ud.data(), kTri.data(), 4, 1);
    // An LU factorization with a unit lower diagonal is unique when the pivots are nonzero, so luT
    // and lu can be compared entry by entry.
    expectNear(Lu, Ld);
    expectNear(Uu, Ud);
}

TEST(Matrix, FactorizationFailures) {
    // One signature serves all the routines. The substitutions put their solution x in the first
    // buffer and ignore the second.
    struct Case {
        const char* what;
        int (*call)(double*, double*, const double*);
        Mat A;
        const char* out;
    };
    // For {1, 2, 2, 1} the second radicand is 1 - 2*2 = -3, and for {1, 1, 1, 1} it is exactly 0,
    // which is rejected as well. The tridiagonal routines fail without printing, hence their empty
    // text.
    const Case cases[] = {
        {"cholesky indefinite", [](double* L, double* U, const double* A) { return cholesky(L, U, A, 2, 1); },
         {1, 2, 2, 1}, "Error, matriz no es positiva definida.\n"},
        {"cholesky zero radicand", [](double* L, double* U, const double* A) { return cholesky(L, U, A, 2, 1); },
         {1, 1, 1, 1}, "Error, matriz no es positiva definida.\n"},
        {"choleskyT zero", [](double* L, double* U, const double* A) { return choleskyT(L, U, A, 2); },
         {0, 1, 1, 4}, ""},
        {"choleskyT negative", [](double* L, double* U, const double* A) { return choleskyT(L, U, A, 2); },
         {1, 2, 2, 1}, ""},
        {"luT zero pivot", [](double* L, double* U, const double* A) { return luT(L, U, A, 2); },
         {0, 1, 1, 4}, ""},
        {"forward zero diagonal", [](double* x, double*, const double* A) {
             const double b[] = {1, 1};
             return forwardsubstitution(x, A, b, 2);
         }, {1, 0, 1, 0}, "error\n"},
        {"back zero diagonal", [](double* x, double*, const double* A) {
             const double y[] = {1, 1};
             return backsubstitution(x, A, y, 2);
         }, {0, 1, 0, 1}, "error\n"},
    };
    for (const Case& c : cases) {
        Mat L(4, 0.0), U(4, 0.0);
        int r = 0;
        EXPECT_EQ(capture([&] { r = c.call(L.data(), U.data(), c.A.data()); }), c.out) << c.what;
        EXPECT_EQ(r, 1) << c.what;
    }
}

TEST(Matrix, Substitutions) {
    const Mat L = {2, 0, 0, 1, 1, 0, 3, -1, 4};
    const double b[] = {2, 3, 9};
    double x[3];
    EXPECT_EQ(forwardsubstitution(x, L.data(), b, 3), 0);
    // Solved from the top: 2/2 = 1, (3 - 1)/1 = 2, (9 - 3*1 + 2)/4 = 2.
    EXPECT_EQ(Mat(x, x + 3), (Mat{1, 2, 2}));
    const Mat U = {2, 1, -1, 0, 1, 3, 0, 0, 4};
    const double y[] = {3, 7, 8};
    EXPECT_EQ(backsubstitution(x, U.data(), y, 3), 0);
    // Solved from the bottom: 8/4 = 2, 7 - 3*2 = 1, (3 - 1 + 2)/2 = 2.
    EXPECT_EQ(Mat(x, x + 3), (Mat{2, 1, 2}));
}

TEST(Matrix, InverseByEveryMethod) {
    const Mat A = {4, 7, 2, 6};
    Mat inv(4);
    EXPECT_EQ(KIV_minverse(inv.data(), A.data(), 2, 1, 0, 0), 0);
    expectNear(inv, {0.6, -0.7, -0.2, 0.4});

    struct Method {
        int cholesky, tridiagonal;
    };
    // kTri is both positive definite and tridiagonal, so all four flag combinations apply to it.
    for (Method m : {Method{0, 0}, Method{0, 1}, Method{1, 0}, Method{1, 1}}) {
        for (int block : {1, 3}) {
            Mat tinv(16, 9.0);
            // Starts at -1 so that a result that was never assigned cannot pass for success.
            int r = -1;
            const std::string out =
                capture([&] { r = KIV_minverse(tinv.data(), kTri.data(), 4, block, m.cholesky, m.tridiagonal); });
            EXPECT_EQ(r, 0);
            EXPECT_EQ(out, "");
            expectNear(product(kTri, tinv, 4), identity(4), 1e-14);
        }
    }
}

TEST(Matrix, InverseOfSingularMatrixReports) {
    const std::string a = "\nA [2 x 2] =\n\n  +1.00000 +2.00000 \n  +2.00000 +4.00000 \n";
    const Mat A = {1, 2, 2, 4};
    struct Case {
        int cholesky, tridiagonal;
        std::string out;
    };
    // The second pivot is 4 - 2*2 = 0. LU never divides by this last pivot, so the failure
    // surfaces only in back substitution, while Cholesky stops at the zero radicand.
    const Case cases[] = {
        {0, 0, "error\n-------error\nError, matriz no invertible.\n" + a},  // fails in back substitution
        {0, 1, "error\n-------error\nError, matriz no invertible.\n" + a},
        {1, 0, "Error, matriz no es positiva definida.\nError, matriz no invertible.\n" + a},
        {1, 1, "Error, matriz no invertible.\n" + a},
    };
    for (const Case& c : cases) {
        Mat inv(4, 0.0);
        int r = 0;
        EXPECT_EQ(capture([&] { r = KIV_minverse(inv.data(), A.data(), 2, 1, c.cholesky, c.tridiagonal); }), c.out)
            << c.cholesky << c.tridiagonal;
        EXPECT_EQ(r, 1);
    }
    const Mat Z = {0, 1, 1, 0};  // zero pivot: lu reports, then the inverse
    int r = 0;
    // The null destination relies on the failure being returned before any inverse is stored.
    const std::string out = capture([&] { r = KIV_minverse(nullptr, Z.data(), 2, 1, 0, 0); });
    EXPECT_EQ(r, 1);
    // Position 0 means lu's report opens the output; the other two texts only have to appear
    // somewhere.
    EXPECT_EQ(out.find("Error. Elemento de la diagonal 0 es cero en matriz U.\n"), 0u);
    EXPECT_NE(out.find("\nFactorizacion U [2 x 2] =\n"), std::string::npos);
    EXPECT_NE(out.find("Error, matriz no invertible.\n\nA [2 x 2] =\n"), std::string::npos);
}

}  // namespace
