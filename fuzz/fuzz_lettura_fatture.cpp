// libFuzzer target for the invoice reader: any bytes, read as a file would be (XML, signed
// envelope in DER or Base64, .zip of them). Built only with -DTARVENNA_FUZZ=ON and clang; see
// fuzz/CMakeLists.txt.

#include <cstddef>
#include <cstdint>

#include "invoice/LetturaFattura.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray dati(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<DocumentoFattura> documenti = LeggiDatiFattura(QStringLiteral("fuzz.xml"), dati);
    // Walk what was read, so that a value built wrongly is touched as well.
    qsizetype n = 0;
    for (const DocumentoFattura& d : documenti) {
        n += d.motivo.size() + d.nome.size();
        for (const CorpoFattura& c : d.fattura.Corpi) {
            n += c.Numero.size() + c.Linee.size() + static_cast<qsizetype>(c.Totale() & 1);
            for (const DettaglioPagamento& p : c.Pagamenti) {
                n += NomeModalitaPagamento(p.ModalitaPagamento).size();
            }
        }
    }
    return n < 0 ? 1 : 0;
}
