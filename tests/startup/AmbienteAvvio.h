/*
 * Gives a startup test a private set of folders, a context and scripted dialogs, all living as
 * long as one object. The constructor names the folders under a temporary directory, publishes
 * them through environment variables and connects the context; the destructor removes the
 * variables again. Tests must therefore create the object before running any code that reads those
 * variables. The static helpers work on any archive path and need no instance.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/Versione.h"
#include "core/Contesto.h"
#include "support/DialoghiScriptati.h"

// Every root the startup code looks at, moved into one temporary folder through the environment
// before anything reads it, so that no test touches the user's home.
class AmbienteAvvio {
  public:
    AmbienteAvvio() {
        programma = Sotto(QStringLiteral("programma"));
        programmi = Sotto(QStringLiteral("programmi"));
        documenti = Sotto(QStringLiteral("documenti"));
        desktop = Sotto(QStringLiteral("desktop"));
        condivisa = Sotto(QStringLiteral("dati/MVShared"));
        backup = Sotto(QStringLiteral("BackupTarvenna"));
        // Only these three folders are created; desktop, condivisa and backup are just names until
        // something makes them.
        QDir().mkpath(programma);
        QDir().mkpath(programmi);
        QDir().mkpath(documenti);
        // The program's own file, as in a real installation.
        QFile eseguibile(programma + QStringLiteral("/tarvenna"));
        QVERIFY(eseguibile.open(QIODevice::WriteOnly));
        Imposta();
        c.dialoghi = &dialoghi;
        // Records the exit code instead of ending the process, so a test can check that startup
        // asked to stop and go on running.
        c.Termina = [this](int codice) { terminazioni << codice; };
    }
    // The environment belongs to the whole process: left set, these names would lead the next test
    // to a folder deleted along with dir.
    ~AmbienteAvvio() {
        for (const char* v : variabili) {
            qunsetenv(v);
        }
    }

    // Moves the program folder somewhere else (before the window or the load runs).
    void ImpostaProgramma(const QString& cartella) {
        programma = cartella;
        // The variable has to be written again, since changing the member alone would not reach
        // code that reads the environment. The new folder is neither created nor given a program
        // file here.
        Imposta();
    }

    QString Sotto(const QString& nome) const { return QDir(dir.path()).filePath(nome); }
    QString Archivi() const { return documenti + QStringLiteral("/Archivi Tarvenna"); }
    QString Vecchio() const { return programmi + QStringLiteral("/Tarvenna/Archivio.mdb"); }
    QString FilePercorso() const { return programma + QStringLiteral("/Percorso.txt"); }

    // A complete archive at `percorso` (its folder created), with `movimenti` movements.
    static void CreaArchivio(const QString& percorso, int movimenti = 0) {
        // The parent folder must exist first, because SQLite creates a missing file but not a
        // missing folder.
        QDir().mkpath(QFileInfo(percorso).path());
        Contesto t;
        t.PercorsoArchivio = percorso;
        QVERIFY(CreaDB(t, {}, false).errore.ok());
        ControllaVersione(t, t.VersioneProgramma, {});
        for (int i = 0; i < movimenti; ++i) {
            Archivio a(percorso);
            a.Esegui(QStringLiteral("INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, "
                                    "Pagamento, Incasso) VALUES ('2024-03-05', ?, 10, 0)"),
                     {QStringLiteral("Movimento %1").arg(i)});
        }
    }
    // `numero` movements "<prefisso> n" added to the archive at `percorso` in one statement.
    static void AggiungiMovimenti(const QString& percorso, int numero, const QString& prefisso) {
        Archivio a(percorso);
        // The recursive query counts from 1 to `numero`, and a single statement spares one commit
        // per row. Customers repeat every 300 rows: row 300 gets "Cliente 0" and row 301 "Cliente
        // 1". The first number comes before the limit is tested, so `numero` 0 still adds one row.
        a.Esegui(QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                     "INSERT INTO TabellaMovimenti (DataScadenza, Descrizione, CliFor, Pagamento, "
                     "Incasso) SELECT '2024-03-05', ? || ' ' || i, 'Cliente ' || (i % 300), i, 0 "
                     "FROM n"),
                 {numero, prefisso});
    }
    static int Movimenti(const QString& percorso) {
        Archivio a(percorso);
        return a.Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti")).toInt();
    }

    // Declared first, so destroyed last: the folder goes away only after the context and the
    // dialogs.
    QTemporaryDir dir;
    QString programma, programmi, documenti, desktop, condivisa, backup;
    Contesto c;
    DialoghiScriptati dialoghi;
    QList<int> terminazioni;

  private:
    void Imposta() {
        qputenv("TARVENNA_CARTELLA_PROGRAMMA", programma.toUtf8());
        qputenv("TARVENNA_PROGRAMMI", programmi.toUtf8());
        qputenv("TARVENNA_DOCUMENTI", documenti.toUtf8());
        qputenv("TARVENNA_DESKTOP", desktop.toUtf8());
        qputenv("TARVENNA_CONDIVISA", condivisa.toUtf8());
        qputenv("TARVENNA_BACKUP", backup.toUtf8());
        qputenv("TARVENNA_IMPOSTAZIONI_UTENTE", (dir.path() + "/utente/Tarvenna.conf").toUtf8());
    }
    // Must list every name that Imposta sets, because the destructor clears only these.
    static constexpr const char* variabili[] = {"TARVENNA_CARTELLA_PROGRAMMA", "TARVENNA_PROGRAMMI",
                                                "TARVENNA_DOCUMENTI",          "TARVENNA_DESKTOP",
                                                "TARVENNA_CONDIVISA",          "TARVENNA_BACKUP",
                                                "TARVENNA_IMPOSTAZIONI_UTENTE"};
};
