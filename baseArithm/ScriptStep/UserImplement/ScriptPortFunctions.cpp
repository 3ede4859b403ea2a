// Serial ports and TCP connections of the script function set, used in
// blocking fashion from the thread that runs the script. Every port and
// connection belongs to the instance that opened it.

#include <QHostAddress>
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

qint32 baudRate(int nCode)
{
    switch (nCode)
    {
    case 1200:
    case 2400:
    case 4800:
    case 9600:
    case 19200:
    case 38400:
    case 57600:
    case 115200:
        return nCode;
    default:
        return 9600;
    }
}

QSerialPort::DataBits dataBits(int nCode)
{
    switch (nCode)
    {
    case 5:
        return QSerialPort::Data5;
    case 6:
        return QSerialPort::Data6;
    case 7:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

QSerialPort::Parity parity(int nCode)
{
    switch (nCode)
    {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

// One and a half stop bits do not exist on this system (the open would be
// refused): one stop bit stands in for them.
QSerialPort::StopBits stopBits(int nCode)
{
    return nCode == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

QSerialPort::FlowControl flowControl(int nCode)
{
    switch (nCode)
    {
    case 1:
        return QSerialPort::HardwareControl;
    case 2:
        return QSerialPort::SoftwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}

QString tcpKey(const QString& strIP, int nPort)
{
    return strIP + QString::asprintf(":%d", nPort);
}

bool isConnected(const ScriptLUA::TCPInfo* pstInfo)
{
    return pstInfo != nullptr && pstInfo->pcSocket->state() == QAbstractSocket::ConnectedState;
}

} // namespace

// ---------------------------------------------------------------- serial ports

int ScriptLUA::openCOM(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strName = checkString(L, 1);
    const int nBaud = checkInt(L, 2);
    const int nDataBits = checkInt(L, 3);
    const int nParity = checkInt(L, 4);
    const int nStopBits = checkInt(L, 5);
    const int nFlow = checkInt(L, 6);
    if (pcSelf->m_mapCOM.contains(strName))
    {
        lua_pushboolean(L, 1);
        return 1;
    }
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
        lua_pushboolean(L, 0);
        return 1;
    }
    pcSelf->m_mapCOM.insert(strName, pcPort);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::sendCOM(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strName = checkString(L, 1);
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
}

int ScriptLUA::recvCOM(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strName = checkString(L, 1);
    const int nTimeOut = checkTimeOut(L, 2);
    QSerialPort* pcPort = pcSelf->m_mapCOM.value(strName, nullptr);
    QByteArray baData;
    // Bytes a former wait already took in count as received.
    if (pcPort != nullptr && (pcPort->bytesAvailable() > 0 || pcPort->waitForReadyRead(nTimeOut)))
        baData = pcPort->readAll();
    lua_pushlstring(L, baData.constData(), static_cast<size_t>(baData.size()));
    return 1;
}

int ScriptLUA::closeCOM(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strName = checkString(L, 1);
    QSerialPort* pcPort = pcSelf->m_mapCOM.take(strName);
    if (pcPort != nullptr)
    {
        pcPort->close();
        delete pcPort;
    }
    return 0;
}

// ---------------------------------------------------------------- TCP

int ScriptLUA::connectTCP(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strIP = checkString(L, 1);
    const int nPort = checkInt(L, 2);
    const int nTimeOut = checkTimeOut(L, 3);
    const QString strKey = tcpKey(strIP, nPort);
    TCPInfo* pstInfo = pcSelf->m_mapTCP.value(strKey, nullptr);
    if (isConnected(pstInfo))
    {
        lua_pushboolean(L, 1);
        return 1;
    }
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
    pcSocket->connectToHost(QHostAddress(strIP), static_cast<quint16>(nPort), QIODevice::ReadWrite);
    const bool bConnected = pcSocket->waitForConnected(nTimeOut);
    if (!bConnected)
    {
        pcSocket->abort();
        pcSocket->close();
    }
    lua_pushboolean(L, bConnected);
    return 1;
}

int ScriptLUA::IsConnected(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strIP = checkString(L, 1);
    const int nPort = checkInt(L, 2);
    lua_pushboolean(L, isConnected(pcSelf->m_mapTCP.value(tcpKey(strIP, nPort), nullptr)));
    return 1;
}

int ScriptLUA::sendTCP(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strIP = checkString(L, 1);
    const int nPort = checkInt(L, 2);
    TCPInfo* pstInfo = pcSelf->m_mapTCP.value(tcpKey(strIP, nPort), nullptr);
    if (!isConnected(pstInfo))
    {
        lua_pushinteger(L, -1);
        return 1;
    }
    const QByteArray baData = checkBytes(L, 3);
    const int nTimeOut = checkTimeOut(L, 4);
    qint64 nSent = -1;
    if (!baData.isEmpty())
    {
        nSent = pstInfo->pcSocket->write(baData);
        if (nSent < 0 || !pstInfo->pcSocket->waitForBytesWritten(nTimeOut))
            nSent = -1;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(nSent));
    return 1;
}

int ScriptLUA::recvTCP(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strIP = checkString(L, 1);
    const int nPort = checkInt(L, 2);
    TCPInfo* pstInfo = pcSelf->m_mapTCP.value(tcpKey(strIP, nPort), nullptr);
    qint64 nRead = 0;
    if (isConnected(pstInfo))
    {
        const int nTimeOut = checkTimeOut(L, 3);
        QTcpSocket* pcSocket = pstInfo->pcSocket;
        if (pcSocket->bytesAvailable() == 0)
            pcSocket->waitForReadyRead(nTimeOut);
        nRead = pcSocket->read(pstInfo->pchBuff, s_nRecvBufferSize);
    }
    lua_pushlstring(L, pstInfo != nullptr ? pstInfo->pchBuff : "", static_cast<size_t>(nRead > 0 ? nRead : 0));
    return 1;
}

int ScriptLUA::disconnectTCP(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strIP = checkString(L, 1);
    const int nPort = checkInt(L, 2);
    const QString strKey = tcpKey(strIP, nPort);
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
}
