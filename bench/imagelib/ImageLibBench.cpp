// Speed of the image library's operations on a camera-sized picture, side by
// side with OpenCV where it does the same job, one section per area (the
// files under sections/). Prints megapixels per second for both sides, their
// ratio and how far the two results differ. No pass or fail.
//
//   ImageLibBench [repetitions] [section ...]
//
// Without section names every section runs, in name order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCommon.h"

int main(int argc, char** argv)
{
    namespace B = Lumo::Bench;
    std::vector<std::string> vWanted;
    for (int i = 1; i < argc; ++i)
    {
        char* pszEnd = nullptr;
        const long n = std::strtol(argv[i], &pszEnd, 10);
        if (pszEnd != argv[i] && *pszEnd == '\0')
            B::setRepetitions(static_cast<int>(n));
        else
            vWanted.emplace_back(argv[i]);
    }

    std::vector<B::Section> vSections = B::sections();
    std::sort(vSections.begin(), vSections.end(),
              [](const B::Section& a, const B::Section& b) { return a.strName < b.strName; });
    for (const std::string& strName : vWanted)
    {
        if (std::none_of(vSections.begin(), vSections.end(),
                         [&](const B::Section& s) { return s.strName == strName; }))
        {
            std::fprintf(stderr, "ImageLibBench: no section \"%s\"; there are:", strName.c_str());
            for (const B::Section& s : vSections)
                std::fprintf(stderr, " %s", s.strName.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
    }

    B::start("ImageLibBench");
    for (const B::Section& s : vSections)
    {
        if (!vWanted.empty() && std::find(vWanted.begin(), vWanted.end(), s.strName) == vWanted.end())
            continue;
        std::printf("\n[%s]\n", s.strName.c_str());
        B::printHeader();
        s.fnRun();
    }
    return 0;
}
