/*
 * Turns the bytes of a file into DocumentoFattura results, one for each document found, with a
 * refusal reported as a result with its reason rather than as an error. LeggiFileFattura and
 * LeggiDatiFattura each start a new Lettore, whose Leggi sends archives to LeggiZip, opens signed
 * envelopes one by one with ApriBustaFirmata and passes the bare XML to LeggiXmlFattura. Archive
 * entries come back into Leggi one level deeper, sharing the Lettore's result list and its budget
 * of unpacked bytes. The XML is converted to UTF-8, parsed, checked for depth and copied into
 * plain structures; a content error travels as an ErroreContenuto exception, caught in
 * LeggiXmlFattura.
 */
#include "invoice/LetturaFattura.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstring>
#include <memory>
#include <pugixml.hpp>

namespace {
using Esito = DocumentoFattura::Esito;

// Whole mebibytes for the messages, rounded down: 5242880 gives "5", and anything under 1048576
// gives "0".
QString Mib(qint64 byte) {
    return QString::number(byte / (1024 * 1024));
}

// ---------------------------------------------------------------------------------------------
// Encodings. pugixml reads UTF-8 (and UTF-16/32, Latin-1) only; Windows-1252, which Italian
// programs still write, is converted here, so every file reaches the parser as UTF-8.

// The bytes 0x80-0x9F of Windows-1252; 0 where the code page leaves the byte undefined.
constexpr char16_t cp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Sconosciuta stands for a declared name that CodificaDaNome does not list; InUtf8 refuses the
// file on it instead of guessing.
enum class Codifica { Utf8, Utf16LE, Utf16BE, Latin1, Latin9, Windows1252, Sconosciuta };

// Maps a declared name, ignoring case and outer spaces, to a decoder. UTF-16 is missing on purpose
// of the flow: InUtf8 recognises it by its byte order mark before asking here, so a file that
// declares "utf-16" without a mark comes out as Sconosciuta.
Codifica CodificaDaNome(const QByteArray& nome) {
    const QByteArray n = nome.trimmed().toLower();
    // ASCII is a subset of UTF-8, so the two share one decoder; a byte above 0x7F is then accepted
    // only as part of a valid UTF-8 sequence.
    if (n == "utf-8" || n == "utf8" || n == "us-ascii" || n == "ascii") {
        return Codifica::Utf8;
    }
    if (n == "windows-1252" || n == "cp1252" || n == "cp-1252" || n == "x-cp1252") {
        return Codifica::Windows1252;
    }
    if (n == "iso-8859-1" || n == "iso8859-1" || n == "latin1" || n == "latin-1" ||
        n == "iso_8859-1" || n == "l1") {
        return Codifica::Latin1;
    }
    if (n == "iso-8859-15" || n == "iso8859-15" || n == "latin9" || n == "latin-9") {
        return Codifica::Latin9;
    }
    return Codifica::Sconosciuta;
}

// The encoding the prolog declares, or UTF-8 when it declares none.
QByteArray EncodingDichiarato(const QByteArray& inizio) {
    if (!inizio.startsWith("<?xml")) {
        return "UTF-8";
    }
    // With no "?>" in the bytes received, the search is held to the first 200, so that an
    // "encoding=" further on in the content is less likely to be taken for the declaration.
    const qsizetype fine = inizio.indexOf("?>");
    const QByteArray prologo = inizio.left(fine < 0 ? 200 : fine);
    static const QRegularExpression re(
        QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]{1,40})[\"']"));
    // Reading the bytes as Latin-1 cannot fail, whatever the real encoding, and the names the
    // pattern accepts are plain ASCII. A prolog whose encoding is absent or does not fit the
    // pattern counts as UTF-8.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(prologo));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray("UTF-8");
}

// The XML as UTF-8 bytes, or an empty array and the reason.
QByteArray InUtf8(const QByteArray& xml, QString& motivo) {
    // A byte order mark wins over the declared encoding and is cut off before decoding. An empty
    // input gives an empty array with no reason, so the caller has to test `motivo`, not the size
    // of the result.
    Codifica codifica;
    QByteArray corpo = xml;
    if (xml.startsWith("\xEF\xBB\xBF")) {
        codifica = Codifica::Utf8;
        corpo = xml.mid(3);
    } else if (xml.startsWith("\xFF\xFE")) {
        codifica = Codifica::Utf16LE;
        corpo = xml.mid(2);
    } else if (xml.startsWith("\xFE\xFF")) {
        codifica = Codifica::Utf16BE;
        corpo = xml.mid(2);
    } else {
        // The declaration must open the file, so 512 bytes are enough to look at; trimming lets it
        // follow a few blanks or line ends.
        const QByteArray dichiarato = EncodingDichiarato(xml.left(512).trimmed());
        codifica = CodificaDaNome(dichiarato);
        if (codifica == Codifica::Sconosciuta) {
            motivo = QStringLiteral("la codifica dei caratteri \"%1\" non è supportata")
                         .arg(QString::fromLatin1(dichiarato));
            return {};
        }
    }
    QString testo;
    switch (codifica) {
        case Codifica::Utf8:
        case Codifica::Utf16LE:
        case Codifica::Utf16BE: {
            // Stateless makes a sequence cut off at the end of the data count as an error, where a
            // stateful decoder would wait for the next block.
            QStringDecoder d(codifica == Codifica::Utf8      ? QStringConverter::Utf8
                             : codifica == Codifica::Utf16LE ? QStringConverter::Utf16LE
                                                             : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
            // decode() converts only when its result is assigned to the QString, so hasError() has
            // a meaning only after this line.
            testo = d.decode(corpo);
            if (d.hasError()) {
                motivo =
                    QStringLiteral("il testo contiene caratteri non validi per la sua codifica");
                return {};
            }
            break;
        }
        case Codifica::Latin1:
        case Codifica::Latin9:
        case Codifica::Windows1252: {
            // These encodings use one byte per character, so the byte is the starting code point
            // and only the positions that differ from Latin-1 are replaced.
            testo.reserve(corpo.size());
            for (const char ch : std::as_const(corpo)) {
                const auto b = static_cast<unsigned char>(ch);
                char16_t u = b;
                // Outside 0x80-0x9F Windows-1252 equals Latin-1. Byte 0x80 reads cp1252[0] and
                // becomes U+20AC, the euro sign; 0x81 reads a 0 and the whole text is refused.
                if (codifica == Codifica::Windows1252 && b >= 0x80 && b < 0xA0) {
                    u = cp1252[b - 0x80];
                    if (u == 0) {
                        motivo = QStringLiteral(
                            "il testo contiene caratteri non validi per la sua codifica");
                        return {};
                    }
                } else if (codifica == Codifica::Latin9) {
                    // ISO-8859-15 differs from Latin-1 in just these eight positions; 0xA4, for
                    // example, is the euro sign instead of the generic currency sign.
                    switch (b) {
                        case 0xA4:
                            u = 0x20AC;
                            break;
                        case 0xA6:
                            u = 0x0160;
                            break;
                        case 0xA8:
                            u = 0x0161;
                            break;
                        case 0xB4:
                            u = 0x017D;
                            break;
                        case 0xB8:
                            u = 0x017E;
                            break;
                        case 0xBC:
                            u = 0x0152;
                            break;
                        case 0xBD:
                            u = 0x0153;
                            break;
                        case 0xBE:
                            u = 0x0178;
                            break;
                        default:
                            break;
                    }
                }
                testo.append(QChar(u));
            }
            break;
        }
        // Not reached, as the unknown encoding has returned above; the case keeps the switch
        // complete over the enum.
        case Codifica::Sconosciuta:
            break;
    }
    return testo.toUtf8();
}

// ---------------------------------------------------------------------------------------------
// The XML tree, by local names: the namespace prefix is whatever the sender chose (p:, ns2:,
// none at all).

const char* NomeLocale(const pugi::xml_node& n) {
    // Cuts at the last colon: "p:FatturaElettronica" gives "FatturaElettronica", and a name
    // without prefix comes back whole. The pointer leads into the parsed document's own memory, so
    // it must not outlive the xml_document.
    const char* nome = n.name();
    const char* dueP = std::strrchr(nome, ':');
    return dueP ? dueP + 1 : nome;
}

// First direct child element with that local name, or a null node. A null `n` has no children and
// gives null too, so lookups can be chained without a test after each step.
pugi::xml_node Figlio(const pugi::xml_node& n, const char* nome) {
    for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
        if (f.type() == pugi::node_element && std::strcmp(NomeLocale(f), nome) == 0) {
            return f;
        }
    }
    return {};
}

// Same match as Figlio, but keeps repeated elements in document order; a null or childless node
// gives an empty list, and the caller's loop simply does not run. The nodes are handles into the
// document and last only as long as it does.
QList<pugi::xml_node> Figli(const pugi::xml_node& n, const char* nome) {
    QList<pugi::xml_node> elenco;
    for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
        if (f.type() == pugi::node_element && std::strcmp(NomeLocale(f), nome) == 0) {
            elenco << f;
        }
    }
    return elenco;
}

// Follows one Figlio per name, taking the first match at each level without going back to try a
// later sibling. A missing step ends the walk with a null node.
pugi::xml_node Percorso(pugi::xml_node n, std::initializer_list<const char*> nomi) {
    for (const char* nome : nomi) {
        if (!n) {
            break;
        }
        n = Figlio(n, nome);
    }
    return n;
}

// Missing and blank elements both give an empty string, which callers treat as "absent".
// simplified() also folds inner line breaks and runs of blanks: "  Via\n   Roma " becomes "Via
// Roma".
QString Testo(const pugi::xml_node& n) {
    if (!n) {
        return {};
    }
    // child_value gives the first text only; a text split by a comment is joined.
    QString t;
    for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
        if (f.type() == pugi::node_pcdata || f.type() == pugi::node_cdata) {
            t += QString::fromUtf8(f.value());
        }
    }
    return t.simplified();
}

QString Testo(const pugi::xml_node& n, std::initializer_list<const char*> nomi) {
    return Testo(Percorso(n, nomi));
}

// The deepest element, walked without recursion so that a hostile nesting cannot exhaust the
// stack; stops as soon as the bound is passed.
bool TroppoProfondo(const pugi::xml_document& doc, int limite) {
    // Counts the steps down from the root element, which is at 0. Text nodes count as a level:
    // with a bound of 2, <a><b><c/></b></a> passes, while a text inside c is at 3 and stops the
    // walk.
    int profondita = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            if (++profondita > limite) {
                return true;
            }
            continue;
        }
        // With no child and no sibling left, climbs until an ancestor has a next sibling. Past the
        // document node the parent is null, which ends both loops.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --profondita;
        }
        if (n) {
            n = n.next_sibling();
        }
    }
    return false;
}

// An error of the content: the file is refused whole.
struct ErroreContenuto {
    // Completes the sentence "fattura non valida: ..." built in LeggiXmlFattura. The helpers below
    // throw it, so they must be called inside that function's try block.
    QString motivo;
};

// A missing optional date gives an invalid QDate; a date that is present but wrong is refused even
// when optional, so a bad due date is not mistaken for an absent one.
QDate Data(const pugi::xml_node& n, const char* nome, bool obbligatoria) {
    const QString t = Testo(Figlio(n, nome));
    if (t.isEmpty()) {
        if (obbligatoria) {
            throw ErroreContenuto{QStringLiteral("manca %1").arg(QLatin1String(nome))};
        }
        return {};
    }
    // The format writes dates as YYYY-MM-DD; a time or zone after them is not part of a date.
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Both checks are needed: the pattern holds the text to the bare date, and QDate rejects days
    // that do not exist, so "2024-02-30" matches the pattern and is still refused.
    const QDate d = re.match(t).hasMatch() ? QDate::fromString(t, Qt::ISODate) : QDate();
    if (!d.isValid()) {
        throw ErroreContenuto{
            QStringLiteral("%1 \"%2\" non è una data valida").arg(QLatin1String(nome), t)};
    }
    return d;
}

// Amount in cents. With `obbligatorio` true the result holds a value or the function throws, which
// is why LeggiCorpo can dereference it directly; with false, nullopt means absent, and malformed
// text still throws.
std::optional<qint64> Importo(const pugi::xml_node& n, const char* nome, bool obbligatorio) {
    const QString t = Testo(Figlio(n, nome));
    if (t.isEmpty()) {
        if (obbligatorio) {
            throw ErroreContenuto{QStringLiteral("manca %1").arg(QLatin1String(nome))};
        }
        return std::nullopt;
    }
    const std::optional<qint64> c = LeggiCentesimi(t);
    if (!c) {
        throw ErroreContenuto{
            QStringLiteral("%1 \"%2\" non è un importo valido").arg(QLatin1String(nome), t)};
    }
    return c;
}

// Used for seller and buyer alike. Nothing is required here: a missing block leaves its fields
// empty. Country and tax codes go to upper case so that later comparisons, such as the one with
// "IT" in PartitaIva, do not depend on how the sender typed them.
SoggettoFattura LeggiSoggetto(const pugi::xml_node& n) {
    SoggettoFattura s;
    const pugi::xml_node anagrafici = Figlio(n, "DatiAnagrafici");
    s.IdPaese = Testo(anagrafici, {"IdFiscaleIVA", "IdPaese"}).toUpper();
    s.IdCodice = Testo(anagrafici, {"IdFiscaleIVA", "IdCodice"}).toUpper();
    s.CodiceFiscale = Testo(anagrafici, {"CodiceFiscale"}).toUpper();
    const pugi::xml_node anagrafica = Figlio(anagrafici, "Anagrafica");
    s.Denominazione = Testo(anagrafica, {"Denominazione"});
    s.Nome = Testo(anagrafica, {"Nome"});
    s.Cognome = Testo(anagrafica, {"Cognome"});
    const pugi::xml_node sede = Figlio(n, "Sede");
    s.Indirizzo = Testo(sede, {"Indirizzo"});
    s.NumeroCivico = Testo(sede, {"NumeroCivico"});
    s.Cap = Testo(sede, {"CAP"});
    s.Comune = Testo(sede, {"Comune"});
    s.Provincia = Testo(sede, {"Provincia"});
    s.Nazione = Testo(sede, {"Nazione"});
    const pugi::xml_node contatti = Figlio(n, "Contatti");
    s.Telefono = Testo(contatti, {"Telefono"});
    s.Fax = Testo(contatti, {"Fax"});
    s.Email = Testo(contatti, {"Email"});
    return s;
}

// Reads one body. Document type, date and number are required, as are the taxable amount of each
// VAT summary and the amount of each payment; the rest may be missing. A throw here refuses the
// whole file, its other bodies included.
CorpoFattura LeggiCorpo(const pugi::xml_node& b) {
    CorpoFattura c;
    const pugi::xml_node doc = Percorso(b, {"DatiGenerali", "DatiGeneraliDocumento"});
    if (!doc) {
        throw ErroreContenuto{QStringLiteral("mancano i dati generali del documento")};
    }
    c.TipoDocumento = Testo(doc, {"TipoDocumento"}).toUpper();
    if (c.TipoDocumento.isEmpty()) {
        throw ErroreContenuto{QStringLiteral("manca TipoDocumento")};
    }
    c.Divisa = Testo(doc, {"Divisa"}).toUpper();
    c.Data = Data(doc, "Data", true);
    c.Numero = Testo(doc, {"Numero"});
    if (c.Numero.isEmpty()) {
        throw ErroreContenuto{QStringLiteral("manca il numero del documento")};
    }
    // Left without a value when absent, so that Totale can tell a missing total from a total of
    // zero and fall back on the VAT summaries.
    c.ImportoTotaleDocumento = Importo(doc, "ImportoTotaleDocumento", false);
    for (const pugi::xml_node& causale : Figli(doc, "Causale")) {
        c.Causale << Testo(causale);
    }
    const pugi::xml_node beni = Figlio(b, "DatiBeniServizi");
    // Line values stay as the text the sender wrote: quantities and prices are not checked or
    // converted here, so a malformed one does not refuse the invoice.
    for (const pugi::xml_node& l : Figli(beni, "DettaglioLinee")) {
        LineaFattura linea;
        linea.NumeroLinea = Testo(l, {"NumeroLinea"});
        linea.Descrizione = Testo(l, {"Descrizione"});
        linea.Quantita = Testo(l, {"Quantita"});
        linea.UnitaMisura = Testo(l, {"UnitaMisura"});
        linea.PrezzoUnitario = Testo(l, {"PrezzoUnitario"});
        linea.PrezzoTotale = Testo(l, {"PrezzoTotale"});
        linea.AliquotaIVA = Testo(l, {"AliquotaIVA"});
        linea.Natura = Testo(l, {"Natura"});
        c.Linee << linea;
    }
    for (const pugi::xml_node& r : Figli(beni, "DatiRiepilogo")) {
        RiepilogoIva riepilogo;
        riepilogo.AliquotaIVA = Testo(r, {"AliquotaIVA"});
        riepilogo.Natura = Testo(r, {"Natura"});
        riepilogo.Imponibile = *Importo(r, "ImponibileImporto", true);
        // A summary without tax counts as zero tax, so Totale can add it without a special case.
        riepilogo.Imposta = Importo(r, "Imposta", false).value_or(0);
        riepilogo.EsigibilitaIVA = Testo(r, {"EsigibilitaIVA"});
        c.Riepiloghi << riepilogo;
    }
    for (const pugi::xml_node& dp : Figli(b, "DatiPagamento")) {
        // The terms belong to the group, so they are copied into each of its instalments; the
        // resulting list is flat and no longer shows which group an instalment came from.
        const QString condizioni = Testo(dp, {"CondizioniPagamento"}).toUpper();
        for (const pugi::xml_node& d : Figli(dp, "DettaglioPagamento")) {
            DettaglioPagamento p;
            p.CondizioniPagamento = condizioni;
            p.Beneficiario = Testo(d, {"Beneficiario"});
            p.ModalitaPagamento = Testo(d, {"ModalitaPagamento"}).toUpper();
            p.DataRiferimentoTermini = Data(d, "DataRiferimentoTerminiPagamento", false);
            const QString giorni = Testo(d, {"GiorniTerminiPagamento"});
            // The field is touched only when the element has text, so "no days given" keeps the
            // value the structure starts with. "0" is accepted, "-1", "1000" and "30 gg" refuse
            // the file.
            if (!giorni.isEmpty()) {
                bool ok = false;
                const int g = giorni.toInt(&ok);
                if (!ok || g < 0 || g > 999) {
                    throw ErroreContenuto{
                        QStringLiteral("GiorniTerminiPagamento \"%1\" non è valido").arg(giorni)};
                }
                p.GiorniTermini = g;
            }
            p.DataScadenza = Data(d, "DataScadenzaPagamento", false);
            p.Importo = *Importo(d, "ImportoPagamento", true);
            p.IstitutoFinanziario = Testo(d, {"IstitutoFinanziario"});
            // Testo has already turned line breaks and tabs into single spaces, so removing the
            // plain space is enough to join an IBAN written in groups of four.
            p.Iban = Testo(d, {"IBAN"}).toUpper().remove(QLatin1Char(' '));
            p.Abi = Testo(d, {"ABI"});
            p.Cab = Testo(d, {"CAB"});
            c.Pagamenti << p;
        }
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Containers.

bool IsZip(const QByteArray& d) {
    // Signature of a first entry, or of the end record, with which an archive without entries
    // begins.
    return d.startsWith("PK\x03\x04") || d.startsWith("PK\x05\x06");
}

// Base64 text of a DER envelope, as mail and portals deliver it: only the alphabet and line ends.
std::optional<QByteArray> DaBase64(const QByteArray& d) {
    QByteArray compatto;
    compatto.reserve(d.size());
    for (const char ch : d) {
        // Blanks and line ends are dropped first because the decoder below is told to abort on a
        // character outside the alphabet.
        if (ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t') {
            continue;
        }
        const bool alfabeto = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                              (ch >= '0' && ch <= '9') || ch == '+' || ch == '/' || ch == '=';
        if (!alfabeto) {
            return std::nullopt;
        }
        compatto.append(ch);
    }
    if (compatto.isEmpty()) {
        return std::nullopt;
    }
    auto r = QByteArray::fromBase64Encoding(compatto, QByteArray::AbortOnBase64DecodingErrors);
    // A DER envelope is a SEQUENCE, whose first byte is 0x30. Without this test an ordinary text
    // made only of letters and digits could decode as Base64 and be reported as a damaged envelope
    // instead of as no invoice.
    if (!r || r.decoded.isEmpty() || static_cast<unsigned char>(r.decoded.at(0)) != 0x30) {
        return std::nullopt;
    }
    return r.decoded;
}

// Entry names come from the sender: shown only, never used as a path.
QString NomeMostrabile(const QString& nome) {
    QString n;
    for (const QChar ch : nome) {
        n.append(ch.isPrint() ? ch : QChar(u'?'));
    }
    return n.left(250);
}

// State of one reading, so a new object is needed for each file: results pile up in `documenti` in
// the order met, and a refused entry does not stop the ones after it.
class Lettore {
  public:
    QList<DocumentoFattura> documenti;
    // Bytes unpacked so far from this file's archives at every level, nested archives' own bytes
    // included. LeggiVoce subtracts it from DimensioneMassimaZip, so nesting does not renew the
    // allowance.
    qint64 estrattiZip = 0;

    // Adds one result for a document, or hands an archive over to produce its own. `nome` is the
    // label shown, with the archives it came through; `nomeFile` is the bare file name; `livello`
    // counts the archives around the data.
    void Leggi(const QString& nome, const QString& nomeFile, const QByteArray& dati, int livello) {
        // Tested before the size, because an archive may be larger than the bound for a single
        // document; its entries are measured one by one.
        if (IsZip(dati)) {
            LeggiZip(nome, dati, livello);
            return;
        }
        DocumentoFattura d;
        d.nome = nome;
        d.nomeFile = nomeFile;
        // Keeps the bytes as received, envelope and signature included, not the XML taken out of
        // them.
        d.originale = dati;
        if (dati.size() > LimitiFattura::DimensioneMassimaDocumento) {
            Rifiuta(d, QStringLiteral("il file è troppo grande (più di %1 MB)")
                           .arg(Mib(LimitiFattura::DimensioneMassimaDocumento)));
            return;
        }
        QByteArray contenuto = dati;
        // Each turn removes one envelope, DER or Base64, until the content looks like XML. A
        // signed file with one envelope takes two turns: the first opens it, the second finds '<'
        // or a byte order mark and leaves the loop.
        for (int busta = 0;; ++busta) {
            // Trimming tolerates a few blanks before the '<'; byte order marks are listed apart
            // because such a file does not begin with that character.
            const QByteArray inizio = contenuto.left(16).trimmed();
            std::optional<QByteArray> der;
            if (!contenuto.isEmpty() && static_cast<unsigned char>(contenuto.at(0)) == 0x30) {
                der = contenuto;
            } else if (!inizio.startsWith('<') && !inizio.startsWith("\xEF\xBB\xBF") &&
                       !inizio.startsWith("\xFF\xFE") && !inizio.startsWith("\xFE\xFF")) {
                der = DaBase64(contenuto);
                if (!der) {
                    d.esito = Esito::NonFattura;
                    d.motivo = contenuto.isEmpty()
                                   ? QStringLiteral("il file è vuoto")
                                   : QStringLiteral(
                                         "non è una fattura elettronica (né XML, né busta "
                                         "firmata .p7m, né archivio .zip)");
                    documenti << d;
                    return;
                }
            }
            if (!der) {
                break;
            }
            // Tested before opening, so exactly ContenitoriAnnidati envelopes can be removed and
            // the next one refuses the file.
            if (busta >= LimitiFattura::ContenitoriAnnidati) {
                Rifiuta(d, QStringLiteral("troppe buste firmate una dentro l'altra"));
                return;
            }
            QString motivo;
            const std::optional<QByteArray> aperta = ApriBustaFirmata(*der, motivo);
            if (!aperta) {
                Rifiuta(d, motivo);
                return;
            }
            // Set only after ApriBustaFirmata has checked the signature; it remains set if the XML
            // inside is refused afterwards.
            d.firmata = true;
            contenuto = *aperta;
        }
        QString motivo;
        bool nonFattura = false;
        std::optional<Fattura> f = LeggiXmlFattura(contenuto, motivo, nonFattura);
        if (!f) {
            // A readable document of another kind is reported as NonFattura, apart from the
            // refusals, which concern invoices or envelopes that could not be read.
            if (nonFattura) {
                d.esito = Esito::NonFattura;
                d.motivo = motivo;
                documenti << d;
            } else {
                Rifiuta(d, motivo);
            }
            return;
        }
        d.esito = Esito::Letta;
        d.fattura = std::move(*f);
        documenti << d;
    }

  private:
    // Appends a copy of `d`, so the caller must return at once: later changes would not reach the
    // list, and a second append would report the file twice. The invoice is emptied so that a
    // refused result carries no partial data.
    void Rifiuta(DocumentoFattura& d, const QString& motivo) {
        d.esito = Esito::Rifiutata;
        d.motivo = motivo;
        d.fattura = {};
        documenti << d;
    }

    // For archives and entries refused before their content is available: the result has a name
    // and a reason but no original bytes.
    void RifiutaNome(const QString& nome, const QString& motivo) {
        DocumentoFattura d;
        d.nome = nome;
        d.nomeFile = QFileInfo(nome).fileName();
        Rifiuta(d, motivo);
    }

    void LeggiZip(const QString& nome, const QByteArray& dati, int livello) {
        // LeggiVoce adds one to the level for each archive, so this is what bounds the recursion
        // between Leggi, LeggiZip and LeggiVoce.
        if (livello >= LimitiFattura::ContenitoriAnnidati) {
            RifiutaNome(nome, QStringLiteral("troppi archivi .zip uno dentro l'altro"));
            return;
        }
        zip_error_t errore;
        zip_error_init(&errore);
        // The 0 tells libzip not to free the buffer. It reads straight from `dati`, which must
        // therefore stay alive and unchanged until the archive is closed.
        zip_source_t* sorgente = zip_source_buffer_create(
            dati.constData(), static_cast<zip_uint64_t>(dati.size()), 0, &errore);
        zip_t* z = sorgente ? zip_open_from_source(sorgente, ZIP_RDONLY | ZIP_CHECKCONS, &errore)
                            : nullptr;
        if (!z) {
            // libzip takes the source over only when opening succeeds; after a failure it still
            // belongs to this function. Freeing it after a success would free it twice.
            if (sorgente) {
                zip_source_free(sorgente);
            }
            zip_error_fini(&errore);
            RifiutaNome(nome, QStringLiteral("l'archivio .zip è danneggiato o non leggibile"));
            return;
        }
        zip_error_fini(&errore);
        const zip_int64_t voci = zip_get_num_entries(z, 0);
        // Checked before the loop, so an archive with too many entries gives one refusal and none
        // of its content is read.
        if (voci > LimitiFattura::VociMassimeZip) {
            zip_close(z);
            RifiutaNome(nome, QStringLiteral("l'archivio .zip contiene troppi file (più di %1)")
                                  .arg(LimitiFattura::VociMassimeZip));
            return;
        }
        for (zip_int64_t i = 0; i < voci; ++i) {
            const char* grezzo = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            const QString voce = NomeMostrabile(QString::fromUtf8(grezzo ? grezzo : "?"));
            if (voce.endsWith(QLatin1Char('/'))) {
                continue;  // a folder
            }
            // For entry "sub/a.xml" of "lotto.zip" the label is "lotto.zip › sub/a.xml" and the
            // file name "a.xml".
            const QString nomeVoce = nome + QStringLiteral(" › ") + voce;
            const QString nomeFile = voce.section(QLatin1Char('/'), -1);
            LeggiVoce(z, static_cast<zip_uint64_t>(i), nomeVoce, nomeFile, livello);
        }
        // Closes without writing anything back, which suits an archive opened read-only, and
        // releases the source with it.
        zip_discard(z);
    }

    // One entry, read at most up to the bounds whatever size its header claims: a zip bomb
    // stops at the bound, never unpacked whole.
    void LeggiVoce(zip_t* z, zip_uint64_t i, const QString& nome, const QString& nomeFile,
                   int livello) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, i, 0, &st) != 0) {
            RifiutaNome(nome, QStringLiteral("voce dell'archivio .zip non leggibile"));
            return;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            RifiutaNome(nome, QStringLiteral("voce protetta da password"));
            return;
        }
        // The smaller of the per-document bound and what is left of the total. It does not go
        // negative: an entry is accepted only within this limit, so estrattiZip cannot pass
        // DimensioneMassimaZip, and the cast to unsigned below keeps its value.
        const qint64 limite = std::min<qint64>(LimitiFattura::DimensioneMassimaDocumento,
                                               LimitiFattura::DimensioneMassimaZip - estrattiZip);
        // Saves unpacking an entry that declares itself too large; the loop below counts the real
        // bytes and does not rely on this figure.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(limite)) {
            RifiutaNome(nome, Troppo(limite));
            return;
        }
        zip_file_t* f = zip_fopen_index(z, i, 0);
        if (!f) {
            RifiutaNome(nome, QStringLiteral("voce dell'archivio .zip non leggibile"));
            return;
        }
        QByteArray dati;
        char blocco[65536];
        for (;;) {
            const zip_int64_t letti = zip_fread(f, blocco, sizeof blocco);
            if (letti < 0) {
                zip_fclose(f);
                RifiutaNome(nome, QStringLiteral("voce dell'archivio .zip danneggiata"));
                return;
            }
            if (letti == 0) {
                break;
            }
            // Compared before appending, so the buffer does not grow past the limit by even one
            // block.
            if (dati.size() + letti > limite) {
                zip_fclose(f);
                RifiutaNome(nome, Troppo(limite));
                return;
            }
            dati.append(blocco, static_cast<qsizetype>(letti));
        }
        // libzip checks the CRC at the end of the entry: a mismatch is a read error above.
        zip_fclose(f);
        // Added before the recursive call, so that a nested archive starts from the reduced
        // allowance.
        estrattiZip += dati.size();
        Leggi(nome, nomeFile, dati, livello + 1);
    }

    // Tells which bound was hit: a limit below the per-document one means that the archive's
    // remaining total was the tighter of the two.
    QString Troppo(qint64 limite) const {
        if (limite < LimitiFattura::DimensioneMassimaDocumento) {
            return QStringLiteral("l'archivio .zip scompattato supera %1 MB")
                .arg(Mib(LimitiFattura::DimensioneMassimaZip));
        }
        return QStringLiteral("il file è troppo grande (più di %1 MB)")
            .arg(Mib(LimitiFattura::DimensioneMassimaDocumento));
    }
};

// Deleters for the unique_ptr of ApriBustaFirmata, so that each of its early returns releases the
// OpenSSL objects.
struct LiberaBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct LiberaCms {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
}  // namespace

// The company name wins; otherwise first name and surname. Trimming removes the joining space when
// one of them is missing, and leaves an empty string when both are.
QString SoggettoFattura::NomeCompleto() const {
    if (!Denominazione.isEmpty()) {
        return Denominazione;
    }
    return QStringList{Nome, Cognome}.join(QLatin1Char(' ')).trimmed();
}

// Italian numbers come without the country, foreign ones with it: "IT" and "01234567890" give
// "01234567890", "DE" and "123456789" give "DE123456789". A missing country is treated as Italy.
QString SoggettoFattura::PartitaIva() const {
    if (IdCodice.isEmpty()) {
        return {};
    }
    return IdPaese.isEmpty() || IdPaese == QLatin1String("IT") ? IdCodice : IdPaese + IdCodice;
}

// In cents. A declared total is used as it stands, even if zero or different from the summaries;
// without one, a taxable amount of 10000 with tax of 2200 gives 12200. With neither, the result is
// 0.
qint64 CorpoFattura::Totale() const {
    if (ImportoTotaleDocumento) {
        return *ImportoTotaleDocumento;
    }
    qint64 totale = 0;
    for (const RiepilogoIva& r : Riepiloghi) {
        totale += r.Imponibile + r.Imposta;
    }
    return totale;
}

// Converts through integers, so no binary fraction can shift a cent. Accepts an optional sign, a
// dot as the decimal separator and no thousands separator; "12,50" gives nullopt.
std::optional<qint64> LeggiCentesimi(const QString& testo) {
    // Fifteen whole digits times 100 stay below 10^17, well inside a qint64, so the multiplication
    // cannot overflow.
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d{1,15})(?:\\.(\\d{0,8}))?$"));
    const QRegularExpressionMatch m = re.match(testo.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const bool negativo = m.captured(1) == QLatin1String("-");
    qint64 centesimi = m.captured(2).toLongLong() * 100;
    // The padding guarantees three digits to look at: "7" gives 700 and "7.5" gives 750. The third
    // decides the rounding, so "12.345" becomes 1235 and "12.3449" becomes 1234.
    const QString decimali = m.captured(3) + QStringLiteral("000");
    centesimi += decimali.left(2).toInt();
    if (decimali.at(2) >= QLatin1Char('5')) {
        ++centesimi;
    }
    // The sign is applied last, so halves round away from zero on both sides: "-12.345" gives
    // -1235.
    return negativo ? -centesimi : centesimi;
}

// The position in the table is the code minus one, so entries must keep their order and new ones
// go at the end: "MP05" reads nomi[4], "bonifico". Codes outside the table, such as "MP00" or
// "MP99", come back as written, only trimmed.
QString NomeModalitaPagamento(const QString& codice) {
    static const char* const nomi[] = {
        "contanti",
        "assegno",
        "assegno circolare",
        "contanti presso Tesoreria",
        "bonifico",
        "vaglia cambiario",
        "bollettino bancario",
        "carta di pagamento",
        "RID",
        "RID utenze",
        "RID veloce",
        "RIBA",
        "MAV",
        "quietanza erario",
        "giroconto su conti di contabilità speciale",
        "domiciliazione bancaria",
        "domiciliazione postale",
        "bollettino di c/c postale",
        "SEPA Direct Debit",
        "SEPA Direct Debit CORE",
        "SEPA Direct Debit B2B",
        "trattenuta su somme già riscosse",
        "PagoPA",
    };
    static const QRegularExpression re(QStringLiteral("^MP(\\d\\d)$"));
    const QRegularExpressionMatch m = re.match(codice.trimmed().toUpper());
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n >= 1 && n <= static_cast<int>(std::size(nomi))) {
            return QString::fromUtf8(nomi[n - 1]);
        }
    }
    return codice.trimmed();
}

// Without a result `motivo` holds the reason, and `nonFattura` tells an XML of another kind from
// an invoice that is damaged or invalid. Checks go from cheap to costly: size, encoding, syntax,
// depth, root name, content.
std::optional<Fattura> LeggiXmlFattura(const QByteArray& xml, QString& motivo, bool& nonFattura) {
    nonFattura = false;
    // Needed for more than tidiness: the test after InUtf8 takes a non-empty reason as failure, so
    // text left by an earlier call would refuse a good file.
    motivo.clear();
    if (xml.size() > LimitiFattura::DimensioneMassimaDocumento) {
        motivo = QStringLiteral("il file è troppo grande (più di %1 MB)")
                     .arg(Mib(LimitiFattura::DimensioneMassimaDocumento));
        return std::nullopt;
    }
    const QByteArray utf8 = InUtf8(xml, motivo);
    if (!motivo.isEmpty()) {
        return std::nullopt;
    }
    // The encoding is imposed when loading because the text may still declare its old one, such as
    // ISO-8859-1, although InUtf8 has already converted the bytes.
    pugi::xml_document doc;
    // No DTD is read and no entity but the five of XML is expanded: nothing outside the file.
    const pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    // An empty file ends here too, since pugixml reports a document without a root element as an
    // error. The offset counts bytes of the converted text, so with accented letters it can differ
    // from the position in the original file.
    if (!r) {
        motivo = QStringLiteral(
                     "il file XML non è leggibile (%1, al carattere %2): forse è "
                     "troncato o danneggiato")
                     .arg(QString::fromUtf8(r.description()))
                     .arg(r.offset);
        return std::nullopt;
    }
    // Must come before the content is read, and ends the work on a tree nested too deeply.
    if (TroppoProfondo(doc, LimitiFattura::ProfonditaMassimaXml)) {
        motivo = QStringLiteral("il file XML è annidato oltre %1 livelli")
                     .arg(LimitiFattura::ProfonditaMassimaXml);
        return std::nullopt;
    }
    const pugi::xml_node radice = doc.document_element();
    const char* nomeRadice = radice ? NomeLocale(radice) : "";
    if (std::strcmp(nomeRadice, "FatturaElettronicaSemplificata") == 0) {
        nonFattura = true;
        motivo =
            QStringLiteral(
                "fattura elettronica semplificata (%1): non ha termini di pagamento da importare")
                .arg(QString::fromUtf8(radice.attribute("versione").value()));
        return std::nullopt;
    }
    if (std::strcmp(nomeRadice, "FatturaElettronica") != 0) {
        nonFattura = true;
        // The root name is the sender's text, so unprintable characters are replaced and it is cut
        // to 60 characters before it enters a message.
        motivo = QStringLiteral("non è una fattura elettronica (il documento XML è <%1>)")
                     .arg(NomeMostrabile(QString::fromUtf8(nomeRadice)).left(60));
        return std::nullopt;
    }
    try {
        Fattura f;
        f.Versione = QString::fromUtf8(radice.attribute("versione").value()).trimmed().toUpper();
        const pugi::xml_node testata = Figlio(radice, "FatturaElettronicaHeader");
        if (!testata) {
            throw ErroreContenuto{QStringLiteral("manca l'intestazione della fattura")};
        }
        const pugi::xml_node cedente = Figlio(testata, "CedentePrestatore");
        const pugi::xml_node cessionario = Figlio(testata, "CessionarioCommittente");
        if (!cedente || !cessionario) {
            throw ErroreContenuto{QStringLiteral("manca il cedente o il cessionario")};
        }
        f.Cedente = LeggiSoggetto(cedente);
        f.Cessionario = LeggiSoggetto(cessionario);
        // The certified mail address is in the transmission data, not in the buyer's block. The
        // line must follow the assignment of Cessionario, which would otherwise overwrite it.
        f.Cessionario.Pec = Testo(testata, {"DatiTrasmissione", "PECDestinatario"});
        for (const pugi::xml_node& b : Figli(radice, "FatturaElettronicaBody")) {
            f.Corpi << LeggiCorpo(b);
        }
        // An invoice without bodies would look like a success with nothing to import, so it is
        // refused.
        if (f.Corpi.isEmpty()) {
            throw ErroreContenuto{QStringLiteral("la fattura non ha alcun documento")};
        }
        return f;
    } catch (const ErroreContenuto& e) {
        motivo = QStringLiteral("fattura non valida: %1").arg(e.motivo);
        return std::nullopt;
    }
}

// Takes the content out of one DER envelope, and returns it only if the signature matches. The
// result may itself be another envelope; Leggi calls again in that case.
std::optional<QByteArray> ApriBustaFirmata(const QByteArray& der, QString& motivo) {
    // OpenSSL keeps its errors in a queue for each thread; emptying it before and after keeps this
    // function's failures from surfacing in unrelated OpenSSL calls.
    ERR_clear_error();
    // The BIO reads from the memory of `der` without copying it, so `der` must outlive it.
    std::unique_ptr<BIO, LiberaBio> in(
        BIO_new_mem_buf(der.constData(), static_cast<int>(der.size())));
    std::unique_ptr<CMS_ContentInfo, LiberaCms> cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    if (!cms) {
        ERR_clear_error();
        motivo = QStringLiteral(
            "la busta firmata (.p7m) è alterata, troncata o danneggiata: non si può leggere");
        return std::nullopt;
    }
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        motivo = QStringLiteral("il file .p7m non è una busta firmata");
        return std::nullopt;
    }
    ASN1_OCTET_STRING** contenuto = CMS_get0_content(cms.get());
    // A detached signature is a valid structure with no content inside. It is caught here because
    // CMS_verify would fail on it and the message would wrongly speak of an altered file.
    if (!contenuto || !*contenuto) {
        motivo = QStringLiteral("la busta firmata non contiene la fattura (firma separata)");
        return std::nullopt;
    }
    std::unique_ptr<BIO, LiberaBio> out(BIO_new(BIO_s_mem()));
    // The signature is checked against the content; the signer's certificate chain is not, as
    // no list of trusted Italian certifiers is installed.
    const int ok = out ? CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(),
                                    CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY)
                       : 0;
    ERR_clear_error();
    if (ok != 1) {
        motivo = QStringLiteral(
            "la firma della busta non corrisponde al suo contenuto: il file è stato alterato");
        return std::nullopt;
    }
    char* dati = nullptr;
    // The pointer belongs to `out`, so the bytes are copied into the QByteArray before the BIO is
    // released on return.
    const long n = BIO_get_mem_data(out.get(), &dati);
    return QByteArray(dati, static_cast<qsizetype>(n));
}

// For data already in memory. `nome` may hold a path: it is kept whole as the label, and only its
// last part becomes the file name.
QList<DocumentoFattura> LeggiDatiFattura(const QString& nome, const QByteArray& dati) {
    Lettore l;
    l.Leggi(nome, QFileInfo(nome).fileName(), dati, 0);
    return l.documenti;
}

// Checks the file before loading it, then reads it like LeggiDatiFattura. The list has one element
// for a single document or a refusal, and one for each document in an archive, so an empty archive
// gives an empty list.
QList<DocumentoFattura> LeggiFileFattura(const QString& percorso) {
    const QFileInfo info(percorso);
    const QString nome = info.fileName();
    // A result for a file not read at all. `esito` is not set here, so these refusals depend on
    // the value DocumentoFattura starts with.
    auto rifiuto = [&](const QString& motivo) {
        DocumentoFattura d;
        d.nome = nome;
        d.nomeFile = nome;
        d.motivo = motivo;
        return QList<DocumentoFattura>{d};
    };
    if (!info.exists()) {
        return rifiuto(QStringLiteral("il file non esiste"));
    }
    if (!info.isFile()) {
        return rifiuto(QStringLiteral("non è un file"));
    }
    if (info.size() > LimitiFattura::DimensioneMassimaFile) {
        return rifiuto(QStringLiteral("il file è troppo grande (più di %1 MB)")
                           .arg(Mib(LimitiFattura::DimensioneMassimaFile)));
    }
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) {
        return rifiuto(QStringLiteral("il file non si può leggere (%1)").arg(f.errorString()));
    }
    // Asks for one byte more than the bound, so a file that has grown since its size was checked
    // is noticed, while memory use stays limited.
    const QByteArray dati = f.read(LimitiFattura::DimensioneMassimaFile + 1);
    if (dati.size() > LimitiFattura::DimensioneMassimaFile) {
        return rifiuto(QStringLiteral("il file è troppo grande (più di %1 MB)")
                           .arg(Mib(LimitiFattura::DimensioneMassimaFile)));
    }
    // A failed read can return partial or no data without other notice; without this check it
    // would be judged as a truncated or empty file.
    if (f.error() != QFileDevice::NoError) {
        return rifiuto(QStringLiteral("il file non si può leggere (%1)").arg(f.errorString()));
    }
    Lettore l;
    l.Leggi(nome, nome, dati, 0);
    return l.documenti;
}
