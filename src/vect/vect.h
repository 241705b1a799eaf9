// Three-component vectors and 4x4 matrices of single-precision reals.
#pragma once

namespace vect {

using Vector = float[3];
using Matrix = float[4][4];

void vect_init(float* v, float x, float y, float z);
void vect_copy(float* v1, const float* v2);
// Length of v: squares summed and rooted in double precision, rounded once.
float vect_mag(const float* v);
// v1 = v2 x v3; each component is formed in double precision and rounded
// once. v1 must not be v2 or v3.
void vect_cross(float* v1, const float* v2, const float* v3);

// Writes the text of "%.0f" applied to d at p and returns the end. d holds
// a float's value, so the text needs at most kMaxNumber bytes (-FLT_MAX
// takes 40).
char* format_whole(char* p, double d);
inline constexpr int kMaxNumber = 48;

// Writes "x<sep> y<sep> z", each component as a whole number, at p and
// returns the end. `dec` does not change the text. Needs at most
// kMaxPoint bytes.
char* vect_print(char* p, const float* v, int dec, char sep);
inline constexpr int kMaxPoint = 3 * kMaxNumber + 4;

void mat_identity(float (*mat)[4]);

} // namespace vect
