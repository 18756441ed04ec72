# The program loads only a delivery module of its own build (app/DeliveryModuleLoader.cpp): both
# are compiled with the identity this function gives. It names the version, the build folder (an
# id drawn once per folder) and the module's interface: a digest of the headers that define it.
# A module left from an older checkout in the same folder, with the same version, still differs
# in the digest once its interface has changed, and is refused instead of called with data it
# would lay out otherwise. The headers are configure dependencies, so that a change to one
# configures the build again and the identity follows.
#
#   sample_delivery_identity(<variable> <interface headers...>)
function(sample_delivery_identity variable)
    set(digests)
    foreach(header IN LISTS ARGN)
        file(SHA256 "${header}" digest)
        list(APPEND digests "${digest}")
    endforeach()
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
    string(SHA256 interface "${digests}")
    string(SUBSTRING "${interface}" 0 16 interface)
    set(${variable} "${PROJECT_VERSION} build ${SAMPLE_BUILD_ID} interface ${interface}"
        PARENT_SCOPE)
endfunction()
