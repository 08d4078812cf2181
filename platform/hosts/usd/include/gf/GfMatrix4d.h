/*
 * Stores sixteen doubles row by row, and composes, sets and compares them. The setters overwrite
 * the whole matrix and return it, so calls chain, but a later setter discards what an earlier one
 * wrote. Both products follow the row-vector convention.
 */
#pragma once
// A 4x4 double matrix in Hydra's convention: row vectors (a point p maps to
// p * M), translation in the fourth row.

#include "gf/GfVec4d.h"

class GfMatrix4d {
public:
    GfMatrix4d() = default;
    explicit GfMatrix4d(double diagonal) { SetDiagonal(diagonal); }
    GfMatrix4d(const double (&values)[4][4]) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = values[i][j];
    }
    GfMatrix4d &SetDiagonal(double d) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = i == j ? d : 0.0;
        return *this;
    }
    GfMatrix4d &SetIdentity() { return SetDiagonal(1.0); }
    GfMatrix4d &SetTranslate(double x, double y, double z) {
        SetIdentity();
        m[3][0] = x;
        m[3][1] = y;
        m[3][2] = z;
        return *this;
    }
    double *operator[](int row) { return m[row]; }
    const double *operator[](int row) const { return m[row]; }
    const double *data() const { return &m[0][0]; }
    GfVec4d GetRow(int row) const { return GfVec4d(m[row][0], m[row][1], m[row][2], m[row][3]); }

    // For row vectors p * (a * b) equals (p * a) * b, so a is applied first and b second.
    friend GfMatrix4d operator*(const GfMatrix4d &a, const GfMatrix4d &b) {
        // The loop accumulates into r, so it must start from zero and not from the default
        // identity.
        GfMatrix4d r(0.0);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        return r;
    }
    // The row vector v times the matrix.
    friend GfVec4d operator*(const GfVec4d &v, const GfMatrix4d &a) {
        // With SetTranslate(5, 0, 0) the vector (1, 2, 3, 1) gives x = 1 + 5 = 6; a fourth
        // component of 0 leaves the translation out.
        GfVec4d r;
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[j] += v[k] * a.m[k][j];
        return r;
    }
    friend bool operator==(const GfMatrix4d &a, const GfMatrix4d &b) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (a.m[i][j] != b.m[i][j]) return false;
        return true;
    }

private:
    double m[4][4]{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
