# The crack step's configuration dialog: the shared masked-ROI behaviour, its
# threshold controls, its previews against the run, its configuration window.
include(${CMAKE_CURRENT_LIST_DIR}/MaskedRoiDialogTest.cmake.in)
masked_roi_dialog_test(FissureScan ${CMAKE_CURRENT_LIST_DIR}/fissurescan/PreviewTest.cpp)
