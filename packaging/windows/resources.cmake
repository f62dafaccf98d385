# The resource section of a Windows program: the 写码 icon, version information (product 写码,
# the project's version, the publisher) and the application manifest.
# xiema_windows_resources(TARGET NAME DESCRIPTION)
set(XIEMA_PUBLISHER "写码项目组" CACHE STRING "The publisher named in the programs and the installer")

function(xiema_windows_resources target name description)
  set(XIEMA_RC_NAME ${name})
  set(XIEMA_RC_DESCRIPTION ${description})
  set(XIEMA_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(XIEMA_RC_ICON "${CMAKE_SOURCE_DIR}/packaging/windows/xiema.ico")
  set(dir ${CMAKE_BINARY_DIR}/generated/${name})
  set(XIEMA_RC_MANIFEST "${dir}/${name}.manifest")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/xiema.manifest ${XIEMA_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/xiema.rc.in ${dir}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${name}.rc)
  # windres reads the file as UTF-8 (the Chinese texts), and it changes with the icon.
  set_source_files_properties(${dir}/${name}.rc PROPERTIES
    OBJECT_DEPENDS "${XIEMA_RC_ICON};${XIEMA_RC_MANIFEST}")
endfunction()
