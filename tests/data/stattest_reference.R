# Reference values for tests/stattest_test.cpp, computed by R's own
# wilcox.test, p.adjust and friedman.test. Regenerate with
#   Rscript tests/data/stattest_reference.R > tests/data/stattest_reference.txt
# (the test reruns this script when Rscript is present and compares).
set.seed(20261224)
f <- function(v) paste(sprintf("%.17g", v), collapse = " ")
ranksum <- function(x, y) {
  t <- suppressWarnings(wilcox.test(x, y))
  cat("ranksum", length(x), length(y), f(x), f(y), f(unname(t$statistic)), f(t$p.value), "\n")
}
sizes <- list(c(5, 5), c(5, 8), c(10, 10), c(20, 25), c(30, 30), c(49, 49), c(50, 50), c(60, 40), c(100, 100), c(7, 100))
for (s in sizes) {
  ranksum(rnorm(s[1]), rnorm(s[2], 0.4))                           # continuous: exact below 50
  ranksum(round(rnorm(s[1]) * 2) / 2, round(rnorm(s[2], 0.3) * 2) / 2) # ties: normal approximation
}
ranksum(1:30 + 0.5, 31:60 + 0.5)     # complete separation: the smallest exact p-value
ranksum(31:60 + 0.5, 1:30 + 0.5)     # the same from the upper tail
ranksum(c(1, 2, 3, 4, 5), c(1, 2, 3, 4, 5) + 0.1)
ranksum(rep(1, 5), c(1, 1, 1, 2, 2)) # heavy ties
for (n in c(5, 20, 100)) {
  p <- runif(n)^3
  p[2] <- p[1]                       # a tie
  cat("holm", n, f(p), f(p.adjust(p, "holm")), "\n")
}
for (s in list(c(5, 3), c(13, 4), c(26, 5), c(100, 3), c(8, 10))) {
  m <- matrix(round(runif(s[1] * s[2]) * 6), nrow = s[1])
  t <- friedman.test(m)
  cat("friedman", s[1], s[2], f(as.vector(t(m))), f(unname(t$statistic)), f(t$p.value), "\n")
  m <- matrix(rnorm(s[1] * s[2]), nrow = s[1])
  t <- friedman.test(m)
  cat("friedman", s[1], s[2], f(as.vector(t(m))), f(unname(t$statistic)), f(t$p.value), "\n")
}
for (k in 2:10) cat("qrange", k, f(qtukey(0.95, k, Inf)), "\n")
