# Libraries of the code and text reading steps, found with pkg-config:
#   Lumora::dmtx (libdmtx-dev), Lumora::zbar (libzbar-dev),
#   Lumora::tesseract (libtesseract-dev)
# and LUMO_ENG_TRAINEDDATA, the English trained data of tesseract-ocr-eng
# (the tests link it into folders of their own).
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)

function(lumora_reader_lib target module package)
  if(TARGET ${target})
    return()
  endif()
  pkg_check_modules(LUMO_PC_${module} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT LUMO_PC_${module}_FOUND)
    message(FATAL_ERROR "pkg-config module '${module}' not found: install the Debian package ${package} "
                        "(scripts/install-deps.sh installs everything in scripts/packages.txt)")
  endif()
  add_library(${target} ALIAS PkgConfig::LUMO_PC_${module})
endfunction()

lumora_reader_lib(Lumora::dmtx libdmtx libdmtx-dev)
lumora_reader_lib(Lumora::zbar zbar libzbar-dev)
lumora_reader_lib(Lumora::tesseract tesseract libtesseract-dev)

file(GLOB LUMO_ENG_TRAINEDDATA_FOUND /usr/share/tesseract-ocr/*/tessdata/eng.traineddata)
if(LUMO_ENG_TRAINEDDATA_FOUND)
  list(GET LUMO_ENG_TRAINEDDATA_FOUND -1 LUMO_ENG_FOUND_FILE)
  set(LUMO_ENG_TRAINEDDATA ${LUMO_ENG_FOUND_FILE} CACHE INTERNAL "English trained data of tesseract")
else()
  set(LUMO_ENG_TRAINEDDATA "" CACHE INTERNAL "English trained data of tesseract")
endif()
