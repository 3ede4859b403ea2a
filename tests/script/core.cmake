# The script step's frame, instances, store data, task control, serial ports
# and TCP, through the plug-in copy beside the program.
lumora_gtest(ScriptCoreTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptCoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ScriptTestUtil.h
  LIBS StepDataHub Qt5::Core)
target_include_directories(ScriptCoreTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
lumora_test_plugin(ScriptCoreTest ScriptStep baseArithm)

lumora_gtest(ScriptPortTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptPortTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ScriptTestUtil.h
  LIBS StepDataHub Qt5::Core Qt5::Network util)
target_include_directories(ScriptPortTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
lumora_test_plugin(ScriptPortTest ScriptStep baseArithm)

lumora_gtest(ScriptEngineTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptEngineTest.cpp
  LIBS LumoraEngine StepDataHub Qt5::Core)
lumora_test_plugin(ScriptEngineTest ScriptStep baseArithm)
lumora_test_plugin(ScriptEngineTest TestSource DataSource)

# ScriptLUA linked in: its tables and texts are not exported by the plug-in.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA52CXX_TEST REQUIRED IMPORTED_TARGET lua5.2-c++)
find_package(Qt5 5.15 REQUIRED COMPONENTS SerialPort Network)
lumora_gtest(ScriptTableTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptTableTest.cpp
  LIBS PluginKit GpuKernels StepDataHub PkgConfig::LUA52CXX_TEST Qt5::SerialPort Qt5::Network)
lumora_link_plugin_core(ScriptTableTest ScriptStep)
