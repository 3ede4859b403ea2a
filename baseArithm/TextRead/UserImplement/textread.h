#ifndef TEXTREAD_H
#define TEXTREAD_H

// One tesseract engine, initialised from a font file (a ".traineddata" file
// in a folder named "tessdata"), reading one 8-bit gray picture at a time.

#include <QMutex>
#include <QString>

namespace tesseract {
class TessBaseAPI;
}

class TextRead
{
public:
    explicit TextRead(const QString& strFontLibFilePath);
    ~TextRead();
    TextRead(const TextRead&) = delete;
    TextRead& operator=(const TextRead&) = delete;

    static TextRead* newInstance(const QString& strFontLibFilePath);
    static void deleteInstance(TextRead* pcTextRead);

    // Initialises the engine again from another font file (when it exists).
    void changeFontLib(const QString& strFontLibFilePath);
    // The UTF-8 text of one gray picture (one byte a pixel, rows of
    // nBytesPerLine bytes), trailing line breaks included; empty without a
    // usable engine.
    QString recognize(const unsigned char* puchData, int nWidth, int nHeight, int nBytesPerLine);
    // The last initialisation succeeded.
    bool isReady() const
    {
        return m_bReady;
    }

    // The process-wide shared instance for the font file (made anew when the
    // font differs); not used by the step.
    static TextRead* getInstance(const QString& strFontLibFilePath);
    static void destroyInstance();

    // The folder of the font file with "/" separators and a trailing "/":
    // tesseract's data path.
    static QString dataPathOf(const QString& strFontLibFilePath);
    // The file name without its last extension: the language.
    static QString languageOf(const QString& strFontLibFilePath);
    // The font file path last given to any instance.
    static QString lastFontLibFilePath();

private:
    TextRead(const QString& strFontLibFilePath, bool bLocked);
    bool initFrom(const QString& strFontLibFilePath);
    static void recordFontLib(const QString& strFontLibFilePath, bool bLocked);

    tesseract::TessBaseAPI* m_pcApi = nullptr;
    bool m_bReady = false;

    static QMutex s_cMutex;
    static TextRead* s_pcThis;
    static QString s_strFontLibFilePath;
};

#endif
