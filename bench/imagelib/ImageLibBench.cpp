// Speed of the image library's operations on a camera-sized picture, side by
// side with OpenCV where it does the same job, one section per area (the
// files under sections/). Prints megapixels per second for both sides, their
// ratio and how far the two results differ. No pass or fail.
//
//   ImageLibBench [repetitions] [section ...]
//
// Without section names every section runs, in name order.
#include "BenchCommon.h"

int main(int argc, char** argv)
{
    return Lumo::Bench::runSections("ImageLibBench", argc, argv);
}
