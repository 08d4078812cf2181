# The headers hosts include, one per line: the render core, the scene and
# its objects, the shader graph, the settings, the logger, the post-processor
# and the records these pass. They stay in their layers' folders; the build
# links each into the public include root that `orvane` hands its users, so a
# host that includes anything else does not compile. Every header a public
# header includes is public itself (scripts/check-layers.sh checks that),
# and none lies in a layer's Internal/ folder: what the interface
# needs only by pointer or reference is declared, not included.
set(ORVANE_PUBLIC_HEADERS
  Internal/AOVRequests.h
  Internal/AOVTables.h
  Internal/Configuration.h
  Internal/DeviceManager.h
  Internal/Logger.h
  Internal/Records/BSDFType.h
  Internal/RenderSettingNames.h
  Internal/RenderSettings.h
  Internal/TextureColorSpaces.h
  Internal/Utility/FileUtils.h
  Internal/Utility/StringUtils.h
  Internal/Utility/UdimTiles.h

  Scene/Bitmask.h
  Scene/Camera.h
  Scene/CameraFaults.h
  Scene/Curve.h
  Scene/GaussianSplatting.h
  Scene/Geometry.h
  Scene/Light.h
  Scene/Mesh.h
  Scene/Points.h
  Scene/PostProcessNode.h
  Scene/Primvar.h
  Scene/Scene.h
  Scene/SplatGaussian.h
  Scene/SubdivisionTags.h
  Scene/TransformMatrix.h
  Scene/VolumeAsset.h
  Scene/VolumeBound.h
  Scene/Files/DataStream.h
  Scene/Files/SceneDescription.h
  Scene/Files/SceneFormatError.h
  Scene/ShaderGraph/GraphGeometryMaterial.h
  Scene/ShaderGraph/GraphMaterial.h
  Scene/ShaderGraph/GraphNode.h
  Scene/ShaderGraph/GraphVolumeMaterial.h
  Scene/ShaderGraph/Link.h
  Scene/ShaderGraph/Material.h
  Scene/ShaderGraph/NodeGraph.h
  Scene/ShaderGraph/NodeParam.h
  Scene/ShaderGraph/ShaderGraph.h
  Scene/ShaderGraph/ShaderNode.h
  Scene/ShaderGraph/ShaderSettings.h
  Scene/Textures/IESProfile.h
  Scene/Textures/TextureBytes.h

  Integrator/DataHub.h
  Integrator/Integrator.h

  RenderCore/BuildResult.h
  RenderCore/ExrExport.h
  RenderCore/PostProcessor.h
  RenderCore/RemoteOptions.h
  RenderCore/RenderCore.h
  RenderCore/RenderCoreRemote.h
)
