// The bar-code step's run: every symbol zbar finds in the whole picture or
// one region, written as one text (type and content pairs) into text 0 of
// the output strings value.

#include <zbar.h>

#include <QByteArray>
#include <QString>

#include "StepDataHub.h"
#include "decoderinput.h"
#include "stepframe.h"
#include "stepkit.h"
#include "userimplement.h"

using namespace zbar;

namespace {

// The step owns the pixels: zbar frees nothing.
void keepData(zbar_image_t*)
{
}

// Zero bytes are left out of a symbol's data, so that the text goes on with
// the following bytes and pairs.
void appendWithoutZeros(QByteArray& baText, const char* pch, unsigned int nLen)
{
    for (unsigned int i = 0; i < nLen; ++i)
        if (pch[i] != '\0')
            baText.append(pch[i]);
}

} // namespace

QByteArray scanCodes(const unsigned char* puchGray, int nWidth, int nHeight, const QString&)
{
    QByteArray baResult;
    zbar_image_scanner_t* pScanner = zbar_image_scanner_create();
    if (pScanner == nullptr)
        return baResult;
    zbar_image_scanner_set_config(pScanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* pImage = zbar_image_create();
    if (pImage != nullptr)
    {
        zbar_image_set_size(pImage, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
        zbar_image_set_format(pImage, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_data(pImage, puchGray, static_cast<unsigned long>(nWidth) * static_cast<unsigned long>(nHeight),
                            keepData);
        if (zbar_scan_image(pScanner, pImage) > 0)
        {
            for (const zbar_symbol_t* pSymbol = zbar_symbol_set_first_symbol(zbar_image_get_symbols(pImage));
                 pSymbol != nullptr; pSymbol = zbar_symbol_next(pSymbol))
            {
                baResult += "<Type>";
                baResult += zbar_get_symbol_name(zbar_symbol_get_type(pSymbol));
                baResult += "</Type><Content>";
                appendWithoutZeros(baResult, zbar_symbol_get_data(pSymbol), zbar_symbol_get_data_length(pSymbol));
                baResult += "</Content>";
            }
        }
        zbar_image_set_data(pImage, nullptr, 0, keepData);
        zbar_image_ref(pImage, -1);
    }
    zbar_image_scanner_destroy(pScanner);
    return baResult;
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    return StepKit::runCodeReader(szConfigString, pcRAZ, &scanCodes);
}
