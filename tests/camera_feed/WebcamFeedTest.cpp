// The camera data source "CCD WebCam" loaded by the engine from the folder
// DataSource beside the test program, fed by the simulated camera.

#include <dlfcn.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ArithmParam.h"
#include "FeedTestUtil.h"
#include "SensorGateInterface.h"
#include "StepDataHub.h"
#include "datasource.h"
#include "taskinfo.h"

// Reaches TaskInfo's members so a test can put its own camera source into a task and read that
// task's source and store.
class TaskInfoTestAccess
{
public:
    static bool setSource(TaskInfo* pcTask, const QString& strConfig)
    {
        // The old source is deleted before its pointer is overwritten; the new one is built into
        // the task's own store, where the task's steps read.
        delete pcTask->m_pcDS;
        pcTask->m_strDataSourceConfigString = strConfig;
        pcTask->m_pcDS = DataSource::getInstance()->createDataSourceFromConfigString(pcTask->m_pcRAZ, strConfig);
        return pcTask->m_pcDS != nullptr;
    }
    static DataSource::DataSourceInstance* source(TaskInfo* pcTask)
    {
        return pcTask->m_pcDS;
    }
    static StepDataHub* store(TaskInfo* pcTask)
    {
        return pcTask->m_pcRAZ;
    }
};

namespace
{

// The name the plug-in reports and the engine registers it under.
const char* const s_pszName = "CCD WebCam";
// Output ID used both in the source config and as the key for reading pictures back from the
// store.
const int s_nOutputID = 7;

// A store from StepDataHub::newInstance is given back through StepDataHub::deleteInstance, never
// deleted directly.
struct StoreDeleter
{
    void operator()(StepDataHub* pcRAZ) const
    {
        StepDataHub::deleteInstance(pcRAZ);
    }
};
typedef std::unique_ptr<StepDataHub, StoreDeleter> Store;
typedef std::unique_ptr<DataSource::DataSourceInstance> SourcePtr;

// The type, "RGB" or "Gray8", decides whether pictures land in the store's DIB or its Gray8 entry
// under s_nOutputID.
QString dsConfig(const char* pszType, const QString& strCamera)
{
    return QStringLiteral("<DSName>CCD WebCam</DSName><OutputName>cam</OutputName><OutputDescribe>camera</OutputDescribe>"
                          "<OutputType>") +
           QLatin1String(pszType) + QStringLiteral("</OutputType><OutputID>") + QString::number(s_nOutputID) +
           QStringLiteral("</OutputID><Config>") + strCamera + QStringLiteral("</Config>");
}

// The plug-in's entry points, from the copy the engine loaded.
struct Plugin
{
    char* (*m_fnName)() = nullptr;
    unsigned char* (*m_fnRequest)(int, const char*, int*, int*) = nullptr;
    void (*m_fnRelease)(int) = nullptr;
    char* (*m_fnShowDlg)(char*, bool) = nullptr;
    void (*m_fnSetConfig)(int, char*) = nullptr;
    void (*m_fnStart)(int) = nullptr;
    void (*m_fnStop)(int) = nullptr;
    void (*m_fnRemove)(int) = nullptr;
    char* (*m_fnLastError)(int) = nullptr;

    // Looks up all nine exported functions and returns true only when every one was found.
    bool resolve(void* pHandle)
    {
        m_fnName = reinterpret_cast<char* (*)()>(dlsym(pHandle, "getDataSourceName"));
        m_fnRequest = reinterpret_cast<unsigned char* (*)(int, const char*, int*, int*)>(dlsym(pHandle, "requestPicture"));
        m_fnRelease = reinterpret_cast<void (*)(int)>(dlsym(pHandle, "releasePicture"));
        m_fnShowDlg = reinterpret_cast<char* (*)(char*, bool)>(dlsym(pHandle, "showConfigDlg"));
        m_fnSetConfig = reinterpret_cast<void (*)(int, char*)>(dlsym(pHandle, "setConfig"));
        m_fnStart = reinterpret_cast<void (*)(int)>(dlsym(pHandle, "start"));
        m_fnStop = reinterpret_cast<void (*)(int)>(dlsym(pHandle, "stop"));
        m_fnRemove = reinterpret_cast<void (*)(int)>(dlsym(pHandle, "removeInstance"));
        m_fnLastError = reinterpret_cast<char* (*)(int)>(dlsym(pHandle, "getLastError"));
        return m_fnName && m_fnRequest && m_fnRelease && m_fnShowDlg && m_fnSetConfig && m_fnStart && m_fnStop &&
               m_fnRemove && m_fnLastError;
    }
    // The byte array keeps the UTF-8 text alive for the whole call.
    void setConfig(int nID, const QString& strConfig)
    {
        QByteArray baConfig = strConfig.toUtf8();
        m_fnSetConfig(nID, baConfig.data());
    }
    std::string lastError(int nID)
    {
        // Copies the returned text at once, so the test never keeps the plug-in's pointer.
        return m_fnLastError(nID);
    }
};

QByteArray testPluginPath()
{
    // The plug-in the engine loads from the DataSource folder next to the test program.
    return QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/DataSource/libWebcamFeed.so"));
}

// Camera's gray value of frame bytes b0, b1, b2.
int cameraGray(int b0, int b1, int b2)
{
    // A gray camera's weights, truncated: bytes 10, 100, 200 give 1.5 + 60 + 50 = 111.5, so 111.
    return static_cast<int>(0.6 * b1 + 0.25 * b2 + 0.15 * b0);
}

// Presses OK of the first message box that shows and records its texts.
struct MessageBoxWatch
{
    QString m_strTitle;
    QString m_strText;
    bool m_bSeen = false;

    // Checks every 10 ms, for up to 500 tries, for a modal message box, then records its title and
    // text and presses OK so the blocked caller goes on.
    void arm(int nTries = 500)
    {
        QTimer::singleShot(10, [this, nTries]() {
            QMessageBox* pcBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (pcBox == nullptr)
            {
                if (nTries > 0)
                    arm(nTries - 1);
                return;
            }
            m_bSeen = true;
            m_strTitle = pcBox->windowTitle();
            m_strText = pcBox->text();
            pcBox->button(QMessageBox::Ok)->click();
        });
    }
};

// True if any top-level widget is a message box, visible or not.
bool anyMessageBox()
{
    for (QWidget* pcWidget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(pcWidget) != nullptr)
            return true;
    return false;
}

class CameraSource : public CameraFeedFixture
{
protected:
    // RTLD_NOLOAD returns a handle only when the library is already loaded, so this checks that
    // the engine loaded this exact file.
    void SetUp() override
    {
        CameraFeedFixture::SetUp();
        m_pcDS = DataSource::getInstance();
        ASSERT_TRUE(m_pcDS->getDataSourceInfoMap()->contains(QLatin1String(s_pszName)));
        void* pHandle = dlopen(testPluginPath().constData(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(pHandle, nullptr);
        dlclose(pHandle);
        ASSERT_TRUE(m_cPlugin.resolve(pHandle));
    }
    // Instances are destroyed first, then the shared facade is disconnected; only then must no
    // driver user remain.
    void TearDown() override
    {
        m_vecSources.clear();
        SensorGateInterface::getInstance()->disconnectMain();
        EXPECT_EQ(0, CCDWebCam::driverUsers());
    }

    // The created instance is owned by m_vecSources and writes its pictures into this fixture's
    // store.
    DataSource::DataSourceInstance* create(const char* pszType, const QString& strCamera)
    {
        DataSource::DataSourceInstance* pcSource =
            m_pcDS->createDataSourceFromConfigString(m_cStore.get(), dsConfig(pszType, strCamera));
        EXPECT_NE(pcSource, nullptr);
        m_vecSources.emplace_back(pcSource);
        return pcSource;
    }
    // Runs cycles until one brings a picture.
    static bool grab(DataSource::DataSourceInstance* pcSource, int nTries = 30)
    {
        for (int i = 0; i < nTries; ++i)
            if (pcSource->execute())
                return true;
        return false;
    }
    // Runs cycles until a picture of the given width comes.
    bool grabWidth(DataSource::DataSourceInstance* pcSource, int nWidth, bool bColour)
    {
        for (int i = 0; i < 60; ++i)
        {
            if (pcSource->execute() && (bColour ? dib()->getWidth() : gray()->getWidth()) == nWidth)
                return true;
        }
        return false;
    }
    ParamDIB* dib()
    {
        return m_cStore->getParamDIB(s_nOutputID);
    }
    ParamGray8* gray()
    {
        return m_cStore->getParamGray8(s_nOutputID);
    }

    DataSource* m_pcDS = nullptr;
    Plugin m_cPlugin;
    // A fresh store for each test, so outputs from an earlier test never show up.
    Store m_cStore{StepDataHub::newInstance()};
    std::vector<SourcePtr> m_vecSources;
};

TEST_F(CameraSource, IsShippedAndRegisteredUnderItsName)
{
    // The plug-in file that is delivered with the build, which must sit in bin/DataSource.
    const QFileInfo cShipped(QStringLiteral(LUMO_FEED_PLUGIN_FILE));
    EXPECT_TRUE(cShipped.isFile());
    EXPECT_TRUE(cShipped.absoluteFilePath().endsWith(QStringLiteral("/bin/DataSource/libWebcamFeed.so")));
    EXPECT_STREQ(s_pszName, m_cPlugin.m_fnName());
}

// Picture width, bytes per pixel of the served frames and the PixFmt in the config.
struct DIBCase
{
    int m_nWidth;
    int m_nBytesPerPixel;
    int m_nPixFmt;
};

void PrintTo(const DIBCase& cCase, std::ostream* pcStream)
{
    *pcStream << cCase.m_nWidth << " pixels, " << cCase.m_nBytesPerPixel << " bytes, format " << cCase.m_nPixFmt;
}

class CameraSourceDIB : public CameraSource, public ::testing::WithParamInterface<DIBCase>
{
};

// Each DIB row is three bytes per pixel, padded with zero bytes to a multiple of four.
TEST_P(CameraSourceDIB, RowsArePaddedToFourBytes)
{
    const DIBCase& cCase = GetParam();
    const bool bGrayFrames = cCase.m_nBytesPerPixel == 1;
    // Bytes for each frame pixel in blue, green, red order; gray frames repeat the first byte.
    auto fnBytes = [bGrayFrames](int x, int y, int* pnBytes) {
        pnBytes[0] = (x * 3 + y) % 256;
        pnBytes[1] = bGrayFrames ? pnBytes[0] : (x + 2 * y) % 256;
        pnBytes[2] = bGrayFrames ? pnBytes[0] : 255 - x;
    };
    useFrames(64, 48, cCase.m_nBytesPerPixel, [&](int x, int y) {
        int anBytes[3];
        fnBytes(x, y, anBytes);
        return feedtest::frameColour(anBytes[0], anBytes[1], anBytes[2]);
    });
    DataSource::DataSourceInstance* pcSource =
        create("RGB", QStringLiteral("<PixFmt>%1</PixFmt><ROI>64,48</ROI>").arg(cCase.m_nPixFmt));
    pcSource->start();
    // The window is set after start, so the width only shows up on later frames.
    ASSERT_EQ(0, set_camera_window_size(cCase.m_nWidth, 5, 0));
    ASSERT_TRUE(grabWidth(pcSource, cCase.m_nWidth, true)) << pcSource->getLastError().toStdString();
    ASSERT_EQ(5, dib()->getHeight());

    // Width 61 gives 183 bytes, padded to 184; 62 gives 188 and 63 gives 192.
    const int nRow = (3 * cCase.m_nWidth + 3) & ~3;
    const unsigned char* puchDIB = dib()->getDIB();
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < cCase.m_nWidth; ++x)
        {
            int anBytes[3];
            fnBytes(x, y, anBytes);
            if (cCase.m_nPixFmt == 0)
            {
                // With PixFmt 0 colour frames become gray with the camera's weights: bytes 3, 1,
                // 254 at (1, 0) give 0.6 + 63.5 + 0.45 = 64.55, so 64 in all three bytes.
                const int nGray = bGrayFrames ? anBytes[0] : cameraGray(anBytes[0], anBytes[1], anBytes[2]);
                anBytes[0] = anBytes[1] = anBytes[2] = nGray;
            }
            const unsigned char* puchPixel = puchDIB + y * nRow + 3 * x;
            ASSERT_EQ(anBytes[0], puchPixel[0]) << x << "," << y;
            ASSERT_EQ(anBytes[1], puchPixel[1]) << x << "," << y;
            ASSERT_EQ(anBytes[2], puchPixel[2]) << x << "," << y;
        }
        // Every byte past the last pixel and before the next row must be zero.
        for (int i = 3 * cCase.m_nWidth; i < nRow; ++i)
            EXPECT_EQ(0, puchDIB[y * nRow + i]) << "padding of row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, CameraSourceDIB,
                         ::testing::Values(DIBCase{64, 3, 1}, DIBCase{61, 3, 1}, DIBCase{62, 1, 1},
                                           DIBCase{63, 1, 0}, DIBCase{61, 3, 0}, DIBCase{61, 1, 2}),
                         [](const ::testing::TestParamInfo<DIBCase>& cInfo) {
                             return "Width" + std::to_string(cInfo.param.m_nWidth) + "_Bytes" +
                                    std::to_string(cInfo.param.m_nBytesPerPixel) + "_PixFmt" +
                                    std::to_string(cInfo.param.m_nPixFmt);
                         });

TEST_F(CameraSource, GrayFramesAsRGBRepeatEachValue)
{
    // Frame pixel (x, y) has gray x × 10 + y; an 8-pixel row is 24 bytes and needs no padding.
    useFrames(8, 4, 1, [](int x, int y) { return qRgb(x * 10 + y, x * 10 + y, x * 10 + y); });
    DataSource::DataSourceInstance* pcSource = create("RGB", QStringLiteral("<PixFmt>0</PixFmt><ROI>8,4</ROI>"));
    pcSource->start();
    ASSERT_TRUE(grab(pcSource));
    ASSERT_EQ(8, dib()->getWidth());
    ASSERT_EQ(4, dib()->getHeight());
    const unsigned char* puchDIB = dib()->getDIB();
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 24; ++i)
            ASSERT_EQ((i / 3) * 10 + y, puchDIB[y * 24 + i]) << i << "," << y;
}

// PixFmt, the uniform frame bytes in blue, green, red order and the expected gray value.
struct GrayCase
{
    int m_nPixFmt;
    int m_anBytes[3];
    int m_nGray;
};

void PrintTo(const GrayCase& cCase, std::ostream* pcStream)
{
    *pcStream << "format " << cCase.m_nPixFmt << ", gray " << cCase.m_nGray;
}

class CameraSourceGray : public CameraSource, public ::testing::WithParamInterface<GrayCase>
{
};

TEST_P(CameraSourceGray, UsesTheSourceWeightsOnColourFrames)
{
    const GrayCase& cCase = GetParam();
    useUniformFrames(3, cCase.m_anBytes[0], cCase.m_anBytes[1], cCase.m_anBytes[2]);
    DataSource::DataSourceInstance* pcSource =
        create("Gray8", QStringLiteral("<PixFmt>%1</PixFmt><ROI>16,8</ROI>").arg(cCase.m_nPixFmt));
    pcSource->start();
    ASSERT_TRUE(grab(pcSource)) << pcSource->getLastError().toStdString();
    ASSERT_EQ(16, gray()->getWidth());
    ASSERT_EQ(8, gray()->getHeight());
    // Bytes 100, 200, 50 with PixFmt 1 give 0.55 × 200 + 0.30 × 50 + 0.15 × 100 = 140; PixFmt 0
    // gives 120 + 12.5 + 15, so 147.
    const unsigned char* puchGray = gray()->getGray8();
    for (int i = 0; i < 16 * 8; ++i)
        ASSERT_EQ(cCase.m_nGray, puchGray[i]) << i;
}

// 0.55 x b1 + 0.30 x b2 + 0.15 x b0 for colour cameras; a gray camera
// converts with its own weights (0.6, 0.25, 0.15).
INSTANTIATE_TEST_SUITE_P(Pixels, CameraSourceGray,
                         ::testing::Values(GrayCase{1, {100, 200, 50}, 140}, GrayCase{1, {255, 255, 255}, 255},
                                           GrayCase{2, {77, 77, 77}, 77}, GrayCase{7, {0, 0, 0}, 0},
                                           GrayCase{1, {10, 0, 255}, 78}, GrayCase{0, {100, 200, 50}, 147}),
                         [](const ::testing::TestParamInfo<GrayCase>& cInfo) {
                             const GrayCase& cCase = cInfo.param;
                             return "PixFmt" + std::to_string(cCase.m_nPixFmt) + "_" +
                                    std::to_string(cCase.m_anBytes[0]) + "_" + std::to_string(cCase.m_anBytes[1]) +
                                    "_" + std::to_string(cCase.m_anBytes[2]);
                         });

TEST_F(CameraSource, GrayPicturesArePackedAtAnyWidth)
{
    // Frame bytes are x, y, 2x, so gray is 0.55y + 0.30 × 2x + 0.15x: at (10, 2) that is 1.1 + 6 +
    // 1.5, so 8.
    useFrames(64, 48, 3, [](int x, int y) { return feedtest::frameColour(x, y, 2 * x); });
    DataSource::DataSourceInstance* pcSource = create("Gray8", QStringLiteral("<PixFmt>1</PixFmt><ROI>64,48</ROI>"));
    pcSource->start();
    ASSERT_EQ(0, set_camera_window_size(61, 3, 0));
    ASSERT_TRUE(grabWidth(pcSource, 61, false));
    // Gray8 pictures are packed with no padding, so pixel (x, y) is at y × 61 + x.
    const unsigned char* puchGray = gray()->getGray8();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(static_cast<int>(0.55 * y + 0.30 * (2 * x) + 0.15 * x), puchGray[y * 61 + x]) << x << "," << y;
}

TEST_F(CameraSource, SoftTriggerServesBothTypes)
{
    useUniformFrames(3, 30, 60, 90);
    const QString strCamera =
        QStringLiteral("<PixFmt>1</PixFmt><ROI>16,8</ROI><Settings><TriggerType>soft</TriggerType></Settings>");
    DataSource::DataSourceInstance* pcSource = create("RGB", strCamera);
    pcSource->start();
    EXPECT_EQ(1, corvex_test_mode());
    ASSERT_TRUE(grab(pcSource, 3)) << pcSource->getLastError().toStdString();
    // The first DIB byte is blue, 30.
    EXPECT_EQ(30, dib()->getDIB()[0]);
    const int nTriggers = corvex_test_trigger_count();
    EXPECT_GE(nTriggers, 1);

    unsigned char* puchPicture = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    for (int i = 0; i < 3 && puchPicture == nullptr; ++i)
        puchPicture = m_cPlugin.m_fnRequest(pcSource->getInstanceID(), "Gray8", &nWidth, &nHeight);
    ASSERT_NE(puchPicture, nullptr) << m_cPlugin.lastError(pcSource->getInstanceID());
    // 33 + 27 + 4.5 = 64.5, so 64.
    EXPECT_EQ(static_cast<int>(0.55 * 60 + 0.30 * 90 + 0.15 * 30), puchPicture[0]);
    EXPECT_GT(corvex_test_trigger_count(), nTriggers);
}

TEST_F(CameraSource, ErrorTexts)
{
    // An ID that no engine instance uses; the plug-in starts with an empty error for it.
    const int nID = 9001;
    EXPECT_EQ("", m_cPlugin.lastError(nID));

    int nWidth = -1;
    int nHeight = -1;
    // A failed request sets width and height to 0.
    EXPECT_EQ(nullptr, m_cPlugin.m_fnRequest(nID, "RGB", &nWidth, &nHeight));
    EXPECT_EQ(0, nWidth);
    EXPECT_EQ(0, nHeight);
    EXPECT_EQ("CCD not opened.", m_cPlugin.lastError(nID));
    EXPECT_EQ(nullptr, m_cPlugin.m_fnRequest(nID, "Gray8", &nWidth, &nHeight));
    EXPECT_EQ("CCD not opened.", m_cPlugin.lastError(nID));

    // Only "RGB" and "Gray8" are accepted, in that case, and null is refused too.
    const char* const apszBadTypes[] = {"gray8", "RGBA", "RG", "Gray16", "", nullptr};
    for (const char* pszType : apszBadTypes)
    {
        // Removing the ID first clears its last error, so each check sees the text from this type
        // alone.
        m_cPlugin.m_fnRemove(nID);
        nWidth = nHeight = -1;
        EXPECT_EQ(nullptr, m_cPlugin.m_fnRequest(nID, pszType, &nWidth, &nHeight));
        EXPECT_EQ(0, nWidth);
        EXPECT_EQ("The file format is not supported.", m_cPlugin.lastError(nID)) << (pszType ? pszType : "null");
    }

    // Started: the type is checked first, then the frame.
    useUniformFrames(3, 1, 2, 3);
    m_cPlugin.setConfig(nID, QStringLiteral("<ROI>16,8</ROI>"));
    m_cPlugin.m_fnStart(nID);
    // After start, a wrong type is still refused before any frame is taken.
    EXPECT_EQ(nullptr, m_cPlugin.m_fnRequest(nID, "rgb", &nWidth, &nHeight));
    EXPECT_EQ("The file format is not supported.", m_cPlugin.lastError(nID));
    unsigned char* puchPicture = nullptr;
    for (int i = 0; i < 20 && puchPicture == nullptr; ++i)
        puchPicture = m_cPlugin.m_fnRequest(nID, "Gray8 and more", &nWidth, &nHeight);
    ASSERT_NE(puchPicture, nullptr);
    EXPECT_EQ(16, nWidth);
    EXPECT_EQ(8, nHeight);
    // A success leaves the last error.
    EXPECT_EQ("The file format is not supported.", m_cPlugin.lastError(nID));

    // With no frames served, a correct type fails with its own text.
    corvex_test_set_no_frames(1);
    EXPECT_EQ(nullptr, m_cPlugin.m_fnRequest(nID, "RGB", &nWidth, &nHeight));
    EXPECT_EQ(0, nWidth);
    EXPECT_EQ("Get picture from CCD failed.", m_cPlugin.lastError(nID));

    m_cPlugin.m_fnStop(nID);
    // A second stop and repeated removals, including of an unknown ID, must do no harm.
    m_cPlugin.m_fnStop(nID);
    EXPECT_EQ(0, CCDWebCam::driverUsers());
    m_cPlugin.m_fnRemove(nID);
    m_cPlugin.m_fnRemove(nID);
    m_cPlugin.m_fnRemove(424242);
    EXPECT_EQ("", m_cPlugin.lastError(nID));
    m_cPlugin.m_fnRemove(nID);
}

TEST_F(CameraSource, LastErrorReachesTheEngine)
{
    DataSource::DataSourceInstance* pcSource = create("Gray8", QStringLiteral("<ROI>16,8</ROI>"));
    EXPECT_EQ(QString(), pcSource->getLastError());
    // Executing before start fails with "CCD not opened." and leaves the store's picture empty.
    EXPECT_FALSE(pcSource->execute());
    EXPECT_EQ("CCD not opened.", pcSource->getLastError());
    EXPECT_EQ(0, gray()->getWidth());
}

class CameraSourceStartFailure : public CameraSource, public ::testing::WithParamInterface<int>
{
};

// Init results 1 to 5 all give the same text on a worker thread.
TEST_P(CameraSourceStartFailure, OnAWorkerThreadBecomesTheLastError)
{
    useUniformFrames(1, 9, 9, 9);
    DataSource::DataSourceInstance* pcSource = create("Gray8", QStringLiteral("<ROI>16,8</ROI>"));
    ASSERT_EQ(0, corvex_test_fail_next_init(GetParam()));

    bool bPicture = true;
    std::thread cWorker([&]() {
        pcSource->start();
        bPicture = pcSource->execute();
    });
    cWorker.join();
    // Lets any queued box appear before the check that none exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(anyMessageBox());
    EXPECT_FALSE(bPicture);
    EXPECT_EQ("Connect CCD failed.", pcSource->getLastError());
    EXPECT_EQ(0, CCDWebCam::driverUsers());
    EXPECT_EQ(0, corvex_test_open_count());

    // The next start connects.
    std::thread cRetry([&]() {
        // Stop first, then start again; only the first init was set to fail.
        pcSource->stop();
        pcSource->start();
        bPicture = grab(pcSource);
    });
    cRetry.join();
    EXPECT_TRUE(bPicture);
    EXPECT_EQ(9, gray()->getGray8()[0]);
    // The driver stays held after the retry until TearDown removes the instance.
    EXPECT_EQ(1, CCDWebCam::driverUsers());
}

INSTANTIATE_TEST_SUITE_P(InitResults, CameraSourceStartFailure, ::testing::Values(1, 2, 3, 4, 5));

// start blocks in the modal warning, so the watch must be armed before it.
TEST_F(CameraSource, StartFailureOnTheGuiThreadShowsAWarning)
{
    DataSource::DataSourceInstance* pcSource = create("RGB", QStringLiteral("<ROI>16,8</ROI>"));
    ASSERT_EQ(0, corvex_test_fail_next_init(2));
    MessageBoxWatch cWatch;
    cWatch.arm();
    pcSource->start();
    EXPECT_TRUE(cWatch.m_bSeen);
    EXPECT_EQ("warning", cWatch.m_strTitle);
    EXPECT_EQ("Connect CCD failed.", cWatch.m_strText);
    // The source remembers the failure, so later cycles report it too.
    EXPECT_FALSE(pcSource->execute());
    EXPECT_EQ("Connect CCD failed.", pcSource->getLastError());
}

TEST_F(CameraSource, TaskWorkerWithAFailedStartShowsNoBox)
{
    useUniformFrames(3, 5, 6, 7);
    TaskInfo cTask(QStringLiteral("cam"), nullptr);
    ASSERT_TRUE(TaskInfoTestAccess::setSource(&cTask, dsConfig("RGB", QStringLiteral("<PixFmt>1</PixFmt><ROI>16,8</ROI>"))));
    ASSERT_EQ(0, corvex_test_fail_next_init(3));
    cTask.startTask();
    // The failed start ends the task with the source's error, and no box.
    EXPECT_TRUE(feedtest::waitFor([&]() { return !cTask.IsRunning(); }));
    EXPECT_EQ(QStringLiteral("Connect CCD failed."), TaskInfoTestAccess::source(&cTask)->getLastError());
    EXPECT_FALSE(anyMessageBox());
    cTask.stopTask();
    EXPECT_EQ(0, CCDWebCam::driverUsers());

    // Started again, the worker's cycles bring pictures into the task's store.
    cTask.startTask();
    ParamDIB* pcDIB = TaskInfoTestAccess::store(&cTask)->getParamDIB(s_nOutputID);
    // Waits until the task's worker holds the camera and more than two frames were delivered.
    EXPECT_TRUE(feedtest::waitFor([&]() { return CCDWebCam::driverUsers() == 1 && corvex_test_frames_delivered() > 2; }));
    cTask.stopTask();
    EXPECT_EQ(16, pcDIB->getWidth());
    EXPECT_EQ(8, pcDIB->getHeight());
    // Bytes 0 and 2 of the first pixel are the frame's blue 5 and red 7.
    EXPECT_EQ(5, pcDIB->getDIB()[0]);
    EXPECT_EQ(7, pcDIB->getDIB()[2]);
    EXPECT_EQ(0, CCDWebCam::driverUsers());
}

// Window from the first config, the config set before start, and the size expected in the
// pictures.
struct WindowCase
{
    const char* m_pszName;
    const char* m_pszFirst;
    const char* m_pszSecond;
    int m_nWidth;
    int m_nHeight;
};

void PrintTo(const WindowCase& cCase, std::ostream* pcStream)
{
    *pcStream << cCase.m_pszName;
}

class CameraSourceWindow : public CameraSource, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(CameraSourceWindow, ComesFromTheConfig)
{
    const WindowCase& cCase = GetParam();
    useUniformFrames(3, 20, 40, 60);
    DataSource::DataSourceInstance* pcSource = create("Gray8", QString::fromLatin1(cCase.m_pszFirst));
    // Only the second config, set before start, applies.
    pcSource->setConfigString(QString::fromLatin1(cCase.m_pszSecond));
    pcSource->start();
    ASSERT_TRUE(grab(pcSource)) << pcSource->getLastError().toStdString();
    EXPECT_EQ(cCase.m_nWidth, gray()->getWidth());
    EXPECT_EQ(cCase.m_nHeight, gray()->getHeight());
}

// A lowercase roi tag is read and 641,479 becomes 644,480. Four parts or no ROI keep the earlier
// window. 0,0 gives 2592 × 1944, and a height that is not a number gives 1944.
INSTANTIATE_TEST_SUITE_P(
    Configs, CameraSourceWindow,
    ::testing::Values(WindowCase{"RaisedToFour", "<ROI>641,479</ROI>", "<roi>641,479</ROI>", 644, 480},
                      WindowCase{"FourPartsKeepTheWindow", "<ROI>64,48</ROI>", "<ROI>1,2,3,4</ROI>", 64, 48},
                      WindowCase{"NoRegionKeepsTheWindow", "<ROI>64,48</ROI>", "<PixFmt>abc</PixFmt>", 64, 48},
                      WindowCase{"ZeroIsTheLargest", "<ROI>64,48</ROI>", "<ROI>0,0</ROI>", 2592, 1944},
                      WindowCase{"BadHeightIsTheLargest", "", "<ROI>32,x</ROI>", 32, 1944}),
    [](const ::testing::TestParamInfo<WindowCase>& cInfo) { return std::string(cInfo.param.m_pszName); });

TEST_F(CameraSource, NewConfigWaitsForTheNextStart)
{
    useUniformFrames(3, 20, 40, 60);
    DataSource::DataSourceInstance* pcSource = create("RGB", QStringLiteral("<PixFmt>1</PixFmt><ROI>64,48</ROI>"));
    pcSource->start();
    ASSERT_TRUE(grab(pcSource));
    // The new config is stored, but pictures keep the running settings until the next start.
    pcSource->setConfigString(QStringLiteral("<PixFmt>0</PixFmt><ROI>32,16</ROI>"));
    ASSERT_TRUE(grab(pcSource));
    EXPECT_EQ(64, dib()->getWidth());
    EXPECT_EQ(20, dib()->getDIB()[0]);

    pcSource->stop();
    pcSource->start();
    ASSERT_TRUE(grabWidth(pcSource, 32, true));
    EXPECT_EQ(16, dib()->getHeight());
    const int nGray = cameraGray(20, 40, 60);
    // After stop and start, PixFmt 0 applies, so each byte of the first pixel is the camera gray
    // of 20, 40, 60.
    EXPECT_EQ(nGray, dib()->getDIB()[0]);
    EXPECT_EQ(nGray, dib()->getDIB()[2]);
}

TEST_F(CameraSource, StartTwiceConnectsOnceAndRemovalReleases)
{
    DataSource::DataSourceInstance* pcSource = create("RGB", QStringLiteral("<ROI>16,8</ROI>"));
    // Stop before any start does nothing to the camera.
    pcSource->stop();
    EXPECT_EQ(0, corvex_test_init_count());
    pcSource->start();
    pcSource->start();
    // The second start finds the camera connected and does not init again.
    EXPECT_EQ(1, corvex_test_init_count());
    EXPECT_EQ(1, CCDWebCam::driverUsers());
    // Deleting the engine's instance removes the plug-in's, with its camera.
    m_vecSources.clear();
    EXPECT_EQ(0, CCDWebCam::driverUsers());
    EXPECT_EQ(1, corvex_test_free_count());
    EXPECT_EQ(0, corvex_test_open_count());
}

TEST_F(CameraSource, InstancesAndFacadeShareTheCamera)
{
    useUniformFrames(3, 11, 22, 33);
    DataSource::DataSourceInstance* pcFirst = create("RGB", QStringLiteral("<PixFmt>1</PixFmt><ROI>16,8</ROI>"));
    DataSource::DataSourceInstance* pcSecond = create("Gray8", QStringLiteral("<PixFmt>1</PixFmt><ROI>16,8</ROI>"));
    ASSERT_NE(pcFirst->getInstanceID(), pcSecond->getInstanceID());
    SensorGateInterface* pcFacade = SensorGateInterface::getInstance();
    // The facade's config asks for PixFmt 2 while both instances use PixFmt 1.
    pcFacade->setConfigStringMain("<PixFmt>2</PixFmt><ROI>16,8</ROI>");

    // Each task's worker starts its own instance and takes pictures.
    std::atomic<int> nFirstPictures(0);
    std::atomic<int> nSecondPictures(0);
    std::atomic<bool> bStop(false);
    std::thread cFirst([&]() {
        pcFirst->start();
        while (!bStop)
            if (pcFirst->execute())
                ++nFirstPictures;
        pcFirst->stop();
    });
    // Unlike the first thread, this one does not stop its instance, so the camera stays held for
    // the later checks.
    std::thread cSecond([&]() {
        pcSecond->start();
        while (!bStop)
            if (pcSecond->execute())
                ++nSecondPictures;
    });
    // Two instances on their own threads share one driver, counted as two users; the facade's
    // connect and start add a third.
    ASSERT_TRUE(feedtest::waitFor([&]() { return nFirstPictures > 3 && nSecondPictures > 3; }, 10000));
    EXPECT_EQ(2, CCDWebCam::driverUsers());
    ASSERT_TRUE(pcFacade->connectMain());
    ASSERT_TRUE(pcFacade->startMain());
    EXPECT_EQ(3, CCDWebCam::driverUsers());

    bStop = true;
    cFirst.join();
    cSecond.join();
    EXPECT_EQ(2, CCDWebCam::driverUsers());
    // Three users but one init: the camera was connected once and never freed.
    EXPECT_EQ(1, corvex_test_init_count());
    EXPECT_EQ(0, corvex_test_free_count());

    // The first instance's stop left the camera to the others.
    int nWidth = 0;
    int nBytesPerLine = 0;
    int nHeight = 0;
    // The facade waits up to 2000 ms for an image; its first byte is the frame's blue, 11.
    unsigned char* puchImage = pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 2000);
    ASSERT_NE(puchImage, nullptr);
    EXPECT_EQ(11, puchImage[0]);
    pcFacade->releaseImageMain(puchImage);
    EXPECT_TRUE(grab(pcSecond));
    // The second instance still delivers: 12.1 + 9.9 + 1.65 = 23.65, so 23.
    EXPECT_EQ(static_cast<int>(0.55 * 22 + 0.30 * 33 + 0.15 * 11), gray()->getGray8()[0]);

    pcFacade->disconnectMain();
    // The facade's disconnect drops only its own use; the camera is freed when the last user, the
    // second instance, stops.
    EXPECT_EQ(1, CCDWebCam::driverUsers());
    EXPECT_EQ(1, corvex_test_open_count());
    pcSecond->stop();
    EXPECT_EQ(0, CCDWebCam::driverUsers());
    EXPECT_EQ(1, corvex_test_free_count());
    EXPECT_EQ(0, corvex_test_open_count());
}

// The dialog run through the registered info offers only one pixel type, stays on top and writes
// PixFmt 0 even though the input asked for 1.
TEST_F(CameraSource, DialogIsTheGrayVariant)
{
    useUniformFrames(3, 10, 100, 200);
    DataSource::DataSourceInfo* pcInfo = m_pcDS->getDataSourceInfoMap()->value(QLatin1String(s_pszName));
    ASSERT_NE(pcInfo, nullptr);

    int nPixelTypes = 0;
    bool bOnTop = false;
    bool bOpened = false;
    int nUsersOpen = -1;
    bool bPreview = false;
    // showConfigWindow runs the dialog modally, so all checks inside happen from the event loop
    // while it is open.
    feedtest::whenShown(QStringLiteral("WebCamConfigDlg"), [&](QWidget* pcDlg) {
        QComboBox* pcPixel = pcDlg->findChild<QComboBox*>(QStringLiteral("cmbPixelType"));
        nPixelTypes = pcPixel->count();
        bOnTop = pcDlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        pcDlg->findChild<QPushButton*>(QStringLiteral("btnOpenCCD"))->click();
        bOpened = pcDlg->findChild<QPushButton*>(QStringLiteral("btnCloseCCD"))->isEnabled();
        nUsersOpen = CCDWebCam::driverUsers();
        QWidget* pcView = pcDlg->findChild<QWidget*>(QStringLiteral("WebCamCfgViewForm"));
        // Bytes 10, 100, 200 give gray 111 with the camera's weights.
        const QRgb uGray = qRgb(cameraGray(10, 100, 200), cameraGray(10, 100, 200), cameraGray(10, 100, 200));
        bPreview = feedtest::waitFor([&]() { return pcView->grab().toImage().pixel(100, 100) == uGray; });
        pcDlg->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    const QString strResult = pcInfo->showConfigWindow(QStringLiteral("<PixFmt>1</PixFmt><ROI>64,48</ROI>"));
    EXPECT_EQ(1, nPixelTypes);
    EXPECT_TRUE(bOnTop);
    EXPECT_TRUE(bOpened);
    EXPECT_EQ(1, nUsersOpen);
    EXPECT_TRUE(bPreview);
    EXPECT_TRUE(strResult.startsWith(QStringLiteral("<PixFmt>0</PixFmt><ROI>64,48</ROI><Settings>")))
        << strResult.toStdString();
    // Closing the dialog released the camera it opened.
    EXPECT_EQ(0, CCDWebCam::driverUsers());
}

TEST_F(CameraSource, CancelledDialogKeepsTheConfig)
{
    const QString strCamera = QStringLiteral("<PixFmt>0</PixFmt><ROI>32,16</ROI>");
    DataSource::DataSourceInstance* pcSource = create("Gray8", strCamera);

    std::string strNested;
    feedtest::whenShown(QStringLiteral("WebCamConfigDlg"), [&](QWidget* pcDlg) {
        // A second dialog is refused while this one is open; its caller keeps its text.
        QByteArray baOther("<ROI>8,8</ROI>");
        // While a dialog is open, a second request returns the caller's own text at once.
        strNested = m_cPlugin.m_fnShowDlg(baOther.data(), true);
        pcDlg->findChild<QLineEdit*>(QStringLiteral("edtROIWidth"))->setText(QStringLiteral("640"));
        pcDlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    pcSource->showConfigWindow();
    EXPECT_EQ("<ROI>8,8</ROI>", strNested);
    // Cancelling after an edit leaves the instance's config as it was.
    EXPECT_EQ(strCamera, pcSource->getConfigString());
    useUniformFrames(1, 50, 50, 50);
    pcSource->start();
    ASSERT_TRUE(grab(pcSource));
    // The kept config still sets the camera window to 32 wide.
    EXPECT_EQ(32, gray()->getWidth());

    // Closed with the window's button: the same.
    feedtest::whenShown(QStringLiteral("WebCamConfigDlg"), [](QWidget* pcDlg) { pcDlg->close(); });
    pcSource->showConfigWindow();
    EXPECT_EQ(strCamera, pcSource->getConfigString());
}

// Without an application the plug-in runs its dialog in one of its own.
TEST(CameraSourceAlone, DialogRunsInAnApplicationOfItsOwn)
{
    // Runs only in a process where no application exists yet, since once made it lasts for the
    // process.
    if (QCoreApplication::instance() != nullptr)
        GTEST_SKIP() << "an application exists in this process";
    corvex_test_reset();
    void* pHandle = dlopen(QFile::encodeName(QStringLiteral(LUMO_FEED_PLUGIN_FILE)).constData(), RTLD_NOW);
    ASSERT_NE(pHandle, nullptr) << dlerror();
    Plugin cPlugin;
    ASSERT_TRUE(cPlugin.resolve(pHandle));

    std::atomic<bool> bDone(false);
    // Waits for the plug-in to make its own application, then queues the dialog handling onto that
    // application's loop.
    std::thread cWatcher([&]() {
        while (QCoreApplication::instance() == nullptr && !bDone)
            QThread::msleep(5);
        if (bDone)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            []() {
                feedtest::whenShown(QStringLiteral("WebCamConfigDlg"), [](QWidget* pcDlg) {
                    pcDlg->findChild<QLineEdit*>(QStringLiteral("edtGamma"))->setText(QStringLiteral("2"));
                    pcDlg->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                });
            },
            Qt::QueuedConnection);
    });
    QByteArray baConfig("<ROI>32,24</ROI>");
    // Blocks until the dialog closes; false is passed as the second argument, unlike the nested
    // call.
    const std::string strResult = cPlugin.m_fnShowDlg(baConfig.data(), false);
    bDone = true;
    cWatcher.join();
    // The plug-in's application is gone once the call returns.
    EXPECT_EQ(nullptr, QCoreApplication::instance());
    EXPECT_EQ(0, strResult.find("<PixFmt>0</PixFmt><ROI>32,24</ROI><Settings>")) << strResult;
    EXPECT_NE(std::string::npos, strResult.find("<Gamma>2.00</Gamma>")) << strResult;
    // The plug-in stays loaded, as the engine keeps it.
}

} // namespace
