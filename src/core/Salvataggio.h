#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Writing a file so that its old content survives any failure. QSaveFile writes beside the file
// and renames over it only at commit(), but Qt's commit() does not look at the last flush of its
// buffer: on a full disk the short write was missed and the empty or cut file was renamed over
// the original, reported as saved. These check every write and the flush, and cancel the save on
// the first failure.

// Writes `dati` into `file` (an open QSaveFile) and flushes them; on failure the save is cancelled
// and false given back.
bool ScriviTutto(QSaveFile& file, const QByteArray& dati);

// Flushes, syncs and commits `file`; on failure the save is cancelled and the old file stays.
bool ConcludiSalvataggio(QSaveFile& file);

// The whole file replaced by `dati` at once, or left as it was and false given back.
bool SalvaFile(const QString& percorso, const QByteArray& dati);
