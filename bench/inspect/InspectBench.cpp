// The inspection steps, run through their plug-ins' execute on a store, beside
// OpenCV doing the same job: RegionSeek and connectedComponentsWithStats,
// EdgeProbe and Sobel / Canny, BoundBox and minAreaRect, FissureScan and
// Otsu + opening + dilation + thinning.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QImage>
#include <QLibrary>
#include <QString>

#include "BenchCommon.h"
#include "StepDataHub.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#ifdef LUMO_BENCH_XIMGPROC
#include <opencv2/ximgproc.hpp>
#endif
#endif

namespace Bench = Lumo::Bench;

namespace {

// Signature of the execute function each plug-in exports: it takes the configuration text and the
// store, and run treats a null or empty return as success.
typedef const char* (*FnExecute)(char*, StepDataHub*);

// Builds the path from the plug-in directory, "/lib", the step name and ".so", e.g. "RegionSeek"
// gives libRegionSeek.so; the QLibrary object is not deleted, so the library stays loaded while
// the returned pointer is called. A missing execute symbol yields null, which ok() reports.
FnExecute loadStep(const char* pchName)
{
    QLibrary* pcLib =
        new QLibrary(QStringLiteral(INSPECT_BENCH_PLUGIN_DIR "/lib") + QLatin1String(pchName) + QStringLiteral(".so"));
    if (!pcLib->load())
    {
        std::printf("cannot load %s: %s\n", pchName, pcLib->errorString().toUtf8().constData());
        return nullptr;
    }
    return reinterpret_cast<FnExecute>(pcLib->resolve("execute"));
}

// The scene: camera, coins and horse (gray) tiled over the picture.
Bench::Bytes tiledScene()
{
    // Exactly three images are read; any that fails to load ends the whole program, since every
    // step below needs the same scene.
    const char* apchNames[] = {"camera.png", "coins.png", "horse.png"};
    QImage acImg[3];
    for (int i = 0; i < 3; ++i)
    {
        acImg[i] = QImage(QStringLiteral(INSPECT_BENCH_DATA_DIR "/") + QLatin1String(apchNames[i]));
        if (acImg[i].isNull())
        {
            std::printf("cannot read %s\n", apchNames[i]);
            std::exit(1);
        }
        // Transparent pixels are blended onto white by g = (gray * a + 255 * (255 - a)) / 255,
        // e.g. black at alpha 128 becomes 255 * 127 / 255 = 127.
        if (acImg[i].hasAlphaChannel())
        {
            QImage cWhite(acImg[i].size(), QImage::Format_ARGB32);
            cWhite.fill(Qt::white);
            for (int y = 0; y < cWhite.height(); ++y)
                for (int x = 0; x < cWhite.width(); ++x)
                {
                    const QRgb c = acImg[i].pixel(x, y);
                    const int a = qAlpha(c);
                    const int g = (qGray(c) * a + 255 * (255 - a)) / 255;
                    cWhite.setPixel(x, y, qRgb(g, g, g));
                }
            acImg[i] = cWhite;
        }
        // Converted to one byte a pixel so constScanLine(y)[x] below is the gray value.
        acImg[i] = acImg[i].convertToFormat(QImage::Format_Grayscale8);
    }
    // The vector starts at 0, so any part of a 512-row band below a shorter image stays black.
    Bench::Bytes v(static_cast<size_t>(Bench::WIDTH) * Bench::HEIGHT);
    int nTileY = 0;
    // Bands are 512 rows apart whatever the image heights; each band starts one image further
    // along (nTileY), so camera, coins and horse shift by one per band.
    for (int y0 = 0; y0 < Bench::HEIGHT; y0 += 512, ++nTileY)
    {
        int nTile = nTileY;
        // x0 advances by each tile's width and the last tile is clipped at WIDTH; the images are
        // non-null after the check above, so each step moves x0 forward.
        for (int x0 = 0; x0 < Bench::WIDTH; ++nTile)
        {
            const QImage& c = acImg[nTile % 3];
            for (int y = 0; y < c.height() && y0 + y < Bench::HEIGHT; ++y)
                for (int x = 0; x < c.width() && x0 + x < Bench::WIDTH; ++x)
                    v[static_cast<size_t>(y0 + y) * Bench::WIDTH + x0 + x] = c.constScanLine(y)[x];
            x0 += c.width();
        }
    }
    return v;
}

// Pairs one loaded plug-in with one store whose picture 1 holds the scene; a step is run with
// run(), and restore() puts the scene back when a step changes picture 1.
class StepRunner
{
public:
    StepRunner(const char* pchName, const Bench::Bytes& vScene) : m_fn(loadStep(pchName)), m_vScene(vScene)
    {
        m_pcRAZ = StepDataHub::newInstance();
        ParamGray8* pc = m_pcRAZ->getParamGray8(1);
        // Picture 1 is sized to WIDTH x HEIGHT before restore copies the scene in, so the scene
        // passed in must be exactly WIDTH * HEIGHT bytes.
        pc->resize(Bench::WIDTH, Bench::HEIGHT);
        restore();
    }
    ~StepRunner()
    {
        // The store comes from newInstance in the constructor and is returned with deleteInstance
        // here.
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    bool ok() const
    {
        return m_fn != nullptr;
    }
    // Puts the scene back (EdgeProbe works in place).
    void restore()
    {
        std::memcpy(m_pcRAZ->getParamGray8(1)->getGray8(), m_vScene.data(), m_vScene.size());
    }
    void run(const char* pchConfig)
    {
        // The copy gives a writable char buffer, since execute takes char* rather than const
        // char*.
        QByteArray ba(pchConfig);
        const char* pchResult = m_fn(ba.data(), m_pcRAZ);
        // Any non-empty message ends the program, so a timed run never continues after a failing
        // step.
        if (pchResult != nullptr && pchResult[0] != '\0')
        {
            std::printf("step failed: %s\n", pchResult);
            std::exit(1);
        }
    }
    // Replaces the kept scene and writes it into picture 1 at once.
    void setScene(const Bench::Bytes& v)
    {
        m_vScene = v;
        restore();
    }
    StepDataHub* store()
    {
        return m_pcRAZ;
    }

private:
    FnExecute m_fn;
    Bench::Bytes m_vScene;
    StepDataHub* m_pcRAZ = nullptr;
};

#ifdef LUMO_BENCH_OPENCV
// Wraps the bytes without copying, so the vector must outlive the Mat and every call that uses it.
cv::Mat asMat(const Bench::Bytes& v)
{
    return cv::Mat(Bench::HEIGHT, Bench::WIDTH, CV_8UC1, const_cast<unsigned char*>(v.data()));
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // An optional first argument sets the repetitions; text that is not a number gives 0 through
    // atoi.
    if (argc > 1)
        Bench::setRepetitions(std::atoi(argv[1]));
    Bench::start("InspectBench");
    Bench::printHeader();
    const Bench::Bytes vScene = tiledScene();

    // RegionSeek: the 4-connected regions of 100..255 with their statistics.
    {
        StepRunner c("RegionSeek", vScene);
        if (c.ok())
        {
            // Picture 1 in, regions written to area 2, gray range 100..255; OpenCV's inRange keeps
            // the same inclusive range before labelling.
            const char* pch = "<SrcPicID>1</SrcPicID><AreaID>2</AreaID><StartY>100</StartY><EndY>255</EndY>"
                              "<MinArea>1</MinArea><MaxArea>-1</MaxArea><MaxAreaNum>-1</MaxAreaNum>";
            const double dOurs = Bench::timeIt([&]() { c.run(pch); });
            double dTheirs = 0.0;
#ifdef LUMO_BENCH_OPENCV
            cv::Mat bin, labels, stats, centroids;
            dTheirs = Bench::timeIt([&]() {
                cv::inRange(asMat(vScene), cv::Scalar(100), cv::Scalar(255), bin);
                cv::connectedComponentsWithStats(bin, labels, stats, centroids, 4, CV_32S);
            });
#endif
            Bench::printRow("RegionSeek", dOurs, dTheirs,
                            "OpenCV: inRange + connectedComponentsWithStats (4-connected)");
        }
    }

    // EdgeProbe: Sobel borders and Canny on Sobel.
    {
        StepRunner c("EdgeProbe", vScene);
        if (c.ok())
        {
            const char* pchSobel =
                "<SrcPicID>1</SrcPicID><ArithmType>1</ArithmType><ArithmParam>20,0.000,0</ArithmParam>";
            const double dOurs = Bench::timeIt([&]() {
                // EdgeProbe changes picture 1, so each timed round first copies the scene back;
                // OpenCV's side copies into work too, keeping the two times comparable.
                c.restore();
                c.run(pchSobel);
            });
            double dTheirs = 0.0;
#ifdef LUMO_BENCH_OPENCV
            cv::Mat sx, sy, ax, ay, sum, out;
            cv::Mat work = asMat(vScene).clone();
            dTheirs = Bench::timeIt([&]() {
                asMat(vScene).copyTo(work);
                cv::Sobel(work, sx, CV_16S, 1, 0);
                cv::Sobel(work, sy, CV_16S, 0, 1);
                // Each gradient is scaled by 0.25 and made absolute before the sum is thresholded
                // at 20, the value both configurations also pass first in ArithmParam.
                cv::convertScaleAbs(sx, ax, 0.25);
                cv::convertScaleAbs(sy, ay, 0.25);
                cv::add(ax, ay, sum);
                cv::threshold(sum, out, 20, 255, cv::THRESH_BINARY);
            });
#endif
            Bench::printRow("EdgeProbe Sobel", dOurs, dTheirs, "OpenCV: 2 x Sobel, convertScaleAbs, add, threshold");

            const char* pchCanny =
                "<SrcPicID>1</SrcPicID><ArithmType>3</ArithmType><ArithmParam>20,0.000,0</ArithmParam>";
            const double dOursCanny = Bench::timeIt([&]() {
                c.restore();
                c.run(pchCanny);
            });
            double dTheirsCanny = 0.0;
#ifdef LUMO_BENCH_OPENCV
            cv::Mat edges;
            dTheirsCanny = Bench::timeIt([&]() {
                asMat(vScene).copyTo(work);
                cv::Canny(work, edges, 32, 80, 3, false);
            });
#endif
            Bench::printRow("EdgeProbe Canny(Sobal)", dOursCanny, dTheirsCanny, "OpenCV: Canny(32, 80)");
        }
    }

    // BoundBox: the minimum-area box of the dark pixels.
    {
        Bench::Bytes vMono(vScene.size());
        // Dark pixels, below 60, become 1 and everything else 0; this mono picture, not the gray
        // scene, is the BoundBox input.
        for (size_t i = 0; i < vScene.size(); ++i)
            vMono[i] = vScene[i] < 60 ? 1 : 0;
        StepRunner c("BoundBox", vMono);
        if (c.ok())
        {
            const char* pch = "<SrcPicID>1</SrcPicID><AreaID>2</AreaID><DstVal>1</DstVal>";
            const double dOurs = Bench::timeIt([&]() { c.run(pch); });
            double dTheirs = 0.0;
#ifdef LUMO_BENCH_OPENCV
            std::vector<cv::Point> vPts;
            dTheirs = Bench::timeIt([&]() {
                cv::findNonZero(asMat(vMono), vPts);
                // volatile keeps the box from being discarded as unused, so the timed span
                // includes the whole fit.
                volatile float f = cv::minAreaRect(vPts).angle;
                (void)f;
            });
#endif
            Bench::printRow("BoundBox", dOurs, dTheirs, "OpenCV: findNonZero + minAreaRect (convex hull)");
        }
    }

    // FissureScan: stretch, Otsu, opening, probe search.
    {
        StepRunner c("FissureScan", vScene);
        if (c.ok())
        {
            const char* pch = "<SrcPicID>1</SrcPicID><DstPicID>2</DstPicID><ArithmType>0</ArithmType>"
                              "<Params>0,1,0,128,50,1,0,10,0.90</Params>";
            const double dOurs = Bench::timeIt([&]() { c.run(pch); });
            double dTheirs = 0.0;
            std::string strNote = "OpenCV: Otsu + opening + dilate";
#ifdef LUMO_BENCH_OPENCV
            // The 11 x 11 cross is the opening element; subtracting the opened picture from the
            // inverted Otsu picture keeps only the dark features narrower than it.
            cv::Mat bin, opened, thin, diamond = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(11, 11));
            dTheirs = Bench::timeIt([&]() {
                cv::threshold(asMat(vScene), bin, 0, 1, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
                cv::morphologyEx(bin, opened, cv::MORPH_OPEN, diamond);
                cv::subtract(bin, opened, bin);
                cv::dilate(bin, bin, cv::Mat());
#ifdef LUMO_BENCH_XIMGPROC
                // Scaled to 0/255 before thinning because bin holds 0/1 values.
                cv::ximgproc::thinning(bin * 255, thin);
#endif
            });
#ifdef LUMO_BENCH_XIMGPROC
            strNote += " + ximgproc::thinning";
#endif
#endif
            // Added outside the OpenCV block so the note tells, with or without OpenCV, that the
            // library's time includes the probe search.
            strNote += "; ours adds the probe search";
            Bench::printRow("FissureScan", dOurs, dTheirs, strNote);
        }
    }
    return 0;
}
