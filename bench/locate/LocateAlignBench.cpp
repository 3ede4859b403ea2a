// Speed of the locating and alignment steps' run cores, side by side with
// OpenCV where it does the same job, one section per step family (the files
// under sections/). Prints milliseconds per call for both sides, their ratio
// and how far the two results differ. No pass or fail.
//
//   LocateAlignBench [repetitions] [section ...]
#include "BenchCommon.h"

int main(int argc, char** argv)
{
    return Lumo::Bench::runSections("LocateAlignBench", argc, argv);
}
