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
