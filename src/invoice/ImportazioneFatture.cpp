/*
 * Turns parsed electronic invoices into party cards, movements and stored files, in two passes.
 * PreparaDocumenti builds a plan without writing to the archive: it sorts the files by outcome,
 * finds which side of the invoice the company is on, matches cards and marks duplicates.
 * EseguiImportazione then writes the plan with one Opera call per file, so a failure costs only
 * that file, and looks up cards and duplicates again because the archive may have changed in
 * between. RisolviScheda serves both passes, and its `scrivi` flag decides whether it writes.
 */
#include "invoice/ImportazioneFatture.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>

#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "config/Configurazione.h"
#include "core/Contesto.h"
#include "schedule/Movimenti.h"

namespace {
using Stato = FileFattureDaImportare::Stato;

// Longer text is cut silently. SchedaDaFattura cuts the card's fields before TrovaScheda searches
// with them, so a long name is looked up in the same form in which it was stored.
QString Lim(const QString& t, int n = 250) {
    return t.left(n);
}

// The other party's card as the invoice fills it. The bank account goes on a supplier's card
// only: on an invoice the company issued, it is the company's own.
SchedaAnagrafica SchedaDaFattura(const SoggettoFattura& s, const CorpoFattura& corpo,
                                 bool incasso) {
    SchedaAnagrafica k;
    k.RagioneSociale = Lim(s.NomeCompleto());
    // With a company name present, Cognome and Nome stay empty, and Confronta then leaves those
    // fields of an existing card alone.
    if (s.Denominazione.isEmpty()) {
        k.Cognome = Lim(s.Cognome);
        k.Nome = Lim(s.Nome);
    }
    // The trim removes the space left over when the street or the number is missing.
    k.Indirizzo = Lim(QStringList{s.Indirizzo, s.NumeroCivico}.join(QLatin1Char(' ')).trimmed());
    k.Cap = Lim(s.Cap);
    k.Citta = Lim(s.Comune);
    k.Provincia = Lim(s.Provincia);
    k.PIva = Lim(s.PartitaIva());
    k.CodiceFiscale = Lim(s.CodiceFiscale);
    k.Telefono = Lim(s.Telefono);
    k.Fax = Lim(s.Fax);
    // The Pec address is used only when there is no ordinary one.
    k.Email = Lim(s.Email.isEmpty() ? s.Pec : s.Email);
    if (!incasso) {
        // The first payment with an IBAN supplies all four fields, so the bank and its codes
        // belong to the same account; later payments are ignored.
        for (const DettaglioPagamento& p : corpo.Pagamenti) {
            if (!p.Iban.isEmpty()) {
                k.Iban = Lim(p.Iban);
                k.Banca = Lim(p.IstitutoFinanziario);
                k.Abi = Lim(p.Abi);
                k.Cab = Lim(p.Cab);
                break;
            }
        }
    }
    return k;
}

QString Schede() {
    return Schema::Nome(Schema::TabellaCliFor);
}

// The column order is that of CampiScheda. TrovaScheda reads its results and RisolviScheda binds
// its values by walking the same list, so all three must keep using it.
QString ColonneScheda() {
    QStringList nomi;
    for (const CampoScheda& campo : CampiScheda()) {
        nomi << QLatin1String(campo.nome);
    }
    return nomi.join(QStringLiteral(", "));
}

// The first card found by VAT number, else tax code, else name; its key, or 0.
qint64 TrovaScheda(Archivio& a, const SchedaAnagrafica& k, SchedaAnagrafica& trovata) {
    const QString select =
        QStringLiteral("SELECT Indice, %1 FROM %2 WHERE ").arg(ColonneScheda(), Schede());
    auto cerca = [&](const QString& condizione, const QVariantList& parametri) -> qint64 {
        // When several cards match, the lowest key wins, so repeated searches on the same data
        // pick the same card.
        QSqlQuery q =
            a.Esegui(select + condizione + QStringLiteral(" ORDER BY Indice LIMIT 1"), parametri);
        if (!q.next()) {
            return 0;
        }
        // Column 0 is Indice, so the card's fields start at 1. `trovata` is left untouched when no
        // row is found.
        int i = 1;
        for (const CampoScheda& campo : CampiScheda()) {
            trovata.*campo.membro = q.value(i++).toString();
        }
        return q.value(0).toLongLong();
    };
    qint64 chiave = 0;
    if (!k.PIva.isEmpty()) {
        // A stored number may or may not carry the country prefix, so a normalised 01234567890 is
        // searched both as it is and as IT01234567890.
        const QString piva = NormalizzaCodice(k.PIva);
        chiave = cerca(QStringLiteral("PIva IN (?, ?)"), {piva, QStringLiteral("IT") + piva});
    }
    // The weaker criteria are tried only when the stronger ones found nothing: a card with the
    // same VAT number wins over another with the same name.
    if (chiave == 0 && !k.CodiceFiscale.isEmpty()) {
        chiave = cerca(QStringLiteral("CodiceFiscale = ?"), {k.CodiceFiscale});
    }
    if (chiave == 0 && !k.RagioneSociale.isEmpty()) {
        chiave = cerca(QStringLiteral("RagioneSociale = ?"), {k.RagioneSociale});
    }
    return chiave;
}

// Compares the invoice's card with an existing one: the fields it would fill, those it differs
// on, and the assignments to write (the differing ones only with `sovrascrivi`).
void Confronta(const SchedaAnagrafica& esistente, VoceFattura& v, bool sovrascrivi,
               QStringList& assegnazioni, QVariantList& valori) {
    v.schedaNuova = false;
    // The movements will carry the name as the existing card spells it, not as the invoice does.
    v.cliFor = esistente.RagioneSociale;
    v.campiCompletati.clear();
    v.differenze.clear();
    for (const CampoScheda& campo : CampiScheda()) {
        const QString nome = QLatin1String(campo.nome);
        // Movements refer to the party by name, so renaming the card would part it from those
        // already written. SchedaDaFattura does not fill Note.
        if (nome == QLatin1String("RagioneSociale") || nome == QLatin1String("Note")) {
            continue;
        }
        const QString nuovo = v.scheda.*campo.membro;
        const QString vecchio = esistente.*campo.membro;
        // A field missing from the invoice does not erase what the card has.
        if (nuovo.isEmpty()) {
            continue;
        }
        // Three outcomes: a blank field is completed whatever `sovrascrivi` says, a differing one
        // is reported, and an equal one is skipped. "MILANO" against "Milano" counts as equal, and
        // so do two VAT numbers that normalise to the same code.
        if (vecchio.trimmed().isEmpty()) {
            v.campiCompletati << nome;
        } else if (vecchio.trimmed().compare(nuovo, Qt::CaseInsensitive) != 0 &&
                   !(nome == QLatin1String("PIva") &&
                     NormalizzaCodice(vecchio) == NormalizzaCodice(nuovo))) {
            v.differenze << QStringLiteral("%1 di %2: %3 → %4")
                                .arg(nome, esistente.RagioneSociale, vecchio.trimmed(), nuovo);
            if (!sovrascrivi) {
                continue;
            }
        } else {
            continue;
        }
        // The two lists grow together, so the nth placeholder takes the nth value. Only column
        // names from CampiScheda enter the SQL text; the invoice's values are bound.
        assegnazioni << nome + QStringLiteral(" = ?");
        valori << nuovo;
    }
}

// Whether two cards are the same party: VAT number, else tax code, else name, as TrovaScheda.
bool StessaScheda(const SchedaAnagrafica& a, const SchedaAnagrafica& b) {
    // Works on cards not yet in the archive, where TrovaScheda cannot look. As there, a mismatch
    // on one criterion falls through to the next: two cards with different VAT numbers but the
    // same name are still the same party. An empty field does not match.
    if (!a.PIva.isEmpty() && NormalizzaCodice(a.PIva) == NormalizzaCodice(b.PIva)) {
        return true;
    }
    if (!a.CodiceFiscale.isEmpty() &&
        a.CodiceFiscale.compare(b.CodiceFiscale, Qt::CaseInsensitive) == 0) {
        return true;
    }
    return !a.RagioneSociale.isEmpty() &&
           a.RagioneSociale.compare(b.RagioneSociale, Qt::CaseInsensitive) == 0;
}

// Settles the card of a body: found or new, the fields it completes and those it differs on.
// With `scrivi`, inside the caller's write transaction, creates or completes it (overwriting
// filled fields only with `sovrascrivi`). Gives whether it was created, completed or neither.
enum class EsitoScheda { Nessuno, Creata, Completata };
EsitoScheda RisolviScheda(Archivio& a, VoceFattura& v, bool scrivi, bool sovrascrivi) {
    SchedaAnagrafica esistente;
    const qint64 chiave = TrovaScheda(a, v.scheda, esistente);
    v.campiCompletati.clear();
    v.differenze.clear();
    if (chiave == 0) {
        v.schedaNuova = true;
        v.cliFor = v.scheda.RagioneSociale;
        if (scrivi) {
            QVariantList valori;
            QStringList segnaposto;
            for (const CampoScheda& campo : CampiScheda()) {
                valori << v.scheda.*campo.membro;
                segnaposto << QStringLiteral("?");
            }
            a.Esegui(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(Schede(), ColonneScheda(), segnaposto.join(QStringLiteral(", "))),
                     valori);
        }
        // When only preparing, a new card gives Nessuno, so the caller must look at `schedaNuova`
        // to learn of it.
        return scrivi ? EsitoScheda::Creata : EsitoScheda::Nessuno;
    }
    QStringList assegnazioni;
    QVariantList valori;
    Confronta(esistente, v, sovrascrivi, assegnazioni, valori);
    // With nothing to assign, the UPDATE would have an empty SET clause, which is not valid SQL.
    // This happens when the card already agrees, or when it only differs and `sovrascrivi` is
    // false.
    if (scrivi && !assegnazioni.isEmpty()) {
        // The key is appended last because the placeholder in WHERE comes after those in SET.
        a.Esegui(QStringLiteral("UPDATE %1 SET %2 WHERE Indice = ?")
                     .arg(Schede(), assegnazioni.join(QStringLiteral(", "))),
                 valori << chiave);
        return EsitoScheda::Completata;
    }
    return EsitoScheda::Nessuno;
}

QString FattureImportate() {
    return Schema::Nome(Schema::TabellaFattureImportate);
}

// Whether the archive has the body imported already.
bool GiaImportata(Archivio& a, const VoceFattura& v) {
    // One matching code is enough. The tests for '' keep an invoice without a VAT number from
    // matching others that lack one too. The body's position in its file is not compared.
    const QString piva = NormalizzaCodice(v.controparte.PartitaIva());
    const QString cf = NormalizzaCodice(v.controparte.CodiceFiscale);
    return a
        .Valore(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE Numero = ? AND Data = ? "
                               "AND TipoDocumento = ? AND ((PIva <> '' AND PIva = ?) OR "
                               "(CodiceFiscale <> '' AND CodiceFiscale = ?)))")
                    .arg(FattureImportate()),
                {v.dati.Numero, v.dati.Data.toString(Qt::ISODate), v.dati.TipoDocumento, piva, cf})
        .toBool();
}

// The key of the duplicate check within one import: each of the party's codes with the rest.
QStringList ChiaviDoppione(const VoceFattura& v) {
    // A party with both codes yields two keys, so a second copy is recognised even if it carries
    // only one of them. The number is put in capitals, so a12 and A12 give the same key. Without
    // any code the list is empty.
    QStringList chiavi;
    const QString resto =
        QStringLiteral("|%1|%2|%3")
            .arg(v.dati.Numero.toUpper(), v.dati.Data.toString(Qt::ISODate), v.dati.TipoDocumento);
    for (const QString& codice : {NormalizzaCodice(v.controparte.PartitaIva()),
                                  NormalizzaCodice(v.controparte.CodiceFiscale)}) {
        if (!codice.isEmpty()) {
            chiavi << codice + resto;
        }
    }
    return chiavi;
}

// Clearing the entries makes the refusal cover the whole file, including bodies already accepted
// before the faulty one.
void RifiutaFile(FileFattureDaImportare& f, const QString& motivo) {
    f.stato = Stato::Rifiutato;
    f.motivo = motivo;
    f.voci.clear();
}

}  // namespace

QString NomeLato(bool incasso) {
    return incasso ? QStringLiteral("incasso") : QStringLiteral("pagamento");
}

// Uses the movements worked out during preparation. A file with bodies of 3 and 2 movements, the
// first a duplicate, counts for 2.
int PianoImportazione::MovimentiDaCreare() const {
    int n = 0;
    for (const FileFattureDaImportare& f : file) {
        if (f.stato != Stato::DaImportare) {
            continue;
        }
        for (const VoceFattura& v : f.voci) {
            n += v.duplicato ? 0 : static_cast<int>(v.movimenti.size());
        }
    }
    return n;
}

// Differences on a duplicate body do not count, since its card will not be touched.
bool PianoImportazione::HaDifferenze() const {
    for (const FileFattureDaImportare& f : file) {
        for (const VoceFattura& v : f.voci) {
            if (f.stato == Stato::DaImportare && !v.duplicato && !v.differenze.isEmpty()) {
                return true;
            }
        }
    }
    return false;
}

bool PianoImportazione::HaRifiuti() const {
    for (const FileFattureDaImportare& f : file) {
        if (f.stato == Stato::Rifiutato) {
            return true;
        }
    }
    return false;
}

ErroreDB PreparaImportazione(Contesto& c, const QStringList& percorsi, PianoImportazione& piano) {
    QList<DocumentoFattura> documenti;
    // Every path yields a document whatever its outcome, so the plan lists the files in the order
    // given.
    for (const QString& percorso : percorsi) {
        documenti << LeggiFileFattura(percorso);
    }
    return PreparaDocumenti(c, documenti, piano);
}

ErroreDB PreparaDocumenti(Contesto& c, const QList<DocumentoFattura>& documenti,
                          PianoImportazione& piano) {
    // Reset before anything can fail, so an early error does not leave the previous plan in the
    // caller's hands.
    piano = {};
    RigaConfigurazione configurazione;
    if (const ErroreDB e = LeggiConfigurazione(c, c.PercorsoArchivio, configurazione); !e.ok()) {
        return e;
    }
    piano.azienda = {configurazione.Piva, configurazione.CodiceFiscale};
    if (piano.azienda.Vuota()) {
        // The empty invoice serves only to obtain TrovaLato's wording of the problem. Preparation
        // goes on, and EseguiImportazione later refuses the files with this reason.
        piano.problemaConfigurazione = TrovaLato({}, piano.azienda).motivo;
    }
    for (const DocumentoFattura& d : documenti) {
        FileFattureDaImportare f;
        f.documento = d;
        if (d.esito == DocumentoFattura::Esito::NonFattura) {
            f.stato = Stato::NonFattura;
            f.motivo = d.motivo;
        } else if (d.esito == DocumentoFattura::Esito::Rifiutata) {
            RifiutaFile(f, d.motivo);
        } else {
            const LatoFattura lato = TrovaLato(d.fattura, piano.azienda);
            if (!lato.ok()) {
                RifiutaFile(f, lato.motivo);
            } else {
                f.stato = Stato::DaImportare;
                // `lato` says which side the company is on, so the other party is the opposite
                // one: the buyer when the company is the seller.
                const SoggettoFattura& controparte = lato.esito == LatoFattura::Esito::Cedente
                                                         ? d.fattura.Cessionario
                                                         : d.fattura.Cedente;
                int n = 0;
                for (const CorpoFattura& corpo : d.fattura.Corpi) {
                    VoceFattura v;
                    // Bodies are numbered from 1 within the file, and the number is stored with
                    // the imported invoice.
                    v.corpo = ++n;
                    v.dati = corpo;
                    // Decided for each body rather than once for the file. It must precede the
                    // card, because SchedaDaFattura uses it to decide whether the bank details
                    // belong there.
                    v.incasso = CorpoIncasso(corpo, lato.esito);
                    v.controparte = controparte;
                    v.scheda = SchedaDaFattura(controparte, corpo, v.incasso);
                    // Movements name the party through this field, so a body without it cannot be
                    // imported. The break matters: going on would add later bodies to a file
                    // already refused.
                    if (v.scheda.RagioneSociale.isEmpty()) {
                        RifiutaFile(f, QStringLiteral("fattura non valida: manca il nome della "
                                                      "controparte"));
                        break;
                    }
                    f.voci << v;
                }
            }
        }
        piano.file << f;
    }
    // What the archive knows: the cards the movements will name and the invoices imported.
    QSet<QString> viste;
    // The cards that earlier files of the same import will create: a later file names them as
    // the import will find them then.
    QList<SchedaAnagrafica> pianificate;
    return Opera(c, Modo::Lettura, [&](Archivio& a) {
        // Both collections start again at every run of the lambda; otherwise a repeated run would
        // find its own invoices already seen and mark them all as duplicates.
        viste.clear();
        pianificate.clear();
        for (FileFattureDaImportare& f : piano.file) {
            if (f.stato == Stato::Rifiutato || f.stato == Stato::NonFattura) {
                continue;
            }
            // An earlier run may have left the file as Duplicato, so the state is set afresh.
            f.stato = Stato::DaImportare;
            bool qualcuna = false;
            for (VoceFattura& v : f.voci) {
                RisolviScheda(a, v, false, false);
                if (v.schedaNuova) {
                    // With two files from the same new supplier, the first plans the card and the
                    // second is compared with that plan. Confronta then turns `schedaNuova` off
                    // and gives the second the planned card's name.
                    const auto stessa = std::find_if(
                        pianificate.cbegin(), pianificate.cend(),
                        [&](const SchedaAnagrafica& k) { return StessaScheda(v.scheda, k); });
                    if (stessa != pianificate.cend()) {
                        QStringList assegnazioni;
                        QVariantList valori;
                        Confronta(*stessa, v, false, assegnazioni, valori);
                    } else {
                        pianificate << v.scheda;
                    }
                }
                // Needs the final `cliFor`, so it comes after both card lookups.
                v.movimenti = MovimentiCorpo(v.dati, v.incasso, v.cliFor);
                const QStringList chiavi = ChiaviDoppione(v);
                bool vista = false;
                for (const QString& k : chiavi) {
                    vista = vista || viste.contains(k);
                }
                // The body's own keys are added only after this test, or it would find itself. The
                // first copy in the selection is therefore imported and the later ones are
                // duplicates, even when the archive has none.
                v.duplicato = vista || GiaImportata(a, v);
                for (const QString& k : chiavi) {
                    viste.insert(k);
                }
                qualcuna = qualcuna || !v.duplicato;
            }
            // One new body is enough to keep the file for import; the duplicate ones inside it are
            // skipped singly.
            if (!qualcuna) {
                f.stato = Stato::Duplicato;
                f.motivo = QStringLiteral("già importata");
            }
        }
    });
}

RiepilogoImportazione EseguiImportazione(Contesto& c, const PianoImportazione& piano,
                                         bool aggiornaDifferenze) {
    RiepilogoImportazione r;
    for (const FileFattureDaImportare& originale : piano.file) {
        const QString nome = originale.documento.nome;
        if (originale.stato == Stato::NonFattura) {
            ++r.nonFatture;
            r.righe << QStringLiteral("%1: saltato, %2").arg(nome, originale.motivo);
            continue;
        }
        if (originale.stato == Stato::Rifiutato) {
            ++r.rifiutati;
            r.righe << QStringLiteral("%1: rifiutato, %2").arg(nome, originale.motivo);
            continue;
        }
        // Tested after the two states above, so those files keep their own reason in the report.
        if (!piano.problemaConfigurazione.isEmpty()) {
            ++r.rifiutati;
            r.righe
                << QStringLiteral("%1: non importato, %2").arg(nome, piano.problemaConfigurazione);
            continue;
        }
        // What one try of the transaction did; set back at every try.
        int fatture = 0, movimenti = 0, create = 0, completate = 0, duplicati = 0;
        const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
            fatture = movimenti = create = completate = duplicati = 0;
            // RisolviScheda changes the entries, so each try works on a fresh copy and the plan
            // stays as it was.
            FileFattureDaImportare f = originale;
            qint64 allegato = 0;
            for (VoceFattura& v : f.voci) {
                // Files marked Duplicato also get here, and the archive has the last word. This
                // catches invoices imported since the preparation, as well as copies written by
                // earlier files or bodies of this same run.
                if (GiaImportata(a, v)) {
                    ++duplicati;
                    continue;
                }
                switch (RisolviScheda(a, v, true, aggiornaDifferenze)) {
                    case EsitoScheda::Creata:
                        ++create;
                        break;
                    case EsitoScheda::Completata:
                        ++completate;
                        break;
                    case EsitoScheda::Nessuno:
                        break;
                }
                // The file is stored once, with the first body actually imported, and the
                // following bodies share its key. A file made only of duplicates stores nothing.
                // Fattura is 1, which makes StaccaAllegato refuse to detach it.
                if (allegato == 0) {
                    QSqlQuery q = a.Esegui(
                        QStringLiteral("INSERT INTO %1 (NomeFile, Contenuto, Dimensione, "
                                       "DataInserimento, Fattura) VALUES (?, ?, ?, ?, 1)")
                            .arg(Schema::Nome(Schema::TabellaAllegati)),
                        {Lim(f.documento.nomeFile), f.documento.originale,
                         f.documento.originale.size(), QDate::currentDate().toString(Qt::ISODate)});
                    allegato = q.lastInsertId().toLongLong();
                }
                // This row is what GiaImportata searches, so the codes are normalised and the date
                // is written in the same way as there.
                a.Esegui(
                    QStringLiteral("INSERT INTO %1 (PIva, CodiceFiscale, Numero, Data, "
                                   "TipoDocumento, Corpo, IndiceAllegato, DataImportazione) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(FattureImportate()),
                    {NormalizzaCodice(v.controparte.PartitaIva()).left(30),
                     NormalizzaCodice(v.controparte.CodiceFiscale).left(30), v.dati.Numero.left(50),
                     v.dati.Data.toString(Qt::ISODate), v.dati.TipoDocumento.left(10), v.corpo,
                     allegato, QDate::currentDate().toString(Qt::ISODate)});
                // Worked out again instead of taking `v.movimenti`, because RisolviScheda may just
                // have settled on a card with another name than the planned one.
                for (const MovimentoFattura& mf : MovimentiCorpo(v.dati, v.incasso, v.cliFor)) {
                    Movimento m;
                    m.DataScadenza = mf.DataScadenza;
                    m.Descrizione = Lim(mf.Descrizione);
                    m.CliFor = mf.CliFor;
                    m.Riferimento = Lim(mf.Riferimento);
                    m.ModalitaPagamento = mf.ModalitaPagamento;
                    // The invoice amounts are whole cents: 12345 becomes 123.45. The cast comes
                    // before the division, which would otherwise risk dropping the cents.
                    m.Pagamento = static_cast<double>(mf.Pagamento) / 100.0;
                    m.Incasso = static_cast<double>(mf.Incasso) / 100.0;
                    const qint64 chiave = ScriviMovimento(a, m);
                    // Links every movement to the stored invoice, so that ElencoAllegati lists it
                    // under each of them.
                    a.Esegui(QStringLiteral("INSERT INTO %1 (IndiceAllegato, IndiceMovimento) "
                                            "VALUES (?, ?)")
                                 .arg(Schema::Nome(Schema::TabellaAllegatiMovimenti)),
                             {allegato, chiave});
                    ++movimenti;
                }
                ++fatture;
            }
        });
        // The counts of a failed file are not added to the totals; it appears only as refused,
        // with the error's message.
        if (!e.ok()) {
            ++r.rifiutati;
            r.righe << QStringLiteral("%1: non importato, %2").arg(nome, MessaggioErrore(e));
            continue;
        }
        r.fatture += fatture;
        r.movimenti += movimenti;
        r.schedeCreate += create;
        r.schedeCompletate += completate;
        r.duplicati += duplicati;
        // No invoice written and no error means that every body was already in the archive.
        if (fatture == 0) {
            r.righe << QStringLiteral("%1: già importata, saltata").arg(nome);
        } else {
            QString riga = QStringLiteral("%1: importata, %2 %3")
                               .arg(nome)
                               .arg(movimenti)
                               .arg(movimenti == 1 ? QStringLiteral("movimento")
                                                   : QStringLiteral("movimenti"));
            // For a file imported in part, the line reads for example "importata, 2 movimenti (1
            // documenti già importati saltati)".
            if (duplicati > 0) {
                riga += QStringLiteral(" (%1 documenti già importati saltati)").arg(duplicati);
            }
            r.righe << riga;
        }
    }
    return r;
}

QString TestoRiepilogo(const RiepilogoImportazione& r) {
    QStringList t;
    t << QStringLiteral("Fatture importate: %1").arg(r.fatture);
    t << QStringLiteral("Movimenti creati: %1").arg(r.movimenti);
    t << QStringLiteral("Schede anagrafiche create: %1, completate: %2")
             .arg(r.schedeCreate)
             .arg(r.schedeCompletate);
    // This total counts invoice bodies, while the two after it count files, so the figures need
    // not add up to the number of files chosen.
    t << QStringLiteral("Fatture già importate, saltate: %1").arg(r.duplicati);
    t << QStringLiteral("File che non sono fatture, saltati: %1").arg(r.nonFatture);
    t << QStringLiteral("File rifiutati: %1").arg(r.rifiutati);
    if (!r.righe.isEmpty()) {
        // The empty entry becomes a blank line between the totals and the lines about single
        // files.
        t << QString();
        t << r.righe;
    }
    return t.join(QLatin1Char('\n'));
}
