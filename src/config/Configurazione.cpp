/*
 * Moves the configuration row of an archive between its table and a RigaConfigurazione, driven by
 * one list, campi, that pairs each column with a member. Reading, writing, the lists of names and
 * the access by name all walk that list. Database work runs inside Opera on the row with the
 * lowest key, and saving adds a row when there is none. The backup folder changes form on the way:
 * the user's default is stored as empty text but held in memory as a real path.
 * CaricaConfigurazione then copies three settings into the Contesto.
 */
#include "config/Configurazione.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <variant>

#include "archive/Archivio.h"
#include "archive/Percorsi.h"
#include "archive/Schema.h"
#include "core/Contesto.h"

namespace {
using R = RigaConfigurazione;
using Membro = std::variant<QString R::*, int R::*, QByteArray R::*>;

// The variant keeps the type of the member, so std::visit can choose the conversion for it. A
// field with usi left at 0 is in no list by use, yet it is still read, and saved with the full
// list.
struct CampoRiga {
    const char* nome;
    Membro membro;
    int usi = 0;  // UsoCampoConfigurazione
};

constexpr int Fin = NellaFinestra;
constexpr int Cmd = DallaRigaDiComando;
constexpr int Stp = NellaStampa;

// Every field of the table but the key, each with the member that holds it and its uses. A new
// field is one row here (and its column in the schema; its control, of the same name, in the
// window when it is shown there).
const CampoRiga campi[] = {
    {"RagSociale", &R::RagSociale, Fin | Cmd | Stp},
    {"Indirizzo", &R::Indirizzo, Fin | Cmd | Stp},
    {"Cap", &R::Cap, Fin | Cmd | Stp},
    {"Comune", &R::Comune, Fin | Cmd | Stp},
    {"Provincia", &R::Provincia, Fin | Cmd | Stp},
    {"Piva", &R::Piva, Fin | Cmd | Stp},
    {"Tel", &R::Tel, Fin | Cmd | Stp},
    {"Fax", &R::Fax, Fin | Cmd | Stp},
    {"Percorso", &R::Percorso},
    {"PercorsoBackup", &R::PercorsoBackup, Fin | Cmd | Stp},
    {"prnDocs", &R::prnDocs, Fin | Cmd | Stp},
    {"Password", &R::Password, Stp | Segreto},
    {"VisualizzaIntestazione", &R::VisualizzaIntestazione, Fin | Cmd | Stp},
    {"VisualizzaLogo", &R::VisualizzaLogo, Fin | Cmd | Stp},
    {"SalvataggioAutomatico", &R::SalvataggioAutomatico, Fin | Cmd | Stp},
    {"NascondiCesi", &R::NascondiCesi},
    {"MessaggioFineDoc", &R::MessaggioFineDoc},
    {"MostraMessaggioFineDoc", &R::MostraMessaggioFineDoc},
    {"Banca", &R::Banca, Fin | Stp},
    {"Cab", &R::Cab, Fin | Stp},
    {"Abi", &R::Abi, Fin | Stp},
    {"Cin", &R::Cin, Fin | Stp},
    {"CC", &R::CC, Fin | Stp},
    {"Iban", &R::Iban, Fin | Stp},
    {"Agenzia", &R::Agenzia, Fin | Stp},
    {"X", &R::X},
    {"Y", &R::Y},
    {"PercorsoRicerca", &R::PercorsoRicerca},
    {"Logo", &R::Logo, Stp},
    {"CodiceFiscale", &R::CodiceFiscale, Fin | Cmd | Stp},
    {"prnDocsPDF", &R::prnDocsPDF, Fin | Cmd | Stp},
};

QString Tabella() {
    return Schema::Nome(Schema::Configurazioni);
}

// The key is whichever field stands first in the schema's table; a column put ahead of it there
// would become the key in every query here.
QString Chiave() {
    return QLatin1String(Schema::Configurazioni.campi.front().nome);
}

// A value that does not convert becomes empty text, 0 or empty bytes, with no error reported.
void Assegna(RigaConfigurazione& riga, const CampoRiga& campo, const QVariant& v) {
    std::visit(
        [&](auto membro) {
            using T = std::remove_reference_t<decltype(riga.*membro)>;
            if constexpr (std::is_same_v<T, QString>) {
                riga.*membro = v.toString();
            } else if constexpr (std::is_same_v<T, int>) {
                riga.*membro = v.toInt();
            } else {
                riga.*membro = v.toByteArray();
            }
        },
        campo.membro);
}

// The backup folder is kept per archive, but the default one is each user's own: it is stored as
// the empty text and read, on every computer and for every user, as that user's default folder.
// The default of the older Windows program ("c:\BackupTarvenna\") means the same.
bool CartellaBackupDiOgniUtente(const QString& memorizzata) {
    const QString t = memorizzata.trimmed();
    return t.isEmpty() ||
           t.compare(QLatin1String("c:\\BackupTarvenna\\"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("c:\\BackupTarvenna"), Qt::CaseInsensitive) == 0;
}

// Fields skipped below keep what riga already holds, so the caller must pass a newly constructed
// row for the defaults to apply.
void Leggi(const QSqlRecord& record, RigaConfigurazione& riga) {
    riga.Indice = record.value(Chiave()).toInt();
    for (const CampoRiga& campo : campi) {
        const int i = record.indexOf(QLatin1String(campo.nome));
        // A field the structure check has not added yet reads as a Null one: its default.
        if (i < 0 || record.isNull(i)) {
            continue;
        }
        Assegna(riga, campo, record.value(i));
    }
    if (CartellaBackupDiOgniUtente(riga.PercorsoBackup)) {
        riga.PercorsoBackup = CartellaBackupPredefinita();
    }
}

// The value as the database stores it, which differs from the member for an empty logo and for the
// default backup folder.
QVariant Valore(const RigaConfigurazione& riga, const CampoRiga& campo) {
    return std::visit(
        [&](auto membro) -> QVariant {
            using T = std::remove_cvref_t<decltype(riga.*membro)>;
            if constexpr (std::is_same_v<T, QByteArray>) {
                // No logo is Null, as the field of an archive that never had one.
                return (riga.*membro).isEmpty() ? QVariant() : QVariant(riga.*membro);
            } else if constexpr (std::is_same_v<T, QString>) {
                // This user's default backup folder is not this user's alone: stored empty, it
                // is every user's own default.
                if (membro == &R::PercorsoBackup &&
                    StessoPercorso(riga.PercorsoBackup.trimmed(), CartellaBackupPredefinita())) {
                    // Empty but not null, because Qt SQL treats a null QString as NULL.
                    return QVariant(QStringLiteral(""));
                }
                return QVariant(riga.*membro);
            } else {
                return QVariant(riga.*membro);
            }
        },
        campo.membro);
}

// Columns and values are gathered in the order of campi, not of nomi, so each placeholder meets
// its own value. Unknown names are ignored and repeated ones count once.
void Scrivi(Archivio& a, const RigaConfigurazione& riga, const QStringList& nomi) {
    QStringList colonne;
    QVariantList valori;
    for (const CampoRiga& campo : campi) {
        if (nomi.contains(QLatin1String(campo.nome))) {
            colonne << QLatin1String(campo.nome);
            valori << Valore(riga, campo);
        }
    }
    if (colonne.isEmpty()) {
        return;
    }
    // The row to change is looked up here; riga.Indice is not used. An invalid result is taken to
    // mean an empty table, and the insert then names no key.
    const QVariant indice =
        a.Valore(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT 1").arg(Chiave(), Tabella()));
    if (!indice.isValid()) {
        QStringList segnaposti;
        for (qsizetype i = 0; i < colonne.size(); ++i) {
            segnaposti << QStringLiteral("?");
        }
        a.Esegui(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(Tabella(), colonne.join(QStringLiteral(", ")),
                          segnaposti.join(QStringLiteral(", "))),
                 valori);
        return;
    }
    QStringList assegnazioni;
    for (const QString& colonna : colonne) {
        assegnazioni << colonna + QStringLiteral(" = ?");
    }
    // The key goes last, to match the WHERE after the SET. With nomi {"Tel", "Cap"} the SET reads
    // "Cap = ?, Tel = ?", and the values are Cap, Tel, key.
    valori << indice;
    a.Esegui(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                 .arg(Tabella(), assegnazioni.join(QStringLiteral(", ")), Chiave()),
             valori);
}
}  // namespace

RigaConfigurazione::RigaConfigurazione() : PercorsoBackup(CartellaBackupPredefinita()) {}

QStringList CampiConfigurazione() {
    QStringList nomi;
    for (const CampoRiga& campo : campi) {
        nomi << QLatin1String(campo.nome);
    }
    return nomi;
}

// One shared bit is enough: Banca, marked Fin | Stp, is listed for the window and for printing but
// not for the command line.
QStringList CampiConfigurazione(UsoCampoConfigurazione uso) {
    QStringList nomi;
    for (const CampoRiga& campo : campi) {
        if ((campo.usi & uso) != 0) {
            nomi << QLatin1String(campo.nome);
        }
    }
    return nomi;
}

// Returns 0 both for a field that is not text and for an unknown name, so 0 cannot tell them
// apart.
int DimensioneCampoConfigurazione(const QString& nome) {
    for (const DefinizioneCampo& campo : Schema::Configurazioni.campi) {
        if (nome == QLatin1String(campo.nome)) {
            return campo.tipo == TipoCampo::Testo ? campo.dimensione : 0;
        }
    }
    return 0;
}

// Gives the member as held in memory, without the changes Valore makes for storage; an unknown
// name gives an invalid QVariant.
QVariant ValoreCampoConfigurazione(const RigaConfigurazione& riga, const QString& nome) {
    for (const CampoRiga& campo : campi) {
        if (nome == QLatin1String(campo.nome)) {
            return std::visit([&](auto membro) { return QVariant(riga.*membro); }, campo.membro);
        }
    }
    return {};
}

// True means the name was found, not that the value converted: "abc" for VisualizzaLogo sets 0 and
// still returns true.
bool ImpostaCampoConfigurazione(RigaConfigurazione& riga, const QString& nome,
                                const QVariant& valore) {
    for (const CampoRiga& campo : campi) {
        if (nome == QLatin1String(campo.nome)) {
            Assegna(riga, campo, valore);
            return true;
        }
    }
    return false;
}

ErroreDB LeggiConfigurazione(Contesto& c, const QString& percorsoArchivio, RigaConfigurazione& riga,
                             bool* trovata) {
    bool letta = false;
    // Reset before the archive is opened, so a failure there leaves defaults and not the caller's
    // old values.
    riga = RigaConfigurazione();
    const ErroreDB e = Opera(c, percorsoArchivio, Modo::Lettura, [&](Archivio& a) {
        riga = RigaConfigurazione();
        QSqlQuery q = a.Esegui(
            QStringLiteral("SELECT * FROM %1 ORDER BY %2 LIMIT 1").arg(Tabella(), Chiave()));
        letta = q.next();
        if (letta) {
            Leggi(q.record(), riga);
        }
    });
    // An empty table is no error: the result is ok, trovata is false and riga holds the defaults.
    if (trovata) {
        *trovata = e.ok() && letta;
    }
    return e;
}

// Columns not named in nomi keep their stored values when the row exists.
ErroreDB SalvaCampiConfigurazione(Contesto& c, const QString& percorsoArchivio,
                                  const RigaConfigurazione& riga, const QStringList& nomi) {
    return Opera(c, percorsoArchivio, Modo::Scrittura, [&](Archivio& a) { Scrivi(a, riga, nomi); });
}

// Writes every field in campi, even those with no use marked, so riga should come from a full read
// or defaults will replace stored values.
ErroreDB SalvaConfigurazione(Contesto& c, const QString& percorsoArchivio,
                             const RigaConfigurazione& riga) {
    return SalvaCampiConfigurazione(c, percorsoArchivio, riga, CampiConfigurazione());
}

ErroreDB LeggiConfigurazione(const QString& percorsoArchivio, RigaConfigurazione& riga) {
    Contesto c;
    return LeggiConfigurazione(c, percorsoArchivio, riga);
}

ErroreDB SalvaConfigurazione(const QString& percorsoArchivio, const RigaConfigurazione& riga) {
    Contesto c;
    return SalvaConfigurazione(c, percorsoArchivio, riga);
}

// Leggi already replaces an empty folder; this covers a row whose folder was emptied in memory
// afterwards.
QString PercorsoBackupEffettivo(const RigaConfigurazione& riga) {
    return riga.PercorsoBackup.isEmpty() ? CartellaBackupPredefinita() : riga.PercorsoBackup;
}

// When the read fails or the table is empty, the Contesto keeps its earlier settings; only the
// failure shows in the result.
ErroreDB CaricaConfigurazione(Contesto& c) {
    RigaConfigurazione riga;
    bool trovata = false;
    const ErroreDB e = LeggiConfigurazione(c, c.PercorsoArchivio, riga, &trovata);
    if (!trovata) {
        return e;
    }
    // Any number other than 0 counts as true, so 1 and -1 mean the same.
    c.VisualizzaLogoConfigurato = riga.VisualizzaLogo != 0;
    c.VisualizzaIntestazioneConfigurato = riga.VisualizzaIntestazione != 0;
    c.PercorsoBackupConfigurato = PercorsoBackupEffettivo(riga);
    return e;
}
