# The script step's image functions (pixel pointers, setters, parts and the
# image operations) through real Lua in the plug-in copy beside the program.
lumora_gtest(ScriptImageTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptImageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ScriptTestUtil.h
  LIBS StepDataHub Qt5::Gui)
target_include_directories(ScriptImageTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
lumora_test_plugin(ScriptImageTest ScriptStep baseArithm)
