/*
 * Copies the archive into a backup folder under a dated name, lists the copies found there, and
 * writes a chosen copy back over the archive. The manual and the automatic save both end in
 * EseguiBackupArchivio, and the restore runs its questions and checks before RipristinaArchivio
 * touches anything. Writing, listing and restoring resolve the folder through
 * CartellaBackupDaUsare, so a copy saved for a given setting is found again under that same
 * setting. The inner functions report through result structs, which the message functions turn
 * into text for the dialogs. The context's PercorsoArchivio must already name the chosen archive.
 */
#include "startup/Backup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

#include "archive/IndirizzoServer.h"
#include "archive/OperazioniArchivio.h"
#include "archive/Percorsi.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Dialoghi.h"
#include "core/OperazioneInCorso.h"
#include "startup/Avvio.h"

// The day comes first as six digits, because DataBackupDaNome reads it back from there: 5 March
// 2024 and "Archivio.mdb" give "050324-Archivio.mdb". The same archive and day give the same name,
// so a second backup on one day targets the same file.
QString NomeFileBackup(const QString& nomeArchivio, const QDate& giorno) {
    return giorno.toString(QStringLiteral("ddMMyy")) + QLatin1Char('-') + nomeArchivio;
}

// Blank text gives the default folder with no notice, while an unusable path gives the default
// folder and explains why in `avviso`, when the caller passed one. The checks work on the trimmed
// text, but an accepted folder is returned exactly as it was given.
QString CartellaBackupDaUsare(const QString& indicata, QString* avviso) {
    const QString testo = indicata.trimmed();
    if (testo.isEmpty()) {
        return CartellaBackupPredefinita();
    }
    QString motivo;
#ifndef Q_OS_WIN
    // Tested before the relative path check because "C:\Backup" also counts as relative outside
    // Windows, and the user would then be told the less helpful reason. Both a drive letter and a
    // leading double backslash are caught.
    static const QRegularExpression unitaWindows(QStringLiteral("^[A-Za-z]:"));
    if (unitaWindows.match(testo).hasMatch() || testo.startsWith(QLatin1String("\\\\"))) {
        motivo = QStringLiteral("è un percorso di Windows, che su questo computer non esiste");
    }
#endif
    // A relative folder would depend on the current folder of the process, so the copies could
    // land in a different place from one run to the next.
    if (motivo.isEmpty() && QDir::isRelativePath(QDir::fromNativeSeparators(testo))) {
        motivo = QStringLiteral("non è un percorso completo");
    }
    if (motivo.isEmpty()) {
        return indicata;
    }
    const QString predefinita = CartellaBackupPredefinita();
    if (avviso) {
        *avviso = QStringLiteral(
                      "La cartella di backup indicata nella configurazione dell'archivio (%1) %2: "
                      "il backup è nella cartella predefinita %3. Per usarne un'altra, sceglierla "
                      "nelle impostazioni del backup.")
                      .arg(testo, motivo, QDir::toNativeSeparators(predefinita));
    }
    return predefinita;
}

// Works without dialogs, so the manual and the automatic save can share it. The caller gets the
// error, the notice about a replaced folder and the full path of the copy.
EsitoBackup EseguiBackupArchivio(Contesto& c, const QString& indicata, const QDate& giorno) {
    EsitoBackup esito;
    const QString nome =
        c.NomeArchivio.isEmpty() ? QFileInfo(c.PercorsoArchivio).fileName() : c.NomeArchivio;
    const QString cartella = CartellaBackupDaUsare(indicata, &esito.avviso);
    // Filled in before the copy is tried, since MessaggioBackupNonEseguito takes the folder it
    // names from this path even when nothing was written.
    esito.file =
        UnisciPercorso(cartella, NomeFileBackup(NomeDelleCopie(c.PercorsoArchivio, nome), giorno));
    // The outcome is not looked at here; the result's error is the one the snapshot below gives.
    CreaCartella(cartella);
    esito.errore = IstantaneaArchivio(c, c.PercorsoArchivio, esito.file);
    return esito;
}

// Expects a failed outcome. Codes that point to the backup folder get a sentence naming it; the
// rest fall to the default branch, which tells a busy archive apart from other errors.
QString MessaggioBackupNonEseguito(const EsitoBackup& esito) {
    using namespace CodiciErrore;
    const QString cartella = QFileInfo(esito.file).path();
    QString motivo;
    switch (esito.errore.codice) {
        case PercorsoNonValido:
            motivo = esito.file.isEmpty()
                         ? QStringLiteral("non è indicata alcuna cartella di backup.")
                         : QStringLiteral(
                               "la cartella di backup %1 non esiste e non è stato "
                               "possibile crearla.")
                               .arg(QDir::toNativeSeparators(cartella));
            break;
        case DiscoPieno:
            motivo = QStringLiteral("lo spazio sul disco della cartella di backup %1 è esaurito.")
                         .arg(QDir::toNativeSeparators(cartella));
            break;
        case ErroreDisco:
        case SolaLettura:
            motivo = QStringLiteral("non è possibile scrivere nella cartella di backup %1.")
                         .arg(QDir::toNativeSeparators(cartella));
            break;
        default:
            motivo = ErroreOccupato(esito.errore.codice)
                         ? QStringLiteral("l'archivio è occupato da un altro utente.")
                         : MessaggioErrore(esito.errore);
            break;
    }
    return QStringLiteral("Backup non eseguito: ") + motivo +
           QStringLiteral("\nUn backup fatto in precedenza resta com'era.");
}

// Needs dialogs in the context, as it asks and reports through them unconditionally. The hourglass
// covers just the copy and is gone before the result is shown.
void EseguiBackupManuale(Contesto& c, const QString& cartella,
                         const std::function<void(bool)>& clessidra) {
    Dialoghi& d = *c.dialoghi;
    if (d.Messaggio(QStringLiteral("ESEGUO IL SALVATAGGIO ARCHIVIO SU HARD DISK?"),
                    Icona::Informazione, Pulsanti::SiNo) != Risposta::Si) {
        return;
    }
    const EsitoBackup esito =
        SottoClessidra(clessidra, [&] { return EseguiBackupArchivio(c, cartella); });
    if (esito.ok()) {
        d.Messaggio(esito.avviso.isEmpty()
                        ? QStringLiteral("PROCEDURA TERMINATA")
                        : QStringLiteral("PROCEDURA TERMINATA\n\n") + esito.avviso,
                    Icona::Informazione);
    } else {
        d.Messaggio(MessaggioBackupNonEseguito(esito), Icona::Errore);
    }
}

// Compares the whole type name, ignoring letter case and surrounding blanks: "NFS4" and
// "fuse.sshfs" match, while a bare "fuse" or "ext4" does not. A network file system missing from
// the list is treated as local, so the automatic save would run on it.
bool FileSystemDiRete(const QString& tipo) {
    static const QStringList rete{QStringLiteral("nfs"),
                                  QStringLiteral("nfs4"),
                                  QStringLiteral("cifs"),
                                  QStringLiteral("smb3"),
                                  QStringLiteral("smbfs"),
                                  QStringLiteral("ncpfs"),
                                  QStringLiteral("afs"),
                                  QStringLiteral("9p"),
                                  QStringLiteral("ceph"),
                                  QStringLiteral("glusterfs"),
                                  QStringLiteral("lustre"),
                                  QStringLiteral("davfs"),
                                  QStringLiteral("coda"),
                                  QStringLiteral("fuse.sshfs"),
                                  QStringLiteral("fuse.davfs2"),
                                  QStringLiteral("fuse.smbnetfs"),
                                  QStringLiteral("fuse.gvfsd-fuse"),
                                  QStringLiteral("fuse.glusterfs"),
                                  QStringLiteral("fuse.rclone"),
                                  QStringLiteral("fuse.s3fs"),
                                  QStringLiteral("fuse.cephfs")};
    return rete.contains(tipo.trimmed(), Qt::CaseInsensitive);
}

// Goes from the cheapest test to the one that asks the system: server archive, then share syntax
// in the path, then the volume that holds the file.
bool ArchivioInRete(const QString& percorso) {
    // A server archive is reached over the network by every copy of the program that opens it,
    // wherever its connection file lies.
    if (ArchivioSuServer(percorso)) {
        return true;
    }
    if (percorso.startsWith(QLatin1String("\\\\")) || percorso.startsWith(QLatin1String("//"))) {
        return true;
    }
#ifdef Q_OS_WIN
    // A letter mapped to a share is as remote as the share itself.
    const QString assoluto = QDir::toNativeSeparators(QFileInfo(percorso).absoluteFilePath());
    if (assoluto.startsWith(QLatin1String("\\\\"))) {
        return true;
    }
    // Without a drive letter there is no volume to ask about, so the archive counts as local.
    if (assoluto.size() < 2 || assoluto.at(1) != QLatin1Char(':')) {
        return false;
    }
    // GetDriveTypeW wants the root with its trailing backslash: "D:\Dati\Archivio.mdb" is reduced
    // to "D:" and then becomes "D:\".
    const std::wstring radice = assoluto.left(2).toStdWString() + L"\\";
    return GetDriveTypeW(radice.c_str()) == DRIVE_REMOTE;
#else
    QFileInfo info(percorso);
    // For a file that does not exist yet the folder meant to hold it is examined instead. If the
    // volume still cannot be determined, the answer is false and the archive counts as local.
    const QString cartella = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    const QStorageInfo volume(cartella);
    return volume.isValid() && FileSystemDiRete(QString::fromUtf8(volume.fileSystemType()));
#endif
}

// An error comes back in just two cases, a missing archive file or a missing table. A save that is
// skipped or fails still returns an empty error, so a failed backup is told to the user but not
// passed on to the caller.
ErroreDB ControllaSalvataggioAutomatico(Contesto& c) {
    if (ArchivioInRete(c.PercorsoArchivio)) {
        return {};
    }
    const ImpostazioniBackup impostazioni = CaricaImpostazioniBackup(c, c.NomeArchivio);
    using namespace CodiciErrore;
    if (impostazioni.errore.codice == FileNonTrovato ||
        impostazioni.errore.codice == TabellaNonTrovata) {
        return impostazioni.errore;
    }
    // Settings that cannot be read are not a reason to keep the archive closed: the save is
    // skipped, as the load's other optional steps are.
    if (!impostazioni.errore.ok() || !impostazioni.SalvataggioAutomatico) {
        return {};
    }
    // The folder set in the context wins over the one stored in the archive. If both are blank,
    // CartellaBackupDaUsare ends up at the default folder.
    QString cartella = c.PercorsoBackupConfigurato;
    if (cartella.trimmed().isEmpty()) {
        cartella = impostazioni.PercorsoBackup;
    }
    const EsitoBackup esito = EseguiBackupArchivio(c, cartella);
    // Dialogs are optional here, unlike in the manual save. A save that succeeds in the requested
    // folder stays silent; a message appears for a failure or a replaced folder.
    if (!esito.ok() && c.dialoghi) {
        c.dialoghi->Messaggio(QStringLiteral("Salvataggio automatico dell'archivio. ") +
                                  MessaggioBackupNonEseguito(esito),
                              Icona::Avviso);
    } else if (!esito.avviso.isEmpty() && c.dialoghi) {
        c.dialoghi->Messaggio(
            QStringLiteral("Salvataggio automatico dell'archivio eseguito. ") + esito.avviso,
            Icona::Informazione);
    }
    return {};
}

// Takes the date from the first six characters: "050324-Archivio.mdb" is tried as "050324", while
// "Archivio.mdb" gives "Archiv" and so an empty result. The limit of 128 is needed because isDigit
// also accepts digits of other scripts.
QString DataBackupDaNome(const QString& nome) {
    QString testo = nome.left(6);
    if (testo.size() < 6 || !std::all_of(testo.cbegin(), testo.cend(), [](QChar ch) {
            return ch.isDigit() && ch.unicode() < 128;
        })) {
        return {};
    }
    ControllaData(nullptr, testo);
    return DataValida(testo) ? testo : QString();
}

// Nothing is returned when the folder is blank, absent or without files; an empty list means there
// are files but none that looks like a copy. The blank test must come first, since
// CartellaBackupDaUsare would turn blank text into the default folder and list that.
std::optional<QList<VoceBackup>> ElencaBackup(const QString& indicata, int massimo) {
    if (indicata.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QDir dir(QDir::fromNativeSeparators(CartellaBackupDaUsare(indicata)));
    if (!dir.exists() || dir.entryList(QDir::Files).isEmpty()) {
        return std::nullopt;
    }
    const QStringList nomi =
        dir.entryList(FiltriCopie(), QDir::Files, QDir::Name | QDir::IgnoreCase);
    QList<VoceBackup> voci;
    voci.reserve(nomi.size());
    for (const QString& nome : nomi) {
        voci.append({nome, LeggiData(DataBackupDaNome(nome))});
    }
    // Sorted by name first, so that equal dates keep that order.
    std::stable_sort(voci.begin(), voci.end(), [](const VoceBackup& a, const VoceBackup& b) {
        // Dated copies come first, newest to oldest, and undated ones last: 01/03/24, no date,
        // 05/03/24 becomes 05/03/24, 01/03/24, no date. Two undated entries compare as equal and
        // keep their name order.
        if (a.data.isValid() != b.data.isValid()) {
            return a.data.isValid();
        }
        return a.data > b.data;
    });
    // Cut after sorting, so what drops out is the undated and oldest copies.
    if (voci.size() > massimo) {
        voci.resize(massimo);
    }
    return voci;
}

// Picks where the archive's state before a restore is kept. The later choices serve a context
// whose settings folder has not been settled yet.
QString CartellaCopiaSicurezza(const Contesto& c) {
    if (!c.CartellaImpostazioni.isEmpty()) {
        // Settled by the start's write test: the program's folder when it could be written.
        return c.CartellaImpostazioni;
    }
    const QString programma = CartellaDelProgramma();
    if (QFileInfo(programma).isWritable()) {
        return programma;
    }
    const QString condivisa = CartellaCondivisaPredefinita();
    // The parent is made first because CreaCartella creates a single level.
    CreaCartella(QFileInfo(condivisa).path());
    CreaCartella(condivisa);
    return condivisa;
}

// Checks the copy, then has the archive saved aside and overwritten. A copy that fails the check
// returns before the archive is touched and leaves `passo` at its initial value. RipristinaBackup
// has already made the same check, but the main window closes in between and the file may have
// changed meanwhile.
EsitoRipristino RipristinaArchivio(Contesto& c, const QString& fileBackup) {
    EsitoRipristino esito;
    esito.errore = VerificaCopiaArchivio(fileBackup, c.VersioneProgramma, c.PercorsoArchivio);
    if (!esito.errore.ok()) {
        return esito;
    }
    const EsitoScritturaRipristino scrittura = RipristinaNellArchivio(
        c, fileBackup, c.PercorsoArchivio, CartellaCopiaSicurezza(c), NomeCopiaSicurezza);
    esito.errore = scrittura.errore;
    esito.copiaSicurezza = scrittura.copiaSicurezza;
    // Success is tested first; among failures, the flag separates a safety copy that could not be
    // made from a write that went wrong after it.
    esito.passo = scrittura.ok()                    ? EsitoRipristino::Passo::Fatto
                  : scrittura.copiaSicurezzaFallita ? EsitoRipristino::Passo::CopiaSicurezza
                                                    : EsitoRipristino::Passo::Scrittura;
    return esito;
}

// A busy archive replaces the whole text, with no step, number or safety copy path. Other errors
// get a lead-in for the failed step, except a failed write, which shows the plain reason.
QString MessaggioRipristinoNonEseguito(const EsitoRipristino& esito) {
    if (ErroreOccupato(esito.errore.codice)) {
        return QStringLiteral(
            "IN QUESTO MOMENTO L'ARCHIVIO RISULTA OCCUPATO, \n RITENTARE L'OPERAZIONE DOPO AVER "
            "RIAVVIATO IL PROGRAMMA");
    }
    QString motivo = MessaggioErrore(esito.errore);
    switch (esito.passo) {
        case EsitoRipristino::Passo::Verifica:
            motivo = QStringLiteral("Il file di backup non può essere ripristinato. ") + motivo;
            break;
        case EsitoRipristino::Passo::CopiaSicurezza:
            motivo = QStringLiteral(
                         "Non è stato possibile fare la copia di sicurezza "
                         "dell'archivio. ") +
                     motivo;
            break;
        default:
            break;
    }
    // The number is put into the literal before it is joined to `motivo`, so a percent sign in the
    // reason, from a path for instance, is left alone.
    QString testo =
        motivo + QStringLiteral(" nr:%1\nRipristino non effettuato: l'archivio è com'era.")
                     .arg(esito.errore.codice);
    if (!esito.copiaSicurezza.isEmpty()) {
        testo += QStringLiteral(
                     "\nLa copia di sicurezza dell'archivio com'era prima del ripristino è in:\n") +
                 QDir::toNativeSeparators(esito.copiaSicurezza);
    }
    return testo;
}

// Returns true only when the archive was replaced. Up to the closing of the main window a refusal
// just returns; after it, both success and failure reopen that window through `passi`. Steps left
// empty in `passi` are skipped.
bool RipristinaBackup(Contesto& c, const QString& cartella, const QString& selezionato,
                      const PassiRipristino& passi) {
    Dialoghi& d = *c.dialoghi;
    // It closes the main window and the one it was started from: not under an operation that
    // still runs in one of them (a page awaited, a printout).
    if (!FinestreLibere(c)) {
        d.Messaggio(QStringLiteral("Un'operazione è in corso: attendere che finisca, poi ripetere "
                                   "il ripristino."),
                    Icona::Avviso);
        return false;
    }
    if (d.Messaggio(QStringLiteral("Attenzione: un errato ripristino potrebbe causare la perdita "
                                   "di tutti i dati, continuare?"),
                    Icona::Domanda, Pulsanti::SiNo) != Risposta::Si) {
        return false;
    }
    // Letter case is ignored but blanks are not: "si" is accepted, "SI " is refused.
    if (d.ChiediTesto(QStringLiteral("Confermare l'operazione di ripristino archivio digitando: "
                                     "SI"))
            .toUpper() != QLatin1String("SI")) {
        return false;
    }
    // Must precede CartellaBackupDaUsare, which would replace an empty folder with the default one
    // and let the restore go on from there.
    if (cartella.size() < 2) {
        d.Messaggio(QStringLiteral("Cartella di backup non valida"), Icona::Errore);
        return false;
    }
    // Resolved the same way as in ElencaBackup, so a name picked from that list is looked up in
    // the folder it was listed from.
    const QString file = UnisciPercorso(CartellaBackupDaUsare(cartella), selezionato);
    if (selezionato.isEmpty() || !QFileInfo(file).isFile()) {
        d.Messaggio(
            QStringLiteral("Problemi nella procedura di ripristino ... ripristino non effettuato"),
            Icona::Errore);
        return false;
    }
    // A file that is not an archive, or one from a newer program, is refused before the main
    // window closes.
    if (const ErroreDB e = VerificaCopiaArchivio(file, c.VersioneProgramma, c.PercorsoArchivio);
        !e.ok()) {
        EsitoRipristino esito;
        esito.errore = e;
        d.Messaggio(MessaggioRipristinoNonEseguito(esito), Icona::Errore);
        return false;
    }
    // The last point where the restore can be given up with the main window still open; a false
    // answer means it could not close.
    if (passi.ChiudiPrincipale && !passi.ChiudiPrincipale()) {
        d.Messaggio(QStringLiteral("La finestra principale ha un'operazione in corso: ripristino "
                                   "non effettuato. Riprovare tra qualche istante."),
                    Icona::Errore);
        return false;
    }
    const EsitoRipristino esito =
        SottoClessidra(passi.Clessidra, [&] { return RipristinaArchivio(c, file); });
    // The main window is already closed here, so it is opened again even though the restore
    // failed.
    if (!esito.ok()) {
        d.Messaggio(MessaggioRipristinoNonEseguito(esito), Icona::Errore);
        if (passi.ApriPrincipale) {
            passi.ApriPrincipale();
        }
        return false;
    }
    // A backup of an older structure is brought up to date before anything reads it.
    if (passi.ControlloStruttura) {
        passi.ControlloStruttura();
    }
    d.Messaggio(QStringLiteral("Ripristino effettuato. La copia di sicurezza dell'archivio "
                               "com'era prima del ripristino è in:\n") +
                    QDir::toNativeSeparators(esito.copiaSicurezza),
                Icona::Informazione);
    if (passi.ApriPrincipale) {
        passi.ApriPrincipale();
    }
    return true;
}
