/*
 * Shared helpers for the drawing tests: a job that records its own deletion, a per-test data store
 * freed when it goes out of scope, canvas creation and pixel reading, setting a view's mapping,
 * running the step from a config string, and taking out or counting a view's queued jobs. takeAll
 * and queued each request a view's draw option from the GlobalFunction singleton and release it
 * before returning, so the only lasting change either makes is the removal of the jobs takeAll
 * returns.
 */
#ifndef DRAWINGTESTUTIL_H
#define DRAWINGTESTUTIL_H

#include <QImage>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include "StepDataHub.h"
#include "drawing.h"
#include "globalfunction.h"

// A job that only counts: which ids were deleted and drawn.
class CountingJob : public Drawing::DrawingOpt
{
public:
    explicit CountingJob(int nID)
        : Drawing::DrawingOpt(3, nID)
    {
    }
    ~CountingJob() override
    {
        // The mutex serialises appends to the one list shared by every instance, since jobs may be
        // deleted from more than one thread.
        QMutexLocker cLock(&s_cMutex);
        s_lstDeleted.append(m_nDataID);
    }
    void draw(QImage*, StepDataHub*) override
    {
    }

    // static inline gives one definition of the mutex and list across every test file that
    // includes this header.
    static inline QMutex s_cMutex;
    static inline QList<int> s_lstDeleted;
};

// A store for one test, freed at the end.
struct Store
{
    StepDataHub* m_pcRAZ = StepDataHub::newInstance();
    ~Store()
    {
        // drop() may already have freed the store and nulled the pointer, so the destructor
        // deletes only a live instance.
        if (m_pcRAZ != nullptr)
            StepDataHub::deleteInstance(m_pcRAZ);
    }
    void drop()
    {
        // Frees the store mid-test so a test can show that queued jobs still draw afterwards;
        // operator-> then returns null.
        StepDataHub::deleteInstance(m_pcRAZ);
        m_pcRAZ = nullptr;
    }
    StepDataHub* operator->()
    {
        return m_pcRAZ;
    }
};

inline QImage canvas(int nWidth, int nHeight, QRgb nFill = qRgb(0, 0, 0))
{
    QImage cImage(nWidth, nHeight, QImage::Format_RGB888);
    cImage.fill(QColor(nFill));
    return cImage;
}

inline QRgb px(const QImage& cImage, int x, int y)
{
    // ORing in a full alpha byte lets results compare equal to qRgb values, which are always
    // opaque, whatever alpha the image format reports.
    return cImage.pixel(x, y) | 0xFF000000u;
}

inline void setMapping(int nView, float fScaleX, float fScaleY, int nOffX, int nOffY)
{
    Drawing::ViewScaleOpt cVSO;
    cVSO.m_afScale[0] = fScaleX;
    cVSO.m_afScale[1] = fScaleY;
    cVSO.m_anOffset[0] = nOffX;
    cVSO.m_anOffset[1] = nOffY;
    Drawing::setViewScaleOpt(nView, cVSO);
}

// Runs the step with a config string given as UTF-8 text.
inline QString runStep(const QString& strConfig, StepDataHub* pcRAZ)
{
    // execute receives a pointer into this byte array, so the array must stay alive for the whole
    // call.
    QByteArray baConfig = strConfig.toUtf8();
    const char* pchResult = Drawing::execute(baConfig.data(), pcRAZ);
    // A null result becomes a visible marker rather than an empty string, so it can be told apart
    // from an empty answer.
    return pchResult == nullptr ? QStringLiteral("<null>") : QString::fromUtf8(pchResult);
}

// Takes every job of a view out, oldest first; the caller deletes them.
inline QList<Drawing::DrawingOpt*> takeAll(int nView)
{
    QList<Drawing::DrawingOpt*> lst;
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nView);
    if (pcVDO == nullptr)
        return lst;
    // The loop stops at the first null pop, so the view's queue is left empty.
    while (Drawing::DrawingOpt* pcDO = pcVDO->popDrawingOpt())
        lst.append(pcDO);
    pcGF->releaseViewDrawOption(nView, pcVDO);
    return lst;
}

inline int queued(int nView)
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nView);
    if (pcVDO == nullptr)
        return -1;
    // m_nDOPos is read as the queue length; the -1 above tells a null view option apart from an
    // empty queue.
    const int n = pcVDO->m_nDOPos;
    pcGF->releaseViewDrawOption(nView, pcVDO);
    return n;
}

#endif
