/*
 * Looks a primvar up by name among the delegate's ext computation descriptors, evaluates it on the
 * CPU when one is found, and otherwise passes the read to the delegate itself. Get, Computed,
 * Sample and SkinNormals all start from ComputationOf, so they agree on what counts as computed.
 * SkinNormals goes a step further back: from the descriptor of the points it finds the skinning
 * computation, reads that computation's inputs and poses the normals with them. No primvar value
 * is kept between calls, so a repeated read costs a repeated evaluation.
 */
#include "HdKsComputedPrimvars.h"

#include <pxr/imaging/hd/extComputationUtils.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usdSkel/tokens.h>
#include <pxr/usd/usdSkel/utils.h>

#include <algorithm>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The delegate's computation of the primvar, of whatever interpolation;
// empty when it computes none of that name, or names a computation the
// render index does not hold.
HdExtComputationPrimvarDescriptorVector ComputationOf(HdSceneDelegate *delegate, const SdfPath &id,
                                                      const TfToken &name) {
    // Descriptors are listed by interpolation while callers know only the name, so the
    // interpolations are searched in turn and the first match wins.
    for (int i = 0; i < HdInterpolationCount; ++i)
        for (const HdExtComputationPrimvarDescriptor &descriptor :
             delegate->GetExtComputationPrimvarDescriptors(id, HdInterpolation(i)))
            if (descriptor.name == name) {
                // A descriptor whose computation is absent from the render index counts as no
                // computation at all: Get and Sample then read the delegate's own value and
                // SkinNormals returns false.
                if (!delegate->GetRenderIndex().GetSprim(HdPrimTypeTokens->extComputation,
                                                         descriptor.sourceComputationId))
                    return {};
                return {descriptor};
            }
    return {};
}

// The inputs of UsdSkelImaging's skinning computation that skinning reads,
// by the names it gives them.
struct SkinningInputTokens {
    const TfToken skinningXforms{"skinningXforms"}, skinningDualQuats{"skinningDualQuats"},
        skelLocalToWorld{"skelLocalToWorld"}, primWorldToLocal{"primWorldToLocal"}, geomBindXform{"geomBindXform"},
        influences{"influences"}, numInfluencesPerComponent{"numInfluencesPerComponent"},
        hasConstantInfluences{"hasConstantInfluences"};
};

const SkinningInputTokens &SkinningInputs() {
    // Built on first use, once, and shared by later calls; C++ makes this initialisation
    // thread-safe.
    static const SkinningInputTokens tokens;
    return tokens;
}

// The inverse transpose of a matrix's upper 3 x 3: what moves normals as
// the matrix moves points.
GfMatrix3f NormalMatrix(const GfMatrix4f &m) { return m.ExtractRotationMatrix().GetInverse().GetTranspose(); }
// The double version serves the change of space at the end of SkinNormals, the float one the
// joints and the bind matrix. ExtractRotationMatrix keeps scale and shear, which is why the
// inverse transpose matters: a scale of (2, 1, 1) on points becomes (0.5, 1, 1) on normals.
GfMatrix3d NormalMatrix(const GfMatrix4d &m) { return m.ExtractRotationMatrix().GetInverse().GetTranspose(); }

// One input of a computation: its own scene input, or the output of the
// computation it names as its source (the skinning computation's
// aggregator, whose outputs are its scene inputs).
VtValue InputOf(HdSceneDelegate *delegate, const SdfPath &computation, const TfToken &name) {
    // The computation's own scene inputs take precedence over inputs wired from another
    // computation.
    for (const TfToken &own : delegate->GetExtComputationSceneInputNames(computation))
        if (own == name) return delegate->GetExtComputationInput(computation, name);
    // Follows one link only and runs nothing: the source's output name is read directly as one of
    // its scene inputs.
    for (const HdExtComputationInputDescriptor &input : delegate->GetExtComputationInputDescriptors(computation))
        if (input.name == name)
            return delegate->GetExtComputationInput(input.sourceComputationId, input.sourceComputationOutputName);
    // An input found in neither place comes back as an empty value, which fails the type checks in
    // SkinNormals.
    return VtValue();
}

bool HasSceneInput(HdSceneDelegate *delegate, const SdfPath &computation, const TfToken &name) {
    // Unlike InputOf, this looks only at the computation's own scene inputs and follows no source.
    const TfTokenVector names = delegate->GetExtComputationSceneInputNames(computation);
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

namespace HdKsComputedPrimvars {

VtValue Get(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name) {
    const HdExtComputationPrimvarDescriptorVector computation = ComputationOf(delegate, id, name);
    if (computation.empty()) return delegate->Get(id, name);
    const HdExtComputationUtils::ValueStore values =
        HdExtComputationUtils::GetComputedPrimvarValues(computation, delegate);
    const auto it = values.find(name);
    // A computation that ran but gave no such value yields an empty VtValue. Reading the delegate
    // here instead would pass off a skinned prim's rest points as its posed ones.
    return it == values.end() ? VtValue() : it->second;
}

bool Computed(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name) {
    return !ComputationOf(delegate, id, name).empty();
}

size_t Sample(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name, size_t maxSamples, float *times,
              VtValue *values) {
    const HdExtComputationPrimvarDescriptorVector computation = ComputationOf(delegate, id, name);
    if (computation.empty()) return delegate->SamplePrimvar(id, name, maxSamples, times, values);
    constexpr unsigned kCapacity = 4;
    HdExtComputationUtils::SampledValueStore<kCapacity> store;
    // At least one sample is asked for even when maxSamples is 0; the loop below then copies
    // min(count, 0) = 0 entries and touches neither output array.
    HdExtComputationUtils::SampleComputedPrimvarValues(computation, delegate, std::max<size_t>(maxSamples, 1),
                                                       &store);
    const auto it = store.find(name);
    if (it == store.end()) return 0;
    const HdTimeSampleArray<VtValue, kCapacity> &samples = it->second;
    for (size_t i = 0; i < std::min(samples.count, maxSamples); ++i) {
        times[i] = samples.times[i];
        values[i] = samples.values[i];
    }
    // This may exceed the number written, so a caller must compare it with maxSamples before
    // reading the arrays.
    return samples.count;
}

bool SkinNormals(HdSceneDelegate *delegate, const SdfPath &id, const VtIntArray *faceVertexIndices,
                 VtVec3fArray &normals) {
    const HdExtComputationPrimvarDescriptorVector computation = ComputationOf(delegate, id, HdTokens->points);
    if (computation.empty()) return false;
    // A reference into `computation`, which therefore has to outlive every use of it below.
    const SdfPath &skinning = computation.front().sourceComputationId;
    const SkinningInputTokens &names = SkinningInputs();
    const VtValue xforms = InputOf(delegate, skinning, names.skinningXforms);
    const VtValue geomBind = InputOf(delegate, skinning, names.geomBindXform);
    const VtValue influences = InputOf(delegate, skinning, names.influences);
    const VtValue perComponent = InputOf(delegate, skinning, names.numInfluencesPerComponent);
    const VtValue constant = InputOf(delegate, skinning, names.hasConstantInfluences);
    const VtValue skelToWorld = InputOf(delegate, skinning, names.skelLocalToWorld);
    const VtValue worldToPrim = InputOf(delegate, skinning, names.primWorldToLocal);
    // All seven inputs are checked before any UncheckedGet, and `normals` is still untouched when
    // this fails. Each influence is a pair of joint index and weight.
    if (!xforms.IsHolding<VtMatrix4fArray>() || !geomBind.IsHolding<GfMatrix4f>() ||
        !influences.IsHolding<VtVec2fArray>() || !perComponent.IsHolding<int>() || !constant.IsHolding<bool>() ||
        !skelToWorld.IsHolding<GfMatrix4d>() || !worldToPrim.IsHolding<GfMatrix4d>())
        return false;
    const VtMatrix4fArray &joints = xforms.UncheckedGet<VtMatrix4fArray>();
    const VtVec2fArray &pointInfluences = influences.UncheckedGet<VtVec2fArray>();
    const int count = perComponent.UncheckedGet<int>();
    if (joints.empty() || count <= 0) return false;

    // The influences of each normal: those of its point, or of every point
    // when they are constant.
    const bool everyPoint = constant.UncheckedGet<bool>();
    const size_t n = size_t(count);
    // The skinning call wants `count` influences per normal, in the order of the normals, so the
    // points' influences are regrouped. With count 2, corner 5 on point 3 copies entries 6 and 7
    // to places 10 and 11.
    VtVec2fArray normalInfluences(normals.size() * n);
    for (size_t i = 0; i < normals.size(); ++i) {
        size_t point = everyPoint ? 0 : i;
        if (faceVertexIndices) {
            // A corner without an index, or with a negative one, ends the whole attempt before any
            // normal has changed. The index is checked even with constant influences, where it is
            // not used.
            if (i >= faceVertexIndices->size() || (*faceVertexIndices)[i] < 0) return false;
            if (!everyPoint) point = size_t((*faceVertexIndices)[i]);
        }
        // The last influence read is (point + 1) * n - 1, so too short an array is refused before
        // the copy.
        if ((point + 1) * n > pointInfluences.size()) return false;
        std::copy_n(pointInfluences.cdata() + point * n, n, normalInfluences.data() + i * n);
    }
    std::vector<GfMatrix3f> jointNormals;
    for (const GfMatrix4f &joint : joints) jointNormals.push_back(NormalMatrix(joint));
    // The computation skins by dual quaternions when it is given them.
    const TfToken method = HasSceneInput(delegate, skinning, names.skinningDualQuats)
                               ? UsdSkelTokens->dualQuaternion
                               : UsdSkelTokens->classicLinear;
    if (!UsdSkelSkinNormals(method, NormalMatrix(geomBind.UncheckedGet<GfMatrix4f>()), TfMakeConstSpan(jointNormals),
                            TfMakeConstSpan(normalInfluences), count, TfMakeSpan(normals)))
        return false;
    // Gf matrices act on row vectors, so the product applies skeleton to world first and world to
    // prim second.
    const GfMatrix3d toPrim =
        NormalMatrix(skelToWorld.UncheckedGet<GfMatrix4d>() * worldToPrim.UncheckedGet<GfMatrix4d>());
    // The inverse transpose also changes lengths (a uniform scale of 2 halves them), hence the
    // normalisation after it.
    for (GfVec3f &normal : normals) normal = GfVec3f(normal * toPrim).GetNormalized();
    return true;
}

} // namespace HdKsComputedPrimvars
