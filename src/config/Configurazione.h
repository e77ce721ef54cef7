#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/CodiciErrore.h"

struct Contesto;

// The archive's configuration row (table Configurazioni) as plain values: the company's header,
// bank data, printers, password record, backup folder, options and logo. Only the first row of
// the table counts; an archive may have none.
struct RigaConfigurazione {
    int Indice = 0;  // the row's key; 0 when the table has no row (never written)
    QString RagSociale;
    QString Indirizzo;
    QString Cap;
    QString Comune;
    QString Provincia;
    QString Piva;
    QString Tel;
    QString Fax;
    QString Percorso;
    // Read as the backup folder of the user who reads it, CartellaBackupPredefinita(), when the
    // archive holds Null, the empty text or the older program's default "c:\BackupTarvenna\";
    // that folder is stored as the empty text, so that it stays each user's own.
    QString PercorsoBackup;
    QString prnDocs;
    // The stored password record (see config/Password.h); never shown, never printed.
    QString Password;
    int VisualizzaIntestazione = 0;
    int VisualizzaLogo = 0;
    int SalvataggioAutomatico = 0;
    int NascondiCesi = 0;
    QString MessaggioFineDoc;
    int MostraMessaggioFineDoc = 0;
    QString Banca;
    QString Cab;
    QString Abi;
    QString Cin;
    QString CC;
    QString Iban;
    QString Agenzia;
    int X = 0;
    int Y = 0;
    QString PercorsoRicerca;
    // The bytes of one picture file; empty: no logo.
    QByteArray Logo;
    QString CodiceFiscale;
    QString prnDocsPDF;

    RigaConfigurazione();
    bool operator==(const RigaConfigurazione&) const = default;
};

// Reads the first row. No row gives the defaults and success (riga.Indice stays 0); a Null field
// reads as its default (the empty text, 0, no logo, the default backup folder).
ErroreDB LeggiConfigurazione(const QString& percorsoArchivio, RigaConfigurazione& riga);
// Writes every field but the key over the first row, or adds the row when there is none. One
// transaction: a text longer than its field (3163) writes nothing.
ErroreDB SalvaConfigurazione(const QString& percorsoArchivio, const RigaConfigurazione& riga);

// The same, with the run's context: its busy notice and event processing while the archive is
// busy. `trovata` tells whether the table had a row.
ErroreDB LeggiConfigurazione(Contesto& c, const QString& percorsoArchivio, RigaConfigurazione& riga,
                             bool* trovata = nullptr);
ErroreDB SalvaConfigurazione(Contesto& c, const QString& percorsoArchivio,
                             const RigaConfigurazione& riga);
// Writes only the named fields (names of Schema::Configurazioni) over the first row, or adds a
// row holding them. The other fields of an existing row are left as they are, so that a window
// that shows part of the row never overwrites what another copy changed in the rest.
ErroreDB SalvaCampiConfigurazione(Contesto& c, const QString& percorsoArchivio,
                                  const RigaConfigurazione& riga, const QStringList& campi);

// Every field name of the row but the key, in the table's order.
QStringList CampiConfigurazione();

// What a field is used for besides being stored, as its row in the field table says.
enum UsoCampoConfigurazione {
    // Shown and saved by the configuration window, through the control of the field's name.
    NellaFinestra = 1,
    // Settable from the command line (`configurazione --Nome valore`).
    DallaRigaDiComando = 2,
    // Printed by the command line's `configurazione`.
    NellaStampa = 4,
    // Printed only as set or not set.
    Segreto = 8,
};
// The field names with that use, in the table's order.
QStringList CampiConfigurazione(UsoCampoConfigurazione uso);
// The most characters the text field of that name holds in the archive; 0 for a field of another
// kind, a text without a limit or an unknown name.
int DimensioneCampoConfigurazione(const QString& nome);
// The field's value as the row holds it (QString, int or QByteArray); invalid for any other name.
QVariant ValoreCampoConfigurazione(const RigaConfigurazione& riga, const QString& nome);
// Sets the field of the row with that name (a name of CampiConfigurazione) from `valore`,
// converted to the member's type; false, changing nothing, for any other name.
bool ImpostaCampoConfigurazione(RigaConfigurazione& riga, const QString& nome,
                                const QVariant& valore);

// The default backup folder as the run-wide value wants it: the row's folder, or the default one
// when the row holds none (null or empty).
QString PercorsoBackupEffettivo(const RigaConfigurazione& riga);

// Copies the header and logo options and the backup folder of the first row into the run's
// values (VisualizzaLogoConfigurato, VisualizzaIntestazioneConfigurato, PercorsoBackupConfigurato).
// An archive without a row leaves them as they were. A busy archive is waited for; another
// failure leaves them as they were and is given back.
ErroreDB CaricaConfigurazione(Contesto& c);
