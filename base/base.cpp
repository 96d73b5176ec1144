#include "base/base.h"

#include <climits>
#include <cmath>

// NOTE: nearbyint follows the current rounding mode; nothing in the program changes it from the default,
// round to nearest with ties to even.
int nearest_int(float value) {
    if (std::isnan(value)) return 0;
    double rounded = std::nearbyint(static_cast<double>(value));
    // Converting an out-of-range float to int is undefined, so saturate first.
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}
