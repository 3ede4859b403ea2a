# The evenness step's configuration dialog: the shared masked-ROI behaviour,
# its test button against the run, its configuration window.
include(${CMAKE_CURRENT_LIST_DIR}/MaskedRoiDialogTest.cmake.in)
masked_roi_dialog_test(SurfaceEven ${CMAKE_CURRENT_LIST_DIR}/surfaceeven/TestButtonTest.cpp)
