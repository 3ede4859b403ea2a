#ifndef DLGTESTTOOLS_H
#define DLGTESTTOOLS_H

// What the step dialogs' tests share besides driving widgets: 8-bit template
// pictures, a digest of everything a store holds (to prove that opening,
// previews and refusals leave it byte-identical), a mouse drag on a canvas
// and the driving of a modal window.

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>
#include <vector>

#include "StepDataHub.h"

namespace dlgtest
{

typedef std::vector<unsigned char> Bytes;

// An 8-bit indexed picture of w x h gray bytes (rows packed) with the palette
// of 256 opaque grays.
inline QImage indexed8(const Bytes& px, int w, int h)
{
    QImage c(w, h, QImage::Format_Indexed8);
    QVector<QRgb> v(256);
    for (int i = 0; i < 256; ++i)
        v[i] = qRgb(i, i, i);
    c.setColorTable(v);
    for (int y = 0; y < h; ++y)
        std::memcpy(c.scanLine(y), &px[static_cast<size_t>(y) * w], static_cast<size_t>(w));
    return c;
}

// A Gray8 picture of w x h bytes (none: left empty) named strName under nID.
inline void putGray8(StepDataHub* pcRAZ, int nID, int w, int h, const Bytes& px, const QString& strName)
{
    ParamGray8* p = pcRAZ->getParamGray8(nID);
    p->resize(w, h);
    if (!px.empty())
        std::memcpy(p->getGray8(), px.data(), px.size());
    p->setName(strName);
}

// Ids, names, sizes and pixels of the pictures, ids, names and numbers of the
// doubles, the ids of every other kind.
inline QByteArray storeDigest(StepDataHub* pcRAZ)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (auto it = pcRAZ->requestParamGray8Map()->constBegin(); it != pcRAZ->requestParamGray8Map()->constEnd(); ++it)
    {
        ParamGray8* p = it.value();
        h.addData(QByteArray::number(it.key()) + "g" + p->getName().toUtf8() + QByteArray::number(p->getWidth()) +
                  "x" + QByteArray::number(p->getHeight()));
        if (p->getGray8() != nullptr)
            h.addData(reinterpret_cast<const char*>(p->getGray8()), p->getWidth() * p->getHeight());
    }
    for (auto it = pcRAZ->requestParamDIBMap()->constBegin(); it != pcRAZ->requestParamDIBMap()->constEnd(); ++it)
    {
        ParamDIB* p = it.value();
        h.addData(QByteArray::number(it.key()) + "c" + p->getName().toUtf8() + QByteArray::number(p->getWidth()) +
                  "x" + QByteArray::number(p->getHeight()));
        if (p->getDIB() != nullptr)
            h.addData(reinterpret_cast<const char*>(p->getDIB()), ((p->getWidth() * 3 + 3) & ~3) * p->getHeight());
    }
    for (auto it = pcRAZ->requestParamDoublesMap()->constBegin(); it != pcRAZ->requestParamDoublesMap()->constEnd();
         ++it)
    {
        h.addData(QByteArray::number(it.key()) + "d" + it.value()->getName().toUtf8());
        for (int i = 0; i < it.value()->getDoubleNum(); ++i)
        {
            double d = 0;
            it.value()->getDouble(d, i);
            h.addData(QByteArray::number(d, 'g', 17) + ",");
        }
    }
    auto ids = [&h](const char* pchKind, QList<int> lst) {
        h.addData(pchKind);
        for (int n : lst)
            h.addData(QByteArray::number(n) + ",");
    };
    ids("g16", pcRAZ->requestParamGray16Map()->keys());
    ids("pt", pcRAZ->requestParamPointsMap()->keys());
    ids("ln", pcRAZ->requestParamLinesMap()->keys());
    ids("py", pcRAZ->requestParamPolysMap()->keys());
    ids("ar", pcRAZ->requestParamAreasMap()->keys());
    ids("st", pcRAZ->requestParamStringsMap()->keys());
    ids("lo", pcRAZ->requestParamLongsMap()->keys());
    ids("bo", pcRAZ->requestParamBoolsMap()->keys());
    return h.result();
}

// A drag of the mouse on a canvas, view pixels, left button held (not from
// (0, 0): QTest presses there at the widget's centre).
inline void drag(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
{
    QTest::mousePress(pcCanvas, Qt::LeftButton, Qt::NoModifier, cFrom);
    QMouseEvent cMove(QEvent::MouseMove, cTo, pcCanvas->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pcCanvas, &cMove);
    QTest::mouseRelease(pcCanvas, Qt::LeftButton, Qt::NoModifier, cTo);
}

// Runs fnOpen, which shows a modal window and returns once it is closed;
// fnDrive gets the first modal widget that fnIsIt accepts and must close it.
// A window not found within four seconds is closed (no test hangs on it).
// True when fnDrive ran.
inline bool driveModal(const std::function<void()>& fnOpen, const std::function<bool(QWidget*)>& fnIsIt,
                       const std::function<void(QWidget*)>& fnDrive)
{
    bool bDriven = false;
    int nTicks = 0;
    QTimer cTimer;
    QObject::connect(&cTimer, &QTimer::timeout, [&] {
        QWidget* pcModal = QApplication::activeModalWidget();
        if (pcModal != nullptr && fnIsIt(pcModal))
        {
            cTimer.stop();
            bDriven = true;
            fnDrive(pcModal);
        }
        else if (++nTicks > 200)
        {
            cTimer.stop();
            if (pcModal != nullptr)
                pcModal->close();
        }
    });
    cTimer.start(20);
    fnOpen();
    cTimer.stop();
    return bDriven;
}

} // namespace dlgtest

#endif
