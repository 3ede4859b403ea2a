#ifndef ENGINECACHE_H
#define ENGINECACHE_H

// The process-wide cache of engine holders of the text reading step: one per
// store and font file, at most 20, the least recently used evicted first. A
// holder is shared with the run that obtained it, so an eviction or a
// replacement by another thread never frees an engine still reading.

#include <memory>

#include <QString>
#include <QStringList>

#include "arithm.h"

class StepDataHub;

const int gnMaxCachedEngines = 20;

// The holder for this store and font file, made when needed; null when the
// font file is not given, does not exist or the engine cannot be initialised
// from it (such a holder is not kept, so a font installed later is taken).
std::shared_ptr<Arithm> requestArithm(const QString& strFontLib, StepDataHub* pcRAZ);

// The cache key: the store's full address in hexadecimal, ":" and the path.
QString engineKey(const QString& strFontLib, const StepDataHub* pcRAZ);
// The keys, most recently used first.
QStringList cachedEngineKeys();

#endif
