# The geometric transform step against warpAffine and the back-projection
# step against matchTemplate, both plug-ins loaded from the folder beside the
# test program.
if(TARGET ImageWarp AND TARGET BackMap)
  lumora_gtest(WarpReferenceTest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WarpReferenceTest.cpp ${CMAKE_SOURCE_DIR}/tests/locate_align/WarpTestUtil.h
    LIBS StepDataHub Qt5::Gui)
  target_include_directories(WarpReferenceTest PRIVATE ${CMAKE_SOURCE_DIR}/tests/locate_align)
  target_include_directories(WarpReferenceTest SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(WarpReferenceTest PRIVATE ${OpenCV_LIBS})
  target_compile_definitions(WarpReferenceTest PRIVATE
    WARP_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/WarpReferenceTest/baseArithm")
  lumora_test_plugin(WarpReferenceTest ImageWarp baseArithm)
  lumora_test_plugin(WarpReferenceTest BackMap baseArithm)
endif()
