/*
 * Prepares the input of invoice tests and turns a parsed invoice into one comparable string. The
 * path helpers build on each other: the folder gives a file's path, and the path gives its bytes.
 * The folder's name is written a second time in the skip macro, so the two must stay equal. The
 * archive builder writes a .zip wholly in memory, so a test needs no file on disk for it. The text
 * functions go through an invoice in a fixed order, parties first and then each body with its
 * lines, VAT summaries and payments.
 */
#pragma once

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QTest>

#include "invoice/LetturaFattura.h"
#include "support/Fixture.h"
#include "support/Strumenti.h"

// What the invoice tests share: where the invoice fixtures are, a .zip made of named parts, and a
// flat text of everything read from an invoice, so that two readings compare whole.

inline QString CartellaFattureProva() {
    return FileFixture(QStringLiteral("fatturapa"));
}

// Skips the test, naming the folder looked in, when the invoice fixtures are not there.
#define RICHIEDI_FATTURE_PROVA() RICHIEDI_FIXTURE(QStringLiteral("fatturapa"))

inline QString FatturaProva(const QString& nome) {
    return CartellaFattureProva() + QLatin1Char('/') + nome;
}

inline QByteArray LeggiProva(const QString& nome) {
    return LeggiFile(FatturaProva(nome));
}

// A .zip in memory with the given entries, deflated.
inline QByteArray CreaZip(const QList<QPair<QString, QByteArray>>& voci) {
    zip_error_t errore;
    zip_error_init(&errore);
    // No data and length 0 make an empty buffer, which libzip fills when the archive is closed.
    zip_source_t* memoria = zip_source_buffer_create(nullptr, 0, 0, &errore);
    // Takes a second reference: zip_close drops the archive's own, and without this one the
    // finished bytes would be freed before they are read back.
    zip_source_keep(memoria);
    zip_t* z = zip_open_from_source(memoria, ZIP_TRUNCATE, &errore);
    for (const auto& [nome, dati] : voci) {
        // The last argument of zip_source_buffer hands the copy to libzip, which releases it with
        // free(), so it must come from malloc. The extra byte keeps an empty entry from asking for
        // 0 bytes.
        auto* copia = static_cast<char*>(malloc(static_cast<size_t>(dati.size()) + 1));
        memcpy(copia, dati.constData(), static_cast<size_t>(dati.size()));
        zip_source_t* s = zip_source_buffer(z, copia, static_cast<zip_uint64_t>(dati.size()), 1);
        const zip_int64_t i = zip_file_add(z, nome.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
    }
    // Entries are compressed and written only here, so the size can't be asked earlier.
    zip_close(z);
    zip_source_open(memoria);
    // The length is found by seeking to the end and asking the position; the second seek goes back
    // so that the read starts at byte 0.
    zip_source_seek(memoria, 0, SEEK_END);
    const zip_int64_t dimensione = zip_source_tell(memoria);
    zip_source_seek(memoria, 0, SEEK_SET);
    QByteArray risultato(static_cast<qsizetype>(dimensione), Qt::Uninitialized);
    zip_source_read(memoria, risultato.data(), static_cast<zip_uint64_t>(dimensione));
    zip_source_close(memoria);
    // Drops the reference taken by zip_source_keep.
    zip_source_free(memoria);
    zip_error_fini(&errore);
    return risultato;
}

// Empty fields keep their place between the bars, so a value read into the wrong field changes the
// text: "Rossi" as Nome gives "|Rossi||", as Cognome "||Rossi|".
inline QString TestoSoggetto(const SoggettoFattura& s) {
    return QStringList{s.Denominazione, s.Nome,          s.Cognome,   s.IdPaese,
                       s.IdCodice,      s.CodiceFiscale, s.Indirizzo, s.NumeroCivico,
                       s.Cap,           s.Comune,        s.Provincia, s.Nazione,
                       s.Telefono,      s.Fax,           s.Email,     s.Pec}
        .join(QLatin1Char('|'));
}

// Everything read, one field after the other.
inline QString TestoFattura(const Fattura& f) {
    QStringList t{f.Versione, TestoSoggetto(f.Cedente), TestoSoggetto(f.Cessionario)};
    for (const CorpoFattura& c : f.Corpi) {
        // A missing total is written as -1, which keeps it apart from a total of 0; an invalid
        // date becomes an empty string.
        t << c.TipoDocumento << c.Divisa << c.Data.toString(Qt::ISODate) << c.Numero
          << QString::number(c.ImportoTotaleDocumento.value_or(-1)) << c.Causale;
        for (const LineaFattura& l : c.Linee) {
            t << l.NumeroLinea << l.Descrizione << l.Quantita << l.UnitaMisura << l.PrezzoUnitario
              << l.PrezzoTotale << l.AliquotaIVA << l.Natura;
        }
        for (const RiepilogoIva& r : c.Riepiloghi) {
            t << r.AliquotaIVA << r.Natura << QString::number(r.Imponibile)
              << QString::number(r.Imposta) << r.EsigibilitaIVA;
        }
        for (const DettaglioPagamento& p : c.Pagamenti) {
            t << p.CondizioniPagamento << p.Beneficiario << p.ModalitaPagamento
              << p.DataRiferimentoTermini.toString(Qt::ISODate)
              << QString::number(p.GiorniTermini.value_or(-1))
              << p.DataScadenza.toString(Qt::ISODate) << QString::number(p.Importo)
              << p.IstitutoFinanziario << p.Iban << p.Abi << p.Cab;
        }
    }
    return t.join(QLatin1Char('\n'));
}
