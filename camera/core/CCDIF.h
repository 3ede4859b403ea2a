#ifndef CCDIF_H
#define CCDIF_H

#include <QMutex>
#include <QObject>
#include <QString>

// The abstract camera: a last-error text, an image number and the camera
// operations.
class CCDIF : public QObject
{
    Q_OBJECT

public:
    // 0: 8-bit gray, one byte a pixel. Any other value (1..7): three bytes a
    // pixel, kept in the order the driver delivers them (1 red, green, blue;
    // 2 blue, green, red; the others are the business of the viewers).
    enum PixelFormat : int
    {
        PixelFormat_Gray8 = 0,
        PixelFormat_RGB24 = 1,
        PixelFormat_BGR24 = 2
    };

    // Camera settings and their text form (the camera settings text).
    struct CCDSettings
    {
        int HardTriggerSource;
        int TriggerType;        // 0 "soft", 1 "Hard", 2 "Video"
        float WhiteBalanceR;
        float WhiteBalanceG;
        float WhiteBalanceB;
        int Brightness;
        int Sharpness;
        int Hue;
        int Saturation;
        float Gamma;
        int Gain;
        int Exposure;           // microseconds, as passed to the driver
        bool AutoExposure;

        CCDSettings();

        QString toString();
        // Reads a settings text. Missing int items give 0; a missing or
        // unreadable Gamma, TriggerType or WhiteBalance item leaves the
        // field as it was.
        void fromString(QString strText);
        // First item strStartTag..strEndTag, tags matched ignoring case.
        QString getBody(QString strText, QString strStartTag, QString strEndTag);
    };

    CCDIF();
    ~CCDIF() override;

    virtual void resetImageNO();
    virtual int getImageNO();
    virtual int getFPS() = 0;
    virtual bool connect(int nCCDIndex, CCDIF::PixelFormat eFormat) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsStarted() = 0;
    virtual void disconnect() = 0;
    virtual bool applyNewSettings(CCDIF::CCDSettings cSettings) = 0;
    virtual bool getCurSettings(CCDIF::CCDSettings* pcSettings) = 0;
    virtual bool click() = 0;
    virtual void getImageInfo(int* pnWidth, int* pnHeight, int* pnBytesPerLine) = 0;
    virtual bool waitNewImage(int nTimeOutMS) = 0;
    virtual bool copyImage(unsigned char* puchDst, int nWidth, int nBytesPerLine, int nHeight) = 0;
    virtual QString showConfigWindow(QString strConfig) = 0;

    QString getLastError();
    void incImageNO();

signals:
    void NewImageArrived(int nWidth, int nBytesPerLine, int nHeight);

protected:
    QMutex m_cMutex;
    int m_nImageNO;
    QString m_strLastError;
};

#endif
