/*
 * Packs query rows into fixed-width records and turns single cells back into display text on
 * request. Aggiungi writes each cell of a row at the offset the constructor gave its column;
 * texts, and dates not in the archive's form, pass through Conserva, which puts their bytes in a
 * common pool and leaves a 32-bit number in the cell. Testo, Vuota and Chiave reach a cell through
 * Cella, and Testo follows a text number back to its bytes through Vista. Each format's encoding
 * is shared by the writing and the reading side, so a change to it must be made in ByteCella,
 * Aggiungi, Testo and Vuota together.
 */
#include "output/RigheReport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "archive/Lettura.h"
#include "core/DateImporti.h"

namespace {

// Each block has the same number of rows, so a row is found by division alone: row 5000 is row 904
// of block 1. A block is allocated whole even for a single row.
constexpr qsizetype RighePerBlocco = 4096;
// Text blocks start small, so that a short printout costs little, and double up to this size;
// a text's number is its block and its place in it.
constexpr std::size_t ByteMinimiBloccoTesti = 1 << 14;
// The low 20 bits of a text's number are its offset in the block, the bits above them the block's
// index: offset 100 in block 2 gives 2 * 1048576 + 100 = 2097252.
constexpr int BitInizio = 20;
constexpr std::size_t ByteMassimiBloccoTesti = std::size_t{1} << BitInizio;
// A date column keeps a value that is no stored date as its text, marked by the top bit.
constexpr quint32 SegnoTesto = 0x80000000u;
// 2048 blocks: with indexes up to 2047 a text's number stays below the top bit, which leaves that
// bit free for SegnoTesto in date cells.
constexpr quint32 BlocchiMassimi = SegnoTesto >> BitInizio;

// A stored text that is no 'YYYY-MM-DD' date shown where a date goes: dd/mm/yyyy from a text of
// that shape, anything else as it stands.
QString TestoDataArchivio(std::string_view iso) {
    // Only the length and the two dashes are checked, not the digits: 2024-03-05 becomes
    // 05/03/2024, and 0000-00-00 becomes 00/00/0000.
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') {
        return QString::fromUtf8(iso.data(), static_cast<qsizetype>(iso.size()));
    }
    const char c[10] = {iso[8], iso[9], '/', iso[5], iso[6], '/', iso[0], iso[1], iso[2], iso[3]};
    return QString::fromLatin1(c, 10);
}

std::size_t ByteCella(FormatoColonna formato) {
    return formato == FormatoColonna::Importo || formato == FormatoColonna::Numero
               ? sizeof(double)
               : sizeof(quint32);
}

}  // namespace

// While rows are read: the texts of one column seen so far by their bytes, so that a recurring
// one is stored once. A column whose values are mostly distinct (descriptions, references)
// stops paying for the lookups.
struct RigheReport::Condivisione {
    // The keys are views into the text blocks themselves, so a block must neither move nor be
    // freed while its texts are listed here. Growing testi_ moves only the pointers to the blocks.
    std::unordered_map<std::string_view, quint32> testi;
    qsizetype letti = 0;
    bool attiva = true;
};

// Cells are packed without padding: a text followed by an amount puts the double at offset 4.
// Cells are therefore read and written with memcpy, never through a cast pointer.
RigheReport::RigheReport(std::vector<FormatoColonna> formati) {
    for (const FormatoColonna f : formati) {
        colonne_.push_back({f, byteRiga_});
        byteRiga_ += ByteCella(f);
    }
    condivisione_ = std::make_unique<std::vector<Condivisione>>(colonne_.size());
}

// Defaulted here and not in the header, because destroying condivisione_ needs the complete
// Condivisione type.
RigheReport::~RigheReport() = default;
RigheReport::RigheReport(RigheReport&&) noexcept = default;
RigheReport& RigheReport::operator=(RigheReport&&) noexcept = default;

// Looks the text up first and takes new room only when it is not found, so a recurring text of a
// sharing column still gets its number when no further block may be opened. A failure leaves
// `numero` at 0.
bool RigheReport::Conserva(Condivisione& col, QByteArrayView byte, quint32& numero) {
    numero = 0;
    if (byte.isEmpty()) {
        return true;
    }
    const std::string_view chiave(byte.data(), static_cast<std::size_t>(byte.size()));
    if (col.attiva) {
        ++col.letti;
        if (const auto trovato = col.testi.find(chiave); trovato != col.testi.end()) {
            numero = trovato->second;
            return true;
        }
    }
    const std::size_t serve = sizeof(quint32) + chiave.size();
    if (testi_.empty() || usatiUltimo_ + serve > capienzaUltimo_) {
        if (testi_.size() >= BlocchiMassimi) {
            return false;
        }
        const std::size_t capienza = testi_.empty()
                                         ? ByteMinimiBloccoTesti
                                         : std::min(capienzaUltimo_ * 2, ByteMassimiBloccoTesti);
        // A text longer than a block has one of its own.
        capienzaUltimo_ = std::max(capienza, serve);
        testi_.push_back(std::make_unique_for_overwrite<char[]>(capienzaUltimo_));
        byteTesti_ += capienzaUltimo_;
        // Number 0 names the empty text: the first block's first place holds no text.
        usatiUltimo_ = testi_.size() == 1 ? 1 : 0;
    }
    char* destinazione = testi_.back().get() + usatiUltimo_;
    const auto lunghezza = static_cast<quint32>(chiave.size());
    // The length goes before the bytes because the number names only where the text starts; memcpy
    // is used since texts follow each other without alignment.
    std::memcpy(destinazione, &lunghezza, sizeof lunghezza);
    std::memcpy(destinazione + sizeof lunghezza, chiave.data(), chiave.size());
    numero = static_cast<quint32>(((testi_.size() - 1) << BitInizio) | usatiUltimo_);
    usatiUltimo_ += serve;
    if (col.attiva) {
        col.testi.emplace(std::string_view(destinazione + sizeof lunghezza, chiave.size()), numero);
        // Judged from 1024 texts on, when more than half were new: 513 distinct out of 1024 stop
        // the sharing, 512 do not. Only the lookup table is dropped; the stored texts and the
        // numbers already given stay valid, and later repeats are stored again.
        if (col.letti >= 1024 && static_cast<qsizetype>(col.testi.size()) * 2 > col.letti) {
            col.attiva = false;
            col.testi = {};
        }
    }
    return true;
}

// The view points into the block and has no terminating zero. A number from a date cell must have
// SegnoTesto removed first, or it would name a block that does not exist.
std::string_view RigheReport::Vista(quint32 testo) const {
    if (testo == 0) {
        return {};
    }
    const char* p = testi_[testo >> BitInizio].get() + (testo & (ByteMassimiBloccoTesti - 1));
    quint32 lunghezza = 0;
    std::memcpy(&lunghezza, p, sizeof lunghezza);
    return {p + sizeof lunghezza, lunghezza};
}

// The row counts only once numero_ is raised at the end. After a failure the half-written cells
// stay outside size() and the next call writes over them, though texts already stored for that row
// keep their room.
bool RigheReport::Aggiungi(const Lettura& q) {
    const auto blocco = static_cast<std::size_t>(numero_ / RighePerBlocco);
    if (blocco >= blocchi_.size()) {
        blocchi_.push_back(std::make_unique_for_overwrite<unsigned char[]>(
            static_cast<std::size_t>(RighePerBlocco) * byteRiga_));
    }
    unsigned char* riga =
        blocchi_[blocco].get() + static_cast<std::size_t>(numero_ % RighePerBlocco) * byteRiga_;
    for (int i = 0; i < Colonne(); ++i) {
        const Colonna& col = colonne_[static_cast<std::size_t>(i)];
        unsigned char* cella = riga + col.posizione;
        const bool nullo = q.Nullo(i);
        switch (col.formato) {
            case FormatoColonna::Testo: {
                quint32 numero = 0;
                if (!Conserva((*condivisione_)[static_cast<std::size_t>(i)],
                              nullo ? QByteArrayView() : q.Byte(i), numero)) {
                    return false;
                }
                std::memcpy(cella, &numero, sizeof numero);
                break;
            }
            case FormatoColonna::Data: {
                quint32 valore = 0;
                if (!nullo) {
                    const QByteArrayView byte = q.Byte(i);
                    if (byte.size() == 10 && byte[4] == '-' && byte[7] == '-') {
                        valore = static_cast<quint32>(GiornoArchivio(byte));
                    }
                    // Not the archive's form of a date ('0000-00-00' neither, which would read
                    // as none): kept as its text.
                    if (valore == 0 && !byte.isEmpty()) {
                        if (!Conserva((*condivisione_)[static_cast<std::size_t>(i)], byte,
                                      valore)) {
                            return false;
                        }
                        // Marked only after Conserva, which sets its output afresh.
                        valore |= SegnoTesto;
                    }
                }
                std::memcpy(cella, &valore, sizeof valore);
                break;
            }
            case FormatoColonna::Importo:
            case FormatoColonna::Numero: {
                // No stored value is NaN (the archive keeps NULL instead): it marks a missing one.
                const double valore = nullo ? (col.formato == FormatoColonna::Numero
                                                   ? std::numeric_limits<double>::quiet_NaN()
                                                   : 0.0)
                                            : q.Reale(i);
                std::memcpy(cella, &valore, sizeof valore);
                break;
            }
        }
    }
    ++numero_;
    return true;
}

// Checks no bounds: the row must be below size() and the column below Colonne(). The result may be
// unaligned for the cell's type.
const unsigned char* RigheReport::Cella(qsizetype riga, int colonna) const {
    return blocchi_[static_cast<std::size_t>(riga / RighePerBlocco)].get() +
           static_cast<std::size_t>(riga % RighePerBlocco) * byteRiga_ +
           colonne_[static_cast<std::size_t>(colonna)].posizione;
}

QString RigheReport::Testo(qsizetype riga, int colonna) const {
    const unsigned char* cella = Cella(riga, colonna);
    switch (colonne_[static_cast<std::size_t>(colonna)].formato) {
        case FormatoColonna::Testo: {
            quint32 numero = 0;
            std::memcpy(&numero, cella, sizeof numero);
            const std::string_view v = Vista(numero);
            return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
        }
        case FormatoColonna::Data: {
            quint32 valore = 0;
            std::memcpy(&valore, cella, sizeof valore);
            if (valore == 0) {
                return {};
            }
            return (valore & SegnoTesto) != 0 ? TestoDataArchivio(Vista(valore & ~SegnoTesto))
                                              : TestoGiorno(static_cast<qint32>(valore));
        }
        case FormatoColonna::Importo: {
            double importo = 0;
            std::memcpy(&importo, cella, sizeof importo);
            // A negative zero is left to FormattaImporto; Vuota makes the same exception, so it
            // does not report such a cell as empty.
            if (importo == 0 && !std::signbit(importo)) {
                return {};
            }
            // As the grid shows amounts: nothing for 0.
            const QString testo = FormattaImporto(importo);
            return testo == QLatin1String("0,00") ? QString() : testo;
        }
        case FormatoColonna::Numero: {
            double numero = 0;
            std::memcpy(&numero, cella, sizeof numero);
            if (std::isnan(numero)) {
                return {};
            }
            // 12.0 shows as 12. Fractions take QString::number's default of six significant digits
            // and a decimal point, so 1234.5678 shows as 1234.57.
            return numero == std::floor(numero) ? QString::number(static_cast<qint64>(numero))
                                                : QString::number(numero);
        }
    }
    return {};
}

bool RigheReport::Vuota(qsizetype riga, int colonna) const {
    const unsigned char* cella = Cella(riga, colonna);
    switch (colonne_[static_cast<std::size_t>(colonna)].formato) {
        case FormatoColonna::Testo:
        case FormatoColonna::Data: {
            quint32 valore = 0;
            std::memcpy(&valore, cella, sizeof valore);
            // One test serves both formats: 0 is the empty text's number and also the mark of a
            // missing date, while a date kept as text has its top bit set.
            return valore == 0;
        }
        case FormatoColonna::Importo: {
            double importo = 0;
            std::memcpy(&importo, cella, sizeof importo);
            return importo == 0 && !std::signbit(importo);
        }
        case FormatoColonna::Numero: {
            double numero = 0;
            std::memcpy(&numero, cella, sizeof numero);
            return std::isnan(numero);
        }
    }
    return false;
}

quint64 RigheReport::Chiave(qsizetype riga, int colonna) const {
    const unsigned char* cella = Cella(riga, colonna);
    // Cleared first because text and date cells fill only four of the eight bytes. Equal keys mean
    // equal text, but not the reverse: once a column stops sharing, the same text can have several
    // numbers.
    quint64 chiave = 0;
    std::memcpy(&chiave, cella, ByteCella(colonne_[static_cast<std::size_t>(colonna)].formato));
    return chiave;
}

// Counts allocated blocks, not the part in use: with 16-byte rows, a single row already counts
// 65536 bytes. The lookup tables in condivisione_ are not included.
std::size_t RigheReport::MemoriaUsata() const {
    return blocchi_.size() * static_cast<std::size_t>(RighePerBlocco) * byteRiga_ + byteTesti_ +
           blocchi_.capacity() * sizeof(blocchi_[0]) + testi_.capacity() * sizeof(testi_[0]);
}
