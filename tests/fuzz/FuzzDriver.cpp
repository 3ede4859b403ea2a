// Plain driver for the fuzz targets when they are not linked with libFuzzer:
// runs LLVMFuzzerTestOneInput over every file of the corpus folders given,
// then over a fixed number of inputs made from them by seeded mutations.
// Deterministic for a seed; bounded in count and in time.
//
//   FuzzX [-runs=N] [-seed=S] [-max_total_time=T] [-max_len=L] [-dict=file]
//         [-timeout=T] [-malloc_limit_mb=M] corpus-folder-or-file ...
//
// The options are spelled as libFuzzer spells them, so one command line
// serves both builds. An input that crashes, trips a sanitizer or runs longer
// than -timeout seconds is written to "fuzz-failed-input" in the working
// folder before the program dies. Without a sanitizer, a single allocation
// above -malloc_limit_mb (default 2048, as libFuzzer's) is a failure too.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMO_FUZZ_MALLOC_HOOKS 0
#else
#define LUMO_FUZZ_MALLOC_HOOKS 1
#endif
// Declared weak, so when a target defines no initializer the symbol's address is null and main
// skips the call.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* pArgc, char*** pArgv);

namespace
{

typedef std::vector<uint8_t> Bytes;

// The input being run, for the failure handler.
const uint8_t* volatile g_pCurrent = nullptr;
// Volatile so that the signal handler reads the values runOne stored last; g_pCurrent is null
// between inputs, and then saveCurrentInput writes nothing.
volatile size_t g_nCurrent = 0;

// Uses only open, write and close, which may be called from a signal handler; a short write is
// continued from where it stopped, and a failing write ends the copy with what was written so far.
void saveCurrentInput()
{
    const uint8_t* pData = g_pCurrent;
    if (pData == nullptr)
        return;
    // O_TRUNC replaces the file left by an earlier failure, so the file holds the input of the
    // last failure.
    const int fd = ::open("fuzz-failed-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    size_t nDone = 0;
    while (nDone < g_nCurrent)
    {
        const ssize_t n = ::write(fd, pData + nDone, g_nCurrent - nDone);
        if (n <= 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    ::close(fd);
    static const char s_achMsg[] = "fuzz driver: the failing input is in fuzz-failed-input\n";
    const ssize_t n = ::write(2, s_achMsg, sizeof(s_achMsg) - 1);
    (void)n;
}

#if LUMO_FUZZ_MALLOC_HOOKS
// Allocations larger than this end the run; 0 while no input runs.
size_t g_nMallocLimit = 0;
// The -malloc_limit_mb value in bytes: shifting by 20 multiplies by 1048576, so 2048 gives
// 2147483648. runOne copies it into g_nMallocLimit only while the target runs, so the driver's own
// reading of large corpus files is not checked.
size_t g_nMallocLimitSet = size_t(2048) << 20;

void checkAllocation(size_t nSize)
{
    if (g_nMallocLimit != 0 && nSize > g_nMallocLimit)
    {
        // The limit is zeroed before the message is printed, so allocations made while reporting
        // pass unchecked instead of coming back here.
        g_nMallocLimit = 0;
        std::fprintf(stderr, "fuzz driver: an allocation of %zu bytes exceeds the limit\n", nSize);
        std::abort();
    }
}
#endif

// A time-out arrives as SIGALRM. After the input is saved, the default action is restored and the
// signal raised again, with SIGABRT in place of SIGALRM, so the process ends as a crash would.
void onFatalSignal(int nSignal)
{
    if (nSignal == SIGALRM)
    {
        static const char s_achMsg[] = "fuzz driver: an input ran longer than the time-out\n";
        const ssize_t n = ::write(2, s_achMsg, sizeof(s_achMsg) - 1);
        (void)n;
    }
    saveCurrentInput();
    // Setting SIG_DFL before raising keeps this handler from running a second time for the same
    // signal.
    std::signal(nSignal == SIGALRM ? SIGABRT : nSignal, SIG_DFL);
    std::raise(nSignal == SIGALRM ? SIGABRT : nSignal);
}

// Sanitizers call this before they end the program.
void onSanitizerDeath()
{
    saveCurrentInput();
}

// Reads in 64 KiB blocks until fread returns 0, so a read error ends the loop like end of file
// does; false only when the file cannot be opened, and baOut is cleared only after a successful
// open.
bool readFile(const std::string& strPath, Bytes& baOut)
{
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return false;
    baOut.clear();
    uint8_t achBuf[65536];
    size_t n;
    while ((n = std::fread(achBuf, 1, sizeof(achBuf), pFile)) > 0)
        baOut.insert(baOut.end(), achBuf, achBuf + n);
    std::fclose(pFile);
    return true;
}

// A path that stat cannot read is dropped without a message, and anything that is not a folder is
// taken as a file. Folder entries are sorted before the recursion, so the order of runs, and with
// it the corpus indexes the mutator draws, does not depend on readdir order.
void collect(const std::string& strPath, std::vector<std::string>& lstFiles)
{
    struct stat st;
    if (::stat(strPath.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode))
    {
        lstFiles.push_back(strPath);
        return;
    }
    DIR* pDir = ::opendir(strPath.c_str());
    if (pDir == nullptr)
        return;
    std::vector<std::string> lstNames;
    while (dirent* pEntry = ::readdir(pDir))
    {
        // The leading-dot test drops "." and ".." and every hidden entry alike.
        if (pEntry->d_name[0] != '.')
            lstNames.push_back(pEntry->d_name);
    }
    ::closedir(pDir);
    std::sort(lstNames.begin(), lstNames.end());
    for (const std::string& strName : lstNames)
        collect(strPath + "/" + strName, lstFiles);
}

// A libFuzzer dictionary: lines of "token" with \\, \" and \xNN escapes.
void readDictionary(const std::string& strPath, std::vector<Bytes>& lstTokens)
{
    Bytes baText;
    if (!readFile(strPath, baText))
    {
        std::fprintf(stderr, "fuzz driver: cannot read the dictionary %s\n", strPath.c_str());
        std::exit(2);
    }
    std::string strText(baText.begin(), baText.end());
    size_t nPos = 0;
    while (nPos < strText.size())
    {
        size_t nEnd = strText.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strLine = strText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        // The token lies between the first and the last quote of the line, so a name before it, as
        // in kw="abc", is ignored; a line with fewer than two quotes is skipped.
        const size_t nOpen = strLine.find('"');
        const size_t nClose = strLine.rfind('"');
        if (strLine.empty() || strLine[0] == '#' || nOpen == std::string::npos || nClose <= nOpen)
            continue;
        Bytes baToken;
        for (size_t i = nOpen + 1; i < nClose; ++i)
        {
            if (strLine[i] == '\\' && i + 1 < nClose)
            {
                ++i;
                if (strLine[i] == 'x' && i + 2 < nClose)
                {
                    // For "\x41" i stands on the x; the two digits give byte 65 and i moves past
                    // them.
                    baToken.push_back(static_cast<uint8_t>(std::strtol(strLine.substr(i + 1, 2).c_str(), nullptr, 16)));
                    i += 2;
                    continue;
                }
            }
            baToken.push_back(static_cast<uint8_t>(strLine[i]));
        }
        lstTokens.push_back(baToken);
    }
}

// Holds the only random generator of the run, so one seed and one corpus give the same sequence of
// inputs. The tokens are held by reference, so the vector passed in must outlive the mutator.
class Mutator
{
public:
    Mutator(uint32_t nSeed, size_t nMaxLen, const std::vector<Bytes>& lstTokens)
        : m_cRandom(nSeed), m_nMaxLen(nMaxLen), m_lstTokens(lstTokens)
    {
    }

    // Gives a value in [0, n), or 0 for n of 0; callers that index with it either check for an
    // empty list first or pass a size plus one.
    size_t below(size_t n)
    {
        return n == 0 ? 0 : static_cast<size_t>(m_cRandom() % n);
    }

    // One to eight mutations of a corpus entry, another entry spliced in now and then.
    Bytes make(const std::vector<Bytes>& lstCorpus)
    {
        // With no corpus the mutations start from an empty input, which limits the first step to
        // the insertions.
        Bytes baData = lstCorpus.empty() ? Bytes() : lstCorpus[below(lstCorpus.size())];
        const size_t nSteps = 1 + below(8);
        for (size_t i = 0; i < nSteps; ++i)
            mutate(baData, lstCorpus);
        // The length is capped only at the end, so the steps in between may grow the input past
        // the maximum.
        if (baData.size() > m_nMaxLen)
            baData.resize(m_nMaxLen);
        return baData;
    }

private:
    void mutate(Bytes& baData, const std::vector<Bytes>& lstCorpus)
    {
        static const int64_t s_anInteresting[] = {0, 1, -1, 9, 10, 29, 30, 31, 39, 40, 127, 128, 255, 256,
                                                  1023, 1024, 1025, 65535, 65536, 100000000, 100000001,
                                                  2147483647, -2147483647 - 1};
        // An empty input allows only cases 0 to 2, the insertions, since the others index or cut
        // existing bytes; otherwise each of eleven choices is equally likely, with two for
        // dictionary tokens and value 10 taking the default.
        switch (below(baData.empty() ? 3 : 11))
        {
        case 0: // insert random bytes
        {
            const size_t nPos = below(baData.size() + 1);
            const size_t nCount = 1 + below(8);
            for (size_t i = 0; i < nCount; ++i)
                baData.insert(baData.begin() + static_cast<long>(nPos), static_cast<uint8_t>(m_cRandom()));
            break;
        }
        case 1: // insert a dictionary token
        case 2:
        {
            if (m_lstTokens.empty())
                break;
            const Bytes& baToken = m_lstTokens[below(m_lstTokens.size())];
            const size_t nPos = below(baData.size() + 1);
            baData.insert(baData.begin() + static_cast<long>(nPos), baToken.begin(), baToken.end());
            break;
        }
        case 3: // flip a bit
            baData[below(baData.size())] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 4: // set a random byte
            baData[below(baData.size())] = static_cast<uint8_t>(m_cRandom());
            break;
        case 5: // erase a run
        {
            const size_t nPos = below(baData.size());
            // The run is clipped at the end: with 5 bytes and nPos 3, at most 2 bytes go.
            const size_t nCount = std::min(baData.size() - nPos, 1 + below(16));
            baData.erase(baData.begin() + static_cast<long>(nPos), baData.begin() + static_cast<long>(nPos + nCount));
            break;
        }
        case 6: // duplicate a run
        {
            const size_t nPos = below(baData.size());
            const size_t nCount = std::min(baData.size() - nPos, 1 + below(64));
            // The run is copied before the insertion, since inserting into baData can reallocate
            // it and leave iterators into it invalid.
            const Bytes baRun(baData.begin() + static_cast<long>(nPos), baData.begin() + static_cast<long>(nPos + nCount));
            baData.insert(baData.begin() + static_cast<long>(below(baData.size() + 1)), baRun.begin(), baRun.end());
            break;
        }
        case 7: // overwrite with a decimal number
        {
            const std::string strNumber =
                std::to_string(s_anInteresting[below(sizeof(s_anInteresting) / sizeof(s_anInteresting[0]))]);
            const size_t nPos = below(baData.size());
            // Overwrites in place, cut at the end of the data; -2147483648 gives 11 characters,
            // fewer when nPos is near the end.
            for (size_t i = 0; i < strNumber.size() && nPos + i < baData.size(); ++i)
                baData[nPos + i] = static_cast<uint8_t>(strNumber[i]);
            break;
        }
        case 8: // overwrite with a little-endian binary number
        {
            const int64_t nValue = s_anInteresting[below(sizeof(s_anInteresting) / sizeof(s_anInteresting[0]))];
            // Width 1, 2 or 4: 65536 written at width 2 gives 00 00, at width 4 gives 00 00 01 00.
            const size_t nWidth = size_t(1) << below(3);
            const size_t nPos = below(baData.size());
            for (size_t i = 0; i < nWidth && nPos + i < baData.size(); ++i)
                baData[nPos + i] = static_cast<uint8_t>(static_cast<uint64_t>(nValue) >> (8 * i));
            break;
        }
        case 9: // splice: the front of this entry, the back of another
        {
            if (lstCorpus.empty())
                break;
            const Bytes& baOther = lstCorpus[below(lstCorpus.size())];
            // Both cut points may be 0 or the full size, so the result ranges from empty to a
            // whole copy of the other entry.
            const size_t nCut = below(baData.size() + 1);
            const size_t nFrom = below(baOther.size() + 1);
            baData.resize(nCut);
            baData.insert(baData.end(), baOther.begin() + static_cast<long>(nFrom), baOther.end());
            break;
        }
        default: // cut the end
            baData.resize(below(baData.size() + 1));
            break;
        }
    }

    std::mt19937 m_cRandom;
    size_t m_nMaxLen;
    const std::vector<Bytes>& m_lstTokens;
};

// Matches a prefix only and parses what follows as a decimal number: "-runs=5x" gives 5, "-runs=x"
// gives 0. With no match it returns 0 and clears bMatched.
long optionValue(const char* pchArg, const char* pchName, bool& bMatched)
{
    const size_t nLen = std::strlen(pchName);
    bMatched = std::strncmp(pchArg, pchName, nLen) == 0;
    return bMatched ? std::strtol(pchArg + nLen, nullptr, 10) : 0;
}

// The time-out and the allocation limit are set just before the target and cleared right after, so
// neither covers the driver's own work; g_pCurrent is null again once the input has passed.
void runOne(const Bytes& baData, unsigned nTimeout)
{
    // A copy of its own, so that reading past the end is seen by a sanitizer.
    uint8_t* pCopy = static_cast<uint8_t*>(std::malloc(baData.empty() ? 1 : baData.size()));
    // An empty input still gets a one-byte buffer, so the target receives a non-null pointer with
    // size 0.
    if (!baData.empty())
        std::memcpy(pCopy, baData.data(), baData.size());
    g_pCurrent = pCopy;
    g_nCurrent = baData.size();
    // A time-out of 0 or less arms no alarm.
    if (nTimeout > 0)
        ::alarm(nTimeout);
#if LUMO_FUZZ_MALLOC_HOOKS
    g_nMallocLimit = g_nMallocLimitSet;
#endif
    LLVMFuzzerTestOneInput(pCopy, baData.size());
#if LUMO_FUZZ_MALLOC_HOOKS
    g_nMallocLimit = 0;
#endif
    if (nTimeout > 0)
        ::alarm(0);
    g_pCurrent = nullptr;
    std::free(pCopy);
}

} // namespace

// Null unless a linked runtime defines it, so the death callback is registered only in such
// builds.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*)(void));

#if LUMO_FUZZ_MALLOC_HOOKS
// glibc's allocator behind a size check.
extern "C" void* __libc_malloc(size_t nSize);
extern "C" void* __libc_calloc(size_t nCount, size_t nSize);
extern "C" void* __libc_realloc(void* pOld, size_t nSize);

// These definitions replace the C library's for the whole process, so each malloc, calloc and
// realloc, the target's included, passes the size check before glibc's allocator runs.
extern "C" void* malloc(size_t nSize)
{
    checkAllocation(nSize);
    return __libc_malloc(nSize);
}

extern "C" void* calloc(size_t nCount, size_t nSize)
{
    // A product that would wrap, as 2^63 times 4, is refused as a failed allocation before the
    // wrapped value could fall under the limit.
    if (nSize != 0 && nCount > SIZE_MAX / nSize)
        return nullptr;
    checkAllocation(nCount * nSize);
    return __libc_calloc(nCount, nSize);
}

extern "C" void* realloc(void* pOld, size_t nSize)
{
    checkAllocation(nSize);
    return __libc_realloc(pOld, nSize);
}
#endif

int main(int argc, char** argv)
{
    // Called before the options are read, with the address of argc and argv, so an initializer
    // could change the arguments parsed below.
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    long nRuns = 1000;
    long nSeed = 1;
    long nMaxSeconds = 10;
    long nMaxLen = 4096;
    long nTimeout = 10;
    std::vector<std::string> lstFiles;
    std::vector<Bytes> lstTokens;
    for (int i = 1; i < argc; ++i)
    {
        bool bMatched = false;
        long nValue;
        // The comma operator stores the value and then tests bMatched; a prefix that does not
        // match falls through to the next. -dict= may be given more than once, each adding tokens.
        if ((nValue = optionValue(argv[i], "-runs=", bMatched)), bMatched)
            nRuns = nValue;
        else if ((nValue = optionValue(argv[i], "-seed=", bMatched)), bMatched)
            nSeed = nValue;
        else if ((nValue = optionValue(argv[i], "-max_total_time=", bMatched)), bMatched)
            nMaxSeconds = nValue;
        else if ((nValue = optionValue(argv[i], "-max_len=", bMatched)), bMatched)
            nMaxLen = nValue;
        else if ((nValue = optionValue(argv[i], "-timeout=", bMatched)), bMatched)
            nTimeout = nValue;
#if LUMO_FUZZ_MALLOC_HOOKS
        else if ((nValue = optionValue(argv[i], "-malloc_limit_mb=", bMatched)), bMatched)
            g_nMallocLimitSet = static_cast<size_t>(nValue) << 20;
#endif
        else if (std::strncmp(argv[i], "-dict=", 6) == 0)
            readDictionary(argv[i] + 6, lstTokens);
        else if (argv[i][0] == '-')
            std::fprintf(stderr, "fuzz driver: option %s is for libFuzzer only; ignored\n", argv[i]);
        else
            collect(argv[i], lstFiles);
    }

    std::signal(SIGSEGV, &onFatalSignal);
    std::signal(SIGBUS, &onFatalSignal);
    std::signal(SIGFPE, &onFatalSignal);
    std::signal(SIGILL, &onFatalSignal);
    // SIGABRT covers abort from a failed check or the allocation limit, so those inputs are saved
    // as well.
    std::signal(SIGABRT, &onFatalSignal);
    std::signal(SIGALRM, &onFatalSignal);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(&onSanitizerDeath);

    const auto tStart = std::chrono::steady_clock::now();
    auto elapsed = [&tStart]() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    };

    std::vector<Bytes> lstCorpus;
    // Corpus files run unchanged first; a failing one ends the program before any mutation. Only
    // files that could be read join lstCorpus, in the order collect gave.
    for (const std::string& strFile : lstFiles)
    {
        Bytes baData;
        if (!readFile(strFile, baData))
            continue;
        runOne(baData, static_cast<unsigned>(nTimeout));
        lstCorpus.push_back(baData);
    }
    std::printf("fuzz driver: %zu corpus inputs passed\n", lstCorpus.size());

    // A -max_len of 0 or less is taken as 1, and the seed is cut to 32 bits for the generator.
    Mutator cMutator(static_cast<uint32_t>(nSeed), static_cast<size_t>(std::max(1L, nMaxLen)), lstTokens);
    long nDone = 0;
    for (; nDone < nRuns; ++nDone)
    {
        // Time is checked only between inputs, so a run can exceed the total by the length of one
        // input; a limit of 0 or less disables it.
        if (nMaxSeconds > 0 && elapsed() > nMaxSeconds)
            break;
        runOne(cMutator.make(lstCorpus), static_cast<unsigned>(nTimeout));
    }
    // nDone is below nRuns when the time limit ended the loop.
    std::printf("fuzz driver: %ld of %ld generated inputs passed (seed %ld) in %.1f s\n", nDone, nRuns, nSeed,
                elapsed());
    return 0;
}
