#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <string_view>
#include <vector>

#include "output/DefinizioneReport.h"

class Lettura;

// The rows a report has read, held compactly as the grid holds its own: amounts and numbers as
// numbers, dates as days, every text once in UTF-8 (a customer, method or state that recurs is
// kept once for all its rows), each cell formatted only when it is drawn. A report may read any
// table of the archive and any of its fields, so the rows are laid out from the definition's
// columns rather than from the movements' fields. Blocks that never move hold rows and texts:
// a printout of a million rows neither copies them while they are read nor keeps a string per
// cell.
class RigheReport {
  public:
    explicit RigheReport(std::vector<FormatoColonna> formati = {});
    ~RigheReport();
    RigheReport(RigheReport&&) noexcept;
    RigheReport& operator=(RigheReport&&) noexcept;

    qsizetype size() const { return numero_; }
    int Colonne() const { return static_cast<int>(colonne_.size()); }

    // Keeps the current row of `q`: its columns 0 to Colonne() - 1, in the formats' order.
    // False, keeping nothing, when the texts no longer fit what a row can name (some gigabytes).
    bool Aggiungi(const Lettura& q);

    // The cell as the printout shows it: a date as dd/mm/yyyy, an amount as amount text and
    // nothing for 0, a whole number without decimals, nothing for a missing value.
    QString Testo(qsizetype riga, int colonna) const;

    // The cell shows nothing (Testo() gives an empty text), told without making its text. Some
    // cells that show nothing are not told here (an amount that rounds to 0,00).
    bool Vuota(qsizetype riga, int colonna) const;

    // Two cells of one column with the same key show the same text: what a drawing may keep
    // measured texts by.
    quint64 Chiave(qsizetype riga, int colonna) const;

    // Bytes the rows hold on the heap.
    std::size_t MemoriaUsata() const;

  private:
    struct Colonna {
        FormatoColonna formato;
        std::size_t posizione;  // within a row
    };
    struct Condivisione;

    const unsigned char* Cella(qsizetype riga, int colonna) const;
    // The text's number, 0 for the empty one; false when no number is left.
    bool Conserva(Condivisione& condivisione, QByteArrayView byte, quint32& numero);
    std::string_view Vista(quint32 testo) const;

    std::vector<Colonna> colonne_;
    std::size_t byteRiga_ = 0;
    std::vector<std::unique_ptr<unsigned char[]>> blocchi_;
    qsizetype numero_ = 0;
    std::vector<std::unique_ptr<char[]>> testi_;
    std::size_t capienzaUltimo_ = 0;
    std::size_t usatiUltimo_ = 0;
    std::size_t byteTesti_ = 0;
    std::unique_ptr<std::vector<Condivisione>> condivisione_;  // per column, while rows are read
};
