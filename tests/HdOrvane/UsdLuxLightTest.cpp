// USD lights emit what UsdLux defines, through real Hydra: a lambert ground
// facing each light reads albedo x irradiance / pi, where the irradiance
// follows from the schema's definitions (intensity and exposure scale the
// radiance of the light's surface, or of a distant light's disc; normalize
// divides the power by the area, or by the disc's solid angle; colour
// temperature is UsdLux's blackbody; shaping cones, softness and focus
// shape it), worked out here in closed form, or by numerical integration
// over the tube for cylinder lights. Light textures and IES profiles
// multiply the colour: a rect light's face shows its image as the schema
// places it (the image's first texel at the light's +X, +Y corner), which a
// ground under an image of two halves reads as the sum of each half's
// closed-form irradiance in its colour; a dome's 8-bit image is sRGB and a
// float one raw, as USD reads an image whose colour space is not given, and
// raw where the file's metadata says so; an
// IES profile of one value reads as no profile, and a profile falling
// linearly with the vertical angle reads its value at the angle the angle
// scale makes of the direction's, and with normalize that over its mean over
// the sphere, 1/2. Domes are seen by camera rays unless the render setting
// "domeLightVisible" hides them; other lights are not.

#include "Support/HydraSession.h"
#include "Support/LightStages.h"
#include "Support/PreviewStages.h"

#include "Internal/Support/TempFolder.h"

#include "Internal/RenderSettingNames.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdLux/blackbody.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using lights::albedo;
using lights::Configure;
using lights::DiscIrradiance;
using lights::DiscSolidAngle;
using lights::film;
using lights::LightPrim;
using lights::pi;
using lights::Read;
using lights::Reading;
using lights::RectIrradiance;
using lights::Rgb;
using lights::SphereIrradiance;
using lights::Stage;

// 2^8 = 256 samples a pixel: a mean over 16 x 16 pixels with a standard
// error of at most 0.06 % (the tubes': 2^12, for 0.05 %: where a tube is the
// only light the light choice draws fewer candidates, and each sample of it is
// noisier than a rectangle's; a two-coloured rectangle's: 2^10, each of its
// samples takes one of its halves' colours).
constexpr int sampleExponent = 8, tubeSampleExponent = 12, textureSampleExponent = 10;

Reading Render(const std::string &stage, usd::Population population, int samples = sampleExponent,
               const std::vector<std::pair<const char *, bool>> &settings = {}) {
    return lights::Render(stage, population, samples, settings);
}

// Irradiance at ground point (px, py) from the rectangle [x0, x1] x [y0, y1]
// of radiance 1 facing down at height h: the signed sum over its corners of
// the irradiance of the rectangle between the point's foot and each corner.
double RectIrradianceAt(double x0, double x1, double y0, double y1, double h, double px, double py) {
    const auto corner = [h](double a, double b) {
        const double sa = std::sqrt(a * a + h * h), sb = std::sqrt(b * b + h * h);
        const double value = 0.5 * (std::fabs(a) / sa * std::atan(std::fabs(b) / sa) +
                                    std::fabs(b) / sb * std::atan(std::fabs(a) / sb));
        return (a < 0) != (b < 0) ? -value : value;
    };
    return corner(x1 - px, y1 - py) - corner(x0 - px, y1 - py) - corner(x1 - px, y0 - py) +
           corner(x0 - px, y0 - py);
}

// Irradiance at a point on the axis of a disc of radiance 1, radius r, at
// distance d.
double DiskIrradiance(double r, double d) { return pi * r * r / (r * r + d * d); }

// Irradiance at ground point (px, py) from a tube of radiance 1 along x,
// length `length`, radius r, its axis at height h over the origin: the
// integral over its outer surface of cos cos / d^2 (midpoint rule).
double TubeIrradiance(double length, double r, double h, double px, double py) {
    constexpr int nx = 2000, nphi = 2000;
    double sum = 0.0;
    for (int i = 0; i < nx; ++i) {
        const double x = -0.5 * length + (i + 0.5) * length / nx;
        for (int j = 0; j < nphi; ++j) {
            const double phi = (j + 0.5) * 2.0 * pi / nphi;
            const double ny = std::cos(phi), nz = std::sin(phi);
            const double qx = x, qy = r * ny, qz = h + r * nz;
            const double vx = px - qx, vy = py - qy, vz = -qz; // surface point -> ground point
            const double d2 = vx * vx + vy * vy + vz * vz, d = std::sqrt(d2);
            const double cosSurface = (ny * vy + nz * vz) / d, cosGround = qz / d;
            if (cosSurface > 0.0 && cosGround > 0.0) sum += cosSurface * cosGround / d2;
        }
    }
    return sum * (length / nx) * (r * 2.0 * pi / nphi);
}

// The same tube as a line of the same power: each length element of
// radiant intensity 2 r sin(angle to the axis) (the radiance times its
// projected width).
double LineIrradiance(double length, double r, double h, double px, double py) {
    constexpr int n = 200000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = -0.5 * length + (i + 0.5) * length / n;
        const double vx = px - x, vy = py, vz = -h;
        const double d2 = vx * vx + vy * vy + vz * vz, d = std::sqrt(d2);
        const double sinAxis = std::sqrt(vy * vy + vz * vz) / d;
        sum += 2.0 * r * sinAxis * (h / d) / d2;
    }
    return sum * length / n;
}

Rgb Grey(double e) { return {e, e, e}; }
Rgb Times(const Rgb &a, const Rgb &b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
Rgb Blackbody(float kelvin) {
    const PXR_NS::GfVec3f c = PXR_NS::UsdLuxBlackbodyTemperatureAsRgb(kelvin);
    return {c[0], c[1], c[2]};
}

// UsdLux's shaping of light leaving `offAxis` degrees off the light's axis:
// the cone's soft edge by angle, and the focus with its tint.
double ConeFactor(double offAxis, double cone, double softness) {
    if (offAxis > cone) return 0.0;
    const double start = cone * (1.0 - softness);
    if (offAxis <= start) return 1.0;
    const double t = (offAxis - start) / (cone - start);
    return 1.0 - t * t * (3.0 - 2.0 * t);
}
Rgb FocusFactor(double offAxis, double focus, const Rgb &tint) {
    const double g = std::pow(std::cos(offAxis * pi / 180.0), focus);
    return {tint[0] + (1.0 - tint[0]) * g, tint[1] + (1.0 - tint[1]) * g, tint[2] + (1.0 - tint[2]) * g};
}

// The sRGB transfer curve, decoded.
double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The halves of the two-colour textures, as 8-bit sRGB.
using Texel = std::array<uint8_t, 3>;
constexpr Texel kLeft{255, 230, 242}, kRight{230, 255, 242}, kTop{242, 255, 230}, kBottom{242, 230, 255};
std::vector<uint8_t> Bytes(const Texel &t) { return {t[0], t[1], t[2]}; }
// What such a texel gives times the light's colour `c`, scaled by `k`.
Rgb Decoded(const Texel &t, const Rgb &c, double k) {
    return {k * c[0] * SrgbToLinear(t[0] / 255.0), k * c[1] * SrgbToLinear(t[1] / 255.0),
            k * c[2] * SrgbToLinear(t[2] / 255.0)};
}
Rgb Plus(const Rgb &a, const Rgb &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The test's images and profiles, written once per program.
struct LightFiles {
    TempFolder folder;
    // 256 texels wide, so that the filtered seam between the halves is a
    // negligible strip: the left half of the columns kLeft, the right kRight;
    // the top half of the rows (the file's first) kTop, the bottom kBottom.
    // Each channel differs between the halves by a fifth of its value (by
    // 230 and 255 of 255), which a half in the wrong place shows and which
    // does not make the light's samples, each from one half, too noisy.
    std::string leftRight = preview::WriteImage(
        folder, "left-right.png", 3, [](uint32_t x, uint32_t) { return x < 128 ? Bytes(kLeft) : Bytes(kRight); }, 256);
    std::string topBottom = preview::WriteImage(
        folder, "top-bottom.png", 3, [](uint32_t, uint32_t y) { return y < 128 ? Bytes(kTop) : Bytes(kBottom); }, 256);
    // Grey 128 as 8-bit RGB, and 0.5 as floats.
    std::string grey = preview::WriteImage(folder, "grey.png", 3,
                                           [](uint32_t, uint32_t) { return std::vector<uint8_t>{128, 128, 128}; });
    std::string half = preview::WriteFloatImage(folder, "half.exr", 3,
                                                [](uint32_t, uint32_t) { return std::vector<float>{0.5f, 0.5f, 0.5f}; });
    // IES profiles with one horizontal angle (the same all round the axis):
    // 400 candela at every vertical angle, and falling linearly from 900 at
    // the axis to 0 straight up.
    std::string flat = Profile("flat.ies", [](double) { return 400.0; });
    std::string falling = Profile("falling.ies", [](double v) { return 900.0 * (1.0 - v / 180.0); });

    std::string Profile(const std::string &name, double (*candela)(double)) const {
        const std::string path = folder.Path(name);
        std::ofstream out(path);
        out << "IESNA:LM-63-2002\n[TEST] light test\nTILT=NONE\n1 1000 1 19 1 1 2 0 0 0\n1 1 100\n";
        for (int k = 0; k <= 18; ++k) out << 10 * k << (k < 18 ? " " : "\n");
        out << "0\n";
        for (int k = 0; k <= 18; ++k) out << candela(10.0 * k) << (k < 18 ? " " : "\n");
        return path;
    }
};

const LightFiles &Files() {
    static const LightFiles files;
    return files;
}

struct LightCase {
    const char *what;
    std::string light;    // the light prim
    double x = 0, y = 0;  // the ground point read
    Rgb irradiance;       // there, by the schema's definitions
    int samples = sampleExponent;
};

std::vector<LightCase> Cases() {
    std::vector<LightCase> cases;
    const auto f = [](const char *name, double v) { return "    float inputs:" + std::string(name) + " = " + std::to_string(v) + "\n"; };
    const auto b = [](const char *name) { return "    bool inputs:" + std::string(name) + " = 1\n"; };

    // Distant lights: radiance of a disc of `angle` degrees.
    cases.push_back({"distant light, schema defaults (intensity 50000, angle 0.53)", LightPrim("DistantLight", ""), 0, 0,
                     Grey(50000.0 * DiscIrradiance(0.53))});
    cases.push_back({"distant light of 5 degrees, exposure -2",
                     LightPrim("DistantLight", f("intensity", 400) + f("angle", 5) + f("exposure", -2)), 0, 0,
                     Grey(100.0 * DiscIrradiance(5))});
    cases.push_back({"distant light normalized: the radiance is the intensity over the disc's solid angle",
                     LightPrim("DistantLight", f("intensity", 2.5) + f("angle", 10) + b("normalize")), 0, 0,
                     Grey(2.5 / DiscSolidAngle(10) * DiscIrradiance(10))});
    cases.push_back({"distant light of no angle: the intensity is the irradiance, as normalized",
                     LightPrim("DistantLight", f("intensity", 1.5) + f("angle", 0)), 0, 0, Grey(1.5)});
    cases.push_back({"distant light 60 degrees off the ground's normal, coloured",
                     LightPrim("DistantLight",
                               f("intensity", 3) + b("normalize") + "    color3f inputs:color = (1, 0.5, 0.25)\n", {0, 0, 0},
                               {60, 0, 0}),
                     0, 0, Times(Grey(3.0 / DiscSolidAngle(0.53) * DiscIrradiance(0.53) * 0.5), Rgb{1, 0.5, 0.25})});
    cases.push_back({"distant light at 3000 K",
                     LightPrim("DistantLight", f("intensity", 2) + b("normalize") + b("enableColorTemperature") +
                                                   f("colorTemperature", 3000) +
                                                   "    color3f inputs:color = (1, 0.8, 0.6)\n"),
                     0, 0, Times(Grey(2.0 / DiscSolidAngle(0.53) * DiscIrradiance(0.53)), Times(Blackbody(3000), Rgb{1, 0.8, 0.6}))});

    // Rectangle and disk lights facing the ground from height 1.5.
    cases.push_back({"rect light 2 x 1", LightPrim("RectLight", f("intensity", 3) + f("width", 2) + f("height", 1), {0, 0, 1.5}),
                     0, 0, Grey(3.0 * RectIrradiance(2, 1, 1.5))});
    cases.push_back({"rect light normalized, scaled by its transform",
                     "def Xform \"big\"\n{\n    double3 xformOp:scale = (2, 1, 1)\n"
                     "    uniform token[] xformOpOrder = [\"xformOp:scale\"]\n" +
                         LightPrim("RectLight", f("intensity", 6) + f("width", 0.5) + f("height", 0.5) + b("normalize"),
                                   {0, 0, 1.5}) +
                         "}\n",
                     0, 0, Grey(6.0 / 0.5 * RectIrradiance(1, 0.5, 1.5))});
    cases.push_back({"disk light", LightPrim("DiskLight", f("intensity", 2) + f("radius", 0.6) + f("exposure", 1), {0, 0, 1.5}),
                     0, 0, Grey(4.0 * DiskIrradiance(0.6, 1.5))});
    cases.push_back({"disk light normalized",
                     LightPrim("DiskLight", f("intensity", 5) + f("radius", 0.4) + b("normalize"), {0, 0, 1.5}), 0, 0,
                     Grey(5.0 / (pi * 0.16) * DiskIrradiance(0.4, 1.5))});

    // Sphere lights at height 1.2.
    cases.push_back({"sphere light", LightPrim("SphereLight", f("intensity", 4) + f("radius", 0.3), {0, 0, 1.2}), 0, 0,
                     Grey(4.0 * SphereIrradiance(0.3, 1.2))});
    cases.push_back({"sphere light normalized",
                     LightPrim("SphereLight", f("intensity", 40) + f("radius", 0.3) + b("normalize"), {0, 0, 1.2}), 0, 0,
                     Grey(40.0 / (4.0 * pi * 0.09) * SphereIrradiance(0.3, 1.2))});
    cases.push_back({"sphere light treated as a point: the sphere's power",
                     LightPrim("SphereLight", f("intensity", 4) + f("radius", 0.3) + "    bool treatAsPoint = 1\n",
                               {0, 0, 1.2}),
                     0, 0, Grey(4.0 * SphereIrradiance(0.3, 1.2))});
    cases.push_back({"sphere light treated as a point, normalized",
                     LightPrim("SphereLight", f("intensity", 40) + f("radius", 0.3) + b("normalize") +
                                                  "    bool treatAsPoint = 1\n",
                               {0, 0, 1.2}),
                     0, 0, Grey(40.0 / 4.0 / (1.2 * 1.2))});

    // Cylinder lights along x at height 1, read beside the tube's middle
    // and under one of its ends (which a tube along y would not light so).
    cases.push_back({"cylinder light", LightPrim("CylinderLight", f("intensity", 3) + f("length", 2) + f("radius", 0.1), {0, 0, 1}),
                     0.3, 0.2, Grey(3.0 * TubeIrradiance(2, 0.1, 1, 0.3, 0.2)), tubeSampleExponent});
    cases.push_back({"cylinder light, under its end",
                     LightPrim("CylinderLight", f("intensity", 3) + f("length", 2) + f("radius", 0.1), {0, 0, 1}), 1.0, 0,
                     Grey(3.0 * TubeIrradiance(2, 0.1, 1, 1.0, 0)), tubeSampleExponent});
    cases.push_back({"cylinder light normalized",
                     LightPrim("CylinderLight", f("intensity", 10) + f("length", 2) + f("radius", 0.1) + b("normalize"),
                               {0, 0, 1}),
                     0.3, 0.2, Grey(10.0 / (2.0 * pi * 0.1 * 2.0) * TubeIrradiance(2, 0.1, 1, 0.3, 0.2)), tubeSampleExponent});
    cases.push_back({"cylinder light treated as a line: the tube's power",
                     LightPrim("CylinderLight", f("intensity", 3) + f("length", 2) + f("radius", 0.1) +
                                                    "    bool treatAsLine = 1\n",
                               {0, 0, 1}),
                     0.3, 0.2, Grey(3.0 * LineIrradiance(2, 0.1, 1, 0.3, 0.2)), tubeSampleExponent});

    // Shaping of a point light at height 1 facing down, read 20 degrees off
    // its axis: irradiance I cos^3 / h^2 times the shaping.
    const double off = 20.0, c = std::cos(off * pi / 180.0), x = std::tan(off * pi / 180.0);
    const double point = 2.0 * pi * 0.01 * c * c * c; // I = intensity x pi r^2
    const std::string spot = f("intensity", 2) + f("radius", 0.1) + "    bool treatAsPoint = 1\n";
    const std::string shaping = "\"ShapingAPI\"";
    cases.push_back({"cone of 30 degrees, hard edge, inside",
                     LightPrim("SphereLight", spot + f("shaping:cone:angle", 30), {0, 0, 1}, {0, 0, 0}, shaping), x, 0,
                     Grey(point)});
    cases.push_back({"cone of 15 degrees, outside", LightPrim("SphereLight", spot + f("shaping:cone:angle", 15), {0, 0, 1}, {0, 0, 0}, shaping),
                     x, 0, Grey(0.0)});
    cases.push_back({"cone of 30 degrees, softness 0.5",
                     LightPrim("SphereLight", spot + f("shaping:cone:angle", 30) + f("shaping:cone:softness", 0.5),
                               {0, 0, 1}, {0, 0, 0}, shaping),
                     x, 0, Grey(point * ConeFactor(off, 30, 0.5))});
    cases.push_back({"focus 8 with a tint",
                     LightPrim("SphereLight", spot + f("shaping:focus", 8) +
                                                  "    color3f inputs:shaping:focusTint = (0.2, 0.5, 0)\n",
                               {0, 0, 1}, {0, 0, 0}, shaping),
                     x, 0, Times(Grey(point), FocusFactor(off, 8, {0.2, 0.5, 0}))});
    cases.push_back({"rect light of focus 4",
                     LightPrim("RectLight", f("intensity", 3000) + f("width", 0.02) + f("height", 0.02) + f("shaping:focus", 4),
                               {0, 0, 1}, {0, 0, 0}, shaping),
                     x, 0, Grey(3000.0 * 4e-4 * c * c * c * c * FocusFactor(off, 4, {0, 0, 0})[0])});

    // Profiles on the same point light, read 20 and 50 degrees off its
    // axis: the flat one is no profile; the falling one reads 1 - theta /
    // 180 (theta the angle in degrees the angle scale makes), over its mean
    // 1/2 when normalized.
    const LightFiles &files = Files();
    const auto ies = [&](const std::string &file, const std::string &more = {}) {
        return LightPrim("SphereLight", spot + "    asset inputs:shaping:ies:file = @" + file + "@\n" + more, {0, 0, 1},
                         {0, 0, 0}, shaping);
    };
    const auto cos3 = [](double degrees) { return std::pow(std::cos(degrees * pi / 180.0), 3.0); };
    const double pointAxis = 2.0 * pi * 0.01; // the point light's intensity
    const auto at = [](double degrees) { return std::tan(degrees * pi / 180.0); };
    const auto falling = [](double degrees) { return 1.0 - std::min(degrees, 180.0) / 180.0; };
    cases.push_back({"an IES profile of one value is no profile", ies(files.flat), at(20), 0, Grey(point)});
    cases.push_back({"an IES profile of one value normalized is no profile", ies(files.flat, b("shaping:ies:normalize")),
                     at(50), 0, Grey(pointAxis * cos3(50))});
    cases.push_back({"an IES profile falling with the angle", ies(files.falling), at(50), 0,
                     Grey(pointAxis * cos3(50) * falling(50))});
    cases.push_back({"an IES profile drawn in by angle scale 0.5", ies(files.falling, f("shaping:ies:angleScale", 0.5)),
                     at(50), 0, Grey(pointAxis * cos3(50) * falling(50 * 1.5))});
    cases.push_back({"an IES profile spread by angle scale -1", ies(files.falling, f("shaping:ies:angleScale", -1)),
                     at(50), 0, Grey(pointAxis * cos3(50) * falling(50 / 2.0))});
    cases.push_back({"an IES profile normalized: over its mean, 1/2",
                     ies(files.falling, b("shaping:ies:normalize")), at(20), 0,
                     Grey(pointAxis * cos3(20) * falling(20) / 0.5)});

    // A rect light 2 x 1 at height 1.5 facing down whose texture is two
    // halves: the image's left half lies over the light's +X, its top half
    // over +Y; the ground reads each half's irradiance in its colour times
    // the light's.
    const Rgb tint{1, 0.5, 0.25};
    const std::string rgb = "    color3f inputs:color = (1, 0.5, 0.25)\n";
    const auto textured = [&](const std::string &file) {
        return LightPrim("RectLight", f("intensity", 3) + f("width", 2) + f("height", 1) + rgb +
                                          "    asset inputs:texture:file = @" + file + "@\n",
                         {0, 0, 1.5});
    };
    for (const auto &[x, y] : {std::pair{0.5, 0.2}, std::pair{-0.8, -0.3}}) {
        cases.push_back({"rect light of a left-and-right texture", textured(files.leftRight), x, y,
                         Plus(Decoded(kLeft, tint, 3.0 * RectIrradianceAt(0, 1, -0.5, 0.5, 1.5, x, y)),
                              Decoded(kRight, tint, 3.0 * RectIrradianceAt(-1, 0, -0.5, 0.5, 1.5, x, y))),
                         textureSampleExponent});
        cases.push_back({"rect light of a top-and-bottom texture", textured(files.topBottom), y, x,
                         Plus(Decoded(kTop, tint, 3.0 * RectIrradianceAt(-1, 1, 0, 0.5, 1.5, y, x)),
                              Decoded(kBottom, tint, 3.0 * RectIrradianceAt(-1, 1, -0.5, 0, 1.5, y, x))),
                         textureSampleExponent});
    }

    // A dome of one colour: radiance over the upper hemisphere, pi L; of an
    // image, pi times the colour times the image's value: an 8-bit image's
    // sRGB decoding, a float image's value as it stands.
    cases.push_back({"dome light", LightPrim("DomeLight", f("intensity", 0.5) + f("exposure", 1) +
                                                              "    color3f inputs:color = (1, 0.5, 0.25)\n"),
                     0, 0, Times(Grey(pi), Rgb{1, 0.5, 0.25})});
    cases.push_back({"dome light of an 8-bit grey 128 image",
                     LightPrim("DomeLight", "    asset inputs:texture:file = @" + files.grey + "@\n"), 0, 0,
                     Grey(pi * SrgbToLinear(128.0 / 255.0))});
    cases.push_back({"dome light of an 8-bit grey 128 image whose metadata says raw",
                     LightPrim("DomeLight", "    asset inputs:texture:file = @" + files.grey +
                                                "@ (\n        colorSpace = \"raw\"\n    )\n"),
                     0, 0, Grey(pi * 128.0 / 255.0)});
    cases.push_back({"dome light of a float image of 0.5, coloured",
                     LightPrim("DomeLight", rgb + "    asset inputs:texture:file = @" + files.half + "@\n"), 0, 0,
                     Times(Grey(pi * 0.5), Rgb{1, 0.5, 0.25})});
    return cases;
}

class UsdLuxLight : public HydraPopulationTest {};

// Reads albedo x E / pi within 0.5 % plus four standard errors, and the
// noise is small enough (four standard errors below 0.35 %) that a 1 % loss
// fails.
TEST_P(UsdLuxLight, GroundReadsTheIrradianceTheSchemaDefines) {
    for (const LightCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        const Reading r = Render(Stage(c.light, c.x, c.y), GetParam(), c.samples);
        for (int k = 0; k < 3; ++k) {
            const double expected = albedo * c.irradiance[k] / pi;
            const double bound = 0.005 * expected + 4.0 * r.error[k] + 1e-6;
            EXPECT_NEAR(r.mean[k], expected, bound) << "channel " << k << ", standard error " << r.error[k];
            EXPECT_LT(4.0 * r.error[k], 0.0035 * expected + 1e-6) << "channel " << k << ": too noisy to show 1 %";
        }
    }
}

// Edits of a synced light reach it: a focus taken away leaves the plain
// point light, and normalize turned on divides by the sphere's area.
TEST_P(UsdLuxLight, EditsOfTheLightReachIt) {
    const std::string light = LightPrim("SphereLight",
                                        "    float inputs:intensity = 2\n    float inputs:radius = 0.1\n"
                                        "    bool treatAsPoint = 1\n    float inputs:shaping:focus = 8\n",
                                        {0, 0, 1}, {0, 0, 0}, "\"ShapingAPI\"");
    const double c = std::cos(20.0 * pi / 180.0);
    HydraSession session(StageFromText(Stage(light, std::tan(20.0 * pi / 180.0), 0)), GetParam());
    session.Setting("sampleCount", PXR_NS::VtValue(2));
    const auto mean = [&session] {
        double sum = 0.0;
        const std::vector<compute::float4> pixels = session.Render(4, 4);
        for (const compute::float4 &p : pixels) sum += p.x;
        return sum / double(pixels.size());
    };
    const double point = albedo * 2.0 * pi * 0.01 * c * c * c / pi;
    EXPECT_NEAR(mean(), point * std::pow(c, 8.0), 2e-3 * point);
    const PXR_NS::UsdPrim prim = session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/World/light"));
    ASSERT_TRUE(prim.GetAttribute(PXR_NS::TfToken("inputs:shaping:focus")).Set(0.0f));
    EXPECT_NEAR(mean(), point, 2e-3 * point);
    ASSERT_TRUE(prim.CreateAttribute(PXR_NS::TfToken("inputs:normalize"), PXR_NS::SdfValueTypeNames->Bool).Set(true));
    EXPECT_NEAR(mean(), point / (4.0 * pi * 0.01), 2e-3 * point / (4.0 * pi * 0.01));
}

// An invisible light emits nothing, whether its own visibility or a
// parent's hides it, until it is made visible (on the scene-index path the
// delegate reads the visibility; the legacy delegate hands over intensity 0).
TEST_P(UsdLuxLight, AnInvisibleLightEmitsNothingUntilItIsMadeVisible) {
    const std::string lights =
        "def Xform \"hidden\"\n{\n    token visibility = \"invisible\"\n" +
        LightPrim("DomeLight", "") + "}\n" +
        LightPrim("SphereLight", "    float inputs:intensity = 4\n    float inputs:radius = 0.3\n"
                                 "    bool treatAsPoint = 1\n    token visibility = \"invisible\"\n",
                  {0, 0, 1.2});
    HydraSession session(StageFromText(Stage(lights, 0, 0)), GetParam());
    Configure(session, sampleExponent);
    const Reading dark = Read(session.Render(film, film));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dark.mean[k], 0.0) << "channel " << k;
    const PXR_NS::UsdPrim prim = session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/World/light"));
    ASSERT_TRUE(prim.GetAttribute(PXR_NS::TfToken("visibility")).Set(PXR_NS::TfToken("inherited")));
    // Within the bound the schema test above allows the point light.
    const Reading lit = Read(session.Render(film, film));
    const double expected = albedo * 4.0 * SphereIrradiance(0.3, 1.2) / pi;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(lit.mean[k], expected, 0.005 * expected + 4.0 * lit.error[k] + 1e-6) << "channel " << k;
}

// The camera looking up into a dome of one colour, with nothing in view.
std::string SkyStage(const std::string &light) {
    return "#usda 1.0\n(\n    upAxis = \"Z\"\n)\ndef Xform \"World\"\n{\n"
           "def Mesh \"floor\"\n{\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(-1, -1, -5), (1, -1, -5), (1, 1, -5), (-1, 1, -5)]\n}\n" +
           light +
           "def Camera \"camera\"\n{\n    float focalLength = 50\n    float horizontalAperture = 20\n"
           "    float verticalAperture = 20\n    float2 clippingRange = (0.01, 1000)\n"
           "    double3 xformOp:translate = (0, 0, 0)\n    float3 xformOp:rotateXYZ = (180, 0, 0)\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:rotateXYZ\"]\n}\n}\n";
}

TEST_P(UsdLuxLight, CameraRaysSeeTheDomeUnlessTheSettingHidesIt) {
    const std::string dome = SkyStage(LightPrim("DomeLight", "    float inputs:intensity = 0.8\n"
                                                             "    color3f inputs:color = (1, 0.5, 0.25)\n"));
    const Reading seen = Render(dome, GetParam(), 4);
    const Rgb color{0.8, 0.4, 0.2};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen.mean[k], color[k], 1e-3 * color[k]) << "channel " << k;
    const Reading hidden = Render(dome, GetParam(), 4, {{"domeLightVisible", false}});
    for (int k = 0; k < 3; ++k) EXPECT_EQ(hidden.mean[k], 0.0) << "channel " << k;
}

// The setting as orvane-usd's --set gives it: through the core's settings
// by name.
TEST_P(UsdLuxLight, TheDomeSettingIsTheCoresSettingOfThatName) {
    HydraSession session(StageFromText(SkyStage(LightPrim("DomeLight", ""))), GetParam());
    session.Setting("sampleCount", PXR_NS::VtValue(2));
    SetRenderSetting(session.Core().GetRenderSettingInterface(), "domeLightVisible", "false");
    for (const compute::float4 &p : session.Render(8, 8)) EXPECT_EQ(p.x + p.y + p.z, 0.0f);
}

// A rect light facing the camera fills its view, a sphere light nearly
// does, and a wide distant light shines straight at it: none is seen.
TEST_P(UsdLuxLight, CameraRaysDoNotSeeOtherLights) {
    for (const std::string &light :
         {LightPrim("RectLight", "    float inputs:width = 50\n    float inputs:height = 50\n", {0, 0, 2}),
          LightPrim("SphereLight", "    float inputs:radius = 4\n", {0, 0, 10}),
          LightPrim("DistantLight", "    float inputs:angle = 30\n")}) {
        SCOPED_TRACE(light);
        HydraSession session(StageFromText(SkyStage(light)), GetParam());
        session.Setting("sampleCount", PXR_NS::VtValue(2));
        for (const compute::float4 &p : session.Render(8, 8)) EXPECT_EQ(p.x + p.y + p.z, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, UsdLuxLight,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
