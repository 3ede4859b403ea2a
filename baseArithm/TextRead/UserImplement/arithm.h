#ifndef TEXTREAD_ARITHM_H
#define TEXTREAD_ARITHM_H

// The engine holder of the text reading step: one tesseract engine and the
// font file it was made for; cuts the regions out of a picture and reads
// them one by one.

#include <QList>
#include <QRect>
#include <QString>

class TextRead;

class Arithm
{
public:
    struct DataInfo
    {
        unsigned char* m_puchData = nullptr; // Gray8, rows packed
        int m_nWidth = 0;
        int m_nHeight = 0;
        QList<QRect> m_lstROIs;
    };

    explicit Arithm(const QString& strFontLibFilePath);
    ~Arithm();
    Arithm(const Arithm&) = delete;
    Arithm& operator=(const Arithm&) = delete;

    void changeFontLib(const QString& strFontLibFilePath);
    // The holder was made for exactly this path (letter case counts).
    bool IsFontLibMatch(const QString& strFontLibFilePath) const;
    // The engine was initialised from the font file.
    bool isReady() const;

    // Cuts one region (centre rule, parts outside the picture 0); a region
    // under 2 x 2 is not cut.
    static void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea,
                          unsigned char* puchDst);
    // The largest region area; 0 for none.
    static qint64 getMaxPixNum(const DataInfo& cDI);
    // The non-empty texts of the regions in list order (regions under 2 x 2
    // skipped), or of the whole picture when no region has an area.
    QList<QString> doTextRead(DataInfo cDI);

private:
    TextRead* m_pcTextRead = nullptr;
    QString m_strFontLibFilePath;
};

#endif
