// A host program as a customer would write one: linked only to the engine
// and the store, with no application object and no event loop. It saves a
// project that loads a picture file, draws it into view 0 and saves it again,
// runs the saved project once, takes the picture back through the drawing
// window and compares it and the saved file with the original. It then starts
// a task that fails by itself and waits for its error. Exit code 0: success.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "lumoraengine.h"

namespace {

// 29 pixels times 3 bytes is 87, not a multiple of 4, so each row gets one padding byte and
// padding is exercised.
const int s_nWidth = 29;
const int s_nHeight = 17;

// Number of failed checks; main turns it into the exit code.
int g_nFailures = 0;

void fail(const std::string& strWhat)
{
    std::fprintf(stderr, "FAILED: %s\n", strWhat.c_str());
    ++g_nFailures;
}

void check(bool bOK, const std::string& strWhat)
{
    if (!bOK)
        fail(strWhat);
}

// Red, green and blue of the test picture at (x, y).
void picturePixel(int x, int y, unsigned char auchRGB[3])
{
    // Each channel varies with position and wraps at 256. For example, (2, 1) gives red 21, green
    // 15 and blue 9.
    auchRGB[0] = static_cast<unsigned char>((x * 9 + y * 3) & 255);
    auchRGB[1] = static_cast<unsigned char>((y * 13 + x) & 255);
    auchRGB[2] = static_cast<unsigned char>((x * y + 7) & 255);
}

// Writes low byte first, the little-endian order of BMP header fields.
void put16(std::vector<unsigned char>& vec, unsigned int n)
{
    vec.push_back(static_cast<unsigned char>(n & 255));
    vec.push_back(static_cast<unsigned char>((n >> 8) & 255));
}

void put32(std::vector<unsigned char>& vec, unsigned int n)
{
    put16(vec, n & 0xFFFF);
    put16(vec, n >> 16);
}

unsigned int get32(const std::vector<unsigned char>& vec, size_t nAt)
{
    // The top byte is cast to unsigned, so shifting a value of 128 or more by 24 stays in unsigned
    // arithmetic.
    return vec[nAt] | (vec[nAt + 1] << 8) | (vec[nAt + 2] << 16) | (static_cast<unsigned int>(vec[nAt + 3]) << 24);
}

// A 24-bit bottom-up BMP of the test picture.
bool writePicture(const std::string& strPath)
{
    // Rows are rounded up to 4 bytes: 87 becomes 88, so nImage is 88 * 17 = 1496.
    const unsigned int nRow = (s_nWidth * 3 + 3) & ~3u;
    const unsigned int nImage = nRow * s_nHeight;
    std::vector<unsigned char> vec = {'B', 'M'};
    // The file size is 54 header bytes (a 14-byte file header plus a 40-byte info header) plus the
    // image. 54 is also the pixel offset.
    put32(vec, 54 + nImage);
    put32(vec, 0);
    put32(vec, 54);
    put32(vec, 40);
    put32(vec, s_nWidth);
    put32(vec, s_nHeight);
    // One plane, 24 bits per pixel, then compression 0 (none), the image size, 2835 pixels per
    // metre each way, and no palette colours.
    put16(vec, 1);
    put16(vec, 24);
    put32(vec, 0);
    put32(vec, nImage);
    put32(vec, 2835);
    put32(vec, 2835);
    put32(vec, 0);
    put32(vec, 0);
    // Bottom-up: the picture's last row is written first. Each pixel goes out as blue, green, red,
    // and each row ends with zero padding up to nRow.
    for (int y = s_nHeight - 1; y >= 0; --y)
    {
        for (int x = 0; x < s_nWidth; ++x)
        {
            unsigned char auch[3];
            picturePixel(x, y, auch);
            vec.push_back(auch[2]);
            vec.push_back(auch[1]);
            vec.push_back(auch[0]);
        }
        for (unsigned int i = s_nWidth * 3; i < nRow; ++i)
            vec.push_back(0);
    }
    std::ofstream cOut(strPath, std::ios::binary);
    cOut.write(reinterpret_cast<const char*>(vec.data()), static_cast<std::streamsize>(vec.size()));
    return static_cast<bool>(cOut);
}

// Number of pixels of a 24- or 32-bit BMP file that differ from the picture;
// -1 when the file is not such a BMP of the picture's size.
int differingPixelsOfFile(const std::string& strPath)
{
    std::ifstream cIn(strPath, std::ios::binary);
    // The extra parentheses make this a vector built from the stream, not a function declaration.
    const std::vector<unsigned char> vec((std::istreambuf_iterator<char>(cIn)), std::istreambuf_iterator<char>());
    if (vec.size() < 54 || vec[0] != 'B' || vec[1] != 'M')
        return -1;
    // Standard header positions: pixel offset at byte 10, width at 18, height at 22, bits per
    // pixel at 28.
    const unsigned int nOffset = get32(vec, 10);
    const int nWidth = static_cast<int>(get32(vec, 18));
    const int nHeight = static_cast<int>(get32(vec, 22));
    const int nBits = vec[28] | (vec[29] << 8);
    // A negative height marks top-down rows. Both orders are accepted, but only 24 or 32 bits per
    // pixel.
    if (nWidth != s_nWidth || (nHeight != s_nHeight && nHeight != -s_nHeight) || (nBits != 24 && nBits != 32))
        return -1;
    const size_t nBytes = static_cast<size_t>(nBits / 8);
    // For width 29 this is 88 bytes at 24 bits and 116 at 32 bits.
    const size_t nRow = (nWidth * nBytes + 3) & ~static_cast<size_t>(3);
    // The file must hold every row before any row is read.
    if (vec.size() < nOffset + nRow * s_nHeight)
        return -1;
    int nDiff = 0;
    for (int y = 0; y < s_nHeight; ++y)
    {
        // In a bottom-up file, picture row y sits at file row 16 - y. A top-down file stores it at
        // row y.
        const int nFileRow = nHeight > 0 ? s_nHeight - 1 - y : y;
        const unsigned char* puchRow = vec.data() + nOffset + nRow * nFileRow;
        for (int x = 0; x < s_nWidth; ++x)
        {
            unsigned char auch[3];
            picturePixel(x, y, auch);
            const unsigned char* puch = puchRow + nBytes * x;
            // File pixels are stored blue, green, red, so they are compared with the RGB picture
            // reversed. A 32-bit file's fourth byte is not checked.
            if (puch[2] != auch[0] || puch[1] != auch[1] || puch[0] != auch[2])
                ++nDiff;
        }
    }
    return nDiff;
}

bool writeText(const std::string& strPath, const std::string& strText)
{
    std::ofstream cOut(strPath, std::ios::binary);
    cOut << strText;
    return static_cast<bool>(cOut);
}

std::string taskBlock(const std::string& strSource, const std::string& strSteps)
{
    // Kernel -1 and View 0 are fixed. An empty source string leaves out the DataSource block,
    // which the failing-task project uses.
    std::string str = "<=TaskInfo=>\n<-TaskName->host</-TaskName->\n<-Kernel->-1</-Kernel->\n<-View->0</-View->\n";
    if (!strSource.empty())
        str += "<-DataSource->\n" + strSource + "\n</-DataSource->\n";
    return str + strSteps + "\n</=TaskInfo=>\n";
}

std::string stepBlock(const std::string& strID, const std::string& strConfig)
{
    // ArithmID and ArithmName both take strID. MaxExeTimes is -1 and the class is "sys".
    return "<-TaskItem->\n<-MaxExeTimes->-1</-MaxExeTimes->\n<-ArithmID->" + strID + "</-ArithmID->\n<-OptionStr->\n" +
           strConfig + "\n</-OptionStr->\n<-ClassName->sys</-ClassName->\n<-ArithmName->" + strID +
           "</-ArithmName->\n<-Describe-></-Describe->\n</-TaskItem->\n";
}

std::string call(char* pch)
{
    // Engine calls return a C string that is empty on success. Null becomes "<null>", so a check
    // for empty text fails on it instead of building a string from null.
    return pch != nullptr ? std::string(pch) : std::string("<null>");
}

// Every message of both queues, outputs first, each as "out: " or "err: " text.
std::vector<std::string> drainMessages(LumoraEngine* pcEngine)
{
    std::vector<std::string> vec;
    char achBuff[1024];
    // Reading continues only while a call returns 1. A non-negative result adds the buffer's
    // message, and a negative one adds nothing and ends the loop.
    for (int nResult = 1; nResult == 1;)
    {
        nResult = pcEngine->getOutputMsg(achBuff, sizeof achBuff);
        if (nResult >= 0)
            vec.push_back(std::string("out: ") + achBuff);
    }
    for (int nResult = 1; nResult == 1;)
    {
        nResult = pcEngine->getErrMsg(achBuff, sizeof achBuff);
        if (nResult >= 0)
            vec.push_back(std::string("err: ") + achBuff);
    }
    return vec;
}

void runProject(LumoraEngine* pcEngine, const std::string& strDir)
{
    const std::string strPicture = strDir + "/in.bmp";
    check(writePicture(strPicture), "write the picture file");
    const std::string strSource = "<DSName>Test Source</DSName><OutputName>src</OutputName><OutputDescribe>d"
                                  "</OutputDescribe><OutputType>RGB</OutputType><OutputID>1</OutputID>"
                                  "<Config><Mode>rgb</Mode></Config>";
    // The steps load in.bmp as picture 50, draw picture 50, then save picture 50 under out. The
    // saved file is checked later as out/pic-.bmp.
    const std::string strSteps =
        stepBlock("Nivo_Loading", "<FilePath>" + strPicture +
                                      "</FilePath><OutputName>img</OutputName><Describe>d</Describe>"
                                      "<BeGray>0</BeGray><PicType>0</PicType><PicID>50</PicID>") +
        stepBlock("Nivo_Drawing",
                  "<DataType>0</DataType><DataID>50</DataID><Config><Scale>0</Scale><Pos>1</Pos></Config>") +
        stepBlock("Nivo_Saving", "<BasePath>" + strDir +
                                     "/out</BasePath><StringID>pic</StringID><IsStringID>0</IsStringID>"
                                     "<Separator>-</Separator><Identity>2</Identity><Format>2</Format><Exg>0</Exg>"
                                     "<Wnd>4</Wnd><PicType>RGB</PicType><PicID>50</PicID>");
    std::string strWritten = strDir + "/written.lumo";
    check(writeText(strWritten, taskBlock(strSource, strSteps)), "write the project");

    // The project is opened, saved by the engine and run from the saved file.
    std::string strSaved = strDir + "/saved.lumo";
    // The strings are non-const, so &s[0] gives the char* these calls take.
    check(call(pcEngine->openTasksFile(&strWritten[0])).empty(), "open the written project");
    check(call(pcEngine->saveTasksFile(&strSaved[0])).empty(), "save the project");
    check(call(pcEngine->openTasksFile(&strSaved[0])).empty(), "open the saved project");

    // View 0 is registered with the picture's size before the run, so the drawing step has a view
    // to queue its job in.
    pcEngine->useDrawingWindow(0, s_nWidth, s_nHeight);
    pcEngine->runAllTasksOnce();
    // A clean run leaves both message queues empty, so any message at all counts as a failure.
    for (const std::string& strMsg : drainMessages(pcEngine))
        fail("unexpected message " + strMsg);

    // 88 bytes per row. The buffer is prefilled with 0x5A so that any pixel the engine leaves
    // unwritten shows up as differing.
    const int nRow = (s_nWidth * 3 + 3) & ~3;
    std::vector<unsigned char> vecWindow(static_cast<size_t>(nRow) * s_nHeight, 0x5A);
    check(pcEngine->getDrawingWindow(0, vecWindow.data(), s_nWidth, s_nHeight) == 0, "one drawing job in view 0");
    int nDiff = 0;
    for (int y = 0; y < s_nHeight; ++y)
        for (int x = 0; x < s_nWidth; ++x)
        {
            unsigned char auch[3];
            picturePixel(x, y, auch);
            // The window is compared top-down and in RGB order at nRow * y + 3 * x, unlike the
            // bottom-up BGR file.
            if (memcmp(vecWindow.data() + nRow * y + 3 * x, auch, 3) != 0)
                ++nDiff;
        }
    check(nDiff == 0, std::to_string(nDiff) + " pixels of the drawing window differ");
    // The first call took the only job, so a second call must return -1.
    check(pcEngine->getDrawingWindow(0, vecWindow.data(), s_nWidth, s_nHeight) == -1, "no second drawing job");
    check(differingPixelsOfFile(strDir + "/out/pic-.bmp") == 0, "the saved picture file shows the picture");
}

void runFailingTask(LumoraEngine* pcEngine, const std::string& strDir)
{
    std::string strProject = strDir + "/nosource.lumo";
    check(writeText(strProject, taskBlock(std::string(), std::string())), "write the second project");
    check(call(pcEngine->openTasksFile(&strProject[0])).empty(), "open the second project");

    // The task runs on its own, so the host polls up to 2000 times at 5 ms (about 10 s) until a
    // message arrives.
    pcEngine->startAllTasks();
    std::vector<std::string> vecMessages;
    for (int i = 0; i < 2000 && vecMessages.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        vecMessages = drainMessages(pcEngine);
    }
    // Exactly one message is expected: the error, with no outputs.
    check(vecMessages == std::vector<std::string>{"err: No datasource assigned."},
          "the started task reports that it has no data source");
    bool bRunning = true;
    // The call must succeed and report that task 0 is no longer running.
    check(pcEngine->IsTaskRunning(bRunning, 0) && !bRunning, "the failed task is stopped");

    // Dialogs need an application object, which this host does not have.
    check(call(pcEngine->showConfigWindow(0, 0)) == "Config window needs a QApplication in the calling thread.",
          "a dialog is refused without an application");
}

} // namespace

int main()
{
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the name must be
    // a writable array.
    char achDir[] = "/tmp/lumora-embed-host-XXXXXX";
    if (mkdtemp(achDir) == nullptr)
    {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string strDir = achDir;

    LumoraEngine* pcEngine = LumoraEngine::getInstance();
    runProject(pcEngine, strDir);
    runFailingTask(pcEngine, strDir);
    // All tasks are stopped before their files' directory is removed.
    pcEngine->stopAllTasks();

    std::error_code cError;
    // The error_code overload keeps a cleanup failure from throwing, and it does not change the
    // exit code.
    std::filesystem::remove_all(strDir, cError);
    if (g_nFailures == 0)
        std::printf("host ran the project and got its picture back\n");
    // Exit code 0 only when no check failed; 2 is used only when the directory cannot be made.
    return g_nFailures == 0 ? 0 : 1;
}
