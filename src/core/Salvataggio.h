#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Writing a file so that its old content survives any failure. QSaveFile writes beside the file
// and renames over it only at commit(), but Qt's commit() does not look at the last flush of its
// buffer: on a full disk the short write was missed and the empty or cut file was renamed over
// the original, reported as saved. These check every write and the flush, and cancel the save on
// the first failure.

// The outcome of a save: nothing when the file was written, else why it was not, in the system's
// words ("No space left on device"), for the message that tells the user.
struct EsitoSalvataggio {
    QString errore;  // empty when saved

    bool ok() const { return errore.isEmpty(); }
    explicit operator bool() const { return ok(); }
    // A failure with that reason; never an empty one, which would read as saved.
    static EsitoSalvataggio Fallito(const QString& motivo);
};

// Writes `dati` into `file` (an open QSaveFile) and flushes them; on failure the save is cancelled
// and the reason given back.
EsitoSalvataggio ScriviTutto(QSaveFile& file, const QByteArray& dati);

// Flushes, syncs and commits `file`; on failure the save is cancelled and the old file stays.
EsitoSalvataggio ConcludiSalvataggio(QSaveFile& file);

// The whole file replaced by `dati` at once, or left as it was and the reason given back.
EsitoSalvataggio SalvaFile(const QString& percorso, const QByteArray& dati);
