#ifndef EDGEALIGNDIALOGUTIL_H
#define EDGEALIGNDIALOGUTIL_H

// The border alignment dialog on a real store: opened with a config string,
// driven through its widgets by name, prompts answered and recorded; config
// strings of the step, and a fingerprint of everything the store holds.

#include <memory>

#include <QAbstractButton>
#include <QByteArray>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include "AlignTestUtil.h"
#include "DlgPromptRecorder.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace edgetest
{

using namespace aligntest;

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcType = 1;
    int nSrcID = 1;
    QString strDst = QStringLiteral("<DstType>0</DstType>");
    QString strROI = QStringLiteral("100,40,120,160,0.00");
    QString strCuda = QStringLiteral("0");
    QString strSeg = QStringLiteral("20,1");
    QString strThreshold = QStringLiteral("30");
    QString strPolarity = QStringLiteral("0");
    QString strDenoise = QStringLiteral("3");
    QString strTransform = QStringLiteral("0,0,0.000");

    static QString output(int nType, int nID)
    {
        return QString("<DstType>1</DstType><DstPicType>%1</DstPicType><DstPicID>%2</DstPicID>").arg(nType).arg(nID);
    }
    QString text() const
    {
        return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nSrcType).arg(nSrcID) + strDst +
               QString("<ROI>%1</ROI><UseCUDA>%2</UseCUDA><SegInfo>%3</SegInfo><Threshold>%4</Threshold>"
                       "<DarkToBright>%5</DarkToBright><DenoiseWidth>%6</DenoiseWidth><Transform>%7</Transform>")
                   .arg(strROI, strCuda, strSeg, strThreshold, strPolarity, strDenoise, strTransform);
    }
};

// Ids, names, descriptions, sizes and bytes of every picture, and the ids of
// every other kind of value.
inline QByteArray storeFingerprint(StepDataHub* pcRAZ)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    auto addText = [&](const QString& s) { h.addData(s.toUtf8() + '\0'); };
    for (auto it = pcRAZ->requestParamDIBMap()->begin(); it != pcRAZ->requestParamDIBMap()->end(); ++it)
    {
        ParamDIB* pc = it.value();
        addText(QString("dib %1 %2x%3").arg(it.key()).arg(pc->getWidth()).arg(pc->getHeight()));
        addText(pc->getName());
        addText(pc->getDescribe());
        if (pc->getDIB() != nullptr)
            h.addData(reinterpret_cast<const char*>(pc->getDIB()), dibStride(pc->getWidth()) * pc->getHeight());
    }
    for (auto it = pcRAZ->requestParamGray8Map()->begin(); it != pcRAZ->requestParamGray8Map()->end(); ++it)
    {
        ParamGray8* pc = it.value();
        addText(QString("gray %1 %2x%3").arg(it.key()).arg(pc->getWidth()).arg(pc->getHeight()));
        addText(pc->getName());
        addText(pc->getDescribe());
        if (pc->getGray8() != nullptr)
            h.addData(reinterpret_cast<const char*>(pc->getGray8()), pc->getWidth() * pc->getHeight());
    }
    auto addIDs = [&](const char* pchKind, QList<int> lst) {
        addText(QLatin1String(pchKind));
        for (int n : lst)
            addText(QString::number(n));
    };
    addIDs("gray16", pcRAZ->requestParamGray16Map()->keys());
    addIDs("points", pcRAZ->requestParamPointsMap()->keys());
    addIDs("lines", pcRAZ->requestParamLinesMap()->keys());
    addIDs("polys", pcRAZ->requestParamPolysMap()->keys());
    addIDs("areas", pcRAZ->requestParamAreasMap()->keys());
    addIDs("strings", pcRAZ->requestParamStringsMap()->keys());
    addIDs("longs", pcRAZ->requestParamLongsMap()->keys());
    addIDs("doubles", pcRAZ->requestParamDoublesMap()->keys());
    addIDs("bools", pcRAZ->requestParamBoolsMap()->keys());
    return h.result();
}

class DialogFixture : public StoreFixture
{
protected:
    void TearDown() override
    {
        m_pDlg.reset();
        StoreFixture::TearDown();
    }

    void open(const QString& strConfig)
    {
        m_pDlg.reset();
        m_pDlg.reset(new DlgConfig(strConfig, m_pcRAZ, nullptr));
        m_pDlg->show();
    }
    template <class W = QLineEdit>
    W* w(const char* pchName)
    {
        W* p = m_pDlg->findChild<W*>(pchName);
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    QString text(const char* pchName)
    {
        return w(pchName)->text();
    }
    void setText(const char* pchName, const QString& strText)
    {
        w(pchName)->setText(strText);
    }
    void press(const char* pchName)
    {
        QTest::mouseClick(w<QAbstractButton>(pchName), Qt::LeftButton);
    }
    void putNamed(int nID, const Picture& p, const QString& strName)
    {
        put(nID, p);
        if (p.colour)
            m_pcRAZ->requestParamDIBMap()->value(nID)->setName(strName);
        else
            m_pcRAZ->requestParamGray8Map()->value(nID)->setName(strName);
    }
    // Three clicks on the input canvas (view pixels), the mouse moving to
    // each before it is pressed; drawing is switched on first and off after.
    void drawRectangle(QPoint a, QPoint b, QPoint c)
    {
        Form* pc = m_pDlg->canvasSrc();
        if (!pc->drawingROI())
            press("btnDrawROI");
        for (QPoint p : {a, b, c})
        {
            QTest::mouseMove(pc, p);
            QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, p);
        }
        press("btnDrawROI");
    }
    // OK; the config string it leaves.
    QString ok()
    {
        press("btnOK");
        return m_pDlg->getConfigString();
    }

    DlgPromptRecorder m_cPrompts;
    std::unique_ptr<DlgConfig> m_pDlg;
};

} // namespace edgetest

#endif
