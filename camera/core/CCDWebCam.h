#ifndef CCDWEBCAM_H
#define CCDWEBCAM_H

#include <atomic>

#include "CCDIF.h"

// The camera over the driver's camera 0. Each new frame is taken into a
// picture buffer of the object's own in the pixel format chosen at connect
// (gray or three bytes a pixel, rows without gaps) and handed out by copy.
//
// The driver's camera is opened by the first connected camera object of the
// process and released when the last one disconnects (CameraDriverShare.h),
// so objects of the facade, the settings dialog and the data sources never
// close the camera under each other.
//
// Locks: m_cImageMutex guards the picture buffer, its sizes, the pixel format
// and the settings, so one thread may take frames while another copies them
// out, changes the settings or stops the camera. Connecting, disconnecting and
// setting the window are made one at a time by the caller.
class CCDWebCam : public CCDIF
{
    Q_OBJECT

public:
    // Runs the camera settings dialog modally on a camera config string and
    // returns the new one, or "" when the user cancelled.
    typedef QString (*ConfigWindowFunction)(const QString& strConfig);

    CCDWebCam();
    ~CCDWebCam() override;

    int getFPS() override;
    bool connect(int nCCDIndex, CCDIF::PixelFormat eFormat) override;
    bool start() override;
    void stop() override;
    bool IsConnected() override;
    bool IsStarted() override;
    void disconnect() override;
    bool applyNewSettings(CCDIF::CCDSettings cSettings) override;
    bool getCurSettings(CCDIF::CCDSettings* pcSettings) override;
    bool click() override;
    void getImageInfo(int* pnWidth, int* pnHeight, int* pnBytesPerLine) override;
    bool waitNewImage(int nTimeOutMS) override;
    bool copyImage(unsigned char* puchDst, int nWidth, int nBytesPerLine, int nHeight) override;
    QString showConfigWindow(QString strConfig) override;

    void useCUDA(bool bUseCUDA);
    void modifyGamma(float fGamma);
    void modifyWhiteBalanceR(float fGain);
    void modifyWhiteBalanceG(float fGain);
    void modifyWhiteBalanceB(float fGain);
    // Window at the top-left corner of the sensor; a size below 1 asks for
    // the largest, sizes rise to multiples of 4. Writes back what it used.
    bool setROI(int& nX, int& nY, int& nWidth, int& nHeight);
    bool getROI(int& nX, int& nY, int& nWidth, int& nHeight);
    CCDIF::PixelFormat getPixelFormat();
    int getCCDNum();

    // Copies the picture as a DIB: 3 bytes a pixel in the camera's order
    // (gray pixels written three times), rows of DIBBytesPerLine(nWidth)
    // bytes, padding bytes 0. puchDst holds DIBBytesPerLine(nWidth) x nHeight
    // bytes. False, nothing copied, when the sizes are not the picture's.
    bool copyImageDIB(unsigned char* puchDst, int nWidth, int nHeight);
    // Row length of a DIB nWidth pixels wide: 3 bytes a pixel, padded to a
    // multiple of 4 bytes.
    static int DIBBytesPerLine(int nWidth);
    // Packed rows of nWidth pixels of 1 or 3 bytes into a DIB (see above).
    static void packedToDIB(const unsigned char* puchSrc, int nWidth, int nHeight, int nSrcBytesPerPixel,
                            unsigned char* puchDst);
    // Camera pixel format of a <PixFmt> number of the camera config string:
    // 1..7 give 2, 1, 3, 5, 4, 6, 7; every other number 0 (gray).
    static CCDIF::PixelFormat pixelFormatFromNumber(int nPixFmt);

    // The dialog that showConfigWindow runs; the library that builds the
    // settings dialog in installs it. Without one showConfigWindow returns "".
    static void setConfigWindowFunction(ConfigWindowFunction pfnDialog);

    // Connected camera objects of the process.
    static int driverUsers();

private:
    static void limitSettings(CCDIF::CCDSettings& cSettings);
    void buildGammaTable(float fGamma);

    QMutex m_cImageMutex;
    unsigned char* m_puchImage;
    int m_nImageWidth;
    int m_nImageBytesPerLine;
    int m_nImageHeight;
    bool m_bUseCUDA;
    CCDIF::PixelFormat m_ePixelFormat;
    CCDIF::CCDSettings m_cSettings;
    bool m_bConnected;
    std::atomic<bool> m_bStarted;

    // Gamma table of the last frame, rebuilt when Gamma changes.
    float m_fTableGamma;
    unsigned char m_auchGammaTable[256];
};

#endif
