// Serial ports and TCP connections of the script function set, used in
// blocking fashion from the thread that runs the script. Every port and
// connection belongs to the instance that opened it.

#include <algorithm>
#include <atomic>
#include <iterator>

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSerialPort>
#include <QTcpSocket>

#include "ScriptLUA.h"
#include "ThreadHandOver.h"

namespace
{

// Waits are bounded: a negative time-out (which Qt would take as "forever")
// and anything above 30 s become 30 s.
const int s_nMaxWaitMs = 30000;

int checkTimeOut(lua_State* L, int nArg)
{
    const int nMs = ScriptLUA::checkInt(L, nArg);
    if (nMs < 0 || nMs > s_nMaxWaitMs)
        return s_nMaxWaitMs;
    return nMs;
}

const int s_nRecvBufferSize = 1024;

// The setting codes of openCOM; any other code takes the first entry's place
// (9600 baud, 8 data bits, no parity, one stop bit, no flow control).
qint32 baudRate(int nCode)
{
    const qint32 anRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return std::find(std::begin(anRates), std::end(anRates), nCode) != std::end(anRates) ? nCode : 9600;
}

QSerialPort::DataBits dataBits(int nCode)
{
    return nCode >= 5 && nCode <= 8 ? static_cast<QSerialPort::DataBits>(nCode) : QSerialPort::Data8;
}

template <class T, size_t N> T byCode(const T (&aValues)[N], int nCode)
{
    return nCode >= 0 && static_cast<size_t>(nCode) < N ? aValues[nCode] : aValues[0];
}

QSerialPort::Parity parity(int nCode)
{
    const QSerialPort::Parity aeParity[] = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                                            QSerialPort::MarkParity, QSerialPort::SpaceParity};
    return byCode(aeParity, nCode);
}

// One and a half stop bits do not exist on this system (the open would be
// refused): one stop bit stands in for them.
QSerialPort::StopBits stopBits(int nCode)
{
    return nCode == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

QSerialPort::FlowControl flowControl(int nCode)
{
    const QSerialPort::FlowControl aeFlow[] = {QSerialPort::NoFlowControl, QSerialPort::HardwareControl,
                                               QSerialPort::SoftwareControl};
    return byCode(aeFlow, nCode);
}

QString tcpKey(const QString& strIP, int nPort)
{
    return strIP + QString::asprintf(":%d", nPort);
}

// Qt registers some of its socket types on the first connection attempt of the
// process; several threads doing that at once race in Qt's type registry. The
// first attempts are made one at a time.
void connectSocket(QTcpSocket* pcSocket, const QString& strIP, int nPort)
{
    static QMutex s_cFirstMutex;
    static std::atomic<bool> s_bFirstDone(false);
    if (s_bFirstDone.load())
    {
        pcSocket->connectToHost(QHostAddress(strIP), static_cast<quint16>(nPort), QIODevice::ReadWrite);
        return;
    }
    QMutexLocker cLocker(&s_cFirstMutex);
    pcSocket->connectToHost(QHostAddress(strIP), static_cast<quint16>(nPort), QIODevice::ReadWrite);
    s_bFirstDone.store(true);
}

bool isConnected(const ScriptLUA::TCPInfo* pstInfo)
{
    return pstInfo != nullptr && pstInfo->pcSocket->state() == QAbstractSocket::ConnectedState;
}

// fnRun(instance, port name) with the name of argument 1; no results
// without an instance.
template <class Fn> int onPort(lua_State* L, Fn fnRun)
{
    ScriptLUA* pcSelf = ScriptLUA::getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    return fnRun(pcSelf, ScriptLUA::checkString(L, 1));
}

// fnRun(instance, ip, port, table key) with the peer of arguments 1 and 2.
template <class Fn> int onPeer(lua_State* L, Fn fnRun)
{
    ScriptLUA* pcSelf = ScriptLUA::getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strIP = ScriptLUA::checkString(L, 1);
    const int nPort = ScriptLUA::checkInt(L, 2);
    return fnRun(pcSelf, strIP, nPort, tcpKey(strIP, nPort));
}

int pushFlag(lua_State* L, bool bFlag)
{
    lua_pushboolean(L, bFlag);
    return 1;
}

int pushBytes(lua_State* L, const char* pchData, qint64 nLen)
{
    lua_pushlstring(L, pchData, static_cast<size_t>(nLen > 0 ? nLen : 0));
    return 1;
}

} // namespace

// ---------------------------------------------------------------- serial ports

int ScriptLUA::openCOM(lua_State* L)
{
    return onPort(L, [L](ScriptLUA* pcSelf, const QString& strName) {
        const int nBaud = checkInt(L, 2);
        const int nDataBits = checkInt(L, 3);
        const int nParity = checkInt(L, 4);
        const int nStopBits = checkInt(L, 5);
        const int nFlow = checkInt(L, 6);
        // An open port keeps its settings.
        if (pcSelf->m_mapCOM.contains(strName))
            return pushFlag(L, true);
        ensureEventDispatcher();
        QSerialPort* pcPort = new QSerialPort;
        pcPort->setPortName("/dev/" + strName);
        pcPort->setBaudRate(baudRate(nBaud));
        pcPort->setDataBits(dataBits(nDataBits));
        pcPort->setParity(parity(nParity));
        pcPort->setStopBits(stopBits(nStopBits));
        pcPort->setFlowControl(flowControl(nFlow));
        if (!pcPort->open(QIODevice::ReadWrite))
        {
            delete pcPort;
            return pushFlag(L, false);
        }
        pcSelf->m_mapCOM.insert(strName, pcPort);
        return pushFlag(L, true);
    });
}

int ScriptLUA::sendCOM(lua_State* L)
{
    return onPort(L, [L](ScriptLUA* pcSelf, const QString& strName) {
        const QByteArray baData = checkBytes(L, 2);
        const int nStart = checkInt(L, 3);
        const int nCount = checkInt(L, 4);
        const int nTimeOut = checkTimeOut(L, 5);
        QSerialPort* pcPort = pcSelf->m_mapCOM.value(strName, nullptr);
        if (nStart < 0 || nStart > baData.size() || pcPort == nullptr)
            return 0;
        const int nLen = qMin(nCount, baData.size() - nStart);
        if (nLen < 1)
            return 0;
        pcPort->write(baData.constData() + nStart, nLen);
        pcPort->waitForBytesWritten(nTimeOut);
        return 0;
    });
}

int ScriptLUA::recvCOM(lua_State* L)
{
    return onPort(L, [L](ScriptLUA* pcSelf, const QString& strName) {
        const int nTimeOut = checkTimeOut(L, 2);
        QSerialPort* pcPort = pcSelf->m_mapCOM.value(strName, nullptr);
        QByteArray baData;
        // Bytes a former wait already took in count as received.
        if (pcPort != nullptr && (pcPort->bytesAvailable() > 0 || pcPort->waitForReadyRead(nTimeOut)))
            baData = pcPort->readAll();
        return pushBytes(L, baData.constData(), baData.size());
    });
}

int ScriptLUA::closeCOM(lua_State* L)
{
    return onPort(L, [](ScriptLUA* pcSelf, const QString& strName) {
        QSerialPort* pcPort = pcSelf->m_mapCOM.take(strName);
        if (pcPort != nullptr)
        {
            pcPort->close();
            delete pcPort;
        }
        return 0;
    });
}

// ---------------------------------------------------------------- TCP

int ScriptLUA::connectTCP(lua_State* L)
{
    return onPeer(L, [L](ScriptLUA* pcSelf, const QString& strIP, int nPort, const QString& strKey) {
        const int nTimeOut = checkTimeOut(L, 3);
        TCPInfo* pstInfo = pcSelf->m_mapTCP.value(strKey, nullptr);
        if (isConnected(pstInfo))
            return pushFlag(L, true);
        // A record stays in the table whatever the attempt gives: a later call
        // tries again with it.
        if (pstInfo == nullptr)
        {
            ensureEventDispatcher();
            pstInfo = new TCPInfo{new char[s_nRecvBufferSize], nullptr, strIP, nPort};
            pstInfo->pcSocket = new QTcpSocket;
            pcSelf->m_mapTCP.insert(strKey, pstInfo);
        }
        QTcpSocket* pcSocket = pstInfo->pcSocket;
        if (pcSocket->state() != QAbstractSocket::UnconnectedState)
            pcSocket->abort();
        connectSocket(pcSocket, strIP, nPort);
        const bool bConnected = pcSocket->waitForConnected(nTimeOut);
        if (!bConnected)
        {
            pcSocket->abort();
            pcSocket->close();
        }
        return pushFlag(L, bConnected);
    });
}

int ScriptLUA::IsConnected(lua_State* L)
{
    return onPeer(L, [L](ScriptLUA* pcSelf, const QString&, int, const QString& strKey) {
        return pushFlag(L, isConnected(pcSelf->m_mapTCP.value(strKey, nullptr)));
    });
}

int ScriptLUA::sendTCP(lua_State* L)
{
    return onPeer(L, [L](ScriptLUA* pcSelf, const QString&, int, const QString& strKey) {
        TCPInfo* pstInfo = pcSelf->m_mapTCP.value(strKey, nullptr);
        qint64 nSent = -1;
        // The data and the time-out are read only for a connected peer.
        if (isConnected(pstInfo))
        {
            const QByteArray baData = checkBytes(L, 3);
            const int nTimeOut = checkTimeOut(L, 4);
            if (!baData.isEmpty())
            {
                nSent = pstInfo->pcSocket->write(baData);
                if (nSent < 0 || !pstInfo->pcSocket->waitForBytesWritten(nTimeOut))
                    nSent = -1;
            }
        }
        lua_pushinteger(L, static_cast<lua_Integer>(nSent));
        return 1;
    });
}

int ScriptLUA::recvTCP(lua_State* L)
{
    return onPeer(L, [L](ScriptLUA* pcSelf, const QString&, int, const QString& strKey) {
        TCPInfo* pstInfo = pcSelf->m_mapTCP.value(strKey, nullptr);
        if (!isConnected(pstInfo))
            return pushBytes(L, "", 0);
        const int nTimeOut = checkTimeOut(L, 3);
        QTcpSocket* pcSocket = pstInfo->pcSocket;
        if (pcSocket->bytesAvailable() == 0)
            pcSocket->waitForReadyRead(nTimeOut);
        return pushBytes(L, pstInfo->pchBuff, pcSocket->read(pstInfo->pchBuff, s_nRecvBufferSize));
    });
}

int ScriptLUA::disconnectTCP(lua_State* L)
{
    return onPeer(L, [L](ScriptLUA* pcSelf, const QString&, int, const QString& strKey) {
        TCPInfo* pstInfo = pcSelf->m_mapTCP.value(strKey, nullptr);
        if (pstInfo == nullptr)
            return 0;
        QTcpSocket* pcSocket = pstInfo->pcSocket;
        // Read before the record leaves the table: an argument error must not lose it.
        const int nTimeOut = isConnected(pstInfo) ? checkTimeOut(L, 3) : 0;
        pcSelf->m_mapTCP.remove(strKey);
        if (pcSocket->state() == QAbstractSocket::ConnectedState)
        {
            pcSocket->disconnectFromHost();
            if (pcSocket->state() != QAbstractSocket::UnconnectedState)
                pcSocket->waitForDisconnected(nTimeOut);
            pcSocket->close();
        }
        else
            pcSocket->abort();
        delete pcSocket;
        delete[] pstInfo->pchBuff;
        delete pstInfo;
        return 0;
    });
}
