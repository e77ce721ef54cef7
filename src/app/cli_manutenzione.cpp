// Archive maintenance from the command line: a new archive, compaction, backup, the backup list
// and the restore, with the same rules and messages as the startup and configuration windows.

#include <QDir>
#include <QFileInfo>

#include "app/cli.h"
#include "archive/Archivio.h"
#include "archive/IndirizzoServer.h"
#include "archive/OperazioniArchivio.h"
#include "archive/Percorsi.h"
#include "archive/SpostamentoArchivio.h"
#include "archive/Versione.h"
#include "startup/Avvio.h"
#include "startup/Backup.h"
#include "startup/CreazioneEOttimizzazione.h"

namespace cli {

namespace {
// The run's archive: the file named, its name and folder as the startup window publishes them.
void Pubblica(Ambiente& a, const QString& percorso) {
    // Run from /srv, "dati/casa.mdb" gives the path /srv/dati/casa.mdb, the name casa.mdb and the
    // folder /srv/dati. Only the folder takes the system's own separators.
    const QFileInfo info(percorso);
    a.c.PercorsoArchivio = info.absoluteFilePath();
    a.c.NomeArchivio = info.fileName();
    a.c.PercorsoCartellaArchivi = QDir::toNativeSeparators(info.absolutePath());
}
}  // namespace

// Copies the content of one archive to another and prints a line for each table with its row
// count. Either argument may need access first, so both pass through Accedi before the origin is
// looked for.
int ComandoSposta(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 2) {
        return ErroreUso(a, arg.errore, UsoSposta);
    }
    const QString origine = PercorsoArchivioAssoluto(arg.posizionali.at(0));
    const QString destinazione = PercorsoArchivioAssoluto(arg.posizionali.at(1));
    // The first refusal ends the command, before anything has been moved.
    for (const QString& archivio : {origine, destinazione}) {
        if (const int esito = Accedi(a, archivio); esito != Successo) {
            return esito;
        }
    }
    if (!ArchivioPresente(origine)) {
        a.err << QStringLiteral("Archivio non trovato: %1").arg(arg.posizionali.at(0)) << Qt::endl;
        return Fallimento;
    }
    // The origin's password guards its copy too; nothing else is done on the origin.
    a.c.PercorsoArchivio = origine;
    // ControllaPassword is given no path: it works on the archive in a.c, which is why the origin
    // is put there first.
    if (const int esito = ControllaPassword(a); esito != Successo) {
        return esito;
    }
    const EsitoSpostamento esito = SpostaArchivio(a.c, origine, destinazione);
    if (!esito.ok()) {
        a.err << esito.Messaggio() << Qt::endl;
        return Fallimento;
    }
    // Table name and row count are separated by a tab, for scripts that read them.
    for (const auto& [tabella, righe] : esito.righe) {
        a.out << tabella << '\t' << righe << Qt::endl;
    }
    return Successo;
}

// Creates an archive in an existing folder and prints its full path. The checks run from the name
// to the folder to a clash with an archive already there, and the creation starts only when all
// have passed.
int ComandoNuovo(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 2) {
        return ErroreUso(a, arg.errore, UsoNuovo);
    }
    const QString cartella = arg.posizionali.at(0);
    // Spaces around the name are dropped, so a name made only of spaces ends up empty and is
    // refused; the message quotes it as typed.
    const QString nome = arg.posizionali.at(1).trimmed();
    if (nome.isEmpty() || !ControlloNomeDbOk(a.c.dialoghi, nome)) {
        a.err << QStringLiteral("nome non valido: %1").arg(arg.posizionali.at(1)) << Qt::endl;
        return Uso;
    }
    if (!QFileInfo(cartella).isDir()) {
        a.err << QStringLiteral("La cartella non esiste: %1").arg(cartella) << Qt::endl;
        return Fallimento;
    }
    // The extension is added here, so the user gives "casa" and the file is casa.mdb.
    const QString file = nome + QStringLiteral(".mdb");
    if (const QString esistente = ArchivioEsistente(cartella, file); !esistente.isEmpty()) {
        a.err << QStringLiteral("Nella cartella esiste già %1: nessun archivio creato.")
                     .arg(esistente)
              << Qt::endl;
        return Fallimento;
    }
    // CreaArchivioNuovo receives only the context, so the path must be published before it runs.
    Pubblica(a, UnisciPercorso(cartella, file));
    if (const ErroreDB e = CreaArchivioNuovo(a.c, {}); !e.ok()) {
        a.err << MessaggioErrore(e) << Qt::endl;
        return Fallimento;
    }
    // The new archive goes through the same opening as an existing one, and its path is printed
    // only if that succeeds.
    if (const int esito = ApriArchivio(a, a.c.PercorsoArchivio); esito != Successo) {
        return esito;
    }
    a.out << QDir::toNativeSeparators(a.c.PercorsoArchivio) << Qt::endl;
    return Successo;
}

// The archive is opened with the usual checks before its file is compacted, so a refusal there
// leaves it as it was.
int ComandoCompatta(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 1) {
        return ErroreUso(a, arg.errore, UsoCompatta);
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    Pubblica(a, arg.posizionali.front());
    const ErroreDB e = CompattaArchivio(a.c, a.c.PercorsoArchivio);
    if (!e.ok()) {
        // An archive in use by others gets its own message, since trying later may be enough;
        // other errors are reported as they come.
        a.err << (ErroreOccupato(e.codice) ? MessaggioOttimizzazioneImpossibile
                                           : MessaggioErrore(e))
              << Qt::endl;
        return Fallimento;
    }
    a.out << "Ottimizzazione conclusa" << Qt::endl;
    return Successo;
}

// The destination is the second argument when given, otherwise the folder in the archive's own
// backup settings.
int ComandoBackup(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.isEmpty() || arg.posizionali.size() > 2) {
        return ErroreUso(a, arg.errore, UsoBackup);
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    Pubblica(a, arg.posizionali.front());
    QString cartella;
    if (arg.posizionali.size() == 2) {
        cartella = arg.posizionali.at(1);
    } else {
        // The settings are looked up by archive name, which Pubblica has just set.
        const ImpostazioniBackup impostazioni = CaricaImpostazioniBackup(a.c, a.c.NomeArchivio);
        if (!impostazioni.errore.ok()) {
            a.err << MessaggioErrore(impostazioni.errore) << Qt::endl;
            return Fallimento;
        }
        cartella = impostazioni.PercorsoBackup;
    }
    const EsitoBackup esito = EseguiBackupArchivio(a.c, cartella);
    if (!esito.ok()) {
        a.err << MessaggioBackupNonEseguito(esito) << Qt::endl;
        return Fallimento;
    }
    // A warning doesn't undo the backup: it goes to the error stream, the exit code stays 0 and
    // standard output carries only the file's path.
    if (!esito.avviso.isEmpty()) {
        a.err << esito.avviso << Qt::endl;
    }
    a.out << QDir::toNativeSeparators(esito.file) << Qt::endl;
    return Successo;
}

// Needs no archive to be opened and no password: it lists what ElencaBackup finds at the path
// given, one name and date a line.
int ComandoBackupElenco(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 1) {
        return ErroreUso(a, arg.errore, UsoBackupElenco);
    }
    const std::optional<QList<VoceBackup>> voci = ElencaBackup(arg.posizionali.front());
    // A missing result means the path could not be listed; an empty list is a success that prints
    // nothing.
    if (!voci) {
        a.err << "Attenzione percorso non corretto" << Qt::endl;
        return Fallimento;
    }
    for (const VoceBackup& v : *voci) {
        a.out << v.nome << '\t' << DataBackupDaNome(v.nome) << '\n';
    }
    a.out.flush();
    return Successo;
}

// Replaces an archive's content with a backup. Confirmation, existence and password are checked in
// this order before the first change, and the restored archive is opened last.
int ComandoRipristina(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {QStringLiteral("conferma")}, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 2) {
        return ErroreUso(a, arg.errore, UsoRipristina);
    }
    // Case doesn't matter, so "si" is accepted; a missing option gives an empty string and is
    // refused.
    if (arg.opzioni.value(QStringLiteral("conferma")).toUpper() != QLatin1String("SI")) {
        a.err << "il ripristino sostituisce tutti i dati dell'archivio: confermarlo con "
                 "--conferma SI"
              << Qt::endl;
        return Uso;
    }
    const QString archivio = arg.posizionali.at(0);
    // The target must already be there, since the restore replaces an archive and does not create
    // one.
    if (!QFileInfo(archivio).isFile()) {
        a.err << QStringLiteral("Archivio non trovato: %1").arg(archivio) << Qt::endl;
        return Fallimento;
    }
    // Both the password check and the restore find the target through the context, so this has to
    // come before them.
    Pubblica(a, archivio);
    // Replacing a protected archive's content needs its password like every other change.
    if (const int esito = ControllaPassword(a); esito != Successo) {
        return esito;
    }
    const EsitoRipristino esito = RipristinaArchivio(a.c, arg.posizionali.at(1));
    if (!esito.ok()) {
        a.err << MessaggioRipristinoNonEseguito(esito) << Qt::endl;
        return Fallimento;
    }
    // Written before the final opening, so the user learns where the safety copy is even if that
    // step fails and sets the exit code.
    a.out << QStringLiteral("Ripristino effettuato; copia di sicurezza dell'archivio di prima: %1")
                 .arg(QDir::toNativeSeparators(esito.copiaSicurezza))
          << Qt::endl;
    // A backup of an older structure is brought up to date, as at the program's next opening.
    return ApriArchivio(a, archivio);
}

}  // namespace cli
