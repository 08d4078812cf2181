/*
 * Maps a pixel format to the bytes one pixel takes, which is the component size times the
 * component count: HdFormatFloat16Vec3 gives 2 * 3 = 6.
 */
#include "hd/HdTypes.h"

size_t HdDataSizeOfFormat(HdFormat format) {
    switch (format) {
    case HdFormatUNorm8:
    case HdFormatSNorm8: return 1;
    case HdFormatUNorm8Vec2:
    case HdFormatSNorm8Vec2: return 2;
    case HdFormatUNorm8Vec3:
    case HdFormatSNorm8Vec3: return 3;
    case HdFormatUNorm8Vec4:
    case HdFormatSNorm8Vec4: return 4;
    case HdFormatFloat16:
    case HdFormatInt16:
    case HdFormatUInt16: return 2;
    case HdFormatFloat16Vec2:
    case HdFormatInt16Vec2:
    case HdFormatUInt16Vec2: return 4;
    case HdFormatFloat16Vec3:
    case HdFormatInt16Vec3:
    case HdFormatUInt16Vec3: return 6;
    case HdFormatFloat16Vec4:
    case HdFormatInt16Vec4:
    case HdFormatUInt16Vec4: return 8;
    case HdFormatFloat32:
    case HdFormatInt32: return 4;
    case HdFormatFloat32Vec2:
    case HdFormatInt32Vec2: return 8;
    case HdFormatFloat32Vec3:
    case HdFormatInt32Vec3: return 12;
    case HdFormatFloat32Vec4:
    case HdFormatInt32Vec4: return 16;
    // A 4-byte float and a 1-byte integer would fill 5 bytes, but the pixel is sized as two 4-byte
    // words.
    case HdFormatFloat32UInt8: return 8;
    // A format without a case above gives 0, so test the result before dividing by it or sizing a
    // buffer with it.
    default: return 0;
    }
}
