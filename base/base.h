#pragma once
// The few helpers every layer may use.

// The nearest integer of a stored whole number, ties to even; every reader of a parameter uses it.
// NaN reads as 0 and values beyond the int range read as the nearest end of it.
int nearest_int(float value);
