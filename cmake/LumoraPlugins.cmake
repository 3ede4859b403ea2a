# Helpers to declare plug-ins in one line.
#
#   lumora_step_plugin(ToneTools SOURCES a.cpp b.cpp [CORE c.cpp ...]
#                      [INCLUDES dir ...] [LIBS ...] [DIR folder])
#   lumora_datasource_plugin(WebcamFeed SOURCES ... [LIBS ...] [DIR folder])
#
# A plug-in is a shared library lib<Name>.so with every symbol hidden except
# its C entry points, so the classes each plug-in carries under common names
# (DlgConfig, Form, GlobalFunction...) never bind to another plug-in's.
# Step plug-ins go to bin/baseArithm, data-source plug-ins to bin/DataSource;
# DIR puts a test-only plug-in somewhere else.
#
# CORE sources (the step's code and its dialog) are compiled once into an
# object library <Name>Core that the plug-in and the tests which build the
# step's classes in both link (lumora_link_plugin_core), so a test program
# does not compile the plug-in again. INCLUDES are the plug-in's own header
# folders; they come before PluginKit's.

function(_lumora_plugin name default_dir)
  cmake_parse_arguments(P "" "DIR" "SOURCES;LIBS;CORE;INCLUDES" ${ARGN})
  if(NOT P_DIR)
    set(P_DIR ${default_dir})
    # A plug-in that ships (not a test-only one): part of lumora_ship.
    set_property(GLOBAL APPEND PROPERTY LUMO_SHIPPED_PLUGINS ${name})
  endif()
  if(P_CORE)
    add_library(${name}Core OBJECT ${P_CORE})
    set_target_properties(${name}Core PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      C_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      LUMO_CORE_INCLUDES "${P_INCLUDES}")
    target_include_directories(${name}Core BEFORE PRIVATE ${P_INCLUDES})
    target_link_libraries(${name}Core PUBLIC StepDataHub ${P_LIBS})
    if(TARGET PluginKit)
      target_link_libraries(${name}Core PUBLIC PluginKit)
    endif()
  endif()
  add_library(${name} SHARED ${P_SOURCES})
  if(P_CORE)
    target_include_directories(${name} BEFORE PRIVATE ${P_INCLUDES})
    target_link_libraries(${name} PRIVATE ${name}Core)
  endif()
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${P_DIR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN/..;$ORIGIN")
  # Symbols from PluginKit and the template editor stay local: their
  # standard-library template instances would otherwise be exported with
  # default visibility whatever the preset says. (Not every static library:
  # CameraCore exports its driver count on purpose.)
  target_link_options(${name} PRIVATE -Wl,--no-undefined
    -Wl,--exclude-libs,libPluginKit.a:libBinaryTmplEditor.a)
  target_link_libraries(${name} PRIVATE StepDataHub ${P_LIBS})
  if(TARGET PluginKit)
    target_link_libraries(${name} PRIVATE PluginKit)
  endif()
endfunction()

function(lumora_step_plugin name)
  _lumora_plugin(${name} ${LUMO_BIN_DIR}/baseArithm ${ARGN})
endfunction()

function(lumora_datasource_plugin name)
  _lumora_plugin(${name} ${LUMO_BIN_DIR}/DataSource ${ARGN})
endfunction()

# lumora_link_plugin_core(target plugin): the step's classes of a plug-in
# built with CORE, linked into a test program with the plug-in's header
# folders first.
function(lumora_link_plugin_core target plugin)
  get_target_property(inc ${plugin}Core LUMO_CORE_INCLUDES)
  target_include_directories(${target} BEFORE PRIVATE ${inc})
  target_link_libraries(${target} PRIVATE ${plugin}Core)
endfunction()

# lumora_copy_plugin(consumer plugin dir [file name]): a copy of a plug-in
# target in dir (for example a test's own baseArithm folder), refreshed when
# the plug-in changes and built before the consumer target.
function(lumora_copy_plugin consumer plugin dir)
  if(ARGC GREATER 3)
    set(fname ${ARGV3})
  else()
    set(fname lib${plugin}.so)
  endif()
  set(dest ${dir}/${fname})
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${dir})
  string(MAKE_C_IDENTIFIER "copy_${consumer}_${rel}_${fname}" copy_target)
  # A copy finds its libraries through $ORIGIN/..: link the shipped shared
  # libraries into the consumer's folder, as they lie beside a program.
  get_filename_component(parent ${dir} DIRECTORY)
  set(links)
  foreach(lib StepDataHub LumoraEngine GpuKernels Corvex SensorGate)
    if(TARGET ${lib})
      list(APPEND links COMMAND ln -sfn $<TARGET_FILE:${lib}> ${parent}/$<TARGET_FILE_NAME:${lib}>)
    endif()
  endforeach()
  add_custom_command(OUTPUT ${dest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${plugin}> ${dest}
    ${links}
    DEPENDS ${plugin}
    VERBATIM)
  add_custom_target(${copy_target} DEPENDS ${dest})
  add_dependencies(${consumer} ${copy_target})
endfunction()

# lumora_program(target): in a sanitizer build, a program carries the
# sanitizers' defaults (leak suppressions for what Qt's platform plug-ins
# never free, the thread sanitizer's suppression file) and, with the thread
# sanitizer, the wrappers that show it Qt's synchronisation (exported, so
# they stand in front of Qt's for every library the program loads).
function(lumora_program target)
  if(LUMO_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/SanitizerDefaults.cpp PROPERTIES
      COMPILE_DEFINITIONS "LUMO_TSAN_SUPPRESSIONS=\"${CMAKE_SOURCE_DIR}/cmake/tsan-suppressions.txt\"")
  endif()
  if(LUMO_SANITIZE MATCHES "thread")
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TsanQtSync.cpp)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    target_link_libraries(${target} PRIVATE Qt5::Core ${CMAKE_DL_LIBS})
  endif()
endfunction()
