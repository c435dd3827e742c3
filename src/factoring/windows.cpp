// SPDX-License-Identifier: MIT
#include "factoring/windows.h"

#include <algorithm>
#include <cmath>

namespace veskar {
namespace {

// The allowance and the margins are those proven in windows.h.
constexpr double kRelative = 0x1p-23;
constexpr double kAbsolute = 0x1p-140;

struct Roots {
  enum class Kind { none, some, unknown } kind = Kind::unknown;
  double low = 0, high = 0;            // the roots, each already moved outward by its margin
  double lowInner = 0, highInner = 0;  // the roots moved inward by their margins
};

// The real roots of alpha v^2 - p v + q, alpha > 0. `none` only when there
// are certainly none; `unknown` when they cannot be bounded.
Roots rootsOf(double alpha, double p, double q, bool mayBeNone) {
  Roots r;
  const double d = p * p - 4 * alpha * q;
  const double delta = 0x1p-50 * (p * p + 4 * alpha * std::fabs(q));
  if (mayBeNone && d < -delta) {
    r.kind = Roots::Kind::none;
    return r;
  }
  const double s = std::sqrt(std::max(d, 0.0));
  const double sigma = 0x1p-52 * s + (s > 0 ? std::min(std::sqrt(delta), delta / s) : std::sqrt(delta));
  const double n = std::fabs(p) + s;
  if (!(n > 0) || !(sigma <= 0.25 * n) || !std::isfinite(n)) return r;
  const double relative = 4 * (sigma / n + 0x1p-50);
  const double big = std::copysign(n, p) / (2 * alpha);
  const double small = 2 * q / std::copysign(n, p);
  const double low = std::min(big, small);
  const double high = std::max(big, small);
  r.kind = Roots::Kind::some;
  r.low = low - relative * std::fabs(low);
  r.high = high + relative * std::fabs(high);
  r.lowInner = low + relative * std::fabs(low);
  r.highInner = high - relative * std::fabs(high);
  return r;
}

// The integer hull of [low, high] widened by one on each side, within
// 1..passes; false when empty.
bool hull(double low, double high, std::uint32_t passes, Window& w) {
  const double top = static_cast<double>(passes);
  const double first = std::max(1.0, std::floor(std::max(low, 0.0)) - 1);
  const double last = std::min(top, std::ceil(std::min(high, top + 2)) + 1);
  if (!(first <= last)) return false;
  w = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
  return true;
}

class Collector {
 public:
  explicit Collector(std::uint32_t passes) : passes_(passes) {}

  void add(std::uint32_t first, std::uint32_t last) {
    if (first > last) return;
    pieces_[count_++] = {first, last};
  }
  void everything() {
    count_ = 0;
    add(1, passes_);
  }

  // Sorted, with overlapping and adjacent pieces merged.
  Windows merged() {
    // Four pieces at most: sorted by insertion (std::sort's own makes GCC 12
    // at -O3 warn of an access past them, which cannot happen). The order
    // of pieces with the same start does not matter to the merge.
    for (unsigned i = 1; i < count_; ++i) {
      for (unsigned k = i; k > 0 && pieces_[k].first < pieces_[k - 1].first; --k) {
        std::swap(pieces_[k], pieces_[k - 1]);
      }
    }
    Windows out;
    for (unsigned i = 0; i < count_; ++i) {
      const Window& w = pieces_[i];
      if (out.count > 0 && w.first <= out.window[out.count - 1].last + 1) {
        out.window[out.count - 1].last = std::max(out.window[out.count - 1].last, w.last);
      } else {
        out.window[out.count++] = w;
      }
    }
    return out;
  }

 private:
  std::uint32_t passes_;
  std::array<Window, 4> pieces_{};
  unsigned count_ = 0;
};

}  // namespace

Windows middleTermWindows(Single fixedPartner, std::uint32_t fixedFactor, Single swept, Single B,
                          std::uint32_t passes) {
  Collector pieces(passes);
  const double a = fixedPartner;
  const double b = static_cast<double>(fixedFactor) * swept;  // exact: 24 + 24 bits
  if (passes == 0) return pieces.merged();
  if (!(std::fabs(swept) >= 0x1p-100) || a == 0 || !std::isfinite(a) || !std::isfinite(B)) {
    pieces.everything();
    return pieces.merged();
  }
  const double alpha = std::fabs(a);
  const double beta = a > 0 ? b : -b;
  const double magnitude = std::fabs(static_cast<double>(B));
  const double w = kRelative * magnitude + kAbsolute;
  const double e = kRelative * std::fabs(beta);
  for (const double t : {magnitude, -magnitude}) {
    if (t < 0 && magnitude == 0) break;
    const Roots inside = rootsOf(alpha, t + w, beta - e, true);
    if (inside.kind == Roots::Kind::none) continue;
    if (inside.kind == Roots::Kind::unknown) {
      pieces.everything();
      break;
    }
    Window span;
    if (!hull(inside.low, inside.high, passes, span)) continue;
    // Strictly between L's roots (only when it certainly has two) L < 0: no v there.
    const double dL = (t - w) * (t - w) - 4 * alpha * (beta + e);
    const double deltaL = 0x1p-50 * ((t - w) * (t - w) + 4 * alpha * std::fabs(beta + e));
    if (dL > deltaL) {
      const Roots outside = rootsOf(alpha, t - w, beta + e, false);
      if (outside.kind == Roots::Kind::some && outside.lowInner + 1 < outside.highInner - 1) {
        const double cutFirst = std::ceil(outside.lowInner) + 1;
        const double cutLast = std::floor(outside.highInner) - 1;
        if (cutFirst <= cutLast && cutLast >= span.first && cutFirst <= span.last) {
          if (cutFirst > span.first) {
            pieces.add(span.first, static_cast<std::uint32_t>(cutFirst) - 1);
          }
          if (cutLast < span.last) pieces.add(static_cast<std::uint32_t>(cutLast) + 1, span.last);
          continue;
        }
      }
    }
    pieces.add(span.first, span.last);
  }
  return pieces.merged();
}

}  // namespace veskar
