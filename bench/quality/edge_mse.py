#!/usr/bin/python3
"""MSE of renders against a converged reference, split into the pixels along the lamp's outline and the rest.

  edge_mse.py MASKREF.exr REF.exr IMG.exr [IMG.exr ...]

prints "edge_pixels rest_pixels mse edge_mse rest_mse edge_share", each MSE averaged over the images given
(repeats of one setting); edge_mse and rest_mse are per pixel of their set, edge_share is the edge pixels'
part of the total error. The band comes from MASKREF, a converged box-filtered image: lamp = mean RGB above
half the maximum; the band holds every pixel within EDGE_R (default 2) pixels, Chebyshev, of a pixel of the
other kind, so that it also holds the Gaussian filter's reach and is one set for every renderer and filter.
Needs the peer's imgstat.py (PEER_DIR, default ../shared/peer beside the repository) and /usr/bin/python3.
"""
import os
import sys
import numpy as np
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.environ.get("PEER_DIR", os.path.join(here, "..", "..", "..", "shared", "peer")))
import imgstat  # noqa: E402


def shift_or(m, r):
    out = m.copy()
    h, w = m.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            s = np.zeros_like(m)
            s[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = m[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
            out |= s
    return out


def edge_mask(ref, r=2):
    l = ref.mean(axis=2)
    lamp = l > 0.5 * l.max()
    dil = shift_or(lamp, r)
    ero = ~shift_or(~lamp, r)
    return dil & ~ero


def main():
    mask = edge_mask(imgstat.load(sys.argv[1]), int(os.environ.get("EDGE_R", "2")))
    ref = imgstat.load(sys.argv[2])
    tot = edge = rest = 0.0
    imgs = sys.argv[3:]
    for p in imgs:
        d = ((imgstat.load(p) - ref) ** 2).mean(axis=2)
        tot += d.mean()
        edge += d[mask].mean()
        rest += d[~mask].mean()
    k = len(imgs)
    ne, nr = int(mask.sum()), int((~mask).sum())
    share = (edge / k) * ne / ((tot / k) * (ne + nr))
    print("%d %d %.4g %.4g %.4g %.3f" % (ne, nr, tot / k, edge / k, rest / k, share))


if __name__ == "__main__":
    main()
