#ifndef DLGTESTTOOLS_H
#define DLGTESTTOOLS_H

// What the step dialogs' tests share besides driving widgets: 8-bit template
// pictures, Gray8 values, and the driving of a modal window; the store digest
// (StoreDigest.h) and the canvas drag (DlgMouse.h) under this namespace too.

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>
#include <vector>

#include "DlgMouse.h"
#include "StepDataHub.h"
#include "StoreDigest.h"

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

// The store digest and the canvas drag of the other dialog tests.
using ::drag;
using ::storeDigest;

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
