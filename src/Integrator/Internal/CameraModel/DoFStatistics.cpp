/*
 * Groups grid cells by flood fill, with the label array doubling as the visited map: 0 is free,
 * and writing a label claims the cell. A raster scan finds each seed, and the queue is drained
 * before the scan moves on, so one flood runs at a time.
 */
#include "Integrator/Internal/CameraModel/DoFStatistics.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <utility>

namespace orvane::dof_statistics {

int ConnectedComponents(std::vector<int> &labels, uint32_t width, uint32_t height, bool squareFree) {
    static constexpr int kOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // The cast widens the product, which could wrap in 32 bits.
    if (labels.size() < static_cast<size_t>(width) * height) return 0;
    int next = 1;
    std::deque<std::pair<int, int>> queue;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (labels[static_cast<size_t>(y) * width + x] != 0) continue;
            // Labelled when queued, not when popped, so no cell enters the queue twice.
            labels[static_cast<size_t>(y) * width + x] = next;
            queue.emplace_back(x, y);
            int x0 = x, x1 = x, y0 = y, y1 = y; // the component's cell box
            while (!queue.empty()) {
                const auto [cx, cy] = queue.front();
                queue.pop_front();
                for (const auto &o : kOffsets) {
                    const int nx = cx + o[0], ny = cy + o[1];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    int &neighbour = labels[static_cast<size_t>(ny) * width + nx];
                    if (neighbour != 0) continue;
                    if (!squareFree) {
                        const int gx0 = std::min(x0, nx), gx1 = std::max(x1, nx);
                        const int gy0 = std::min(y0, ny), gy1 = std::max(y1, ny);
                        const int W = gx1 - gx0 + 1, H = gy1 - gy0 + 1;
                        // From one cell, 2x1 passes (2 > 2 is false) but 3x1 is refused (3 > 2);
                        // once the box is 2x2, 3x2 passes.
                        if (std::max(W, H) > std::min(W, H) + 1) continue;
                        // The box grows only on acceptance, so a refused cell can be tried again
                        // from another cell of this flood.
                        x0 = gx0, x1 = gx1, y0 = gy0, y1 = gy1;
                    }
                    neighbour = next;
                    queue.emplace_back(nx, ny);
                }
            }
            ++next;
        }
    }
    return next - 1;
}

} // namespace orvane::dof_statistics
