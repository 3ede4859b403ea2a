# The mark alignment step's mean centre against OpenCV's moments.
lumora_gtest(MarkAlignReferenceTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MarkAlignReferenceTest.cpp
  LIBS StepDataHub Qt5::Gui)
target_include_directories(MarkAlignReferenceTest SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(MarkAlignReferenceTest PRIVATE ${OpenCV_LIBS})
target_compile_definitions(MarkAlignReferenceTest PRIVATE
  ALIGN_REF_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/MarkAlignReferenceTest/baseArithm")
lumora_test_plugin(MarkAlignReferenceTest MarkAlign baseArithm)
