#pragma once

// Transcendental functions built only from +, -, *, / and sqrt, which IEEE 754
// rounds exactly the same on every machine. The C library's exp, sin and pow may
// pick different code paths by processor or version and differ in the last bit,
// and one bit is enough to change a brush stroke and so the painting's bytes.
// Accuracy is a few ulps, far finer than any colour step.

#include <cmath>

namespace paint {

inline constexpr double PI = 3.14159265358979323846;

inline double square(double x) { return x * x; }

// e^x, by splitting off a power of two and summing the series for the rest.
inline double steady_exp(double x) {
    constexpr double LN2 = 0.69314718055994530942;
    if (x < -700.0) return 0.0;
    if (x > 700.0) x = 700.0;
    const double k = std::floor(x / LN2 + 0.5);
    const double r = x - k * LN2;  // |r| <= ln 2 / 2
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// A bell of width one: e^(-t*t), the falloff of every glow in the picture.
inline double bell(double t) { return steady_exp(-t * t); }

// sin x, by folding x into [-pi/2, pi/2] and summing the series.
inline double steady_sin(double x) {
    double r = x - 2.0 * PI * std::floor(x / (2.0 * PI) + 0.5);  // [-pi, pi]
    if (r > PI / 2) r = PI - r;
    if (r < -PI / 2) r = -PI - r;
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int n = 1; n <= 11; ++n) {
        term *= -r2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

inline double steady_cos(double x) { return steady_sin(x + PI / 2); }

// atan x for any x, by halving the angle until the series converges fast.
inline double steady_atan(double x) {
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
    return (x > 0.0 ? PI / 2 : -PI / 2) - angle;
}

inline double steady_atan2(double y, double x) {
    if (x > 0.0) return steady_atan(y / x);
    if (x < 0.0) return steady_atan(y / x) + (y >= 0.0 ? PI : -PI);
    if (y > 0.0) return PI / 2;
    if (y < 0.0) return -PI / 2;
    return 0.0;
}

// Natural logarithm of a positive number, through atanh of a small argument.
inline double steady_log(double x) {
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

inline double steady_pow(double base, double exponent) {
    if (base <= 0.0) return 0.0;
    return steady_exp(exponent * steady_log(base));
}

}  // namespace paint
