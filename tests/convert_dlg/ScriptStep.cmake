# The script step's editor offscreen on a real store with the step's classes
# linked in (test runs in real Lua, on the store's script instance beside a
# task thread running it), and the plug-in loaded from the folder beside the
# program (its configuration window and return buffer).
set(dir ${CMAKE_CURRENT_LIST_DIR}/scriptstep)
lumora_gtest(ScriptStepDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp ${dir}/ScriptDialogUtil.h ${dir}/EditorTest.cpp
          ${dir}/TestRunTest.cpp ${dir}/ToolsTest.cpp ${dir}/PluginDialogTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(ScriptStepDialogTest ScriptStep)
target_compile_definitions(ScriptStepDialogTest PRIVATE
  SCRIPT_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/ScriptStepDialogTest/baseArithm")
lumora_test_plugin(ScriptStepDialogTest ScriptStep baseArithm)
