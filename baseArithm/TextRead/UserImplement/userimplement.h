#ifndef TEXTREAD_USERIMPLEMENT_H
#define TEXTREAD_USERIMPLEMENT_H

// The text reading step's run, in the parts its dialog's test shares: the
// picture and regions a config string names, and the result text made of the
// texts read.

#include <QList>
#include <QString>

#include "arithm.h"

class StepDataHub;

namespace TextReadRun
{

// "Font library can not be loaded.": the font file is missing or the engine
// cannot be initialised from it.
extern const char gszErrFontLib[];

// The source picture (<SrcPicID>, looked up without creating) and the regions
// (<ROIs>) of the config string: null and cDI filled (the store's pixels, not
// copied), or the run's error text.
const char* readInput(StepDataHub* pcRAZ, const QString& strConfig, Arithm::DataInfo& cDI);

// "<TEXT>" text "</TEXT>" for each text, run together.
QString resultText(const QList<QString>& lstTexts);

} // namespace TextReadRun

#endif
