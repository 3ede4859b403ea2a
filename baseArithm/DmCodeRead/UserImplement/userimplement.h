#ifndef DMCODEREAD_USERIMPLEMENT_H
#define DMCODEREAD_USERIMPLEMENT_H

// The Data Matrix step's decoder, shared by its run and its dialog's Test.

#include <QByteArray>
#include <QString>

// "<Type>DPM</Type><Content>bytes</Content>" for the first symbol libdmtx
// finds in w x h packed gray bytes before the config's <Timeout> (ms) runs
// out, else nothing.
QByteArray readDataMatrix(const unsigned char* puchGray, int nWidth, int nHeight, const QString& strConfig);

#endif
