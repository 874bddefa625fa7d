#pragma once

// Transcendental functions built only from +, -, *, / and sqrt, which IEEE 754
// rounds exactly the same on every machine. The C library's exp, sin and pow may
// pick different code paths by processor or version and differ in the last bit,
// and one bit is enough to change a brush stroke and so the painting's bytes.
// Accuracy is a few ulps, far finer than any colour step.

#include <cmath>

namespace paint {

inline constexpr double kPi = 3.14159265358979323846;

inline double square(double x) { return x * x; }

// e^x, by splitting off a power of two and summing the series for the rest.
inline double steadyExp(double x) {
    constexpr double kLn2 = 0.69314718055994530942;
    if (x < -700.0) return 0.0;
    if (x > 700.0) x = 700.0;
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;  // |r| <= ln 2 / 2
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// A bell of width one: e^(-t*t), the falloff of every glow in the picture.
inline double bell(double t) { return steadyExp(-t * t); }

// sin x, by folding x into [-pi/2, pi/2] and summing the series.
inline double steadySin(double x) {
    double r = x - 2.0 * kPi * std::floor(x / (2.0 * kPi) + 0.5);  // [-pi, pi]
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int n = 1; n <= 11; ++n) {
        term *= -r2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

inline double steadyCos(double x) { return steadySin(x + kPi / 2); }

// atan x for any x, by halving the angle until the series converges fast.
inline double steadyAtan(double x) {
    const bool invert = std::abs(x) > 1.0;
    double t = invert ? 1.0 / x : x;
    // atan t = 2 atan(t / (1 + sqrt(1 + t^2))), twice: |t| <= tan(pi/16).
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double power = t;
    double sum = t;
    for (int n = 1; n <= 12; ++n) {
        power *= -t2;
        sum += power / (2.0 * n + 1.0);
    }
    const double angle = 4.0 * sum;
    if (!invert) return angle;
    return (x > 0.0 ? kPi / 2 : -kPi / 2) - angle;
}

inline double steadyAtan2(double y, double x) {
    if (x > 0.0) return steadyAtan(y / x);
    if (x < 0.0) return steadyAtan(y / x) + (y >= 0.0 ? kPi : -kPi);
    if (y > 0.0) return kPi / 2;
    if (y < 0.0) return -kPi / 2;
    return 0.0;
}

// Natural logarithm of a positive number, through atanh of a small argument.
inline double steadyLog(double x) {
    int exponent = 0;
    double m = std::frexp(x, &exponent);  // [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --exponent;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double power = s;
    double sum = s;
    for (int n = 1; n <= 12; ++n) {
        power *= s2;
        sum += power / (2.0 * n + 1.0);
    }
    return 2.0 * sum + exponent * 0.69314718055994530942;
}

inline double steadyPow(double base, double exponent) {
    if (base <= 0.0) return 0.0;
    return steadyExp(exponent * steadyLog(base));
}

}  // namespace paint
