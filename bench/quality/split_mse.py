#!/usr/bin/python3
"""Splits the MSE of a compare_quality.sh run into the lamp's outline and the rest of the image.

  split_mse.py OUT_DIR

Most of the error of a low sample count sits in the few pixels along the lamp's edges, whose coverage is a
question of the pixel positions, not of the light choice; the rest of the image shows what the estimator does.
The outline is edge_mse.py's band around the lamp taken from every reference (ours per filter, the peer's)
together, so that it holds every filter's reach. The same pixels are left out for every renderer.
Reads OUT_DIR/rows.txt (renderer/config spp seconds ...), OUT_DIR/configs.txt and the images beside them; prints per row the outline's
pixel count, its MSE and share of the squared error, the rest's MSE, its efficiency 1 / (MSE x seconds) and
that efficiency's ratio to the peer's at the same count.
"""
import glob
import os
import sys

import numpy as np

sys.path.insert(0, os.environ.get("PEER_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           "../../../shared/peer")))
import imgstat  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edge_mse import edge_mask  # noqa: E402


def main():
    out = sys.argv[1]
    refs = {os.path.basename(p)[:-4]: imgstat.load(p) for p in glob.glob(os.path.join(out, "*_ref*.exr"))}
    edge = None
    for img in refs.values():
        e = edge_mask(img, int(os.environ.get("EDGE_R", "2")))
        edge = e if edge is None else edge | e
    rows = [line.split() for line in open(os.path.join(out, "rows.txt")) if line.strip()]
    # Which reference each configuration of ours used (compare_quality.sh writes it).
    ref_of = dict(line.split() for line in open(os.path.join(out, "configs.txt")) if line.strip())
    print("outline pixels: %d of %d" % (edge.sum(), edge.size))
    print("renderer/config spp seconds mse-outline outline-share mse-rest efficiency-rest efficiency-rest-ratio")
    peer_eff = {}
    for r in rows:
        name, spp, secs = r[0], r[1], float(r[2])
        if name == "cycles":
            img, ref = imgstat.load(os.path.join(out, "cycles_%s.exr" % spp)), refs["cy_ref"]
        else:
            img = imgstat.load(os.path.join(out, "orv_%s_%s.exr" % (name, spp)))
            ref = refs[ref_of[name]]
        sq = ((img - ref) ** 2).mean(axis=2)
        mo, mr = sq[edge].mean(), sq[~edge].mean()
        share = sq[edge].sum() / sq.sum()
        eff = 1.0 / (mr * secs)
        if name == "cycles":
            peer_eff[spp] = eff
        ratio = eff / peer_eff[spp] if spp in peer_eff else float("nan")
        print("%s %s %.2f %.4g %.2f %.4g %.4g %.3g" % (name, spp, secs, mo, share, mr, eff, ratio))


if __name__ == "__main__":
    main()
