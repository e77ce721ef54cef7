#include "registry/Anagrafiche.h"

#include <QSqlQuery>
#include <array>

#include "archive/Archivio.h"
#include "archive/Schema.h"

namespace {
using S = SchedaAnagrafica;

constexpr std::array<CampoScheda, 22> campi{{
    {"RagioneSociale", &S::RagioneSociale},
    {"Cognome", &S::Cognome},
    {"Nome", &S::Nome},
    {"Indirizzo", &S::Indirizzo},
    {"Cap", &S::Cap},
    {"Citta", &S::Citta},
    {"Provincia", &S::Provincia},
    {"PIva", &S::PIva},
    {"CodiceFiscale", &S::CodiceFiscale},
    {"Cellulare", &S::Cellulare},
    {"Telefono", &S::Telefono},
    {"Fax", &S::Fax},
    {"Email", &S::Email},
    {"Web", &S::Web},
    {"Banca", &S::Banca},
    {"Iban", &S::Iban},
    {"Cab", &S::Cab},
    {"Abi", &S::Abi},
    {"Cin", &S::Cin},
    {"CC", &S::CC},
    {"Agenzia", &S::Agenzia},
    {"Note", &S::Note},
}};

QString Tabella() {
    return QLatin1String(Schema::TabellaCliFor.nome);
}

QString ElencoCampi() {
    QStringList nomi;
    for (const CampoScheda& campo : campi) {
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
    if (!indice.isValid()) {
        return std::nullopt;
    }
    return indice.toLongLong();
}

QVariantList Valori(const SchedaAnagrafica& s) {
    QVariantList valori;
    for (const CampoScheda& campo : campi) {
        valori << s.*campo.membro;
    }
    return valori;
}
}  // namespace

std::span<const CampoScheda> CampiScheda() {
    return campi;
}

ErroreDB CercaScheda(Contesto& c, const QString& nome, std::optional<SchedaAnagrafica>& trovata) {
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
        for (int i = 0; i < static_cast<int>(campi.size()); ++i) {
            // A null reads as the empty text.
            s.*campi[static_cast<size_t>(i)].membro = q.value(i).toString();
        }
        trovata = s;
    });
}

ErroreDB SalvaScheda(Contesto& c, const SchedaAnagrafica& s, bool* aggiunta) {
    bool nuova = false;
    const ErroreDB e = Opera(c, Modo::Scrittura, [&](Archivio& a) {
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
            for (const CampoScheda& campo : campi) {
                assegnazioni << QLatin1String(campo.nome) + QStringLiteral(" = ?");
            }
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
            a.Esegui(QStringLiteral("DELETE FROM %1 WHERE Indice = ?").arg(Tabella()), {*indice});
        }
    });
    if (cancellata) {
        *cancellata = e.ok() && trovata;
    }
    return e;
}

ErroreDB CaricaRagioneSociale(Contesto& c, QStringList& nomi) {
    nomi.clear();
    return Opera(c, Modo::Lettura, [&](Archivio& a) {
        nomi.clear();
        QSqlQuery q =
            a.Esegui(QStringLiteral("SELECT RagioneSociale FROM %1 ORDER BY RagioneSociale, Indice")
                         .arg(Tabella()));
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
        return cognome + nome;
    }
    return cognome + QLatin1Char(' ') + nome;
}
