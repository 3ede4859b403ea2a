// The engine holder of the text reading step.

#include "arithm.h"

#include <memory>

#include "stepkit.h"
#include "textread.h"

// The engine is made here from the path, and the path is kept so that the engine cache can check
// that a holder belongs to a font file.
Arithm::Arithm(const QString& strFontLibFilePath)
    : m_pcTextRead(TextRead::newInstance(strFontLibFilePath))
    , m_strFontLibFilePath(strFontLibFilePath)
{
}

Arithm::~Arithm()
{
    TextRead::deleteInstance(m_pcTextRead);
}

void Arithm::changeFontLib(const QString& strFontLibFilePath)
{
    if (m_pcTextRead != nullptr)
        m_pcTextRead->changeFontLib(strFontLibFilePath);
}

bool Arithm::IsFontLibMatch(const QString& strFontLibFilePath) const
{
    return m_strFontLibFilePath == strFontLibFilePath;
}

bool Arithm::isReady() const
{
    // Both an engine object and a successful initialisation are needed; recognize returns empty
    // text otherwise.
    return m_pcTextRead != nullptr && m_pcTextRead->isReady();
}

void Arithm::getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea,
                       unsigned char* puchDst)
{
    StepKit::getSubPic(puchSrc, nWidth, nHeight, cArea, puchDst);
}

qint64 Arithm::getMaxPixNum(const DataInfo& cDI)
{
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
}

QList<QString> Arithm::doTextRead(DataInfo cDI)
{
    QList<QString> lstTexts;
    if (m_pcTextRead == nullptr || cDI.m_puchData == nullptr || cDI.m_nWidth <= 0 || cDI.m_nHeight <= 0)
        return lstTexts;
    const qint64 nMax = getMaxPixNum(cDI);
    // When no region has an area, the whole picture is read, with a row stride equal to the width
    // because its rows are packed.
    if (nMax == 0)
    {
        const QString strText = m_pcTextRead->recognize(cDI.m_puchData, cDI.m_nWidth, cDI.m_nHeight, cDI.m_nWidth);
        if (!strText.isEmpty())
            lstTexts.append(strText);
        return lstTexts;
    }
    // One buffer sized to the largest region serves every region, each cut overwriting it; for
    // example, regions of 10 x 5 and 20 x 3 give a 60-byte buffer.
    std::unique_ptr<unsigned char[]> pBuffer = StepKit::newArray<unsigned char>(nMax);
    if (pBuffer == nullptr)
        return lstTexts;
    for (const QRect& cArea : cDI.m_lstROIs)
    {
        // A region under 2 x 2 is not cut: reading it would read a stale buffer.
        if (!StepKit::usableRegion(cArea))
            continue;
        getSubPic(cDI.m_puchData, cDI.m_nWidth, cDI.m_nHeight, cArea, pBuffer.get());
        // The stride is the region width because the cut rows are packed.
        const QString strText = m_pcTextRead->recognize(pBuffer.get(), cArea.width(), cArea.height(), cArea.width());
        if (!strText.isEmpty())
            lstTexts.append(strText);
    }
    return lstTexts;
}
