# reader_dialog_test(Plugin source): a code reader's dialog test program
# <Plugin>DialogTest over the plug-in's step classes, with the committed code
# pictures and a copy of the built plug-in beside it.
include_guard(GLOBAL)
include(LumoraReaders)
function(reader_dialog_test plugin source)
  set(test ${plugin}DialogTest)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  lumora_gtest(${test}
    SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp ${dir}/singleregion/SingleRegionDialogFixture.h
            ${dir}/codereader/CodeReaderDialogFixture.h ${dir}/${source}
    LIBS PluginKit StepDataHub Qt5::Widgets Qt5::Test)
  lumora_link_plugin_core(${test} ${plugin})
  target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/tests/readers ${dir}/singleregion
    ${dir}/codereader)
  target_compile_definitions(${test} PRIVATE
    READERS_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/readers/data" READERS_ENG_TRAINEDDATA="${LUMO_ENG_TRAINEDDATA}"
    READER_PLUGIN="${plugin}" READER_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/${test}/baseArithm")
  lumora_test_plugin(${test} ${plugin} baseArithm)
endfunction()
