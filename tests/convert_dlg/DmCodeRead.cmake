# The Data Matrix step's configuration dialog on a real store with the
# committed code pictures, its Test compared with the plug-in's run (real
# libdmtx), and one dialog through the built plug-in's showConfigWindow.
include(${CMAKE_CURRENT_LIST_DIR}/codereader/CodeReaderDialogTest.cmake)
reader_dialog_test(DmCodeRead dmcoderead/DmCodeReadDialogTest.cpp)
