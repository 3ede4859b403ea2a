/*
 * Maps the main camera's command names to calls on the camera facade and answers each on the same
 * connection. Most replies reuse the command's name; the image reply is named ImageM and carries
 * the frame's size. Status queries answer one byte, Y or N. Actions that can fail answer an empty
 * payload on success or an error text. A handled name returns 1, any other 0.
 */
#include "CameraCommand.h"

#include <climits>
#include <cstring>

#include <QByteArray>

#include "ClientServer.h"
#include "FileArea.h"
#include "SensorGateInterface.h"

namespace
{

// One-byte payload: "Y" for true, "N" for false.
void sendYesNo(ClientServer* pcConnection, const QString& strName, bool bYes)
{
    pcConnection->sendCommand(strName, bYes ? "Y" : "N", 1);
}

// An empty payload on success, else the facade's error text or "Unknown".
void sendResult(ClientServer* pcConnection, const QString& strName, bool bOK)
{
    if (bOK)
    {
        pcConnection->sendCommand(strName, nullptr, 0);
        return;
    }
    const char* pchError = SensorGateInterface::getInstance()->getLastError();
    // A null or empty error text both fall to "Unknown", so a failure never gets the empty reply
    // that means success.
    const int nLength = pchError != nullptr ? static_cast<int>(std::strlen(pchError)) : 0;
    if (nLength > 0)
        pcConnection->sendCommand(strName, pchError, nLength);
    else
        pcConnection->sendCommand(strName, "Unknown", 7);
}

} // namespace

int CameraCommand::parserCommand(CommandParser* /*pcParser*/, QString& strName, char* pchData, int nLength,
                                 ClientServer* pcConnection)
{
    SensorGateInterface* pcFacade = SensorGateInterface::getInstance();

    if (strName == QLatin1String("GetImageMain"))
    {
        // The payload is the wait time as decimal text; text that does not parse gives 0.
        const int nTimeOut = payloadText(pchData, nLength).toInt(nullptr, 10);
        int nWidth = 0;
        int nBytesPerLine = 0;
        int nHeight = 0;
        unsigned char* puchImage = pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, nTimeOut);
        // Computed in 64 bits so stride times height cannot overflow before the check; e.g. 1920
        // bytes per line by 480 lines is 921,600 bytes, well under the limit.
        const qint64 nBytes = static_cast<qint64>(nBytesPerLine) * nHeight;
        // The picture lock is held until the bytes are written.
        if (puchImage != nullptr && nWidth > 0 && nHeight > 0 && nBytesPerLine > 0 &&
            nBytes <= INT_MAX - 40)
        {
            // The name carries width, stride and height, e.g. "ImageM;640,1920,480", and the
            // payload is stride times height bytes.
            pcConnection->sendCommand(QStringLiteral("ImageM;%1,%2,%3").arg(nWidth).arg(nBytesPerLine).arg(nHeight),
                                      reinterpret_cast<const char*>(puchImage), static_cast<int>(nBytes));
        }
        else
        {
            // A missing frame, a zero or negative size, or a too-large frame all answer zero sizes
            // with no payload.
            pcConnection->sendCommand(QStringLiteral("ImageM;0,0,0"), nullptr, 0);
        }
        // Called on both paths, also with a null pointer, and only after sending, so the frame's
        // bytes stay valid while they are written.
        pcFacade->releaseImageMain(puchImage);
        return 1;
    }
    if (strName == QLatin1String("IsMainCCDConnected"))
    {
        sendYesNo(pcConnection, strName, pcFacade->IsConnectedMain());
        return 1;
    }
    if (strName == QLatin1String("connectMainCCD"))
    {
        sendResult(pcConnection, strName, pcFacade->connectMain());
        return 1;
    }
    if (strName == QLatin1String("startMainCCD"))
    {
        sendResult(pcConnection, strName, pcFacade->startMain());
        return 1;
    }
    if (strName == QLatin1String("IsMainCCDStarted"))
    {
        sendYesNo(pcConnection, strName, pcFacade->IsStartedMain());
        return 1;
    }
    if (strName == QLatin1String("stopMainCCD"))
    {
        // Stop, disconnect and click return nothing; the reply only echoes the name with an empty
        // payload.
        pcFacade->stopMain();
        pcConnection->sendCommand(strName, nullptr, 0);
        return 1;
    }
    if (strName == QLatin1String("disconnectMainCCD"))
    {
        pcFacade->disconnectMain();
        pcConnection->sendCommand(strName, nullptr, 0);
        return 1;
    }
    if (strName == QLatin1String("clickMainCCD"))
    {
        pcFacade->clickMain();
        pcConnection->sendCommand(strName, nullptr, 0);
        return 1;
    }
    if (strName == QLatin1String("getMainCCDFPS"))
    {
        // The rate goes out as decimal text.
        const QByteArray baFPS = QByteArray::number(pcFacade->getCCDFPSMain());
        pcConnection->sendCommand(strName, baFPS.constData(), baFPS.size());
        return 1;
    }
    if (strName == QLatin1String("getMainCCDSetting"))
    {
        // Copied at once: the facade's text buffer is shared.
        const char* pchConfig = pcFacade->getConfigStringMain();
        const QByteArray baConfig(pchConfig != nullptr ? pchConfig : "");
        pcConnection->sendCommand(strName, baConfig.constData(), baConfig.size());
        return 1;
    }
    if (strName == QLatin1String("applyMainCCDSetting"))
    {
        // A null payload becomes empty text, and the text is cut at the first zero byte, so a
        // client that sends a terminated string passes only its text part.
        QByteArray baConfig(pchData != nullptr ? pchData : "", pchData != nullptr ? nLength : 0);
        const int nZero = baConfig.indexOf('\0');
        if (nZero >= 0)
            baConfig.truncate(nZero);
        pcFacade->setConfigStringMain(baConfig.constData());
        // Applied at once only to a started camera; otherwise only setConfigStringMain is called.
        if (pcFacade->IsStartedMain())
            pcFacade->applyNewConfigMain();
        pcConnection->sendCommand(strName, nullptr, 0);
        return 1;
    }
    return 0;
}
