#pragma once
// The closure of one surface hit: surface nodes fill it, the BSDF chosen by
// the node's BSDF_TYPE reads it. The meanings below are those of the
// standard-surface node; the hair and gem nodes store their own quantities in
// some members. A kernel record: the field order is fixed and the caller
// zero-initializes it before a node fills it.
//
// The members fall into a few of their own and five lobe records, stored
// flat in this order: diffuse (diffuseRoughness, baseColor), specular
// (specularBaseSubsurface .. coatRoughness), transmission (extraRoughness ..
// solid), subsurface (subsurfaceColor .. subsurfaceFlag) and sheen
// (sheenColor, sheenRoughness). The lobe accessors below read and write one
// lobe as a record of its own.

#include "Internal/Records/TransmissionClosure.h"

#include <orvane/compute/Math.h>

namespace orvane {

// The diffuse lobe of a closure.
struct DiffuseClosure {
    float roughness = 0.0f;
    compute::float3 color{};
};

// The specular lobe of a closure, with the layer weights of the whole
// closure packed into its first two vectors.
struct SpecularClosure {
    compute::float3 lobeWeightsA{}; // x specular, y base (diffuse), z subsurface
    compute::float3 lobeWeightsB{}; // x metalness, y transmission, z sheen
    float roughness = 0.0f;
    compute::float3 color{};
    compute::float3 transmissionScatter{};
    compute::float3 tint{};
    float ior = 0.0f;
    float anisotropy = 0.0f;
    float rotation = 0.0f;
    float coat = 0.0f;
    float coatRoughness = 0.0f;
};

// The subsurface lobe of a closure.
struct SubsurfaceClosure {
    compute::float3 color{};
    compute::float3 radius{}; // mean free path per channel (radius x scale)
    float anisotropy = 0.0f;
    bool inside = false; // written only by a BSDF's closure transform
};

// The sheen lobe of a closure.
struct SheenClosure {
    compute::float3 color{};
    float roughness = 0.0f;
};

struct SurfaceClosure {
    bool backFacing = false;
    // The specular layer's dielectric reflectance is Schlick's approximation
    // of its IOR's normal-incidence reflectance (white at grazing angles, the
    // same for an IOR and its inverse) instead of the exact reflectance
    // (DielectricFresnel, Fresnel.h).
    bool specularSchlick = false;
    // Weight of the closure's contribution; the material sets 1 before its
    // root node fills the rest.
    float weight = 0.0f;
    compute::float3 emission{};
    compute::float3 normal{};
    float diffuseRoughness = 0.0f;
    compute::float3 baseColor{};
    // Lobe weights: x specular reflection, y base (diffuse), z subsurface.
    compute::float3 specularBaseSubsurface{};
    // Lobe weights: x metalness, y transmission, z sheen.
    compute::float3 metalnessTransmissionSheen{};
    float specularRoughness = 0.0f;
    compute::float3 specularColor{};
    compute::float3 transmissionScatter{};
    // Reflection color of the dielectric BSDFs; the V-Ray BSDF receives
    // (Fresnel switch, 0, 0) here.
    compute::float3 reflectionColor{};
    float specularIOR = 0.0f;
    float specularAnisotropy = 0.0f;
    float specularRotation = 0.0f;
    float coat = 0.0f;
    float coatRoughness = 0.0f;
    // Roughness of the transmitted lobe.
    float extraRoughness = 0.0f;
    compute::float3 transmissionColor{};
    float transmissionIOR = 0.0f;
    float dispersion = 0.0f;
    // Depth at which the transmission color is reached.
    float transmissionDepth = 0.0f;
    compute::float3 mediumScatter{};
    // The surface bounds a solid (is not thin-walled).
    bool solid = false;
    compute::float3 subsurfaceColor{};
    // Subsurface mean free path per channel.
    compute::float3 subsurfaceRadius{};
    float subsurfaceAnisotropy = 0.0f;
    // Not written by the surface nodes; the BSDF's closure transform uses it.
    bool subsurfaceFlag = false;
    compute::float3 sheenColor{};
    float sheenRoughness = 0.0f;
    // Not written by the surface nodes: the layered BSDFs' closure transform
    // puts here the share of the light that the layers above the subsurface
    // lobe pass down to it, per channel (0 where the lobe has no weight), so
    // that a walk enters with that share and scatters with the undimmed
    // subsurface color.
    compute::float3 subsurfaceTransmittance{};
    // Not written by the surface nodes: the layered BSDFs' closure transform
    // puts here the metal lobe's complex index of refraction n + ik per
    // channel, derived from its color and edge tint, which every Fresnel
    // evaluation of the lobe reads (a dielectric's n 1.5 and k 0 where the
    // metal lobe has no weight).
    compute::float3 conductorIndex{1.5f};
    compute::float3 conductorExtinction{};

    DiffuseClosure Diffuse() const { return {diffuseRoughness, baseColor}; }
    void SetDiffuse(const DiffuseClosure &d) {
        diffuseRoughness = d.roughness;
        baseColor = d.color;
    }
    SpecularClosure Specular() const {
        return {specularBaseSubsurface, metalnessTransmissionSheen, specularRoughness, specularColor,
                transmissionScatter, reflectionColor, specularIOR, specularAnisotropy, specularRotation, coat,
                coatRoughness};
    }
    void SetSpecular(const SpecularClosure &s) {
        specularBaseSubsurface = s.lobeWeightsA;
        metalnessTransmissionSheen = s.lobeWeightsB;
        specularRoughness = s.roughness;
        specularColor = s.color;
        transmissionScatter = s.transmissionScatter;
        reflectionColor = s.tint;
        specularIOR = s.ior;
        specularAnisotropy = s.anisotropy;
        specularRotation = s.rotation;
        coat = s.coat;
        coatRoughness = s.coatRoughness;
    }
    TransmissionClosure Transmission() const {
        return {extraRoughness, transmissionColor, transmissionIOR, dispersion, transmissionDepth, mediumScatter,
                solid};
    }
    void SetTransmission(const TransmissionClosure &t) {
        extraRoughness = t.roughness;
        transmissionColor = t.transmissionColor;
        transmissionIOR = t.transmissionIOR;
        dispersion = t.dispersion;
        transmissionDepth = t.transmissionDepth;
        mediumScatter = t.mediumScatter;
        solid = t.solid;
    }
    SubsurfaceClosure Subsurface() const {
        return {subsurfaceColor, subsurfaceRadius, subsurfaceAnisotropy, subsurfaceFlag};
    }
    void SetSubsurface(const SubsurfaceClosure &s) {
        subsurfaceColor = s.color;
        subsurfaceRadius = s.radius;
        subsurfaceAnisotropy = s.anisotropy;
        subsurfaceFlag = s.inside;
    }
    SheenClosure Sheen() const { return {sheenColor, sheenRoughness}; }
    void SetSheen(const SheenClosure &s) {
        sheenColor = s.color;
        sheenRoughness = s.roughness;
    }
};

} // namespace orvane
