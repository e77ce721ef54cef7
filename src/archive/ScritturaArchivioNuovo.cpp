/*
 * Creates an archive through two callbacks, one that writes and one that checks, and turns every
 * refusal or EccezioneDB into the text returned. On a server the commit is the last step; for a
 * file it is the rename, after a commit and a second opening. The callbacks run only once the
 * destination has been found free.
 */
#include "archive/ScritturaArchivioNuovo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "archive/Archivio.h"
#include "archive/IndirizzoServer.h"

namespace {
QString SuServer(const QString& destinazione, const std::function<QString(Archivio&)>& scrivi,
                 const std::function<QString(Archivio&)>& controlla) {
    try {
        Archivio a(destinazione, Archivio::Apertura::CreaSeManca);
        if (!a.SenzaTabelle()) {
            return QStringLiteral(
                       "Esiste già un archivio in %1: il nuovo archivio non lo sostituisce.")
                .arg(destinazione);
        }
        // A refusal or a difference leaves the transaction to be undone as the connection
        // closes: none of it was ever seen by another session.
        a.Inizia(true);
        if (const QString errore = scrivi(a); !errore.isEmpty()) {
            return errore;
        }
        // The check uses the same connection, which alone can see the rows not yet committed.
        if (const QString differenze = controlla(a); !differenze.isEmpty()) {
            return differenze;
        }
        a.Conferma();
        return {};
    } catch (const EccezioneDB& e) {
        return MessaggioErrore(e.errore);
    }
}

QString SuFile(const QString& destinazione, const std::function<QString(Archivio&)>& scrivi,
               const std::function<QString(Archivio&)>& controlla) {
    const QFileInfo arrivo(destinazione);
    if (arrivo.exists()) {
        return QStringLiteral("Esiste già un file %1: il nuovo archivio non lo sostituisce.")
            .arg(arrivo.filePath());
    }
    if (!arrivo.absoluteDir().exists()) {
        return QStringLiteral("La cartella %1 non esiste.").arg(arrivo.absolutePath());
    }
    // The work file lives beside the new archive, so that the last step is a rename within one
    // folder; its name is not one the archive list shows.
    QTemporaryFile lavoro(arrivo.absoluteDir().filePath(
        QStringLiteral(".") + arrivo.completeBaseName() + QStringLiteral("-XXXXXX.tmp")));
    if (!lavoro.open()) {
        return QStringLiteral("Impossibile scrivere nella cartella %1: %2")
            .arg(arrivo.absolutePath(), lavoro.errorString());
    }
    // Closing keeps the empty file and its name, and SQLite takes an empty file for a new
    // database.
    lavoro.close();
    const QString percorso = lavoro.fileName();
    // The temporary file removes only itself when it goes out of scope; a journal SQLite left
    // beside it must be removed by name.
    auto fallisci = [&](const QString& errore) {
        QFile::remove(percorso + QStringLiteral("-journal"));
        return errore;
    };
    try {
        Archivio a(percorso);
        a.Inizia(true);
        if (const QString errore = scrivi(a); !errore.isEmpty()) {
            // The connection is still open at this point, so the transaction is ended before its
            // journal is removed.
            a.Annulla();
            return fallisci(errore);
        }
        a.Conferma();
    } catch (const EccezioneDB& e) {
        return fallisci(MessaggioErrore(e.errore));
    }
    QString differenze;
    try {
        // The writing connection closed with its block, so this one reads what reached the file.
        Archivio a(percorso);
        a.Inizia(false);
        differenze = controlla(a);
    } catch (const EccezioneDB& e) {
        // A check that could not be completed counts as a difference, and the new archive is
        // dropped.
        differenze = MessaggioErrore(e.errore);
    }
    if (!differenze.isEmpty()) {
        return fallisci(differenze);
    }
    if (!lavoro.rename(arrivo.absoluteFilePath())) {
        return fallisci(QStringLiteral("Impossibile dare al nuovo archivio il nome %1: %2")
                            .arg(arrivo.filePath(), lavoro.errorString()));
    }
    // After the rename the object holds the archive's final name, and would delete it on leaving.
    // Set any earlier, this would leave the work file behind on a failure.
    lavoro.setAutoRemove(false);
    return {};
}
}  // namespace

QString ScriviArchivioNuovo(const QString& destinazione,
                            const std::function<QString(Archivio&)>& scrivi,
                            const std::function<QString(Archivio&)>& controlla) {
    return ArchivioSuServer(destinazione) ? SuServer(destinazione, scrivi, controlla)
                                          : SuFile(destinazione, scrivi, controlla);
}
