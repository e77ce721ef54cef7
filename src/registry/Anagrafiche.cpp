/*
 * Reads, writes, deletes and lists registry cards, finding them by name and, among namesakes,
 * taking the lowest Indice. One table pairs each column with its member, and the column lists, the
 * bound values and the reading loop all follow its order, so they cannot drift apart. Work on the
 * archive runs inside Opera, except AssicuraScheda, which joins a transaction its caller has
 * already opened.
 */
#include "registry/Anagrafiche.h"

#include <QSqlQuery>
#include <array>

#include "archive/Archivio.h"
#include "archive/Schema.h"

namespace {
using S = SchedaAnagrafica;

// The members in the order of the table's fields after its counter; their names come from the
// schema, which lists the card once.
constexpr std::array<QString SchedaAnagrafica::*, 22> membri{
    &S::RagioneSociale, &S::Cognome,   &S::Nome,  &S::Indirizzo,     &S::Cap,
    &S::Citta,          &S::Provincia, &S::PIva,  &S::CodiceFiscale, &S::Cellulare,
    &S::Telefono,       &S::Fax,       &S::Email, &S::Web,           &S::Banca,
    &S::Iban,           &S::Cab,       &S::Abi,   &S::Cin,           &S::CC,
    &S::Agenzia,        &S::Note};

const std::array<CampoScheda, 22>& Campi() {
    static const std::array<CampoScheda, 22> campi = [] {
        // The counter column is skipped, so definiti[0] pairs with membri[0], RagioneSociale.
        // Pairing is by position alone: a column moved in the schema without the same move in
        // membri would put values under the wrong names, and the assertion compares only the
        // counts.
        const auto definiti = Schema::TabellaCliFor.campi.subspan(1);
        Q_ASSERT(definiti.size() == membri.size());
        std::array<CampoScheda, 22> a{};
        for (size_t i = 0; i < membri.size(); ++i) {
            a[i] = CampoScheda{definiti[i].nome, membri[i]};
        }
        return a;
    }();
    return campi;
}

QString Tabella() {
    return Schema::Nome(Schema::TabellaCliFor);
}

QString ElencoCampi() {
    QStringList nomi;
    for (const CampoScheda& campo : Campi()) {
        nomi << QLatin1String(campo.nome);
    }
    return nomi.join(QStringLiteral(", "));
}

// The key of the first card with that name; the column's NOCASE collation makes the comparison
// ignore letter case. "First" is the card added first, the order the table keeps.
std::optional<qint64> PrimaScheda(Archivio& a, const QString& nome) {
    const QVariant indice =
        a.Valore(QStringLiteral("SELECT Indice FROM %1 WHERE RagioneSociale = ? ORDER BY Indice "
                                "LIMIT 1")
                     .arg(Tabella()),
                 {nome});
    // An invalid value means that no row matched.
    if (!indice.isValid()) {
        return std::nullopt;
    }
    return indice.toLongLong();
}

QVariantList Valori(const SchedaAnagrafica& s) {
    QVariantList valori;
    for (const CampoScheda& campo : Campi()) {
        valori << s.*campo.membro;
    }
    return valori;
}
}  // namespace

std::span<const CampoScheda> CampiScheda() {
    // The span views a static array, so it stays valid after the call.
    return Campi();
}

void AssicuraScheda(Archivio& a, const QString& nome) {
    // EXISTS gives one row holding 0 or 1 in either case. The check and the insert below need the
    // caller's write transaction around them, or another writer could add the same name in
    // between.
    if (a.Valore(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE RagioneSociale = ?)")
                     .arg(Tabella()),
                 {nome})
            .toBool()) {
        return;
    }
    a.Esegui(Schema::InserisciSchedaVuotaSql(QStringLiteral("?")), {nome});
}

ErroreDB CreaAnagrafica(Contesto& c, const QString& nome) {
    return Opera(c, Modo::Scrittura, [&](Archivio& a) { AssicuraScheda(a, nome); });
}

ErroreDB EsistenzaMovimentiAssociati(Contesto& c, const QString& nome, bool& esistono) {
    bool trovati = false;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        trovati = a.Valore(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE CliFor = ?)")
                               .arg(Schema::Nome(Schema::TabellaMovimenti)),
                           {nome})
                      .toBool();
    });
    // The answer is set only once the outcome is known, so a failure gives false together with its
    // error.
    esistono = e.ok() && trovati;
    return e;
}

ErroreDB CercaScheda(Contesto& c, const QString& nome, std::optional<SchedaAnagrafica>& trovata) {
    // Cleared here so that a failure before the body runs leaves no old card behind, and again
    // inside so that each run of the body starts from none.
    trovata.reset();
    return Opera(c, Modo::Lettura, [&](Archivio& a) {
        trovata.reset();
        QSqlQuery q = a.Esegui(
            QStringLiteral("SELECT %1 FROM %2 WHERE RagioneSociale = ? ORDER BY Indice LIMIT 1")
                .arg(ElencoCampi(), Tabella()),
            {nome});
        if (!q.next()) {
            return;
        }
        SchedaAnagrafica s;
        int i = 0;
        // The counter i follows the order of ElencoCampi, which built the SELECT from the same
        // table.
        for (const CampoScheda& campo : Campi()) {
            // A null reads as the empty text.
            s.*campo.membro = q.value(i++).toString();
        }
        trovata = s;
    });
}

ErroreDB SalvaScheda(Contesto& c, const SchedaAnagrafica& s, bool* aggiunta) {
    bool nuova = false;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        // Lookup and write share one write transaction, so the choice between adding and updating
        // still holds when the write happens.
        const std::optional<qint64> indice = PrimaScheda(a, s.RagioneSociale);
        nuova = !indice.has_value();
        QVariantList valori = Valori(s);
        if (nuova) {
            QStringList segnaposti;
            for (qsizetype i = 0; i < valori.size(); ++i) {
                segnaposti << QStringLiteral("?");
            }
            a.Esegui(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(Tabella(), ElencoCampi(), segnaposti.join(QStringLiteral(", "))),
                     valori);
        } else {
            QStringList assegnazioni;
            for (const CampoScheda& campo : Campi()) {
                assegnazioni << QLatin1String(campo.nome) + QStringLiteral(" = ?");
            }
            // The key goes last because its placeholder follows the 22 assignments, making 23
            // values in all. RagioneSociale is among those assigned, so saving "ROSSI SRL" over
            // "Rossi Srl" also changes the stored letter case.
            valori << *indice;
            a.Esegui(QStringLiteral("UPDATE %1 SET %2 WHERE Indice = ?")
                         .arg(Tabella(), assegnazioni.join(QStringLiteral(", "))),
                     valori);
        }
    });
    if (aggiunta) {
        *aggiunta = e.ok() && nuova;
    }
    return e;
}

ErroreDB CancellaScheda(Contesto& c, const QString& nome, bool* cancellata) {
    bool trovata = false;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
        const std::optional<qint64> indice = PrimaScheda(a, nome);
        trovata = indice.has_value();
        if (trovata) {
            // Deleting by key removes one card only; a namesake stays and becomes the first.
            // Movements are not consulted here, so a caller that cares asks
            // EsistenzaMovimentiAssociati beforehand.
            a.Esegui(QStringLiteral("DELETE FROM %1 WHERE Indice = ?").arg(Tabella()), {*indice});
        }
    });
    if (cancellata) {
        *cancellata = e.ok() && trovata;
    }
    return e;
}

ErroreDB ElencoRagioniSociali(Contesto& c, QStringList& nomi) {
    nomi.clear();
    return Opera(c, Modo::Lettura, [&](Archivio& a) {
        nomi.clear();
        QSqlQuery q =
            a.Esegui(QStringLiteral("SELECT RagioneSociale FROM %1 ORDER BY RagioneSociale, Indice")
                         .arg(Tabella()));
        // Notes that the table has cards, even if all their names are blank. Three names are
        // followed by four empty entries, nine names by none, and a single card with a blank name
        // gives seven empty entries.
        bool righe = false;
        while (q.next()) {
            righe = true;
            const QString nome = q.value(0).toString();
            if (!nome.trimmed().isEmpty()) {
                nomi << nome;
            }
        }
        // The blanks give the drop-down list its height; an empty registry shows no list at all.
        while (righe && nomi.size() < 7) {
            nomi << QString();
        }
    });
}

QString ComponiRagioneSociale(const QString& cognome, const QString& nome) {
    if (cognome.isEmpty() || nome.isEmpty()) {
        // At least one part is empty here, so joining them gives the other without a stray blank,
        // or the empty text when both are empty. A part made of blanks counts as filled.
        return cognome + nome;
    }
    return cognome + QLatin1Char(' ') + nome;
}
