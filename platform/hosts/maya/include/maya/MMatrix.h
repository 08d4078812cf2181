/*
 * Holds a 4x4 matrix of doubles by row, the identity by default. The vector and point products
 * treat their operand as a column, so they do not apply the row-vector transform p M; multiplying
 * by the transposed matrix does.
 */
#pragma once
// SDK header: maya/MMatrix.h
// Maya's matrix: row vectors (p' = p M), the translation in row 3.
#include "maya/MHostApi.h"
#include "maya/MPoint.h"
#include "maya/MVector.h"

class MAYA_HOST_API MMatrix {
public:
    MMatrix() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix[r][c] = r == c ? 1.0 : 0.0;
    }
    explicit MMatrix(const double m[4][4]) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
    }
    double operator()(unsigned r, unsigned c) const { return matrix[r][c]; }
    // Points into the matrix itself, so m[3][0] = 5 writes in place. Neither index is checked;
    // both must be below 4.
    double *operator[](unsigned r) { return matrix[r]; }
    const double *operator[](unsigned r) const { return matrix[r]; }
    MMatrix operator*(const MMatrix &right) const;
    MMatrix transpose() const;
    // The column vector M v (translation ignored), as Maya's matrix-times-vector.
    MVector operator*(const MVector &v) const {
        return MVector(matrix[0][0] * v.x + matrix[0][1] * v.y + matrix[0][2] * v.z,
                       matrix[1][0] * v.x + matrix[1][1] * v.y + matrix[1][2] * v.z,
                       matrix[2][0] * v.x + matrix[2][1] * v.y + matrix[2][2] * v.z);
    }
    // The column vector M p, w included.
    MPoint operator*(const MPoint &p) const {
        // With the identity plus a translation of 5 in matrix[3][0], the point (1, 2, 3, 1) keeps
        // its x, y and z and gets w = 5 * 1 + 1 = 6.
        return MPoint(matrix[0][0] * p.x + matrix[0][1] * p.y + matrix[0][2] * p.z + matrix[0][3] * p.w,
                      matrix[1][0] * p.x + matrix[1][1] * p.y + matrix[1][2] * p.z + matrix[1][3] * p.w,
                      matrix[2][0] * p.x + matrix[2][1] * p.y + matrix[2][2] * p.z + matrix[2][3] * p.w,
                      matrix[3][0] * p.x + matrix[3][1] * p.y + matrix[3][2] * p.z + matrix[3][3] * p.w);
    }
    MMatrix inverse() const;
    bool operator==(const MMatrix &other) const;

    double matrix[4][4];
};
