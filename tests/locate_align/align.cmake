# The four alignment steps (gray template, binary template, border, marks)
# loaded from the folder beside the test programs, and their run cores.
set(LUMO_ALIGN_STEPS GrayAlign BinaryAlign EdgeAlign MarkAlign)
set(LUMO_ALIGN_DIR ${CMAKE_CURRENT_LIST_DIR})

lumora_gtest(AlignStepTest
  SOURCES ${LUMO_ALIGN_DIR}/AlignStepTest.cpp ${LUMO_ALIGN_DIR}/GrayAlignTest.cpp
          ${LUMO_ALIGN_DIR}/BinaryAlignTest.cpp ${LUMO_ALIGN_DIR}/EdgeAlignTest.cpp
          ${LUMO_ALIGN_DIR}/MarkAlignTest.cpp ${LUMO_ALIGN_DIR}/AlignTestUtil.h
  LIBS StepDataHub Qt5::Gui)
target_compile_definitions(AlignStepTest PRIVATE
  ALIGN_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/AlignStepTest/baseArithm")
foreach(step ${LUMO_ALIGN_STEPS})
  lumora_test_plugin(AlignStepTest ${step} baseArithm)
endforeach()

# The shared readers and the binary template step's run core.
lumora_gtest(AlignCoreTest
  SOURCES ${LUMO_ALIGN_DIR}/AlignCoreTest.cpp
          ${CMAKE_SOURCE_DIR}/baseArithm/BinaryAlign/UserImplement/arithm.cpp
  LIBS PluginKit GpuKernels StepDataHub)
target_include_directories(AlignCoreTest PRIVATE ${CMAKE_SOURCE_DIR}/baseArithm/BinaryAlign/UserImplement)

# The border step's run core (a class of the same name as the one above).
lumora_gtest(EdgeAlignCoreTest
  SOURCES ${LUMO_ALIGN_DIR}/EdgeAlignCoreTest.cpp
          ${CMAKE_SOURCE_DIR}/baseArithm/EdgeAlign/UserImplement/arithm.cpp
  LIBS PluginKit GpuKernels StepDataHub)
target_include_directories(EdgeAlignCoreTest PRIVATE ${CMAKE_SOURCE_DIR}/baseArithm/EdgeAlign/UserImplement)

# All four in a task of the engine, found by their ids.
lumora_gtest(AlignEngineTest
  SOURCES ${LUMO_ALIGN_DIR}/AlignEngineTest.cpp
  LIBS LumoraEngine StepDataHub GpuKernels Qt5::Widgets)
foreach(step ${LUMO_ALIGN_STEPS})
  lumora_test_plugin(AlignEngineTest ${step} baseArithm)
endforeach()
lumora_test_plugin(AlignEngineTest TestSource DataSource)
