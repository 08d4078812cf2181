#pragma once
// An independent estimate of the Cornell box's mean pixel value, written
// without any of the renderer's code: brute-force ray/quad intersection, a
// pinhole camera, Lambertian surfaces, and next-event estimation on the one-
// sided rect light (uniform area sampling). The light is not an occluder and
// reflects nothing; camera rays that see its emitting side receive its
// radiance. Paths end after `bounces` diffuse scattering events, so a path
// contributes light reaching it after at most `bounces` reflections; the
// light seen directly counts as zero reflections.
//
// Agreement between this estimate and a render is the test that the
// renderer's light transport, camera and scene conversion are right.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

struct CornellReference {
    struct V {
        double x = 0, y = 0, z = 0;
        V operator+(const V &o) const { return {x + o.x, y + o.y, z + o.z}; }
        V operator-(const V &o) const { return {x - o.x, y - o.y, z - o.z}; }
        V operator*(double s) const { return {x * s, y * s, z * s}; }
        V operator*(const V &o) const { return {x * o.x, y * o.y, z * o.z}; }
    };
    static double dot(const V &a, const V &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static V cross(const V &a, const V &b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static V normalize(const V &a) { return a * (1.0 / std::sqrt(dot(a, a))); }
    static V vec(const nlohmann::json &j) { return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>()}; }

    // A planar quad as two triangles (v0 v1 v2) and (v0 v2 v3).
    struct Quad {
        std::array<V, 4> v;
        V albedo;
    };
    std::vector<Quad> quads;
    std::array<V, 4> light;
    V lightRadiance, lightNormal;
    double lightArea = 0;
    V eye, forward, right, up;
    double tanHalf = 0, aspect = 1;

    explicit CornellReference(const nlohmann::json &scene) {
        for (const auto &q : scene["quads"]) {
            Quad quad;
            for (int i = 0; i < 4; ++i) quad.v[i] = vec(q["v"][i]);
            quad.albedo = vec(scene["materials"][q["material"].get<std::string>()]["base_color"]);
            quads.push_back(quad);
        }
        const auto &l = scene["light"];
        for (int i = 0; i < 4; ++i) light[i] = vec(l["quad"][i]);
        lightRadiance = vec(l["radiance"]);
        lightNormal = normalize(vec(l["facing"]));
        lightArea = std::sqrt(dot(cross(light[1] - light[0], light[3] - light[0]),
                                  cross(light[1] - light[0], light[3] - light[0])));
        const auto &c = scene["camera"];
        eye = vec(c["position"]);
        forward = normalize(vec(c["look_at"]) - eye);
        right = normalize(cross(forward, vec(c["up"])));
        up = cross(right, forward);
        tanHalf = std::tan(c["vertical_fov_degrees"].get<double>() * M_PI / 360.0);
        aspect = c["aspect"].get<double>();
    }

    // Moeller-Trumbore; returns the distance or a negative value.
    static double hitTriangle(const V &o, const V &d, const V &a, const V &b, const V &c) {
        const V e1 = b - a, e2 = c - a, p = cross(d, e2);
        const double det = dot(e1, p);
        if (std::fabs(det) < 1e-12) return -1;
        const V s = o - a;
        const double u = dot(s, p) / det;
        if (u < 0 || u > 1) return -1;
        const V q = cross(s, e1);
        const double v = dot(d, q) / det;
        if (v < 0 || u + v > 1) return -1;
        return dot(e2, q) / det;
    }
    static double hitQuad(const V &o, const V &d, const std::array<V, 4> &v) {
        double t = hitTriangle(o, d, v[0], v[1], v[2]);
        if (t > 0) return t;
        return hitTriangle(o, d, v[0], v[2], v[3]);
    }
    // Closest quad along the ray beyond a small epsilon, or -1.
    int closest(const V &o, const V &d, double tMax, double &tHit) const {
        int best = -1;
        tHit = tMax;
        for (size_t i = 0; i < quads.size(); ++i) {
            const double t = hitQuad(o, d, quads[i].v);
            if (t > 1e-3 && t < tHit) {
                tHit = t;
                best = static_cast<int>(i);
            }
        }
        return best;
    }

    struct Rng {
        uint64_t s;
        double next() {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
        }
    };

    V radiance(V o, V d, int bounces, Rng &rng) const {
        V sum{}, throughput{1, 1, 1};
        // The light seen directly.
        double tLight = hitQuad(o, d, light);
        double t;
        int q = closest(o, d, 1e30, t);
        if (tLight > 0 && (q < 0 || tLight < t) && dot(d, lightNormal) < 0) sum = sum + lightRadiance;
        for (int bounce = 0; bounce < bounces && q >= 0; ++bounce) {
            const Quad &quad = quads[q];
            const V p = o + d * t;
            V n = normalize(cross(quad.v[1] - quad.v[0], quad.v[2] - quad.v[0]));
            if (dot(n, d) > 0) n = n * -1.0;
            const V f = quad.albedo * (1.0 / M_PI);
            // Next-event estimation.
            {
                const double u1 = rng.next(), u2 = rng.next();
                const V y = light[0] + (light[1] - light[0]) * u1 + (light[3] - light[0]) * u2;
                V wi = y - p;
                const double dist2 = dot(wi, wi), dist = std::sqrt(dist2);
                wi = wi * (1.0 / dist);
                const double cx = dot(n, wi), cy = -dot(lightNormal, wi);
                if (cx > 0 && cy > 0) {
                    double ts;
                    if (closest(p, wi, dist - 1e-3, ts) < 0)
                        sum = sum + throughput * f * lightRadiance * (cx * cy * lightArea / dist2);
                }
            }
            // Cosine-weighted bounce: throughput *= f * cos / pdf = albedo.
            const double r1 = rng.next(), r2 = rng.next();
            const double phi = 2 * M_PI * r1, rr = std::sqrt(r2);
            const V a = std::fabs(n.x) > 0.5 ? V{0, 1, 0} : V{1, 0, 0};
            const V tx = normalize(cross(a, n)), ty = cross(n, tx);
            d = normalize(tx * (rr * std::cos(phi)) + ty * (rr * std::sin(phi)) + n * std::sqrt(1 - r2));
            o = p;
            throughput = throughput * quad.albedo;
            q = closest(o, d, 1e30, t);
        }
        return sum;
    }

    // Mean of the pixel values over a width x height image with `spp`
    // stratified samples per pixel (box filter).
    V meanPixel(int width, int height, int spp, int bounces) const {
        struct Sum {
            double r = 0, g = 0, b = 0;
        };
        // Plain threads over interleaved rows, each with its own sum: no
        // renderer or task-library code, and every pixel draws from its own
        // seed, so the estimate does not depend on the thread count beyond
        // the order of the final additions.
        const int pixels = width * height;
        const int workers = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        std::vector<Sum> sums(workers);
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                Sum &acc = sums[w];
                for (int pixel = w; pixel < pixels; pixel += workers) {
                    Rng rng{0x9E3779B97F4A7C15ull * (pixel + 1)};
                    const int px = pixel % width, py = pixel / width;
                    for (int s = 0; s < spp; ++s) {
                        const double sx = (px + rng.next()) / width, sy = (py + rng.next()) / height;
                        const V d = normalize(forward + right * ((2 * sx - 1) * tanHalf * aspect) +
                                              up * ((1 - 2 * sy) * tanHalf));
                        const V l = radiance(eye, d, bounces, rng);
                        acc.r += l.x;
                        acc.g += l.y;
                        acc.b += l.z;
                    }
                }
            });
        for (std::thread &t : threads) t.join();
        Sum total;
        for (const Sum &s : sums) {
            total.r += s.r;
            total.g += s.g;
            total.b += s.b;
        }
        const double n = static_cast<double>(width) * height * spp;
        return {total.r / n, total.g / n, total.b / n};
    }
};

} // namespace orvane::test
