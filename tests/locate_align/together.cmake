# Steps of different plug-ins together: recognition and alignment on one
# template file from several threads, and a warp followed by a recognition
# in a task of the engine.
lumora_gtest(LocateTogetherTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LocateTogetherTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SeekTestUtil.h
  LIBS StepDataHub Qt5::Gui)
target_compile_definitions(LocateTogetherTest PRIVATE
  SEEK_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/LocateTogetherTest/baseArithm")
foreach(step GraySeek GrayAlign)
  lumora_test_plugin(LocateTogetherTest ${step} baseArithm)
endforeach()

lumora_gtest(LocateEngineTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LocateEngineTest.cpp
  LIBS LumoraEngine StepDataHub GpuKernels Qt5::Widgets)
foreach(step ImageWarp GraySeek)
  lumora_test_plugin(LocateEngineTest ${step} baseArithm)
endforeach()
lumora_test_plugin(LocateEngineTest TestSource DataSource)
