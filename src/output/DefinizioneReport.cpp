/*
 * Turns a report definition file in XML into a checked DefinizioneReport, and refuses the whole
 * file at the first fault met. LeggiDefinizioneReport reads the bytes, has pugixml parse them and
 * hands the root element to Leggi, which walks the elements and passes their attributes through
 * small checking helpers. A helper that meets a fault calls Rifiuta, which throws a Difetto with a
 * byte offset; LeggiDefinizioneReport catches it and counts lines in the same bytes to name the
 * place. The caller's definition is assigned only once everything has been accepted.
 */
#include "output/DefinizioneReport.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRectF>
#include <QSet>
#include <cstring>
#include <pugixml.hpp>

#include "archive/Schema.h"

namespace {

// A fault in the file: where (a byte offset) and what.
struct Difetto {
    // Counted in bytes of the parsed text, so it means something only together with that same
    // buffer, which Riga needs.
    std::ptrdiff_t posizione;
    QString messaggio;
};

[[noreturn]] void Rifiuta(const pugi::xml_node& nodo, const QString& messaggio) {
    throw Difetto{nodo.offset_debug(), messaggio};
}

QString Nome(const pugi::xml_node& nodo) {
    return QString::fromUtf8(nodo.name());
}

// A missing attribute and one written empty both come back as an empty string. Where the
// difference matters, as in Numero and Scelta, the attribute itself is tested instead.
QString Attributo(const pugi::xml_node& nodo, const char* nome) {
    return QString::fromUtf8(nodo.attribute(nome).value());
}

// A misspelt attribute is a mistake the user wants to hear of, not a setting silently ignored.
void SoloAttributi(const pugi::xml_node& nodo, std::initializer_list<const char*> ammessi) {
    // Names are compared exactly, letter case included, although many values are matched in any
    // case. An empty list, as for <colonne>, refuses whatever attribute is there.
    for (const pugi::xml_attribute& a : nodo.attributes()) {
        bool trovato = false;
        for (const char* nome : ammessi) {
            trovato = trovato || std::strcmp(a.name(), nome) == 0;
        }
        if (!trovato) {
            Rifiuta(nodo, QStringLiteral("attributo sconosciuto \"%1\" in <%2>")
                              .arg(QString::fromUtf8(a.name()), Nome(nodo)));
        }
    }
}

// Gives the default when the attribute is missing, without holding the default against the range.
// An attribute that is present but empty is a fault, because an empty text does not convert.
double Numero(const pugi::xml_node& nodo, const char* nome, double predefinito, double minimo,
              double massimo) {
    const pugi::xml_attribute a = nodo.attribute(nome);
    if (!a) {
        return predefinito;
    }
    // "12,5" becomes "12.5" and reads as 12.5 whatever the system's locale. A thousands separator
    // is not understood: "1.234,5" turns into "1.234.5" and is refused.
    bool ok = false;
    // Both the decimal point and the decimal comma are accepted: the file is edited by hand.
    const double valore = QString::fromUtf8(a.value())
                              .trimmed()
                              .replace(QLatin1Char(','), QLatin1Char('.'))
                              .toDouble(&ok);
    // Both bounds belong to the range: a margin of 100 passes, one of 100,5 does not.
    if (!ok || valore < minimo || valore > massimo) {
        Rifiuta(nodo,
                QStringLiteral("valore non valido per l'attributo \"%1\": \"%2\" (da %3 a %4)")
                    .arg(QLatin1String(nome), QString::fromUtf8(a.value()))
                    .arg(QLocale(QLocale::Italian).toString(minimo))
                    .arg(QLocale(QLocale::Italian).toString(massimo)));
    }
    return valore;
}

// The schema's spelling of a field of the report's table, in any letter case.
QString Campo(const pugi::xml_node& nodo, const char* attributo,
              const DefinizioneTabella& tabella) {
    // The name given back is the schema's constant and not the user's text, so a field typed in
    // another letter case is stored like one typed exactly. A missing attribute and an empty one
    // are refused alike.
    const QString nome = Attributo(nodo, attributo);
    if (nome.isEmpty()) {
        Rifiuta(nodo, QStringLiteral("manca l'attributo \"%1\" in <%2>")
                          .arg(QLatin1String(attributo), Nome(nodo)));
    }
    for (const DefinizioneCampo& campo : tabella.campi) {
        if (nome.compare(QLatin1String(campo.nome), Qt::CaseInsensitive) == 0) {
            return QLatin1String(campo.nome);
        }
    }
    Rifiuta(nodo, QStringLiteral("il campo \"%1\" non è della tabella %2")
                      .arg(nome, QLatin1String(tabella.nome)));
}

// Matches the attribute against a list of words, in any letter case, and gives the value paired
// with the word. Missing gives the default; present but unknown, even empty, is a fault. T is
// deduced from both the list and the default, which must agree: that is why callers write
// Qt::Alignment(Qt::AlignLeft) and not the bare flag, which has another type.
template <typename T>
T Scelta(const pugi::xml_node& nodo, const char* attributo,
         std::initializer_list<std::pair<const char*, T>> valori, T predefinito) {
    const pugi::xml_attribute a = nodo.attribute(attributo);
    if (!a) {
        return predefinito;
    }
    // Filled while searching, so when no word has matched it holds the full list for the message.
    QStringList nomi;
    for (const auto& [nome, valore] : valori) {
        if (QString::fromUtf8(a.value()).compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) {
            return valore;
        }
        nomi << QLatin1String(nome);
    }
    Rifiuta(nodo, QStringLiteral("valore non valido per l'attributo \"%1\": \"%2\" (ammessi: %3)")
                      .arg(QLatin1String(attributo), QString::fromUtf8(a.value()),
                           nomi.join(QStringLiteral(", "))));
}

// Gives the schema's own entry, not a copy; the report keeps this pointer without owning it. An
// unknown name gives nullptr, and Leggi turns that into a fault because it has the node to blame.
const DefinizioneTabella* Tabella(const QString& nome) {
    for (const DefinizioneTabella* t : Schema::Tabelle()) {
        if (nome.compare(QLatin1String(t->nome), Qt::CaseInsensitive) == 0) {
            return t;
        }
    }
    return nullptr;
}

// Without the attribute the page is A4. The sizes accepted here are also spelt out in the message
// below, so the two lists must change together.
QPageSize Formato(const pugi::xml_node& nodo) {
    const QString nome = Attributo(nodo, "formato");
    if (nome.isEmpty()) {
        return QPageSize(QPageSize::A4);
    }
    for (const auto id :
         {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter, QPageSize::Legal}) {
        if (nome.compare(QPageSize::key(id), Qt::CaseInsensitive) == 0) {
            return QPageSize(id);
        }
    }
    Rifiuta(nodo, QStringLiteral("formato di pagina sconosciuto: \"%1\" (ammessi: A4, A3, A5, "
                                 "Letter, Legal)")
                      .arg(nome));
}

// Fills `d` element by element and throws Difetto at the first fault, leaving `d` half filled; the
// caller therefore passes a scratch object. The elements may come in any order. Those that set
// single values overwrite them when repeated, while filters, columns and totals add up.
void Leggi(const pugi::xml_node& radice, DefinizioneReport& d) {
    if (Nome(radice) != QLatin1String("report")) {
        Rifiuta(radice, QStringLiteral("il file deve cominciare con <report>"));
    }
    SoloAttributi(radice, {"tabella"});
    const DefinizioneTabella* tabella = Tabella(Attributo(radice, "tabella"));
    if (tabella == nullptr) {
        Rifiuta(radice,
                QStringLiteral("tabella sconosciuta: \"%1\"").arg(Attributo(radice, "tabella")));
    }
    // Settled before any child is read, because Campo checks the fields of columns and totals
    // against this table.
    d.tabella = tabella;

    for (const pugi::xml_node& nodo : radice.children()) {
        // Text between the elements is passed over, here and in the inner loops; an unknown
        // element is a fault.
        if (nodo.type() != pugi::node_element) {
            continue;
        }
        const QString nome = Nome(nodo);
        if (nome == QLatin1String("pagina")) {
            SoloAttributi(nodo, {"formato", "orientamento", "alto", "basso", "sinistro", "destro"});
            d.formato = Formato(nodo);
            d.orientamento = Scelta(nodo, "orientamento",
                                    {std::pair{"verticale", QPageLayout::Portrait},
                                     std::pair{"orizzontale", QPageLayout::Landscape}},
                                    QPageLayout::Portrait);
            // QMarginsF takes left, top, right, bottom. The defaults repeat those of the struct,
            // so that leaving <pagina> out and writing it without attributes give the same page; a
            // change to one needs the other.
            d.margini =
                QMarginsF(Numero(nodo, "sinistro", 12, 0, 100), Numero(nodo, "alto", 10, 0, 100),
                          Numero(nodo, "destro", 12, 0, 100), Numero(nodo, "basso", 10, 0, 100));
        } else if (nome == QLatin1String("carattere")) {
            SoloAttributi(nodo, {"famiglia", "punti"});
            // An empty family keeps the default of the struct instead of clearing it.
            if (!Attributo(nodo, "famiglia").isEmpty()) {
                d.famiglia = Attributo(nodo, "famiglia");
            }
            d.punti = Numero(nodo, "punti", 8.5, 4, 30);
        } else if (nome == QLatin1String("intestazione")) {
            SoloAttributi(nodo, {"titolo", "punti-titolo"});
            d.titolo = Attributo(nodo, "titolo");
            d.puntiTitolo = Numero(nodo, "punti-titolo", 13, 4, 40);
            for (const pugi::xml_node& figlio : nodo.children()) {
                if (figlio.type() != pugi::node_element) {
                    continue;
                }
                if (Nome(figlio) == QLatin1String("azienda")) {
                    SoloAttributi(figlio, {"parametro", "logo-altezza"});
                    d.parametroAzienda = Attributo(figlio, "parametro");
                    // Has to be refused: an empty parametroAzienda is how the definition says that
                    // there is no company block, so the element would vanish without a word.
                    if (d.parametroAzienda.isEmpty()) {
                        Rifiuta(figlio,
                                QStringLiteral("manca l'attributo \"parametro\" in <azienda>"));
                    }
                    d.altezzaLogo = Numero(figlio, "logo-altezza", 16, 1, 60);
                } else if (Nome(figlio) == QLatin1String("filtro")) {
                    SoloAttributi(figlio, {"etichetta", "parametro"});
                    FiltroIntestazione f{Attributo(figlio, "etichetta"),
                                         Attributo(figlio, "parametro")};
                    // The label may be left out, the parameter may not: it is what ties this piece
                    // to a value.
                    if (f.parametro.isEmpty()) {
                        Rifiuta(figlio,
                                QStringLiteral("manca l'attributo \"parametro\" in <filtro>"));
                    }
                    d.filtri << f;
                } else {
                    Rifiuta(figlio, QStringLiteral("elemento sconosciuto <%1> in <intestazione>")
                                        .arg(Nome(figlio)));
                }
            }
        } else if (nome == QLatin1String("colonne")) {
            SoloAttributi(nodo, {});
            for (const pugi::xml_node& figlio : nodo.children()) {
                if (figlio.type() != pugi::node_element) {
                    continue;
                }
                if (Nome(figlio) != QLatin1String("colonna")) {
                    Rifiuta(
                        figlio,
                        QStringLiteral("elemento sconosciuto <%1> in <colonne>").arg(Nome(figlio)));
                }
                SoloAttributi(figlio, {"campo", "titolo", "larghezza", "allineamento", "formato"});
                ColonnaReport c;
                c.campo = Campo(figlio, "campo", *tabella);
                c.titolo = Attributo(figlio, "titolo");
                // A width has no sensible default. Without this test Numero would hand back the 0
                // passed below, which lies outside its own range of 1 to 1000.
                if (!figlio.attribute("larghezza")) {
                    Rifiuta(figlio, QStringLiteral("manca l'attributo \"larghezza\" in <colonna>"));
                }
                c.larghezza = Numero(figlio, "larghezza", 0, 1, 1000);
                c.allineamento = Scelta(figlio, "allineamento",
                                        {std::pair{"sinistra", Qt::Alignment(Qt::AlignLeft)},
                                         std::pair{"centro", Qt::Alignment(Qt::AlignHCenter)},
                                         std::pair{"destra", Qt::Alignment(Qt::AlignRight)}},
                                        Qt::Alignment(Qt::AlignLeft));
                c.formato = Scelta(figlio, "formato",
                                   {std::pair{"testo", FormatoColonna::Testo},
                                    std::pair{"data", FormatoColonna::Data},
                                    std::pair{"importo", FormatoColonna::Importo},
                                    std::pair{"numero", FormatoColonna::Numero}},
                                   FormatoColonna::Testo);
                d.colonne << c;
            }
        } else if (nome == QLatin1String("totali")) {
            SoloAttributi(nodo, {});
            for (const pugi::xml_node& figlio : nodo.children()) {
                if (figlio.type() != pugi::node_element) {
                    continue;
                }
                if (Nome(figlio) != QLatin1String("totale")) {
                    Rifiuta(
                        figlio,
                        QStringLiteral("elemento sconosciuto <%1> in <totali>").arg(Nome(figlio)));
                }
                SoloAttributi(figlio, {"tipo", "etichetta", "campo", "piu", "meno", "parametro"});
                TotaleReport t;
                // Tested first so that a total without a type is a fault; the default given to
                // Scelta below is there for its signature and is not reached.
                if (!figlio.attribute("tipo")) {
                    Rifiuta(figlio, QStringLiteral("manca l'attributo \"tipo\" in <totale>"));
                }
                t.tipo = Scelta(figlio, "tipo",
                                {std::pair{"conteggio", TotaleReport::Tipo::Conteggio},
                                 std::pair{"somma", TotaleReport::Tipo::Somma},
                                 std::pair{"saldo", TotaleReport::Tipo::Saldo}},
                                TotaleReport::Tipo::Conteggio);
                t.etichetta = Attributo(figlio, "etichetta");
                t.parametro = Attributo(figlio, "parametro");
                // Which fields are needed depends on the type: a sum needs "campo", a balance both
                // "piu" and "meno", a count none. Campo refuses a needed one that is missing.
                if (t.tipo == TotaleReport::Tipo::Somma) {
                    t.campo = Campo(figlio, "campo", *tabella);
                } else if (t.tipo == TotaleReport::Tipo::Saldo) {
                    t.campo = Campo(figlio, "piu", *tabella);
                    t.meno = Campo(figlio, "meno", *tabella);
                }
                d.totali << t;
            }
        } else if (nome == QLatin1String("piede")) {
            SoloAttributi(nodo, {"sinistra", "destra"});
            // The foot texts are stored as written; placeholders such as {pagina} are not replaced
            // or checked here.
            d.piedeSinistra = Attributo(nodo, "sinistra");
            d.piedeDestra = Attributo(nodo, "destra");
        } else {
            Rifiuta(nodo, QStringLiteral("elemento sconosciuto <%1> in <report>").arg(nome));
        }
    }
    // Checked after the loop, since <colonne> may be missing altogether as well as empty.
    if (d.colonne.isEmpty()) {
        Rifiuta(radice, QStringLiteral("nessuna <colonna> in <colonne>"));
    }
    double larghezza = 0;
    for (const ColonnaReport& c : d.colonne) {
        larghezza += c.larghezza;
    }
    // The width can be judged only now, because <pagina> may come after <colonne> in the file.
    // With the defaults, A4 upright is 210 mm wide and leaves 210 - 12 - 12 = 186 mm.
    const double disponibile = d.Impaginazione().paintRect(QPageLayout::Millimeter).width();
    // The hundredth of a millimetre absorbs the rounding of the sum, so that columns that exactly
    // fill the page are not refused.
    if (larghezza > disponibile + 0.01) {
        Rifiuta(radice.child("colonne") ? radice.child("colonne") : radice,
                QStringLiteral("le colonne sono larghe %1 mm, la pagina fra i margini %2 mm")
                    .arg(QLocale(QLocale::Italian).toString(larghezza, 'f', 1),
                         QLocale(QLocale::Italian).toString(disponibile, 'f', 1)));
    }
}

// Words for the mistakes likely in a file edited by hand; the parser's other states share one
// general sentence.
QString DescrizioneXml(pugi::xml_parse_status stato) {
    switch (stato) {
        case pugi::status_bad_start_element:
        case pugi::status_bad_end_element:
            return QStringLiteral("elemento scritto male");
        case pugi::status_bad_attribute:
            return QStringLiteral("attributo scritto male (il valore va fra virgolette)");
        case pugi::status_end_element_mismatch:
            return QStringLiteral("l'elemento chiuso non è quello aperto");
        case pugi::status_unrecognized_tag:
            return QStringLiteral("elemento non riconosciuto");
        case pugi::status_bad_comment:
            return QStringLiteral("commento scritto male");
        case pugi::status_no_document_element:
            return QStringLiteral("il file è vuoto");
        default:
            return QStringLiteral("XML non valido");
    }
}

int Riga(const QByteArray& testo, std::ptrdiff_t posizione) {
    const qsizetype fine =
        std::min<qsizetype>(testo.size(), std::max<std::ptrdiff_t>(posizione, 0));
    return static_cast<int>(testo.left(fine).count('\n')) + 1;
}

}  // namespace

// Built anew from the fields at each call, so it follows later changes to them. The unit has to be
// given because the margins are in millimetres.
QPageLayout DefinizioneReport::Impaginazione() const {
    return QPageLayout(formato, orientamento, margini, QPageLayout::Millimeter);
}

// On failure `definizione` keeps what it held before; on success `errore` is left untouched, so
// the return value is what tells the two apart.
bool LeggiDefinizioneReport(const QString& percorso, DefinizioneReport& definizione,
                            QString& errore) {
    const QString nome = QFileInfo(percorso).fileName();
    QFile file(percorso);
    if (!file.exists()) {
        errore = QStringLiteral("Non trovo il file del report \"%1\" in %2.")
                     .arg(nome, QFileInfo(percorso).absolutePath());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        errore = QStringLiteral("Non riesco a leggere il file del report \"%1\": %2.")
                     .arg(percorso, file.errorString());
        return false;
    }
    // Kept to the end of the function, because Riga counts the lines in these bytes when a fault
    // is reported.
    const QByteArray testo = file.readAll();
    pugi::xml_document documento;
    // Fixing the encoding as UTF-8 spares the parser a conversion, so its offsets are offsets into
    // `testo`.
    const pugi::xml_parse_result esito =
        documento.load_buffer(testo.constData(), static_cast<std::size_t>(testo.size()),
                              pugi::parse_default, pugi::encoding_utf8);
    if (!esito) {
        errore = QStringLiteral("Il file del report \"%1\" non è valido, riga %2: %3.")
                     .arg(nome)
                     .arg(Riga(testo, esito.offset))
                     .arg(DescrizioneXml(esito.status));
        return false;
    }
    // Leggi may throw halfway, so it works on this object and the caller's is assigned after it
    // has returned.
    DefinizioneReport letta;
    try {
        Leggi(documento.document_element(), letta);
    } catch (const Difetto& d) {
        errore = QStringLiteral("Il file del report \"%1\" non è valido, riga %2: %3.")
                     .arg(nome)
                     .arg(Riga(testo, d.posizione))
                     .arg(d.messaggio);
        return false;
    }
    definizione = letta;
    return true;
}
