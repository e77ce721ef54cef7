/*
 * Turns movements into semicolon-separated text and reads such text back into movements ready to
 * save. Writing goes from the grid's rows through TestoCsv to ScriviCsv. Reading goes from
 * LeggiFileCsv to LeggiCsv, which maps the header to known columns and then has ControllaRiga fill
 * one movement per row, or record why it cannot. A faulty header stops the import, while a faulty
 * row only marks itself. SalvaImportazioneCsv then passes on the rows without an error. Both
 * directions share one column order and one list of headings.
 */
#include "schedule/MovimentiCsv.h"

#include <QFile>
#include <QSaveFile>

#include "archive/Schema.h"
#include "core/Csv.h"
#include "core/DateImporti.h"
#include "core/Ricerca.h"
#include "core/Salvataggio.h"

namespace {

// These values index Titoli and the positions built by LeggiCsv, and TestoCsv writes its fields in
// the same order, so a new column has to be added in all three places. NumeroColonne stays last
// because it sizes the arrays.
enum Colonna {
    Data,
    Descrizione,
    CliFor,
    Riferimento,
    Modalita,
    Pagamento,
    Incasso,
    Stato,
    Chiuso,
    NumeroColonne
};

// The file's columns carry the grid's headings; "Chiuso" is the hidden column the grid keeps.
const char* const Titoli[NumeroColonne] = {"Data Scad.",  "Descrizione",    "Cliente/Fornitore",
                                           "Riferimento", "Mod. Pagamento", "Pagamento",
                                           "Incasso",     "Stato",          "Chiuso"};

// An amount as a spreadsheet set to Italian reads a number: decimal comma, no thousands points.
QString ImportoCsv(double importo) {
    if (importo == 0) {
        return {};
    }
    // The points are removed after formatting, so an amount formatted as "1.234,50" is written as
    // "1234,50". A value such as 0.001 is not equal to 0 but rounds to "0,00", and the last check
    // leaves it empty like a true zero.
    QString testo = FormattaImporto(importo);
    testo.remove(QLatin1Char('.'));
    return testo == QLatin1String("0,00") || testo == QLatin1String("-0,00") ? QString() : testo;
}

// The most characters a text field of the movements holds.
int Dimensione(const char* campo) {
    for (const DefinizioneCampo& d : Schema::TabellaMovimenti.campi) {
        if (qstrcmp(d.nome, campo) == 0) {
            return d.dimensione;
        }
    }
    // Zero stands for a name the table does not have, and ControllaTesto takes it as no limit.
    return 0;
}

// The text is compared without case or accents, so "Sì", "SI" and "si" are one answer. Empty text
// counts as not closed, which also covers a file without that column. An unknown word gives no
// value, so the caller can refuse the row instead of guessing.
std::optional<bool> LeggiChiuso(const QString& testo) {
    const QString t = NormalizzaRicerca(testo.trimmed());
    if (t.isEmpty() || t == QLatin1String("no") || t == QLatin1String("0") ||
        t == QLatin1String("falso")) {
        return false;
    }
    if (t == QLatin1String("si") || t == QLatin1String("1") || t == QLatin1String("x") ||
        t == QLatin1String("vero") || t == QLatin1String("-1")) {
        return true;
    }
    return std::nullopt;
}

// Why a text cannot be stored as the entry row would store it; empty when it can.
// `neutralizzata`: the text came with the apostrophe an export puts before a formula sign.
QString ControllaTesto(const QString& testo, bool neutralizzata, const char* campo,
                       const char* titolo) {
    // Decoding puts this character where the bytes were not valid UTF-8. The original letter is
    // already lost, so the text is refused rather than stored damaged.
    if (testo.contains(QChar(QChar::ReplacementCharacter))) {
        return QStringLiteral("%1: caratteri non validi (il file non è in UTF-8?)")
            .arg(QLatin1String(titolo));
    }
    for (const QChar ch : testo) {
        if (ch.category() == QChar::Other_Control) {
            return QStringLiteral("%1: contiene un a capo o un carattere di controllo")
                .arg(QLatin1String(titolo));
        }
    }
    // A text that had the apostrophe begins with a formula sign once it is removed, so the check
    // would refuse what the export itself wrote. Only a bare formula is turned away.
    if (!neutralizzata && csv::SembraFormula(testo)) {
        return QStringLiteral(
                   "%1: \"%2\" sarebbe presa per una formula (scriverla preceduta da un apostrofo)")
            .arg(QLatin1String(titolo), testo.left(40));
    }
    const int massimo = Dimensione(campo);
    if (massimo > 0 && testo.size() > massimo) {
        return QStringLiteral("%1: al massimo %2 caratteri")
            .arg(QLatin1String(titolo))
            .arg(massimo);
    }
    return {};
}

// Fills the row's movement field by field and stops at the first problem. After an error the
// movement may be half filled, so it may be used only when the row is ok. The row must have as
// many fields as the header, since the positions come from there and are used without a further
// check.
void ControllaRiga(const QList<int>& posizioni, RigaCsv& r) {
    const auto campo = [&](Colonna c) {
        const int p = posizioni.at(c);
        // A column missing from the header has position -1 and reads as empty text, as if the cell
        // had been left blank.
        return p < 0 ? QString() : r.campi.at(p);
    };
    Movimento& m = r.movimento;
    // The due date as its box reads it once left: six or eight bare digits are a date too.
    QString data = campo(Data).trimmed();
    // The text is passed on its own before LeggiData because this call may rewrite it into the
    // full form of a date. An error message therefore quotes the text as it stands afterwards.
    ControllaData(nullptr, data);
    m.DataScadenza = LeggiData(data);
    if (!m.DataScadenza.isValid()) {
        r.errore = data.isEmpty()
                       ? QStringLiteral("manca la data di scadenza")
                       : QStringLiteral("data di scadenza non valida (%1)").arg(data.left(40));
        return;
    }
    const std::pair<Colonna, double Movimento::*> importi[] = {{Pagamento, &Movimento::Pagamento},
                                                               {Incasso, &Movimento::Incasso}};
    for (const auto& [colonna, membro] : importi) {
        // The program's one reading of a typed amount: thousands points, the decimal comma,
        // rounding to the cent.
        const std::optional<double> valore = LeggiImportoControllato(campo(colonna));
        if (!valore) {
            r.errore = QStringLiteral("%1: importo non valido (%2)")
                           .arg(QLatin1String(Titoli[colonna]), campo(colonna).left(40));
            return;
        }
        m.*membro = *valore;
    }
    const std::tuple<Colonna, const char*, QString Movimento::*> testi[] = {
        {Descrizione, "Descrizione", &Movimento::Descrizione},
        {CliFor, "CliFor", &Movimento::CliFor},
        {Riferimento, "Riferimento", &Movimento::Riferimento},
        {Modalita, "ModalitaPagamento", &Movimento::ModalitaPagamento},
        {Stato, "Stato", &Movimento::Stato}};
    for (const auto& [colonna, nome, membro] : testi) {
        // The apostrophe the export puts before a formula sign is not part of the text.
        const QString grezzo = campo(colonna);
        // A difference between the two texts is what tells ControllaTesto that an apostrophe was
        // removed. The length limit is then applied to the text without it.
        const QString testo = csv::Ripristina(grezzo);
        if (const QString errore = ControllaTesto(testo, testo != grezzo, nome, Titoli[colonna]);
            !errore.isEmpty()) {
            r.errore = errore;
            return;
        }
        m.*membro = testo;
    }
    const std::optional<bool> chiuso = LeggiChiuso(campo(Chiuso));
    if (!chiuso) {
        r.errore = QStringLiteral("Chiuso: \"%1\" (scrivere Sì o No)").arg(campo(Chiuso).left(40));
        return;
    }
    m.Chiuso = *chiuso;
}

}  // namespace

QStringList ColonneCsv() {
    QStringList c;
    for (const char* t : Titoli) {
        c << QString::fromUtf8(t);
    }
    return c;
}

QString NomeFileCsv(const QDate& giorno) {
    return giorno.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".csv");
}

QByteArray TestoCsv(const RigheMovimenti& righe) {
    QByteArray dati = csv::Bom + csv::Record(ColonneCsv());
    // A guess of 100 bytes a row, which only spares repeated reallocation; longer rows still fit.
    dati.reserve(dati.size() + righe.size() * 100);
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const RigaMovimento r = righe.Riga(i);
        // The texts a user can type go through Neutralizza, which the import undoes with
        // Ripristina. The amounts come from the numeric values of the rows, not from their
        // displayed text.
        dati += csv::Record({r.DataScadenza, csv::Neutralizza(r.Descrizione),
                             csv::Neutralizza(r.CliFor), csv::Neutralizza(r.Riferimento),
                             csv::Neutralizza(r.ModalitaPagamento), ImportoCsv(righe.Pagamento(i)),
                             ImportoCsv(righe.Incasso(i)), csv::Neutralizza(r.Stato),
                             righe.Chiuso(i) ? QStringLiteral("Sì") : QStringLiteral("No")});
    }
    return dati;
}

EsitoCsv ScriviCsv(const QString& percorso, const RigheMovimenti& righe) {
    EsitoCsv esito;
    esito.percorso = percorso;
    // QSaveFile writes to a temporary file and puts it in place only on commit, so leaving this
    // function early keeps the previous file as it was.
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly)) {
        esito.errore =
            QStringLiteral("ESPORTAZIONE NON RIUSCITA: %1 (%2)").arg(percorso, file.errorString());
        return esito;
    }
    // The order matters: the save is concluded only if the writing succeeded, so a partly written
    // file never replaces the old one.
    if (!ScriviTutto(file, TestoCsv(righe)) || !ConcludiSalvataggio(file)) {
        esito.errore = QStringLiteral(
                           "ESPORTAZIONE NON RIUSCITA: il file %1 non si è potuto "
                           "scrivere (%2)")
                           .arg(percorso, file.errorString());
    }
    return esito;
}

qsizetype ImportazioneCsv::Valide() const {
    return std::count_if(righe.begin(), righe.end(), [](const RigaCsv& r) { return r.ok(); });
}

QList<Movimento> ImportazioneCsv::MovimentiValidi() const {
    QList<Movimento> m;
    for (const RigaCsv& r : righe) {
        if (r.ok()) {
            m << r.movimento;
        }
    }
    return m;
}

ImportazioneCsv LeggiCsv(const QByteArray& dati) {
    ImportazioneCsv imp;
    csv::Lettore lettore(dati);
    QStringList campi;
    int linea = 0;
    QString erroreRecord;
    // The header can fail in three ways: the reader reports an error, the record itself is faulty,
    // or there is nothing to read. Only when neither error text is set is the file called empty.
    if (!lettore.Prossimo(campi, linea, erroreRecord) || !erroreRecord.isEmpty()) {
        imp.errore = lettore.Errore().isEmpty() && erroreRecord.isEmpty()
                         ? QStringLiteral("Il file è vuoto.")
                         : QStringLiteral("Riga 1: %1.")
                               .arg(erroreRecord.isEmpty() ? lettore.Errore() : erroreRecord);
        return imp;
    }
    imp.colonne = campi;
    // The columns may stand in any order; each heading is known by its words, whatever their case
    // and accents.
    QList<int> posizioni(NumeroColonne, -1);
    const QStringList titoli = ColonneCsv();
    for (qsizetype i = 0; i < campi.size(); ++i) {
        const QString nome = NormalizzaRicerca(campi.at(i).trimmed());
        qsizetype trovata = -1;
        for (qsizetype t = 0; t < titoli.size(); ++t) {
            if (NormalizzaRicerca(titoli.at(t)) == nome) {
                trovata = t;
            }
        }
        // An unknown heading stops the import, because skipping the column would silently lose its
        // data.
        if (trovata < 0) {
            imp.errore = QStringLiteral("Riga 1: colonna sconosciuta \"%1\". Le colonne sono: %2.")
                             .arg(campi.at(i).left(60), titoli.join(QStringLiteral("; ")));
            return imp;
        }
        if (posizioni.at(trovata) >= 0) {
            imp.errore = QStringLiteral("Riga 1: la colonna \"%1\" compare due volte.")
                             .arg(titoli.at(trovata));
            return imp;
        }
        posizioni[trovata] = static_cast<int>(i);
    }
    // The due date is the only column that must be there, since a row without one is refused
    // anyway. The others may be missing and read as empty.
    if (posizioni.at(Data) < 0) {
        imp.errore = QStringLiteral("Riga 1: manca la colonna \"%1\".").arg(titoli.at(Data));
        return imp;
    }
    while (lettore.Prossimo(campi, linea, erroreRecord)) {
        RigaCsv r;
        r.linea = linea;
        r.campi = campi;
        if (!erroreRecord.isEmpty()) {
            r.errore = erroreRecord;
        } else if (campi.size() == 1 && campi.front().trimmed().isEmpty()) {
            continue;  // a blank line, as spreadsheet programs leave at the end
        } else if (campi.size() != imp.colonne.size()) {
            // Too few or too many fields would shift values into the wrong columns, so the row is
            // refused before any field is looked at. The blank line test comes first because such
            // a line also has the wrong count in a file of several columns.
            r.errore =
                QStringLiteral("%1 campi invece di %2").arg(campi.size()).arg(imp.colonne.size());
        } else {
            ControllaRiga(posizioni, r);
        }
        imp.righe << r;
    }
    // A reader error ends the loop early. It is added as a last row with its own line number, so
    // the rows read before it stay usable and the user still sees where reading stopped.
    if (!lettore.Errore().isEmpty()) {
        RigaCsv r;
        r.linea = lettore.LineaErrore();
        r.errore = lettore.Errore();
        imp.righe << r;
    }
    return imp;
}

ImportazioneCsv LeggiFileCsv(const QString& percorso) {
    QFile file(percorso);
    // A movement is a line of a few hundred bytes: a file of more than a gigabyte is no export.
    constexpr qint64 Massimo = qint64(1) << 30;
    if (!file.open(QIODevice::ReadOnly)) {
        ImportazioneCsv imp;
        imp.errore =
            QStringLiteral("Il file %1 non si può leggere: %2.").arg(percorso, file.errorString());
        return imp;
    }
    // The size is checked before readAll, which would bring the whole file into memory.
    if (file.size() > Massimo) {
        ImportazioneCsv imp;
        imp.errore = QStringLiteral("Il file %1 è troppo grande per essere un elenco di movimenti.")
                         .arg(percorso);
        return imp;
    }
    return LeggiCsv(file.readAll());
}

QString DescriviErrore(const RigaCsv& riga) {
    return QStringLiteral("riga %1: %2").arg(riga.linea).arg(riga.errore);
}

ErroreDB SalvaImportazioneCsv(Contesto& c, const ImportazioneCsv& importazione,
                              QList<qint64>* chiavi) {
    // Rows with errors are left out, so the keys follow the valid rows and not the file's rows: if
    // the second of three is refused, the second key belongs to the third row.
    return SalvaMovimenti(c, importazione.MovimentiValidi(), chiavi);
}
