#ifndef BARREAD_USERIMPLEMENT_H
#define BARREAD_USERIMPLEMENT_H

// The bar-code step's decoder, shared by its run and its dialog's Test.

#include <QByteArray>
#include <QString>

// "<Type>name</Type><Content>data</Content>" for every symbol zbar finds in
// w x h packed gray bytes, in zbar's order; nothing when it finds none.
QByteArray scanCodes(const unsigned char* puchGray, int nWidth, int nHeight, const QString& strConfig);

#endif
