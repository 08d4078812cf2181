# Plug-in code against the host SDK stand-ins: a stand-in declaration that
# the real SDK lacks (kept for the fake host and the tests) is marked
# <LAYER>_NOT_IN_SDK in its header, which turns into a deprecation for the
# plug-in's own sources; here that is an error, so a plug-in that would not
# compile against the real SDK does not compile here either.
function(orvane_host_plugin target)
  target_compile_definitions(${target} PRIVATE ORVANE_HOST_PLUGIN_CODE)
  target_compile_options(${target} PRIVATE -Werror=deprecated-declarations)
endfunction()
