// Speed of the script step: what a run through the step costs beside the
// same chunk in a bare Lua state, and the image functions beside OpenCV,
// one section per area (the files under sections/). No pass or fail.
//
//   ScriptBench [repetitions] [section ...]
#include "BenchCommon.h"

int main(int argc, char** argv)
{
    return Lumo::Bench::runSections("ScriptBench", argc, argv);
}
