/*
 * Fills a new archive with the rows of an old Jet database and checks the copy against its source.
 * Tables and columns are paired by name, ignoring case, and whatever finds no partner is reported
 * instead of copied. ImportaArchivioJet reads the file, then ScriviArchivioDaJet builds the pairs
 * and hands ScriviArchivioNuovo two callbacks: Copia writes the rows, Differenze compares counts
 * and totals. Failures travel as text, an empty text meaning success. The pairs point into the
 * list of tables read and into the schema, so both must outlive them. VerificaImportazione runs
 * the same comparison on an archive already on disk.
 */
#include "legacy/ImportazioneJet.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

#include "archive/Archivio.h"
#include "archive/ControlloStruttura.h"
#include "archive/ErroriMotore.h"
#include "archive/RiepilogoMovimenti.h"
#include "archive/Schema.h"
#include "archive/ScritturaArchivioNuovo.h"
#include "core/DateImporti.h"
#include "core/SommaCompensata.h"

namespace {

// A matched pair: a table of the archive and the Jet table that fills it, with, for every field
// of the archive, the Jet column that fills it (-1: none).
struct Corrispondenza {
    const DefinizioneTabella* tabella;
    // Not owned: it is the address of an element of the caller's list. ScriviArchivioDaJet also
    // compares these addresses to tell which tables were paired, so the list must be neither
    // copied nor resized meanwhile.
    const TabellaJet* jet;
    // Runs parallel to `tabella->campi`: entry i belongs to field i. Copia relies on this to go
    // from a position here back to the field's name and type.
    QList<int> colonne;
};

QString Nome(const char* nome) {
    return QLatin1String(nome);
}

// The first table whose name matches wins. If two names differ only in case, the second is never
// paired and ScriviArchivioDaJet lists it among the ignored ones.
const TabellaJet* CercaTabella(const QList<TabellaJet>& tabelle, const char* nome) {
    for (const TabellaJet& t : tabelle) {
        if (t.nome.compare(Nome(nome), Qt::CaseInsensitive) == 0) {
            return &t;
        }
    }
    return nullptr;
}

int CercaColonna(const TabellaJet& t, const QString& nome) {
    for (qsizetype i = 0; i < t.colonne.size(); ++i) {
        if (t.colonne.at(i).nome.compare(nome, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The result follows the schema's order, not the file's. A schema table the file lacks gives no
// pair, while a table found with none of its columns still gives one, with every entry at -1.
QList<Corrispondenza> Corrispondenze(const QList<TabellaJet>& tabelle,
                                     std::span<const DefinizioneTabella* const> schema) {
    QList<Corrispondenza> risultato;
    for (const DefinizioneTabella* t : schema) {
        const TabellaJet* jet = CercaTabella(tabelle, t->nome);
        if (jet == nullptr) {
            continue;
        }
        Corrispondenza c{t, jet, {}};
        for (const DefinizioneCampo& campo : t->campi) {
            c.colonne.append(CercaColonna(*jet, Nome(campo.nome)));
        }
        risultato.append(c);
    }
    return risultato;
}

// The wording for the message Copia gives about a value it cannot convert. Types that accept the
// same values share a name, so a counter and a long are both "numero intero".
const char* NomeTipo(TipoCampo tipo) {
    switch (tipo) {
        case TipoCampo::Contatore:
        case TipoCampo::Lungo:
            return "numero intero";
        case TipoCampo::Doppio:
            return "numero";
        case TipoCampo::Data:
            return "data";
        case TipoCampo::Testo:
        case TipoCampo::Memo:
            return "testo";
        case TipoCampo::Binario:
            return "dato binario";
    }
    return "";
}

// A number of the Jet file as a double: Currency is kept in ten-thousandths.
bool Numero(const QVariant& v, TipoJet tipo, double& d) {
    switch (tipo) {
        case TipoJet::SiNo:
            d = v.toBool() ? 1 : 0;
            return true;
        case TipoJet::Intero:
            d = static_cast<double>(v.toLongLong());
            return true;
        case TipoJet::Valuta:
            // Both exact, so the quotient is the double nearest the stored amount: 32,38 stays
            // 32,38.
            d = static_cast<double>(v.toLongLong()) / 10000.0;
            return true;
        case TipoJet::Reale:
            d = v.toDouble();
            // Infinities and NaN are refused here, so the whole-number and range tests in
            // Converti, and the sums in Differenze, work on finite values only.
            return std::isfinite(d);
        default:
            return false;
    }
}

// One value converted to the archive field's type; false when it cannot be.
bool Converti(const QVariant& v, TipoJet da, const DefinizioneCampo& campo, QVariant& fuori) {
    // Tested before the types: an absent value becomes NULL whatever the two types are, even when
    // a present value of that Jet type would be refused.
    if (!v.isValid()) {
        fuori = QVariant();
        return true;
    }
    switch (campo.tipo) {
        case TipoCampo::Contatore:
        case TipoCampo::Lungo: {
            if (da == TipoJet::Intero || da == TipoJet::SiNo) {
                const qint64 n = da == TipoJet::SiNo ? (v.toBool() ? 1 : 0) : v.toLongLong();
                // The archive's integers are held to 32 bits: 2147483647 passes, 2147483648 is
                // refused rather than wrapped or cut.
                if (n < std::numeric_limits<qint32>::min() ||
                    n > std::numeric_limits<qint32>::max()) {
                    return false;
                }
                fuori = n;
                return true;
            }
            // A whole number kept in a Double or Currency field is still that number.
            double d = 0;
            // The range is tested before the cast below, because converting a double that does not
            // fit the integer type is undefined in C++. A Currency stored as 250000 is 25 and
            // passes; one stored as 25000 is 2.5, differs from its truncation and is refused
            // instead of rounded.
            if (!Numero(v, da, d) || d != std::trunc(d) || d < std::numeric_limits<qint32>::min() ||
                d > std::numeric_limits<qint32>::max()) {
                return false;
            }
            fuori = static_cast<qint64>(d);
            return true;
        }
        case TipoCampo::Doppio: {
            double d = 0;
            if (!Numero(v, da, d)) {
                return false;
            }
            fuori = d;
            return true;
        }
        case TipoCampo::Data:
            if (da != TipoJet::DataOra || !v.toDateTime().isValid()) {
                return false;
            }
            // Only the day is kept, as ISO text: 18/12/2014 15:30 becomes "2014-12-18". The time
            // of day is dropped without being reported.
            fuori = v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
            return true;
        case TipoCampo::Testo:
        case TipoCampo::Memo: {
            // Numbers, dates and binary data are not turned into text, even though QVariant could
            // do it: such a pairing stops the import. `Altro` is accepted and goes through its
            // text form.
            if (da != TipoJet::Testo && da != TipoJet::Memo && da != TipoJet::Altro) {
                return false;
            }
            const QString s = v.toString();
            // Qt binds a null QString as SQL NULL, so a text that is present but null is replaced
            // here; otherwise it could not be told from an absent value.
            fuori = s.isNull() ? QStringLiteral("") : s;
            return true;
        }
        case TipoCampo::Binario:
            if (da != TipoJet::Binario) {
                return false;
            }
            fuori = v.toByteArray();
            return true;
    }
    return false;
}

// Keeps the error message short: binary data is shown by its size alone, and a text of more than
// 40 characters by its first 40 and an ellipsis.
QString TestoValore(const QVariant& v) {
    const QString s = v.typeId() == QMetaType::QByteArray
                          ? QStringLiteral("%1 byte").arg(v.toByteArray().size())
                          : v.toString();
    return s.size() > 40 ? s.left(40) + QStringLiteral("…") : s;
}

// Builds and fills the new archive `a`, open in its write transaction: the tables as the
// structure check builds them, then the rows. Gives the failure, or an empty text.
QString Copia(Archivio& a, std::span<const DefinizioneTabella* const> schema,
              const QList<Corrispondenza>& corrispondenze) {
    try {
        // Goes through the whole schema, not just the pairs, so that tables the Jet file lacks are
        // prepared too.
        for (const DefinizioneTabella* t : schema) {
            ControllaTabella(a, *t);
        }
        for (const Corrispondenza& c : corrispondenze) {
            QStringList campi;
            QStringList segnaposti;
            // Links each placeholder to its field. With `colonne` {2, -1, 0}, `quali` is {0, 2}:
            // placeholder 0 takes field 0 from Jet column 2, and placeholder 1 takes field 2 from
            // Jet column 0. Field 1 stays out of the INSERT, so the database gives it its default.
            QList<qsizetype> quali;
            for (qsizetype i = 0; i < c.colonne.size(); ++i) {
                if (c.colonne.at(i) >= 0) {
                    campi << a.motore().Identificatore(
                        Nome(c.tabella->campi[static_cast<size_t>(i)].nome));
                    segnaposti << QStringLiteral("?");
                    quali << i;
                }
            }
            // A table paired by name but sharing no column would make an INSERT with empty lists,
            // which is not valid SQL.
            if (quali.isEmpty()) {
                continue;
            }
            // Only the schema's own names reach the statement; the file's values are bound.
            QSqlQuery q = a.Prepara(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(a.motore().Identificatore(Nome(c.tabella->nome)),
                                             campi.join(QStringLiteral(", ")),
                                             segnaposti.join(QStringLiteral(", "))));
            // The statement is prepared once and run for each row. Every placeholder is bound
            // again each time, NULLs included, so no value carries over from the row before.
            for (qsizetype r = 0; r < c.jet->righe.size(); ++r) {
                const QVariantList& riga = c.jet->righe.at(r);
                for (qsizetype k = 0; k < quali.size(); ++k) {
                    const DefinizioneCampo& campo = c.tabella->campi[static_cast<size_t>(quali[k])];
                    const int colonna = c.colonne.at(quali[k]);
                    QVariant valore;
                    // `value()` gives an invalid QVariant when the row is shorter than the column
                    // list, and Converti turns that into NULL; `at()` would require the index to
                    // exist.
                    if (!Converti(riga.value(colonna), c.jet->colonne.at(colonna).tipo, campo,
                                  valore)) {
                        // The first bad value ends the copy. The file's value is inserted in the
                        // last `arg` call together with the other texts: Qt replaces them in one
                        // pass, so a value containing "%5" is shown as it is.
                        return QStringLiteral(
                                   "Tabella %1, riga %2, campo %3: il valore \"%4\" non può "
                                   "diventare un %5.")
                            .arg(Nome(c.tabella->nome))
                            .arg(r + 1)
                            .arg(Nome(campo.nome), TestoValore(riga.value(colonna)),
                                 Nome(NomeTipo(campo.tipo)));
                    }
                    q.bindValue(static_cast<int>(k), valore);
                }
                if (!q.exec()) {
                    const ErroreDB e = a.motore().Errore(q.lastError(), true);
                    return QStringLiteral("Tabella %1, riga %2: %3")
                        .arg(Nome(c.tabella->nome))
                        .arg(r + 1)
                        .arg(MessaggioErrore(e));
                }
            }
        }
        // What the structure check gives a movement that lacks its closed flag.
        const QString movimenti = Schema::Nome(Schema::TabellaMovimenti);
        if (a.EsisteTabella(movimenti) &&
            a.Campi(movimenti).contains(QStringLiteral("Chiuso"), Qt::CaseInsensitive)) {
            ValorizzaNulli(a);
        }
        // The summary of the movements, once from the rows imported.
        ControllaRiepilogo(a);
        // The keys were copied as they were: a card or movement added later takes the next one.
        a.motore().AllineaContatori(a);
        return {};
    } catch (const EccezioneDB& e) {
        return MessaggioErrore(e.errore);
    }
}

// The differences between `a`, open in a transaction, and the tables it was written from, one
// line each. Throws EccezioneDB.
QStringList Differenze(Archivio& a, const QList<TabellaJet>& tabelle,
                       std::span<const DefinizioneTabella* const> schema) {
    // The pairs are worked out again from the tables, so the check needs nothing from Copia and
    // can also run on an archive opened later.
    QStringList differenze;
    for (const Corrispondenza& c : Corrispondenze(tabelle, schema)) {
        const qint64 righe = a.Valore(QStringLiteral("SELECT count(*) FROM %1")
                                          .arg(a.motore().Identificatore(Nome(c.tabella->nome))))
                                 .toLongLong();
        if (righe != c.jet->righe.size()) {
            differenze << QStringLiteral(
                              "%1: %2 righe nel file da importare, %3 nel nuovo "
                              "archivio")
                              .arg(Nome(c.tabella->nome))
                              .arg(c.jet->righe.size())
                              .arg(righe);
        }
        // Row counts are compared for every pair; the totals below concern the movements alone.
        if (Schema::Nome(*c.tabella) != Schema::Nome(Schema::TabellaMovimenti)) {
            continue;
        }
        for (const char* campo : {"Pagamento", "Incasso"}) {
            const int colonna = CercaColonna(*c.jet, Nome(campo));
            // Stays at zero when the Jet table lacks the column, so the new archive's total is
            // then expected to be zero as well.
            SommaCompensata jet;
            if (colonna >= 0) {
                for (const QVariantList& riga : c.jet->righe) {
                    double d = 0;
                    // Absent values are skipped, as the query below does with IS NOT NULL. Numero
                    // applies the same scaling as the copy, so Currency amounts are compared in
                    // units and not in ten-thousandths.
                    if (riga.value(colonna).isValid() &&
                        Numero(riga.value(colonna), c.jet->colonne.at(colonna).tipo, d)) {
                        jet.Aggiungi(d);
                    }
                }
            }
            SommaCompensata nuovo;
            QSqlQuery q = a.Esegui(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                       .arg(a.motore().Identificatore(Nome(campo)),
                                            Schema::Nome(Schema::TabellaMovimenti)));
            while (q.next()) {
                nuovo.Aggiungi(q.value(0).toDouble());
            }
            // Equal to the cent: both are the same amounts, summed exactly.
            if (std::fabs(jet.Valore() - nuovo.Valore()) >= 0.005) {
                differenze << QStringLiteral(
                                  "TabellaMovimenti: somma di %1 %2 nel file da "
                                  "importare, %3 nel nuovo archivio")
                                  .arg(Nome(campo), FormattaImporto(jet.Valore()),
                                       FormattaImporto(nuovo.Valore()));
            }
        }
    }
    return differenze;
}

}  // namespace

// An empty text means the archive matches the tables. A failure to open or read it is added as a
// line, so it can never pass for a match.
QString VerificaImportazione(const QList<TabellaJet>& tabelle, const QString& archivio,
                             std::span<const DefinizioneTabella* const> schema) {
    QStringList differenze;
    try {
        Archivio a(archivio);
        a.Inizia(false);
        differenze = Differenze(a, tabelle, schema);
    } catch (const EccezioneDB& e) {
        differenze << MessaggioErrore(e.errore);
    }
    return differenze.join(QLatin1Char('\n'));
}

EsitoImportazione ScriviArchivioDaJet(const QList<TabellaJet>& tabelle, const QString& nuovo,
                                      std::span<const DefinizioneTabella* const> schema) {
    EsitoImportazione esito;
    const QList<Corrispondenza> corrispondenze = Corrispondenze(tabelle, schema);
    for (const TabellaJet& t : tabelle) {
        // Compared by address and not by name, so of two tables with the same name only the one
        // really copied counts as taken.
        const auto c = std::find_if(corrispondenze.cbegin(), corrispondenze.cend(),
                                    [&t](const Corrispondenza& k) { return k.jet == &t; });
        if (c == corrispondenze.cend()) {
            esito.tabelleIgnorate << t.nome;
            continue;
        }
        // The columns no field of the archive takes.
        for (qsizetype j = 0; j < t.colonne.size(); ++j) {
            // Also catches a second column whose name differs only in case from one already taken,
            // since CercaColonna stops at the first.
            if (!c->colonne.contains(static_cast<int>(j))) {
                esito.campiIgnorati
                    << Nome(c->tabella->nome) + QLatin1Char('.') + t.colonne.at(j).nome;
            }
        }
    }
    // Returns before ScriviArchivioNuovo is called, so a file with no known table leads to no new
    // archive. The ignored tables are already listed in the result.
    if (corrispondenze.isEmpty()) {
        esito.errore = QStringLiteral(
            "Il file non contiene nessuna tabella dell'archivio: non è un archivio della versione "
            "precedente del programma.");
        return esito;
    }

    const QString errore = ScriviArchivioNuovo(
        nuovo, [&](Archivio& a) { return Copia(a, schema, corrispondenze); },
        [&](Archivio& a) {
            QStringList differenze;
            try {
                differenze = Differenze(a, tabelle, schema);
            } catch (const EccezioneDB& e) {
                // A check that could not be completed counts as a difference, so the archive is
                // not reported as verified.
                differenze << MessaggioErrore(e.errore);
            }
            if (differenze.isEmpty()) {
                return QString();
            }
            return QStringLiteral(
                       "Il controllo dopo l'importazione ha trovato differenze; il nuovo archivio "
                       "non è stato tenuto.\n") +
                   differenze.join(QLatin1Char('\n'));
        });
    if (!errore.isEmpty()) {
        esito.errore = errore;
        return esito;
    }
    // Filled only on success. These are the row counts of the Jet tables, which the check has
    // compared with those of the new archive.
    for (const Corrispondenza& c : corrispondenze) {
        esito.conteggi.append({Nome(c.tabella->nome), c.jet->righe.size()});
    }
    return esito;
}

// All the tables are in memory before anything is written, so a read failure gives just its
// message and leaves the destination alone. `lettura` lives until the return, which keeps the
// pairs' pointers valid.
EsitoImportazione ImportaArchivioJet(const QString& fileJet, const QString& nuovo,
                                     std::span<const DefinizioneTabella* const> schema) {
    const EsitoLetturaJet lettura = LeggiFileJet(fileJet);
    if (!lettura.ok()) {
        EsitoImportazione esito;
        esito.errore = lettura.errore;
        return esito;
    }
    return ScriviArchivioDaJet(lettura.tabelle, nuovo, schema);
}

// One table name in common is enough, even if that table has no rows or no known columns.
bool ArchivioDellaVersionePrecedente(const QList<TabellaJet>& tabelle,
                                     std::span<const DefinizioneTabella* const> schema) {
    return !Corrispondenze(tabelle, schema).isEmpty();
}

// Meant for tables that ArchivioDellaVersionePrecedente has turned down: the text states that none
// belongs to the archive without testing it. At most five names are shown; with seven tables the
// message lists five and adds "e altre 2".
QString DescrizioneFileJetEstraneo(const QString& nomeFile, const QList<TabellaJet>& tabelle) {
    constexpr qsizetype Mostrate = 5;
    QStringList nomi;
    for (qsizetype i = 0; i < std::min(Mostrate, tabelle.size()); ++i) {
        nomi << tabelle.at(i).nome;
    }
    QString contenuto = QStringLiteral("non contiene nessuna tabella");
    if (!tabelle.isEmpty()) {
        contenuto = QStringLiteral("contiene le tabelle %1").arg(nomi.join(u", "));
        if (tabelle.size() > Mostrate) {
            contenuto += QStringLiteral(" e altre %1").arg(tabelle.size() - Mostrate);
        }
        contenuto += QStringLiteral(", nessuna delle quali è dell'archivio");
    }
    return QStringLiteral(
               "%1 è un file di Access di un altro programma, non un archivio della "
               "versione precedente di Tarvenna: %2.\n\nNon si può aprire né "
               "importare.")
        .arg(nomeFile, contenuto);
}

// The new archive goes beside the Jet file. Only the last extension is removed, so "dati.2010.mdb"
// gives "dati.2010 (importato).mdb". Whether that name is already taken is not checked here.
QString NomeArchivioImportato(const QString& fileJet) {
    const QFileInfo f(fileJet);
    return f.dir().filePath(f.completeBaseName() + QStringLiteral(" (importato).mdb"));
}
